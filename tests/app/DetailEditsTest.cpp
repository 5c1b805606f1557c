// SPDX-License-Identifier: GPL-3.0-or-later
// Typing in the detail form changes the contact: each box its own field, the list shows
// the change, the outputs carry it, Revert undoes it, and dropping changes asks first.
#include "CodePage.h"
#include "ColumnModel.h"
#include "ContactDetail.h"
#include "DateTime.h"
#include "WindowTest.h"
#include "mainform_widgets.h"
#include "vCard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Aisha has two home e-mails, a home cell phone before her home phone and every field;
// Bob has only an unclassified e-mail.
const QByteArray Cards = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Allen;Aisha;;;\r\nFN:Aisha Allen\r\nNICKNAME:Ash\r\n"
                         "EMAIL;TYPE=HOME:aisha@home.example\r\nEMAIL;TYPE=HOME:second@home.example\r\n"
                         "EMAIL;TYPE=WORK:aisha@work.example\r\n"
                         "TEL;TYPE=HOME,CELL:5550100\r\nTEL;TYPE=HOME,VOICE:5550101\r\nTEL;TYPE=WORK,VOICE:5550102\r\n"
                         "ORG:Allen and Co\r\nTITLE:Engineer\r\nROLE:Lead\r\nURL:https://aisha.example\r\n"
                         "BDAY:1985-04-12\r\n"
                         "ADR;TYPE=HOME:;;1 Home St;Hometown;;11111;Homeland\r\n"
                         "ADR;TYPE=WORK:;;2 Work Rd;Worktown;;22222;Workland\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Baker;Bob;;;\r\nFN:Bob Baker\r\n"
                         "EMAIL;TYPE=INTERNET:bob@other.example\r\nEND:VCARD\r\n";

class DetailEdits : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The CSV read back here is in code page 1252, without a byte-order mark.
        m_savedCodePage = qgetenv("CARDIMEX_CODEPAGE");
        qputenv("CARDIMEX_CODEPAGE", "1252");
        CodePage::reset();
        m_file = m_dir.filePath(QStringLiteral("people.vcf"));
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Cards);
        file.close();
        create();
        ASSERT_EQ(window->OpenFiles({ m_file }), 1);
        DateTime::setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        DateTime::setClock({});
        qputenv("CARDIMEX_CODEPAGE", m_savedCodePage);
        CodePage::reset();
    }

    int rowOf(const QString &name) const { return int(listedNames().indexOf(name)); }
    void select(const QString &name)
    {
        ASSERT_GE(rowOf(name), 0) << name.toStdString();
        named<QAbstractItemView>(*window, "lvContacts")
            ->setCurrentIndex(named<QAbstractItemView>(*window, "lvContacts")->model()->index(rowOf(name), 0));
    }
    TvContact &shown() const { return *window->CurrentContact(); }

    // Types text into the box as a user replacing its content would.
    static void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, text);
    }

    // The converted CSV as rows of cells (no cell of these tests holds a comma or quote
    // within its text).
    QList<QStringList> convertToCsv()
    {
        const QString target = m_dir.filePath(QStringLiteral("out.csv"));
        named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(0);
        ui.answers = QStringList { target };
        window->btSaveClick();
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QStringList> rows;
        for (const QString &line :
            QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            QStringList cells = line.split(u',');
            for (QString &cell : cells) {
                if (cell.startsWith(u'"') && cell.endsWith(u'"'))
                    cell = cell.mid(1, cell.size() - 2);
            }
            rows.append(cells);
        }
        return rows;
    }
    // The cell of the column headed so, in the row of the contact whose full name is given.
    QString csvCell(const QString &header, const QString &fullName)
    {
        const QList<QStringList> rows = convertToCsv();
        if (rows.isEmpty())
            return QStringLiteral("<no file>");
        const qsizetype column = rows.first().indexOf(header);
        const qsizetype nameColumn = rows.first().indexOf(QStringLiteral("Full Name"));
        for (const QStringList &row : rows.mid(1)) {
            if (row.value(nameColumn) == fullName)
                return row.value(column);
        }
        return QStringLiteral("<no row>");
    }
    // The checked contacts as the window's vCard output writes them (REV at the fixed
    // clock's time).
    QString convertToVCard()
    {
        const QString target = m_dir.filePath(QStringLiteral("out.vcf"));
        named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(4);
        ui.answers = QStringList { target };
        window->btSaveClick();
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<no file>");
    }

    QTemporaryDir m_dir;
    QString m_file;
    QByteArray m_savedCodePage;
};

