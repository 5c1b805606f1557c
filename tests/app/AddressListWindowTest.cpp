// SPDX-License-Identifier: GPL-3.0-or-later
// Address lists in the window: opening one shows the mapping step (recognised columns
// pre-set, the others not imported), its choices are kept per header set, the contacts
// then list and convert as a vCard file's do, the Source page shows each contact's row,
// and a list that cannot be read or a step cancelled changes nothing.
#include "ImportMappingDialog.h"
#include "WindowChildren.h"
#include "WindowTest.h"
#include "translator.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>

namespace {

const QString Tables = QStringLiteral(CARDIMEX_FIXTURES_DIR "/workbook/tables/");

class AddressListWindow : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(work.isValid());
    }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = work.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Answers the mapping step: looks at it (what), then presses Import or Cancel.
    void answerStep(const std::function<void(TfmImportMapping &)> &what, bool import = true)
    {
        ui.dialogAnswer = [this, what, import](QDialog &dialog) {
            auto *step = qobject_cast<TfmImportMapping *>(&dialog);
            EXPECT_NE(step, nullptr) << dialog.objectName().toStdString();
            if (!step)
                return 0;
            ++steps;
            if (what)
                what(*step);
            (import ? step->btImport : step->btCancel)->click();
            return step->result();
        };
    }

    static QString chosen(TfmImportMapping &step, int column) { return step.chooser(column)->currentData().toString(); }
    static void choose(TfmImportMapping &step, int column, const QString &field)
    {
        QComboBox *combo = step.chooser(column);
        const int index = combo->findData(field);
        ASSERT_GE(index, 0) << field.toStdString();
        combo->setCurrentIndex(index);
    }

    QString sourcePage()
    {
        named<QTabWidget>(*window, "pcMain")->setCurrentWidget(named<QWidget>(*window, "tsContacts"));
        named<QTabWidget>(*window, "pcMain")->setCurrentWidget(named<QWidget>(*window, "tsSource"));
        return named<QPlainTextEdit>(*window, "meSource")->toPlainText();
    }

    QTemporaryDir work;
    int steps = 0;
};

const QByteArray HandMade = "Name,Telefon,Kundennummer,E-Mail\r\n"
                            "Jane Roe,030 1234567,K-17,jane@example.org\r\n"
                            "Max Muster,0170 555,K-18,max@example.org\r\n";

