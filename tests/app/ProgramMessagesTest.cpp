// SPDX-License-Identifier: GPL-3.0-or-later
// The program's messages in a chosen language, from a language file written for the
// test: message boxes (with the reader's English reason under a translated line), the
// status-bar counts with each language's plural forms and number format, the file
// dialogs' filters; and English, built in, whenever no translation says otherwise.
#include "ProgramMessages.h"
#include "WindowTest.h"
#include "mainform_widgets.h"
#include "translator.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

// Russian and German texts for some of the keys; the others stay English.
const char s_russian[] = "[TProgramMessages]\n"
                         "20001=Отмена\n"
                         "20101=Не удаётся открыть «%1»:\n"
                         "20104=«%1» не существует. Ничего не открыто.\n"
                         "20201=Не удаётся записать этот файл.\n"
                         "20301=Файлы vCard\n"
                         "20302=Все файлы\n"
                         "20303=Файлы CSV\n"
                         "20402=%1 контакт|%1 контакта|%1 контактов|%1 контакта\n"
                         "20403=показан %1|показано %1|показано %1|показано %1\n"
                         "20404=отмечен %1|отмечено %1|отмечено %1|отмечено %1\n";
const char s_german[] = "[TProgramMessages]\n"
                        "20402=%1 Kontakt|%1 Kontakte\n";

class ProgramMessages : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        writeFile(QStringLiteral("ru.lng"), s_russian);
        writeFile(QStringLiteral("de.lng"), s_german);
        m_language = Translator().Language();
        m_paths = Translator().PathList();
        Translator().PathList() = { m_folder.path() + u'/' };
        Translator().SetLanguage(QStringLiteral("default"));
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        Translator().PathList() = m_paths;
        Translator().SetLanguage(m_language);
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A vCard file of n contacts, named after n.
    QString contactsFile(int n)
    {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person %1\r\nEND:VCARD\r\n").arg(i).toUtf8();
        const QString name = QStringLiteral("contacts-%1.vcf").arg(n);
        writeFile(name, text);
        return m_folder.filePath(name);
    }
    QString folderPath() const { return m_folder.path(); }
    QString counts() const { return named<QLabel>(*window, "laCounts")->text(); }

private:
    QTemporaryDir m_folder;
    QString m_language;
    QStringList m_paths;
};

TEST_F(ProgramMessages, countsTakeTheLanguagesPluralFormsAndNumberFormat)
{
    Translator().SetLanguage(QStringLiteral("ru"));
    create();
    const QString russianThousands = QLocale(QLocale::Russian).toString(1204);
    ASSERT_NE(russianThousands, QStringLiteral("1,204")) << "the regional settings are US English";

    struct Case
    {
        int contacts;
        QString counts;
    };
    const Case cases[] = {
        { 1, QStringLiteral("1 контакт · показан 1 · отмечен 1") },
        { 3, QStringLiteral("3 контакта · показано 3 · отмечено 3") },
        { 5, QStringLiteral("5 контактов · показано 5 · отмечено 5") },
        { 11, QStringLiteral("11 контактов · показано 11 · отмечено 11") },
        { 21, QStringLiteral("21 контакт · показан 21 · отмечен 21") },
        { 1204, QStringLiteral("%1 контакта · показано %1 · отмечено %1").arg(russianThousands) },
    };
    for (const Case &c : cases) {
        named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
        window->OpenVCFFile(contactsFile(c.contacts));
        EXPECT_EQ(counts(), c.counts) << c.contacts;
    }
}

TEST_F(ProgramMessages, theCountsFollowALanguageChangeAtOnce)
{
    create();
    window->OpenVCFFile(contactsFile(5));
    EXPECT_EQ(counts(), QStringLiteral("5 contacts · 5 shown · 5 ticked"));

    Translator().SetLanguage(QStringLiteral("ru"));
    EXPECT_EQ(counts(), QStringLiteral("5 контактов · показано 5 · отмечено 5"));

    // German translates only the contacts; the rest is English again, not Russian.
    Translator().SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(counts(), QStringLiteral("5 Kontakte · 5 shown · 5 ticked"));

    Translator().SetLanguage(QStringLiteral("default"));
    EXPECT_EQ(counts(), QStringLiteral("5 contacts · 5 shown · 5 ticked"));
}