// The form is built from the field choices' table: each choice's boxes, in the order of
// its columns, show what the export writes in those columns.
TEST_F(DetailEdits, eachChoicesBoxesShowTheCellsOfItsColumns)
{
    select(QStringLiteral("Aisha Allen"));
    for (const TFieldChoiceInfo &info : FieldChoices()) {
        SCOPED_TRACE(info.checkBoxName);
        for (const TFieldChoiceInfo &other : FieldChoices())
            fieldCheck(*window, other.choice)->setChecked(other.choice == info.choice);
        QStringList cells;
        window->ContactToLine(cells, &shown());
        ASSERT_EQ(cells.size(), info.columnCount);
        for (int part = 0; part < info.columnCount; ++part) {
            const QLineEdit *box = named<QLineEdit>(*window, info.boxNames.at(size_t(part)));
            EXPECT_FALSE(box->text().isEmpty()) << info.boxNames.at(size_t(part));
            EXPECT_EQ(box->text(), cells.at(part)) << info.boxNames.at(size_t(part));
        }
    }
}

TEST_F(DetailEdits, eachBoxChangesItsFieldAndEveryOutputCarriesIt)
{
    struct Case
    {
        const char *contact;
        const char *box; // its objectName
        const char *typed;
        const char *header;
        const char *exported; // the CSV cell after the edit
        const char *vCardLine; // in the contact written as vCard
    };
    const Case cases[] = {
        { "Aisha Allen", "edFullName", "Aisha B Allen", "Full Name", "Aisha B Allen", "FN:Aisha B Allen" },
        { "Aisha Allen", "edFirstName", "Ayesha", "First Name", "Ayesha", "N:Allen;Ayesha;;;" },
        { "Aisha Allen", "edLastName", "Alan", "Last Name", "Alan", "N:Alan;Aisha;;;" },
        { "Aisha Allen", "edNickname", "Ish", "Nickname", "Ish", "NICKNAME:Ish" },
        { "Aisha Allen", "edEmailHome", "new@home.example", "Personal Email", "new@home.example", "new@home.example" },
        { "Aisha Allen", "edEmailWork", "new@work.example", "Work Email", "new@work.example", "new@work.example" },
        // The home cell phone is the cell phone: the home box and column show the home line.
        { "Aisha Allen", "edPhoneHome", "5550199", "Home Phone", "5550199", "5550199" },
        { "Aisha Allen", "edPhoneCell", "5550188", "Cell Phone", "5550188", "5550188" },
        { "Aisha Allen", "edPhoneWork", "5550177", "Work Phone", "5550177", "5550177" },
        { "Aisha Allen", "edCompany", "Allen Ltd", "Company", "Allen Ltd", "ORG:Allen Ltd" },
        { "Aisha Allen", "edJobTitle", "Architect", "Job Title", "Architect", "TITLE:Architect" },
        { "Aisha Allen", "edProfession", "Chief", "Profession", "Chief", "ROLE:Chief" },
        { "Aisha Allen", "edWebsite", "https://allen.example", "Website", "https://allen.example",
            "https://allen.example" },
        { "Aisha Allen", "edBirthdate", "7/9/1986", "Birth Date", "7/9/1986", "BDAY:19860709" },
        { "Aisha Allen", "edStreetHome", "9 New St", "Home Street", "9 New St", ";;9 New St;Hometown;" },
        { "Aisha Allen", "edCityHome", "Newtown", "Home City", "Newtown", ";Newtown;" },
        { "Aisha Allen", "edZipHome", "99999", "Home PostCode", "99999", "99999" },
        { "Aisha Allen", "edCountryHome", "Newland", "Home Country", "Newland", "Newland" },
        { "Aisha Allen", "edStreetWork", "8 Job Rd", "Work Street", "8 Job Rd", ";;8 Job Rd;Worktown;" },
        { "Aisha Allen", "edCityWork", "Jobtown", "Work City", "Jobtown", "Jobtown" },
        { "Aisha Allen", "edZipWork", "88888", "Work PostCode", "88888", "88888" },
        { "Aisha Allen", "edCountryWork", "Jobland", "Work Country", "Jobland", "Jobland" },
        // Boxes that showed an unclassified item, or nothing, make one of their own kind.
        { "Bob Baker", "edEmailHome", "bob@home.example", "Personal Email", "bob@home.example", "bob@home.example" },
        { "Bob Baker", "edEmailWork", "bob@work.example", "Work Email", "bob@work.example", "bob@work.example" },
        { "Bob Baker", "edPhoneHome", "5550200", "Home Phone", "5550200", "5550200" },
        { "Bob Baker", "edPhoneCell", "5550201", "Cell Phone", "5550201", "5550201" },
        { "Bob Baker", "edCityWork", "Bobtown", "Work City", "Bobtown", ";Bobtown;" },
        { "Bob Baker", "edBirthdate", "12/31/1999", "Birth Date", "12/31/1999", "BDAY:19991231" },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.contact) + ", " + k.header);
        const QString name = QString::fromLatin1(k.contact);
        select(name);
        QLineEdit *box = named<QLineEdit>(*window, k.box);
        const QString before = csvCell(QString::fromLatin1(k.header), name);
        const QString writtenBefore = convertToVCard();

        type(box, QString::fromLatin1(k.typed));
        const QString shownName = box == named<QLineEdit>(*window, "edFullName") ? QString::fromLatin1(k.typed) : name;
        EXPECT_TRUE(window->IsEdited(&shown()));
        EXPECT_EQ(csvCell(QString::fromLatin1(k.header), shownName), QString::fromLatin1(k.exported));
        const QString writtenAfter = convertToVCard();
        EXPECT_TRUE(writtenAfter.contains(QString::fromLatin1(k.vCardLine))) << writtenAfter.toStdString();
        // Shown again as typed: the box reads the item it wrote.
        window->UpdateContactView();
        EXPECT_EQ(box->text(), QString::fromLatin1(k.typed));

        window->RevertContactClick();
        EXPECT_FALSE(window->IsEdited(&shown()));
        EXPECT_EQ(csvCell(QString::fromLatin1(k.header), name), before);
        EXPECT_EQ(convertToVCard(), writtenBefore);
    }
    EXPECT_EQ(window->EditedCount(), 0);
}