// The step shows each column's header and first values; recognised columns are pre-set,
// the unknown one is not imported; a field chosen for it is imported and kept for the
// next list with the same headers.
TEST_F(AddressListWindow, theMappingStepPresetsWhatItKnowsAndKeepsWhatTheUserChose)
{
    const QString list = writeFile(QStringLiteral("kunden.csv"), HandMade);
    create();
    answerStep([](TfmImportMapping &step) {
        ASSERT_EQ(step.tbColumns->rowCount(), 4);
        EXPECT_EQ(step.tbColumns->item(2, 0)->text(), QStringLiteral("Kundennummer"));
        EXPECT_EQ(step.tbColumns->item(2, 1)->text(), QStringLiteral("K-17 \u00B7 K-18"));
        EXPECT_TRUE(step.laIntro->text().contains(QStringLiteral("kunden.csv")));
        EXPECT_EQ(chosen(step, 0), QStringLiteral("full-name"));
        EXPECT_EQ(chosen(step, 1), QStringLiteral("phone"));
        EXPECT_EQ(chosen(step, 2), QStringLiteral("none"));
        EXPECT_EQ(chosen(step, 3), QStringLiteral("email"));
        EXPECT_EQ(step.chooser(3)->currentText(), QStringLiteral("E-mail (other)"));
        EXPECT_EQ(step.chooser(2)->currentText(), QStringLiteral("Not imported"));
        choose(step, 2, QStringLiteral("notes"));
        choose(step, 1, QStringLiteral("phone-work"));
    });
    ASSERT_EQ(window->OpenFiles({ list }), 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(listedNames(), QStringList({ "Jane Roe", "Max Muster" }));
    EXPECT_EQ(named<QLineEdit>(*window, "edPhoneWork")->text(), QStringLiteral("030 1234567"));
    EXPECT_EQ(named<QLineEdit>(*window, "edFilename")->text(), QDir::toNativeSeparators(list));
    EXPECT_EQ(window->RecentFiles().value(0), list);
    const TvContact *jane = window->CurrentContact();
    ASSERT_NE(jane, nullptr);
    EXPECT_EQ(jane->Note(), QStringList { QStringLiteral("K-17") });

    // Another file with the same headers (spelt in another case): the choices come back.
    const QString again = writeFile(
        QStringLiteral("again.csv"), "name,TELEFON,kundennummer,e-mail\r\nAnn Lee,1,K-19,ann@example.org\r\n");
    answerStep([](TfmImportMapping &step) {
        EXPECT_EQ(chosen(step, 1), QStringLiteral("phone-work"));
        EXPECT_EQ(chosen(step, 2), QStringLiteral("notes"));
        EXPECT_EQ(chosen(step, 3), QStringLiteral("email"));
    });
    ASSERT_EQ(window->OpenFiles({ again }), 1);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(window->CurrentContact()->Note(), QStringList { QStringLiteral("K-19") });
}

// A column that no field name says (Google's "Phone 1 - Label") is offered as its header
// says, and so imported: the label makes the number a cell phone.
TEST_F(AddressListWindow, aColumnNoFieldNamesIsImportedAsItsHeaderSays)
{
    const QString list = writeFile(QStringLiteral("google.csv"),
        "First Name,Last Name,Phone 1 - Label,Phone 1 - Value\r\nAnn,Lee,Mobile,0170 1234\r\n");
    create();
    answerStep([](TfmImportMapping &step) {
        EXPECT_EQ(chosen(step, 2), QString());
        EXPECT_EQ(step.chooser(2)->currentText(), QStringLiteral("As its header says (Phone 1 - Label)"));
        EXPECT_EQ(step.chooser(2)->itemData(1).toString(), QStringLiteral("none"));
    });
    ASSERT_EQ(window->OpenFiles({ list }), 1);
    EXPECT_EQ(named<QLineEdit>(*window, "edPhoneCell")->text(), QStringLiteral("0170 1234"));
}

// Cancel leaves the contacts shown, the path and the recent files as they were, and says
// nothing; a file that is no address list is refused with its reason and changes nothing.
TEST_F(AddressListWindow, aCancelledStepOrAnUnreadableListChangesNothing)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
    const QStringList before = listedNames();
    const QString list = writeFile(QStringLiteral("kunden.csv"), HandMade);
    answerStep(nullptr, false);
    EXPECT_EQ(window->OpenFiles({ list }), 0);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(listedNames(), before);
    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(named<QLineEdit>(*window, "edFilename")->text(), QDir::toNativeSeparators(fixture("four-contacts.vcf")));

    const QString picture = writeFile(QStringLiteral("photo.csv"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18));
    answerStep(nullptr);
    EXPECT_EQ(window->OpenFiles({ picture }), 0);
    EXPECT_EQ(steps, 1) << "no step for a file that cannot be read";
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("photo.csv"))) << ui.messages.first().toStdString();
    EXPECT_EQ(listedNames(), before);

    // Every column set to "Not imported": nothing to read, said, and nothing changes.
    ui.messages.clear();
    answerStep([](TfmImportMapping &step) {
        for (int c = 0; c < step.tbColumns->rowCount(); ++c)
            choose(step, c, QStringLiteral("none"));
    });
    EXPECT_EQ(window->OpenFiles({ list }), 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("no column is imported")))
        << ui.messages.first().toStdString();
    EXPECT_EQ(listedNames(), before) << "said before the load clears the contacts";

    // A header alone: no contact, said, and nothing changes.
    ui.messages.clear();
    const QString header = writeFile(QStringLiteral("header.csv"), "Name,E-Mail\r\n");
    answerStep(nullptr);
    EXPECT_EQ(window->OpenFiles({ header }), 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("No contact found in")))
        << ui.messages.first().toStdString();
    EXPECT_EQ(listedNames(), before);
}

