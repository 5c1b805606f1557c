// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Convert command: the output choice, the proposed file name, the CSV file,
// the clipboard text and the workbooks as the real window writes them (offscreen, with
// the desktop services replaced), and the failure message with the file left intact.
#include "AppSettings.h"
#include "CodePage.h"
#include "Conversion.h"
#include "ConvertTestSupport.h"
#include "FakeUiServices.h"
#include "RegionalSettings.h"
#include "TestConfig.h"
#include "WindowChildren.h"
#include "mainform.h"
#include "mainform_contactlist.h"
#include "mainform_widgets.h"

#include "vCard.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

enum { CsvOutput, XlsxOutput, XlsOutput, ClipboardOutput, VCardOutput };

const QString FailureLine = u"Cannot write to this file. Please try another file name or folder"_qs;

class ConvertCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_qs).toLocal8Bit());
        // The CSV files here are in code page 1252 unless a test chooses otherwise.
        m_savedCodePage = qgetenv("CARDIMEX_CODEPAGE");
        qputenv("CARDIMEX_CODEPAGE", "1252");
        CodePage::reset();
        TFormatSettings settings = TFormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        settings.listSeparator = u';';
        settings.shortDateFormat = u"dd.MM.yyyy"_qs;
        settings.dateSeparator = u'.';
        RegionalSettings::set(settings);
        m_window = std::make_unique<TfmCardimex>();
        m_window->OpenVCFFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/two-people-3.0.vcf"));
        ui.shownDialogs.clear();
        ui.messages.clear();
        // Full name, home phone, birth date and home address only.
        for (const TFieldChoiceInfo &info : FieldChoices())
            fieldCheck(*m_window, info.choice)->setChecked(false);
        for (TFieldChoice c : { fcFullName, fcPhoneHome, fcBirthdate, fcHomeAddress })
            fieldCheck(*m_window, c)->setChecked(true);
    }
    // Picks an item of one of the output options' boxes as the user does.
    static void choose(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void recreateWindow() { m_window = std::make_unique<TfmCardimex>(); }

    void TearDown() override
    {
        m_window.reset();
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        qputenv("CARDIMEX_CODEPAGE", m_savedCodePage);
        CodePage::reset();
        RegionalSettings::reload();
    }

    // Chooses an output and runs the command; the save dialog answers with target.
    void convert(int output, const QString &target = QString())
    {
        named<TRadioGroup>(*m_window, "rgOutput")->SetItemIndex(output);
        if (!target.isNull())
            ui.answers = QStringList { target };
        m_window->btSaveClick();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray readFile(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void writeFile(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    FakeUiServices ui;
    QTemporaryDir m_dir;
    QByteArray m_savedConfigHome;
    QByteArray m_savedCodePage;
    std::unique_ptr<TfmCardimex> m_window;
};

const QByteArray ExpectedCsv = "Full Name;Home Phone;Birth Date;Home Street;Home City;Home PostCode;Home Country\r\n"
                               "Zo\xeb Nov\xe1k;\"0049301234567\";17.05.1980;Main St, 5;Dresden;01067;Germany\r\n"
                               "????? ????;;;;;;\r\n";

TEST_F(ConvertCommandTest, csvOutputWritesTheCheckedContactsInListOrder)
{
    const QString target = path(u"contacts.csv"_qs);
    convert(CsvOutput, target);
    EXPECT_EQ(readFile(target), ExpectedCsv);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
    EXPECT_EQ(ui.busyDepth, 0);
}

TEST_F(ConvertCommandTest, uncheckedContactsAndFieldsStayOut)
{
    const QString target = path(u"one.csv"_qs);
    m_window->ContactList().setChecked(0, false); // the first listed: "Zoë Novák"
    fieldCheck(*m_window, fcHomeAddress)->setChecked(false);
    convert(CsvOutput, target);
    EXPECT_EQ(readFile(target), QByteArray("Full Name;Home Phone;Birth Date\r\n????? ????;;\r\n"));

    // No field ticked: a line per contact, each empty.
    for (const TFieldChoiceInfo &info : FieldChoices())
        fieldCheck(*m_window, info.choice)->setChecked(false);
    convert(CsvOutput, target);
    EXPECT_EQ(readFile(target), QByteArray("\r\n\r\n"));

    // No contact ticked: Convert is off, and the command writes nothing (no table of
    // headers alone reported as done).
    auto *button = m_window->findChild<QPushButton *>(u"btSave"_qs);
    auto *command = m_window->findChild<QAction *>(u"Convert1"_qs);
    ASSERT_TRUE(button && command);
    EXPECT_TRUE(button->isEnabled());
    m_window->ContactList().setAllChecked(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(command->isEnabled());
    const QString never = path(u"never.csv"_qs);
    ui.shownDialogs.clear();
    ui.clipboard.clear();
    convert(CsvOutput, never);
    convert(ClipboardOutput);
    EXPECT_FALSE(QFile::exists(never));
    EXPECT_TRUE(ui.clipboard.isEmpty());
    EXPECT_TRUE(ui.shownDialogs.isEmpty());
    m_window->ContactList().setChecked(1, true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(command->isEnabled());
}

TEST_F(ConvertCommandTest, clipboardGetsTheTableWithEveryLetterAndNoDialog)
{
    convert(ClipboardOutput);
    EXPECT_TRUE(ui.shownDialogs.isEmpty());
    EXPECT_EQ(ui.clipboard,
        u"Full Name;Home Phone;Birth Date;Home Street;Home City;Home PostCode;Home Country\r\n"
        "Zoë Novák;\"0049301234567\";17.05.1980;Main St, 5;Dresden;01067;Germany\r\n"
        "Бойко Олег;;;;;;\r\n"_qs);
    // Beside the text, the same cells for spreadsheet programs to paste into cells.
    ASSERT_NE(ui.clipboardData, nullptr);
    EXPECT_TRUE(ui.clipboardData->html().contains(
        u"<tr><td>Zoë Novák</td><td>0049301234567</td><td>17.05.1980</td><td>Main St, 5</td>"_qs))
        << ui.clipboardData->html().toStdString();
    EXPECT_TRUE(QString::fromUtf8(ui.clipboardData->data(u"text/tab-separated-values"_qs))
                    .startsWith(u"Full Name\tHome Phone\tBirth Date\tHome Street\t"_qs));
}

// The proposed name comes from the file that is loaded, not from what the path box holds;
// it is never a loaded file itself.
TEST_F(ConvertCommandTest, saveDialogProposesTheLoadedNameWithTheOutputsExtension)
{
    const QString folder = QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/");
    named<QLineEdit>(*m_window, "edFilename")->setText(u"/data/typed-but-not-opened.vcf"_qs);
    const struct
    {
        int output;
        QString fileName;
    } cases[] = {
        { CsvOutput, u"two-people-3.0.csv"_qs },
        { XlsxOutput, u"two-people-3.0.xlsx"_qs },
        { XlsOutput, u"two-people-3.0.xls"_qs },
        { VCardOutput, u"two-people-3.0-converted.vcf"_qs },
    };
    for (const auto &c : cases) {
        ui.shownDialogs.clear();
        convert(c.output); // no answer: the dialog is cancelled
        ASSERT_EQ(ui.shownDialogs.size(), 1);
        EXPECT_EQ(ui.shownDialogs.first().InitialDir, folder) << c.output;
        EXPECT_EQ(ui.shownDialogs.first().FileName, c.fileName) << c.output;
    }
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
}

// Choosing a loaded file as the target asks first, No the default; Yes replaces it.
TEST_F(ConvertCommandTest, replacingALoadedFileAsksFirstWithNoAsTheDefault)
{
    const QString source = path(u"mine.vcf"_qs);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/two-people-3.0.vcf"), source));
    m_window->OpenFiles({ source });
    const QByteArray before = readFile(source);
    ui.questions.clear();
    ui.askAnswers.clear(); // unanswered: the default
    convert(VCardOutput, source);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.first().contains(QDir::toNativeSeparators(source))) << ui.questions.first().toStdString();
    EXPECT_EQ(readFile(source), before);
    ui.askAnswers = { 0 };
    convert(VCardOutput, source);
    EXPECT_NE(readFile(source), before);
    EXPECT_TRUE(readFile(source).startsWith("BEGIN:VCARD"));
}

TEST_F(ConvertCommandTest, noOutputChosenDoesNothing)
{
    convert(-1, path(u"never.csv"_qs));
    EXPECT_TRUE(ui.shownDialogs.isEmpty());
    EXPECT_FALSE(QFile::exists(path(u"never.csv"_qs)));
}

// Once the user has confirmed the name, a workbook replaces an existing file too; a
// ".txt" name gives tab-separated text whatever the output choice proposed.
TEST_F(ConvertCommandTest, workbookReplacesAConfirmedExistingFile)
{
    const QString target = path(u"contacts.txt"_qs);
    writeFile(target, "old\r\n");
    convert(XlsxOutput, target);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
    const QByteArray bytes = readFile(target);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)).toStdString(),
        u"Full Name\tHome Phone\tBirth Date\tHome Street\tHome City\tHome PostCode\tHome Country\r\n"
        "Zoë Novák\t0049301234567\t17.05.1980\tMain St, 5\tDresden\t01067\tGermany\r\n"
        "Бойко Олег\t\t\t\t\t\t\r\n"_qs.toStdString());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"contacts.txt"_qs });
}