TEST_F(DetailEdits, theListShowsTheNewNameMarkedUntilReverted)
{
    select(QStringLiteral("Bob Baker"));
    const int row = rowOf(QStringLiteral("Bob Baker"));
    const QModelIndex item
        = named<QAbstractItemView>(*window, "lvContacts")->model()->index(row, 0); // as the list shows it
    EXPECT_FALSE(named<QPushButton>(*window, "btRevert")->isEnabled());
    EXPECT_FALSE(named<QAction>(*window, "Revert1")->isEnabled());
    EXPECT_FALSE(item.data(Qt::FontRole).value<QFont>().italic());

    type(named<QLineEdit>(*window, "edFullName"), QStringLiteral("Robert Baker"));
    EXPECT_EQ(window->ContactList().name(row), QStringLiteral("Robert Baker"));
    EXPECT_EQ(item.data(Qt::DisplayRole).toString(), QStringLiteral("Robert Baker"));
    EXPECT_TRUE(item.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(named<QPushButton>(*window, "btRevert")->isEnabled());
    EXPECT_TRUE(named<QAction>(*window, "Revert1")->isEnabled());
    EXPECT_EQ(named<QAbstractItemView>(*window, "lvContacts")->currentIndex().row(), row)
        << "the edited contact stays selected";

    // Another contact shows unchanged and unmarked; coming back shows the change.
    select(QStringLiteral("Aisha Allen"));
    EXPECT_FALSE(named<QPushButton>(*window, "btRevert")->isEnabled());
    select(QStringLiteral("Robert Baker"));
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), QStringLiteral("Robert Baker"));

    named<QAction>(*window, "Revert1")->trigger();
    EXPECT_EQ(window->ContactList().name(row), QStringLiteral("Bob Baker"));
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), QStringLiteral("Bob Baker"));
    EXPECT_FALSE(item.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(named<QPushButton>(*window, "btRevert")->isEnabled());
}