// Workbooks open as the CSV does, by the Open dialog, by a drop and from Recent; the
// Source page shows the contact's row, the columns left out marked; the contacts convert
// to a vCard file as a vCard file's would.
TEST_F(AddressListWindow, workbooksOpenEveryWayAndConvertToVCards)
{
    create();
    named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
    answerStep(nullptr);
    ui.answers = { Tables + u"contacts.xlsx"_qs };
    window->btBrowseClick();
    EXPECT_EQ(listedNames(), QStringList({ "Smith, John", "Zoë Łódź", "東京 太郎" }));
    const QString source = sourcePage();
    EXPECT_TRUE(source.startsWith(QDir::toNativeSeparators(Tables + u"contacts.xlsx"_qs) + u", sheet "_qs))
        << source.toStdString();
    EXPECT_TRUE(source.contains(u"row 3\n"_qs)) << source.toStdString();
    EXPECT_TRUE(source.contains(u"Phone: 555-0100"_qs)) << source.toStdString();
    EXPECT_TRUE(source.contains(u"Notes: He said \"hi\""_qs)) << source.toStdString();

    const QString out = work.filePath(QStringLiteral("out.vcf"));
    window->SaveVCardFile(out);
    const QByteArray cards = readFile(out);
    EXPECT_EQ(cards.count("BEGIN:VCARD"), 3);
    EXPECT_TRUE(cards.contains("FN:Zoë Łódź")) << cards.toStdString();
    EXPECT_TRUE(cards.contains("TEL:+49 30 1234567") || cards.contains("TEL;VALUE=uri:+49 30 1234567")
        || cards.contains("TEL;VALUE=uri:tel:+49-30-1234567") || cards.contains("+49 30 1234567"))
        << cards.toStdString();

    // A drop of the OpenDocument file replaces them ("Clear before load").
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(Tables + u"contacts.ods"_qs) });
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &dropEvent);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return named<QLineEdit>(*window, "edFilename")->text().endsWith(u"contacts.ods"_qs); }, 5000));
    EXPECT_EQ(listedNames().size(), 3);
    EXPECT_TRUE(sourcePage().contains(u"contacts.ods"_qs));

    // From Recent: the XLS from the command line ("Open with"), then the XLSX again.
    window->OpenFromCommandLine({ Tables + u"contacts.xls"_qs });
    EXPECT_EQ(listedNames().size(), 3);
    EXPECT_TRUE(named<QLineEdit>(*window, "edFilename")->text().endsWith(u"contacts.xls"_qs));
    const QList<QAction *> recent = named<QMenu>(*window, "Recent1")->actions();
    ASSERT_GE(recent.size(), 3);
    recent.at(2)->trigger(); // the oldest: the XLSX
    EXPECT_TRUE(named<QLineEdit>(*window, "edFilename")->text().endsWith(u"contacts.xlsx"_qs))
        << named<QLineEdit>(*window, "edFilename")->text().toStdString();
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(ui.messages, QStringList());
}