TEST_F(ConvertCommandTest, failedWriteShowsTheMessageWithItsReasonAndKeepsTheFile)
{
    const struct
    {
        int output;
        const char *name;
    } cases[] = { { CsvOutput, "kept.csv" }, { XlsxOutput, "kept.xlsx" }, { XlsOutput, "kept.xls" } };
    const QByteArray old(64, 'x');
    for (const auto &c : cases) {
        const QString target = path(QLatin1String(c.name));
        writeFile(target, old);
        ui.messages.clear();
        {
            FileSizeLimit limit(100); // every output here is longer
            convert(c.output, target);
        }
        ASSERT_EQ(ui.messages.size(), 1) << c.name;
        const QStringList lines = ui.messages.first().split(u'\n');
        ASSERT_EQ(lines.size(), 2) << ui.messages.first().toStdString();
        EXPECT_EQ(lines.at(0), FailureLine);
        EXPECT_TRUE(lines.at(1).contains(target)) << lines.at(1).toStdString();
        EXPECT_EQ(readFile(target), old) << c.name;
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file left";
}

TEST_F(ConvertCommandTest, missingFolderShowsTheMessage)
{
    for (int output : { CsvOutput, XlsxOutput }) {
        ui.messages.clear();
        convert(output, path(u"no-such-folder/out.file"_qs));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages.first().startsWith(FailureLine + u'\n')) << ui.messages.first().toStdString();
        EXPECT_TRUE(ui.messages.first().contains(u"no-such-folder"_qs));
    }
}