TEST_F(DetailEdits, anInvalidBirthDateIsMarkedAndNotTaken)
{
    select(QStringLiteral("Aisha Allen"));
    const TDateTime read = shown().BirthDay();
    struct Case
    {
        const char *typed;
        bool taken;
    } cases[] = {
        { "13/1/1990", false }, // no 13th month in M/d/yyyy
        { "2/30/1990", false },
        { "1990-02-03", false }, // not the user's format
        { "4/12/85", false }, // a two-digit year is not the year 85
        { "tomorrow", false },
        { "02/03/1990", true }, // leading zeros are fine
        { "2/3/1990", true },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        window->RevertContactClick();
        type(named<QLineEdit>(*window, "edBirthdate"), QString::fromLatin1(k.typed));
        const bool marked = !named<QLineEdit>(*window, "edBirthdate")->toolTip().isEmpty();
        EXPECT_EQ(marked, !k.taken);
        EXPECT_EQ(named<QLineEdit>(*window, "edBirthdate")->text(), QString::fromLatin1(k.typed)) << "left as typed";
        if (k.taken) {
            EXPECT_EQ(shown().BirthDay(), DateTime::fromDate(QDate(1990, 2, 3)));
        } else {
            EXPECT_EQ(shown().BirthDay(), read);
            EXPECT_TRUE(named<QLineEdit>(*window, "edBirthdate")->toolTip().contains(QStringLiteral("M/d/yyyy")));
        }
    }
    // Emptying the box removes the birth date; showing the contact again drops the mark.
    type(named<QLineEdit>(*window, "edBirthdate"), QStringLiteral("nonsense"));
    type(named<QLineEdit>(*window, "edBirthdate"), QString());
    EXPECT_EQ(shown().BirthDay(), 0);
    EXPECT_TRUE(named<QLineEdit>(*window, "edBirthdate")->toolTip().isEmpty());
    type(named<QLineEdit>(*window, "edBirthdate"), QStringLiteral("nonsense"));
    window->UpdateContactView();
    EXPECT_TRUE(named<QLineEdit>(*window, "edBirthdate")->toolTip().isEmpty());
    EXPECT_TRUE(named<QLineEdit>(*window, "edBirthdate")->text().isEmpty());
}

TEST_F(DetailEdits, emptyingABoxRemovesTheItemItShowed)
{
    select(QStringLiteral("Aisha Allen"));
    type(named<QLineEdit>(*window, "edEmailWork"), QString());
    type(named<QLineEdit>(*window, "edPhoneCell"), QString());
    for (QLineEdit *box : { named<QLineEdit>(*window, "edStreetWork"), named<QLineEdit>(*window, "edCityWork"),
             named<QLineEdit>(*window, "edZipWork"), named<QLineEdit>(*window, "edCountryWork") })
        type(box, QString());
    EXPECT_EQ(shown().Emails().Count(), 2);
    EXPECT_EQ(shown().PhoneNumbers().Count(), 2);
    EXPECT_EQ(shown().Addresses().Count(), 1) << "the address went with its last part";
    EXPECT_EQ(csvCell(QStringLiteral("Work Email"), QStringLiteral("Aisha Allen")), QString());
    // The home phone stays in its column when the cell phone goes.
    EXPECT_EQ(csvCell(QStringLiteral("Home Phone"), QStringLiteral("Aisha Allen")), QStringLiteral("5550101"));
}

TEST_F(DetailEdits, nothingShownNothingToTypeInto)
{
    window->ContactList().clear();
    window->ClearContactView();
    EXPECT_TRUE(named<QLineEdit>(*window, "edFullName")->isReadOnly());
    QTest::keyClicks(named<QLineEdit>(*window, "edFullName"), QStringLiteral("typed"));
    EXPECT_TRUE(named<QLineEdit>(*window, "edFullName")->text().isEmpty());
    EXPECT_EQ(window->EditedCount(), 0);
}

TEST_F(DetailEdits, loadingOverChangesAsksFirst)
{
    const QString other = fixture("one-contact.vcf");
    // Unchanged contacts: no question.
    ASSERT_EQ(window->OpenFiles({ m_file }), 1);
    EXPECT_TRUE(ui.questions.isEmpty());

    select(QStringLiteral("Bob Baker"));
    type(named<QLineEdit>(*window, "edNickname"), QStringLiteral("Bobby"));

    // Cancel (or Esc): nothing is opened and the change stays.
    ui.askAnswers = { 1 };
    EXPECT_EQ(window->OpenFiles({ other }), 0);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.last().contains(QStringLiteral("one-contact.vcf")));
    EXPECT_TRUE(ui.questions.last().contains(QStringLiteral("convert")));
    EXPECT_EQ(ui.questionButtons.last(), QStringList({ "Discard and Open", "Cancel" }));
    EXPECT_EQ(window->EditedCount(), 1);
    EXPECT_EQ(shown().NickName(), QStringLiteral("Bobby"));
    EXPECT_EQ(named<QLineEdit>(*window, "edFilename")->text(), QDir::toNativeSeparators(m_file));

    // Adding a file keeps the contacts and their changes: no question.
    named<QCheckBox>(*window, "CheckBox1")->setChecked(false);
    EXPECT_EQ(window->OpenFiles({ other }), 1);
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(window->EditedCount(), 1);
    named<QCheckBox>(*window, "CheckBox1")->setChecked(true);

    // Discard: the file replaces the contacts and the changes are gone.
    ui.askAnswers = { 0 };
    EXPECT_EQ(window->OpenFiles({ other }), 1);
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(window->EditedCount(), 0);
    EXPECT_FALSE(listedNames().contains(QStringLiteral("Bob Baker")));
}