TEST_F(ProgramMessages, aCountTextTheFileLacksKeepsTheEnglishPluralRule)
{
    Translator().SetLanguage(QStringLiteral("ru"));
    create();
    window->OpenVCFFile(contactsFile(21));

    // By the Russian rule 21 takes the first form: "Copied 21 contact".
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(3); // the clipboard
    window->btSaveClick();

    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Copied 21 contacts to the clipboard"));
}

TEST_F(ProgramMessages, messageBoxesShowTheChosenLanguage)
{
    Translator().SetLanguage(QStringLiteral("ru"));
    create();
    const QString missing = QDir(folderPath()).absoluteFilePath(QStringLiteral("gone.vcf"));

    window->OpenFiles({ missing });

    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.first(),
        QStringLiteral("«%1» не существует. Ничего не открыто.").arg(QDir::toNativeSeparators(missing)));
}

TEST_F(ProgramMessages, theReadersEnglishReasonSitsUnderATranslatedLine)
{
    // A byte-order mark says UTF-8, and "\xFC" is not: the reader refuses the file.
    writeFile(QStringLiteral("broken.vcf"),
        "\xEF\xBB\xBF"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:M\xFCller\r\nEND:VCARD\r\n");
    const QString path = QDir(folderPath()).absoluteFilePath(QStringLiteral("broken.vcf"));
    const QString shown = QDir::toNativeSeparators(path);
    create();

    window->OpenFiles({ path });
    ASSERT_EQ(ui.messages.size(), 1);
    const QString english = ui.messages.first();
    const QString englishLead = QStringLiteral("Cannot open \"%1\":\n").arg(shown);
    ASSERT_TRUE(english.startsWith(englishLead)) << english.toStdString();
    const QString reason = english.mid(englishLead.size());
    EXPECT_TRUE(reason.contains(QStringLiteral("UTF-8"))) << reason.toStdString();

    Translator().SetLanguage(QStringLiteral("ru"));
    window->OpenFiles({ path });
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages.last(), QStringLiteral("Не удаётся открыть «%1»:\n").arg(shown) + reason);
}

TEST_F(ProgramMessages, aFailedWriteShowsTheTranslatedSentenceAboveTheReason)
{
    Translator().SetLanguage(QStringLiteral("ru"));
    create();
    window->OpenVCFFile(contactsFile(2));
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(0); // CSV
    ui.answers = { QDir(folderPath()).absoluteFilePath(QStringLiteral("no-such-folder/out.csv")) };

    window->btSaveClick();

    ASSERT_EQ(ui.messages.size(), 1);
    const QStringList lines = ui.messages.first().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << ui.messages.first().toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("Не удаётся записать этот файл."));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("no-such-folder"))) << lines.at(1).toStdString();
}

TEST_F(ProgramMessages, fileDialogsKeepTheirPatternsAndTranslateTheirNames)
{
    Translator().SetLanguage(QStringLiteral("ru"));
    create();
    window->OpenVCFFile(contactsFile(2));
    ui.shownDialogs.clear(); // the open dialog of the first idle moment

    window->btBrowseClick();
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(0); // CSV
    window->btSaveClick();
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(1); // XLSX: no translation, English name
    window->btSaveClick();

    ASSERT_EQ(ui.shownDialogs.size(), 3);
    const QString vCards = QStringLiteral("*.vcf;*.vcr;*.vcard"),
                  lists = QStringLiteral("*.csv;*.tsv;*.txt;*.xlsx;*.ods;*.xls");
    EXPECT_EQ(ui.shownDialogs.at(0).Filter,
        // The address lists' names are in a section this test's language file lacks.
        QStringLiteral("vCard files and address lists|") + vCards + u';' + lists + QStringLiteral("|Файлы vCard|")
            + vCards + QStringLiteral("|Address lists|") + lists + QStringLiteral("|Все файлы|*"));
    EXPECT_EQ(ui.shownDialogs.at(1).Filter, QStringLiteral("Файлы CSV|*.csv"));
    EXPECT_EQ(ui.shownDialogs.at(2).Filter, QStringLiteral("Excel workbooks|*.xlsx"));
    // As Qt's dialog shows them.
    EXPECT_TRUE(QtFileDialogFilter(ui.shownDialogs.at(0).Filter)
                    .endsWith(QStringLiteral(";;Файлы vCard (*.vcf *.vcr *.vcard);;Address lists (*.csv *.tsv *.txt "
                                             "*.xlsx *.ods *.xls);;Все файлы (*)")))
        << QtFileDialogFilter(ui.shownDialogs.at(0).Filter).toStdString();
}