// The output, layout, encoding, formula guard and vCard version are kept in the settings
// file and come back at the next start.
TEST_F(ConvertCommandTest, outputChoicesAreStoredAndRestored)
{
    EXPECT_EQ(named<QComboBox>(*m_window, "cbLayout")->currentIndex(), 0) << "the cardimex table at first";
    EXPECT_EQ(named<QComboBox>(*m_window, "cbEncoding")->currentIndex(), 0)
        << "the legacy code page chosen (CARDIMEX_CODEPAGE)";
    EXPECT_TRUE(named<QCheckBox>(*m_window, "ckFormulaGuard")->isChecked());
    // Only the options of the chosen output show.
    const auto shown = [this] {
        QStringList names;
        for (QWidget *w : { static_cast<QWidget *>(named<QComboBox>(*m_window, "cbLayout")),
                 static_cast<QWidget *>(named<QComboBox>(*m_window, "cbEncoding")),
                 static_cast<QWidget *>(named<QCheckBox>(*m_window, "ckFormulaGuard")),
                 static_cast<QWidget *>(named<QComboBox>(*m_window, "cbVCardVersion")) })
            if (!w->isHidden())
                names << w->objectName();
        return names.join(u',');
    };
    EXPECT_EQ(shown(), u"cbLayout,cbEncoding,ckFormulaGuard"_qs);
    named<TRadioGroup>(*m_window, "rgOutput")->SetItemIndex(ClipboardOutput);
    EXPECT_EQ(shown(), u"cbLayout,ckFormulaGuard"_qs);
    named<TRadioGroup>(*m_window, "rgOutput")->SetItemIndex(XlsxOutput);
    EXPECT_EQ(shown(), u"cbLayout"_qs);

    named<TRadioGroup>(*m_window, "rgOutput")->SetItemIndex(VCardOutput);
    EXPECT_EQ(shown(), u"cbVCardVersion"_qs);
    choose(named<QComboBox>(*m_window, "cbVCardVersion"), 2); // 4.0
    choose(named<QComboBox>(*m_window, "cbLayout"), 3); // every field
    choose(named<QComboBox>(*m_window, "cbEncoding"), 2); // UTF-8
    named<QCheckBox>(*m_window, "ckFormulaGuard")->setChecked(false);
    EXPECT_EQ(m_window->Storage().ReadString(u"layout"_qs), u"all"_qs);
    // Each layout keeps its own encoding: the one of every field's columns, not the others'.
    EXPECT_EQ(m_window->Storage().ReadString(u"csvencoding-all"_qs), u"utf-8"_qs);
    EXPECT_TRUE(m_window->Storage().ReadString(u"csvencoding"_qs).isEmpty());
    EXPECT_EQ(m_window->Storage().ReadString(u"vcardversion"_qs), u"4.0"_qs);
    EXPECT_EQ(m_window->Storage().ReadString(u"output"_qs), u"vcard"_qs);
    EXPECT_FALSE(m_window->Storage().ReadBoolean(u"formulaguard"_qs, true));

    recreateWindow();
    EXPECT_EQ(named<TRadioGroup>(*m_window, "rgOutput")->ItemIndex(), VCardOutput);
    EXPECT_EQ(named<QComboBox>(*m_window, "cbVCardVersion")->currentIndex(), 2);
    EXPECT_EQ(shown(), u"cbVCardVersion"_qs);
    EXPECT_EQ(named<QComboBox>(*m_window, "cbLayout")->currentIndex(), 3);
    EXPECT_EQ(named<QComboBox>(*m_window, "cbEncoding")->currentIndex(), 2);
    EXPECT_FALSE(named<QCheckBox>(*m_window, "ckFormulaGuard")->isChecked());

    // Unknown stored texts leave the defaults.
    m_window->Storage().WriteString(u"layout"_qs, u"excel"_qs);
    m_window->Storage().WriteString(u"csvencoding"_qs, u"ebcdic"_qs);
    m_window->Storage().WriteString(u"output"_qs, u"fax"_qs);
    recreateWindow();
    EXPECT_EQ(named<QComboBox>(*m_window, "cbLayout")->currentIndex(), 0);
    EXPECT_EQ(named<QComboBox>(*m_window, "cbEncoding")->currentIndex(), 0);
    EXPECT_EQ(named<TRadioGroup>(*m_window, "rgOutput")->ItemIndex(), CsvOutput);
}