TEST_F(DetailEdits, closingWithChangesAsksFirst)
{
    window->show();
    EXPECT_TRUE(window->close()) << "no changes, no question";
    EXPECT_TRUE(ui.questions.isEmpty());

    window->show();
    select(QStringLiteral("Aisha Allen"));
    type(named<QLineEdit>(*window, "edCompany"), QStringLiteral("Allen Ltd"));
    ui.askAnswers = { 1 };
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questionButtons.last(), QStringList({ "Discard and Close", "Cancel" }));
    EXPECT_EQ(shown().Company(), QStringLiteral("Allen Ltd"));

    ui.askAnswers = { 0 };
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ui.questions.size(), 2);
}

// The mark follows the value: typing a change and typing the old value back is no change.
TEST_F(DetailEdits, aChangeTypedAndUndoneIsNoChange)
{
    select(QStringLiteral("Bob Baker"));
    const int row = rowOf(QStringLiteral("Bob Baker"));
    const QModelIndex item = named<QAbstractItemView>(*window, "lvContacts")->model()->index(row, 0);
    auto *revert = window->findChild<QPushButton *>(QStringLiteral("btRevert"));
    auto *fullName = window->findChild<QLineEdit *>(QStringLiteral("edFullName"));
    ASSERT_TRUE(revert && fullName);
    type(fullName, QStringLiteral("Robert Baker"));
    EXPECT_TRUE(window->IsEdited(&shown()));
    EXPECT_TRUE(item.data(Qt::FontRole).value<QFont>().italic());
    type(fullName, QStringLiteral("Bob Baker"));
    EXPECT_FALSE(window->IsEdited(&shown()));
    EXPECT_EQ(window->EditedCount(), 0);
    EXPECT_FALSE(item.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(revert->isEnabled());
    window->show();
    EXPECT_TRUE(window->close()) << "nothing changed, nothing to ask";
    EXPECT_TRUE(ui.questions.isEmpty());
}

// Edits a conversion wrote are in that file: closing does not warn of them, until they
// change again.
TEST_F(DetailEdits, closingAfterTheEditsWereConvertedDoesNotWarn)
{
    select(QStringLiteral("Aisha Allen"));
    auto *company = window->findChild<QLineEdit *>(QStringLiteral("edCompany"));
    ASSERT_TRUE(company);
    type(company, QStringLiteral("Allen Ltd"));
    EXPECT_EQ(window->UnwrittenEditCount(), 1);
    EXPECT_EQ(csvCell(QStringLiteral("Company"), QStringLiteral("Aisha Allen")), QStringLiteral("Allen Ltd"));
    EXPECT_EQ(window->UnwrittenEditCount(), 0);
    EXPECT_EQ(window->EditedCount(), 1) << "still changed, still revertible";

    type(company, QStringLiteral("Allen plc"));
    EXPECT_EQ(window->UnwrittenEditCount(), 1) << "a change after the conversion is not in the file";
    window->show();
    ui.askAnswers = { 1 };
    EXPECT_FALSE(window->close());
    ASSERT_EQ(ui.questions.size(), 1);

    EXPECT_EQ(csvCell(QStringLiteral("Company"), QStringLiteral("Aisha Allen")), QStringLiteral("Allen plc"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ui.questions.size(), 1) << "no second question";
}

// Each box of the form shows what the table's column beside its check box writes, over
// cards with typed, untyped, cell, fax and pager items as the reader reads them.
TEST(ContactDetailRules, eachBoxShowsWhatItsColumnWrites)
{
    const char *const cards[] = {
        "EMAIL:plain@example.org\r\nTEL:555 0100\r\nADR:;;1 Plain St;Town;;11111;Land\r\n",
        "EMAIL;TYPE=INTERNET:net@example.org\r\nEMAIL;TYPE=WORK:w@example.org\r\nTEL;TYPE=CELL:555 0101\r\n"
        "TEL;TYPE=WORK,FAX:555 0102\r\nTEL;TYPE=HOME,FAX:555 0103\r\nTEL;TYPE=VOICE:555 0104\r\n",
        "EMAIL;TYPE=HOME:h@example.org\r\nEMAIL:u@example.org\r\nTEL;TYPE=PAGER:555 0105\r\n"
        "TEL;TYPE=HOME,CELL:555 0106\r\nTEL;TYPE=WORK,CELL:555 0107\r\nTEL;TYPE=HOME:555 0108\r\n"
        "ADR;TYPE=WORK:;;2 Work Rd;City;;22222;Land\r\nADR:;;3 Any Way;Ville;;33333;Pays\r\n",
        "TEL;TYPE=WORK,VOICE,FAX:555 0109\r\nTEL;TYPE=FAX:555 0110\r\nTEL;TYPE=WORK:555 0111\r\n"
        "ADR;TYPE=HOME:;;4 Home St;Hometown;;44444;Land\r\nADR;TYPE=WORK:;;5 Job Rd;Jobtown;;55555;Land\r\n",
        "TEL;TYPE=HOME,PAGER:555 0112\r\nTEL;TYPE=CELL,FAX:555 0113\r\nEMAIL;TYPE=WORK:only@work.example\r\n",
    };
    struct Box
    {
        TDetailField field;
        const char *header;
    };
    const Box boxes[] = {
        { dfFullName, "Full Name" },
        { dfEmailHome, "Personal Email" },
        { dfEmailWork, "Work Email" },
        { dfPhoneHome, "Home Phone" },
        { dfPhoneCell, "Cell Phone" },
        { dfPhoneWork, "Work Phone" },
        { dfStreetHome, "Home Street" },
        { dfCityHome, "Home City" },
        { dfZipHome, "Home PostCode" },
        { dfCountryHome, "Home Country" },
        { dfStreetWork, "Work Street" },
        { dfCityWork, "Work City" },
        { dfZipWork, "Work PostCode" },
        { dfCountryWork, "Work Country" },
    };
    const QStringList header = ContactToLine(nullptr, TFieldChoices::all());
    int shown = 0;
    for (const char *card : cards) {
        SCOPED_TRACE(card);
        TvCard file;
        file.InsertFromBytes(QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Someone\r\n") + card + "END:VCARD\r\n");
        ASSERT_EQ(file.vContacts().Count(), 1);
        const TvContact &contact = *file.vContacts().at(0);
        const QStringList row = ContactToLine(&contact, TFieldChoices::all());
        for (const Box &box : boxes) {
            const qsizetype column = header.indexOf(QLatin1String(box.header));
            ASSERT_GE(column, 0) << box.header;
            EXPECT_EQ(DetailFieldText(contact, box.field), row.at(column)) << box.header;
            shown += row.at(column).isEmpty() ? 0 : 1;
        }
        // No fax or pager number is in a telephone box.
        for (TDetailField phoneBox : { dfPhoneHome, dfPhoneCell, dfPhoneWork }) {
            const TvPhone *phone = ShownPhone(contact, phoneBox);
            if (phone) {
                EXPECT_TRUE(IsVoiceLine(*phone)) << phone->PhoneNumber.toStdString();
            }
        }
    }
    EXPECT_GT(shown, 30) << "the cards fill most boxes";
}

TEST(ContactDetailRules, birthDatesInOtherShortFormats)
{
    TFormatSettings german = TFormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    german.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    EXPECT_EQ(ParseShortDate(QStringLiteral("03.02.1990"), german), QDate(1990, 2, 3));
    EXPECT_EQ(ParseShortDate(QStringLiteral("3.2.1990"), german), QDate(1990, 2, 3));
    EXPECT_FALSE(ParseShortDate(QStringLiteral("2/3/1990"), german).isValid());
    EXPECT_FALSE(ParseShortDate(QStringLiteral("31.12.1850"), german).isValid()) << "the form shows no such date";
    TFormatSettings named = german;
    named.shortDateFormat = QStringLiteral("d MMM yyyy");
    named.locale = QLocale::c();
    EXPECT_EQ(ParseShortDate(QStringLiteral("12 Apr 1985"), named), QDate(1985, 4, 12));
    EXPECT_FALSE(ParseShortDate(QStringLiteral("12 4 1985"), named).isValid());
    TvContact contact;
    EXPECT_TRUE(SetDetailField(contact, dfBirthdate, QStringLiteral("24.12.2000"), german));
    EXPECT_EQ(DetailFieldText(contact, dfBirthdate, german), QStringLiteral("24.12.2000"));
}

} // namespace