// Rows the reader could not take whole are said in one message naming the file and the
// lines; the other rows are contacts, the surplus cell's column shown as not imported.
TEST_F(AddressListWindow, damagedRowsAreSaidAndTheOthersLoad)
{
    const QString list = writeFile(
        QStringLiteral("damaged.csv"), "Name,Phone\r\nAnn One,111\r\nBob Two,222,surplus\r\n\"Cem Three,333\r\n");
    create();
    answerStep(nullptr);
    ASSERT_EQ(window->OpenFiles({ list }), 1);
    // The field whose quote never closes is read as written.
    EXPECT_EQ(listedNames(), QStringList({ "\"Cem Three", "Ann One", "Bob Two" }));
    ASSERT_EQ(ui.messages.size(), 1);
    const QString message = ui.messages.first();
    EXPECT_TRUE(message.contains(u"line 3"_qs) && message.contains(u"line 4"_qs)) << message.toStdString();
    EXPECT_TRUE(message.startsWith(u"Some rows of "_qs)) << message.toStdString();
    named<QAbstractItemView>(*window, "lvContacts")
        ->setCurrentIndex(named<QAbstractItemView>(*window, "lvContacts")->model()->index(2, 0));
    window->lvContactsClick();
    const QString source = sourcePage();
    EXPECT_TRUE(source.contains(u"damaged.csv, line 3"_qs)) << source.toStdString();
    EXPECT_TRUE(source.contains(u"Column 3: surplus (not imported)"_qs)) << source.toStdString();
}

// The rows are the window's: a vCard's contact added beside a list's shows its file, and
// another window knows none of the first one's rows.
TEST_F(AddressListWindow, theSourcePageShowsARowOnlyForTheListsContacts)
{
    const QString list = writeFile(QStringLiteral("kunden.csv"), HandMade);
    create();
    named<QCheckBox>(*window, "CheckBox1")->setChecked(false);
    answerStep(nullptr);
    ASSERT_EQ(window->OpenFiles({ list }), 1);
    EXPECT_TRUE(sourcePage().contains(u"kunden.csv, line 2"_qs));
    ASSERT_EQ(window->OpenFiles({ fixture("one-contact.vcf") }), 1);
    for (int i = 0; i < window->ContactList().count(); ++i) {
        auto *view = named<QAbstractItemView>(*window, "lvContacts");
        view->setCurrentIndex(view->model()->index(i, 0));
        window->lvContactsClick();
        const bool fromList = window->CurrentContact()->FullName() != u"Second File"_qs;
        const QString source = sourcePage();
        EXPECT_EQ(source.contains(u"BEGIN:VCARD"_qs), !fromList) << source.toStdString();
        EXPECT_EQ(source.contains(u", line "_qs), fromList) << source.toStdString();
    }
    window.reset();
    create().OpenVCFFile(fixture("one-contact.vcf"));
    EXPECT_TRUE(sourcePage().contains(u"BEGIN:VCARD"_qs));
}

// The step in English and in German: its texts come from the language files, and it
// paints. With CARDIMEX_SHOTS_DIR set, each is saved there as a PNG to look at.
TEST_F(AddressListWindow, theStepSpeaksTheChosenLanguageAndPaints)
{
    const QString list = writeFile(QStringLiteral("kunden.csv"), HandMade);
    const QString language = Translator().Language();
    const QStringList paths = Translator().PathList();
    Translator().PathList() = { QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/") };
    const QString shots = qEnvironmentVariable("CARDIMEX_SHOTS_DIR");
    for (const char *code : { "default", "de" }) {
        SCOPED_TRACE(code);
        Translator().SetLanguage(QLatin1String(code));
        create();
        QString shown;
        answerStep([&](TfmImportMapping &step) {
            step.resize(760, 300);
            step.show();
            const QPixmap picture = step.grab();
            EXPECT_FALSE(picture.isNull());
            if (!shots.isEmpty())
                picture.save(QDir(shots).filePath(QStringLiteral("mapping-%1.png").arg(QLatin1String(code))));
            shown = step.windowTitle() + u'|' + step.chooser(2)->currentText() + u'|' + step.btImport->text();
        });
        ASSERT_EQ(window->OpenFiles({ list }), 1);
        EXPECT_EQ(shown,
            QLatin1String(code) == u"de" ? u"Spalten importieren|Nicht importiert|Importieren"_qs
                                         : u"Import Columns|Not imported|Import"_qs);
        window.reset();
    }
    Translator().PathList() = paths;
    Translator().SetLanguage(language);
}

} // namespace