// In a UTF-8 locale with no code page chosen the CSV file is UTF-8 with a byte-order mark
// until the user chooses another encoding; a stored choice wins.
TEST_F(ConvertCommandTest, csvEncodingDefaultsToTheSystemsCharacterSet)
{
    const QByteArray savedLocale = qgetenv("LC_ALL");
    qunsetenv("CARDIMEX_CODEPAGE");
    qputenv("LC_ALL", "de_DE.UTF-8");
    CodePage::reset();
    recreateWindow();
    EXPECT_EQ(named<QComboBox>(*m_window, "cbEncoding")->currentIndex(), int(TCsvEncoding::Utf8Bom));
    m_window->OpenVCFFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/several-items.vcf"));
    const QString target = path(u"default.csv"_qs);
    convert(CsvOutput, target);
    const QByteArray bytes = readFile(target);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(u"Παπαδόπουλος"_qs)) << "every letter kept";
    EXPECT_TRUE(ui.questions.isEmpty()) << "nothing lost, nothing to ask";

    choose(named<QComboBox>(*m_window, "cbEncoding"), 0);
    recreateWindow();
    EXPECT_EQ(named<QComboBox>(*m_window, "cbEncoding")->currentIndex(), 0) << "the stored choice";

    qputenv("LC_ALL", savedLocale);
}