TEST_F(ProgramMessages, questionsAndTheirButtonsShowTheChosenLanguage)
{
    Translator().SetLanguage(QStringLiteral("ru"));
    create();
    window->OpenVCFFile(contactsFile(3));
    named<QLineEdit>(*window, "edFilter")->setText(QStringLiteral("Person 1"));
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(3);

    window->btSaveClick(); // two ticked contacts are hidden: asked first, Esc answers

    ASSERT_EQ(ui.questionButtons.size(), 1);
    // The count button has no translation: English, with the English plural rule; nor has
    // the window's own button in this test's language file.
    EXPECT_EQ(
        ui.questionButtons.first(), QStringList({ "Convert 3 Contacts", "Convert Only the Shown Ones", "Отмена" }));
}

TEST_F(ProgramMessages, numbersFollowTheRegionalSettingsWhenTheySpeakTheLanguageShown)
{
    struct Case
    {
        const char *language;
        QLocale regional;
        QLocale expected;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        // English is the built-in text, not a choice of number format.
        { "default", german, german },
        // A language without a file shows English.
        { "xx", german, german },
        { "ru", us, QLocale(QLocale::Russian) },
        { "de", us, german },
        { "de", swiss, swiss },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        RegionalSettings::set(TFormatSettings::fromLocale(c.regional));
        Translator().SetLanguage(QString::fromUtf8(c.language));
        EXPECT_EQ(MsgNumber(100000), c.expected.toString(100000));
    }
    ASSERT_NE(swiss.toString(100000), german.toString(100000)) << "the cases would not tell the locales apart";
}

TEST_F(ProgramMessages, englishIsBuiltInAndEveryCountTextHasItsTwoForms)
{
    const TTextTable &table = TProgramMessages::instance().table();
    EXPECT_TRUE(table.repeatedKeys().empty());
    ASSERT_FALSE(table.entries().empty());
    const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const TTextTable::Entry &entry : table.entries()) {
        const QString english = QString::fromUtf8(entry.english);
        EXPECT_EQ(table.text(entry.key), english) << entry.key;
        EXPECT_FALSE(table.translated(entry.key)) << entry.key;
        EXPECT_FALSE(english.contains(u'\n')) << entry.key << ": a language file's entry is one line";
        // English has one|other; a count text shows its count in the "other" form.
        if (english.contains(u'|')) {
            const QStringList forms = english.split(u'|');
            EXPECT_EQ(forms.size(), 2) << entry.key;
            EXPECT_TRUE(forms.last().contains(placeholder)) << entry.key;
        }
    }
    EXPECT_EQ(Msg(TProgramMessages::Cancel), QStringLiteral("Cancel"));
    EXPECT_EQ(MsgCount(TProgramMessages::ContactCount, 1), QStringLiteral("1 contact"));
    EXPECT_EQ(MsgCount(TProgramMessages::ContactCount, 0), QStringLiteral("0 contacts"));
}

TEST(ProgramMessagesDetail, aLeadInGoesAboveADetailThatDoesNotBeginWithIt)
{
    struct Case
    {
        const char *leadIn;
        const char *detail;
        const char *expected;
    };
    const Case cases[] = {
        { "Cannot open \"a.vcf\":", "Cannot read a.vcf: cut short",
            "Cannot open \"a.vcf\":\nCannot read a.vcf: cut short" },
        { "Cannot open \"a.vcf\":", "Cannot open \"a.vcf\":\nPermission denied",
            "Cannot open \"a.vcf\":\nPermission denied" },
        { "Cannot write to this file.", "", "Cannot write to this file." },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TProgramMessages::withDetail(QString::fromUtf8(c.leadIn), QString::fromUtf8(c.detail)),
            QString::fromUtf8(c.expected))
            << c.detail;
}

} // namespace
