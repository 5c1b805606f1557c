// The window's Convert command: the output choice, the proposed file name, the CSV file,
// the clipboard text and the workbooks as the real window writes them (offscreen, with
// the desktop services replaced), and the failure message with the file left intact.
#include "ConvertTestSupport.h"
#include "FakeUiServices.h"
#include "RegionalSettings.h"
#include "TestConfig.h"
#include "mainform.h"
#include "mainform_contactlist.h"
#include "mainform_widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

enum { CsvOutput, XlsxOutput, XlsOutput, ClipboardOutput };

const QString FailureLine = u"Cannot write to this file. Please try another file name or folder"_qs;

class ConvertCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_qs).toLocal8Bit());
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
            m_window->FieldCheckBox(info.choice)->setChecked(false);
        for (TFieldChoice c : { fcFullName, fcPhoneHome, fcBirthdate, fcHomeAddress })
            m_window->FieldCheckBox(c)->setChecked(true);
    }
    void TearDown() override
    {
        m_window.reset();
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        RegionalSettings::reload();
    }

    // Chooses an output and runs the command; the save dialog answers with target.
    void convert(int output, const QString &target = QString())
    {
        m_window->rgOutput->SetItemIndex(output);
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
    m_window->FieldCheckBox(fcHomeAddress)->setChecked(false);
    convert(CsvOutput, target);
    EXPECT_EQ(readFile(target), QByteArray("Full Name;Home Phone;Birth Date\r\n????? ????;;\r\n"));

    m_window->ContactList().setAllChecked(false);
    for (const TFieldChoiceInfo &info : FieldChoices())
        m_window->FieldCheckBox(info.choice)->setChecked(false);
    convert(CsvOutput, target);
    EXPECT_EQ(readFile(target), QByteArray("\r\n"));
    convert(ClipboardOutput);
    EXPECT_EQ(ui.clipboard, u"\r\n"_qs);
}

TEST_F(ConvertCommandTest, clipboardGetsTheTableWithEveryLetterAndNoDialog)
{
    convert(ClipboardOutput);
    EXPECT_TRUE(ui.shownDialogs.isEmpty());
    EXPECT_EQ(ui.clipboard,
        u"Full Name;Home Phone;Birth Date;Home Street;Home City;Home PostCode;Home Country\r\n"
        "Zoë Novák;\"0049301234567\";17.05.1980;Main St, 5;Dresden;01067;Germany\r\n"
        "Бойко Олег;;;;;;\r\n"_qs);
}

TEST_F(ConvertCommandTest, saveDialogProposesTheOpenedNameWithTheOutputsExtension)
{
    const QString folder = QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/");
    const struct
    {
        QString opened;
        int output;
        QString initialDir;
        QString fileName;
    } cases[] = {
        { folder + u"two-people-3.0.vcf"_qs, CsvOutput, folder, u"two-people-3.0.csv"_qs },
        { folder + u"two-people-3.0.vcf"_qs, XlsxOutput, folder, u"two-people-3.0.xlsx"_qs },
        { u"/data/contacts"_qs, XlsOutput, u"/data/"_qs, u"contacts.xls"_qs },
        { QString(), CsvOutput, QString(), u".csv"_qs },
    };
    for (const auto &c : cases) {
        m_window->edFilename->setText(c.opened);
        ui.shownDialogs.clear();
        convert(c.output); // no answer: the dialog is cancelled
        ASSERT_EQ(ui.shownDialogs.size(), 1);
        EXPECT_EQ(ui.shownDialogs.first().InitialDir, c.initialDir) << c.opened.toStdString();
        EXPECT_EQ(ui.shownDialogs.first().FileName, c.fileName) << c.opened.toStdString();
    }
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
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

} // namespace