// A Greek contact in code page 1252: the file is written, the question names the count
// and offers UTF-8, which writes the file again and becomes the choice. In UTF-8 nothing
// is asked.
TEST_F(ConvertCommandTest, lossWarningOffersUtf8WhenTheCodePageLacksLetters)
{
    ASSERT_EQ(CodePage::ansiCodePage(), 1252);
    m_window->OpenVCFFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/several-items.vcf"));
    const QString target = path(u"greek.csv"_qs);

    ui.askAnswers = { 1 }; // keep as it is
    convert(CsvOutput, target);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.first().startsWith(u"2 of 3 contacts"_qs)) << ui.questions.first().toStdString();
    EXPECT_TRUE(ui.questions.first().contains(u"1252"_qs));
    EXPECT_TRUE(ui.questionButtons.first().first().contains(u"UTF-8"_qs));
    EXPECT_TRUE(readFile(target).contains("??????? ????????????"));
    EXPECT_EQ(named<QComboBox>(*m_window, "cbEncoding")->currentIndex(), 0);

    ui.questions.clear();
    ui.askAnswers = { 0 }; // save as UTF-8
    convert(CsvOutput, target);
    ASSERT_EQ(ui.questions.size(), 1);
    const QByteArray bytes = readFile(target);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(u"Γιώργος Παπαδόπουλος"_qs));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(u"王小明"_qs));
    EXPECT_EQ(named<QComboBox>(*m_window, "cbEncoding")->currentIndex(), 1);
    EXPECT_EQ(m_window->Storage().ReadString(u"csvencoding"_qs), u"utf-8-bom"_qs);

    ui.questions.clear();
    convert(CsvOutput, target);
    EXPECT_TRUE(ui.questions.isEmpty()) << "UTF-8 holds every letter";
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
}

// The Google layout: comma-separated UTF-8 whatever the regional separator, chosen with
// the layout; the formula guard follows its check box in the file and on the clipboard.
TEST_F(ConvertCommandTest, layoutAndFormulaGuardShapeTheCsvAndTheClipboard)
{
    m_window->OpenVCFFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/several-items.vcf"));
    choose(named<QComboBox>(*m_window, "cbLayout"), 1); // Google Contacts
    EXPECT_EQ(named<QComboBox>(*m_window, "cbEncoding")->currentIndex(), 2) << "Google's CSV is UTF-8";
    const QString target = path(u"google.csv"_qs);
    convert(CsvOutput, target);
    EXPECT_TRUE(ui.questions.isEmpty());
    const QString text = QString::fromUtf8(readFile(target));
    EXPECT_TRUE(text.startsWith(u"First Name,Middle Name,Last Name,"_qs)) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(u"\r\nΓιώργος,Κ.,Παπαδόπουλος,"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u",\"'=HYPERLINK("_qs));

    named<QCheckBox>(*m_window, "ckFormulaGuard")->setChecked(false);
    convert(ClipboardOutput);
    EXPECT_TRUE(ui.clipboard.contains(u",\"=HYPERLINK("_qs)) << ui.clipboard.toStdString();
    named<QCheckBox>(*m_window, "ckFormulaGuard")->setChecked(true);
    convert(ClipboardOutput);
    EXPECT_TRUE(ui.clipboard.contains(u",\"'=HYPERLINK("_qs));
}

// The Outlook columns cannot hold a nickname or a birthday without a year: the file is
// written and one message counts what was left out of it; Google's columns hold
// everything of this file, and say nothing.
TEST_F(ConvertCommandTest, outlookColumnsSayWhatTheyLeftOut)
{
    m_window->OpenVCFFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/several-items.vcf"));
    choose(named<QComboBox>(*m_window, "cbLayout"), 2); // Outlook
    for (int output : { CsvOutput, XlsxOutput }) {
        SCOPED_TRACE(output);
        ui.messages.clear();
        const QString target = path(output == CsvOutput ? u"outlook.csv"_qs : u"outlook.xlsx"_qs);
        convert(output, target);
        EXPECT_TRUE(QFile::exists(target));
        EXPECT_EQ(ui.messages,
            QStringList {
                QStringLiteral("2 values have no column in the Outlook columns and were left out of \"%1\"; "
                               "\"%2\" keeps every value.")
                    .arg(QFileInfo(target).fileName(), named<QComboBox>(*m_window, "cbLayout")->itemText(3)) });
    }
    choose(named<QComboBox>(*m_window, "cbLayout"), 1); // Google Contacts
    ui.messages.clear();
    convert(CsvOutput, path(u"google.csv"_qs));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
}

// A workbook cell holds 32,767 characters: the all columns' photo data longer than that is
// left out of a workbook, and one message says so; a CSV file holds it and says nothing.
TEST_F(ConvertCommandTest, aValueLongerThanAWorkbookCellIsSaid)
{
    const QString input = path(u"photo.vcf"_qs);
    writeFile(input,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big Photo\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray(30000, 'A').toBase64()
            + "\r\nEND:VCARD\r\n");
    m_window->OpenVCFFile(input);
    choose(named<QComboBox>(*m_window, "cbLayout"), 3); // every field
    for (int output : { XlsxOutput, CsvOutput }) {
        SCOPED_TRACE(output);
        ui.messages.clear();
        const QString target = path(output == CsvOutput ? u"all.csv"_qs : u"all.xlsx"_qs);
        convert(output, target);
        EXPECT_TRUE(QFile::exists(target));
        if (output == CsvOutput)
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
        else
            EXPECT_EQ(ui.messages,
                QStringList { QStringLiteral("1 value is longer than a workbook cell holds (32,767 characters) and "
                                             "was left out of \"all.xlsx\"; a CSV file keeps it.") });
    }
}

// vCard output in each version: the file reads back with the same contacts, in the list's
// order, and the save dialog proposes a .vcf name.
TEST_F(ConvertCommandTest, vCardOutputInEachVersionReadsBackWithTheSameContacts)
{
    m_window->OpenVCFFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/several-items.vcf"));
    const QList<const TvContact *> listed = [this] {
        QList<const TvContact *> contacts;
        for (int row = 0; row < m_window->ContactList().count(); ++row)
            contacts << m_window->ContactList().contact(row);
        return contacts;
    }();
    const struct
    {
        int index;
        const char *version;
    } cases[] = { { 0, "2.1" }, { 1, "3.0" }, { 2, "4.0" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        named<TRadioGroup>(*m_window, "rgOutput")->SetItemIndex(VCardOutput);
        choose(named<QComboBox>(*m_window, "cbVCardVersion"), c.index);
        ui.shownDialogs.clear();
        const QString target = path(QStringLiteral("contacts-%1.vcf").arg(QLatin1String(c.version)));
        convert(VCardOutput, target);
        ASSERT_EQ(ui.shownDialogs.size(), 1);
        EXPECT_TRUE(ui.shownDialogs.first().FileName.endsWith(u".vcf"_qs));
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
        const QString text = QString::fromUtf8(readFile(target));
        EXPECT_EQ(text.count(u"VERSION:"_qs + QLatin1String(c.version)), listed.size());
        TvCard card;
        card.LoadFromFile(target);
        ASSERT_EQ(card.vContacts().Count(), listed.size());
        for (int i = 0; i < listed.size(); ++i) {
            const TvContact &read = *card.vContacts().at(i);
            const TvContact &shown = *listed.at(i);
            EXPECT_EQ(read.FullName(), shown.FullName());
            EXPECT_EQ(read.LastName(), shown.LastName());
            EXPECT_EQ(read.Company(), shown.Company());
            EXPECT_EQ(read.Department(), shown.Department());
            EXPECT_EQ(read.Note(), shown.Note());
            EXPECT_EQ(read.BirthDay(), shown.BirthDay());
            ASSERT_EQ(read.Emails().Count(), shown.Emails().Count());
            ASSERT_EQ(read.PhoneNumbers().Count(), shown.PhoneNumbers().Count());
            for (int k = 0; k < read.PhoneNumbers().Count(); ++k)
                EXPECT_EQ(read.PhoneNumbers().at(k)->PhoneNumber, shown.PhoneNumbers().at(k)->PhoneNumber);
            ASSERT_EQ(read.Addresses().Count(), shown.Addresses().Count());
            for (int k = 0; k < read.Addresses().Count(); ++k)
                EXPECT_EQ(read.Addresses().at(k)->City, shown.Addresses().at(k)->City);
        }
    }
}

} // namespace
