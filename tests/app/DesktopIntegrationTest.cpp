// SPDX-License-Identifier: GPL-3.0-or-later
// The window as an installed desktop program: files dropped on it, several files from
// the command line or the Open dialog, the recent-files list kept across starts, the
// window icon, the program's --help and --version, and the files that present it to
// desktops (the desktop entry, the AppStream metainfo, the icons in small sizes).
#include "AppSettings.h"
#include "BuildConfig.h"
#include "ProgramIcon.h"
#include "ProgramRun.h"
#include "RegionalSettings.h"
#include "SettingsPaths.h"
#include "TestConfig.h"
#include "WindowTest.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

const QStringList FourNames { "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" };

class DesktopWindow : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(work.isValid());
    }

    // The listed names in alphabetical order, whatever order the files came in.
    QStringList sortedNames() const
    {
        QStringList names = listedNames();
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    // A file in the test's folder with the given bytes.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = work.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    // Drags the files over the window and drops them there, as a file manager does.
    // Returns whether the window took the drag.
    bool drop(const QStringList &paths, QWidget *target = nullptr)
    {
        if (!target)
            target = window.get();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        data.setText(paths.join(u'\n')); // file managers offer the paths as text too
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        QTest::qWait(20); // the files load from the event loop, after the drop returns
        return true;
    }

    QStringList recentMenuTexts() const
    {
        QStringList texts;
        // The files' entries, not the separator and Clear List after them.
        for (QAction *action : named<QMenu>(*window, "Recent1")->actions())
            if (!action->data().toString().isEmpty())
                texts.append(action->data().toString());
        return texts;
    }

    QTemporaryDir work;
};

} // namespace

TEST_F(DesktopWindow, droppedVCardFilesAllLoadTheFirstClearingWhenClearBeforeLoadIsTicked)
{
    struct Case
    {
        bool clear;
        QStringList names;
    };
    const Case cases[] = {
        { true, { "Jürgen Müller", "Second File" } },
        { false, { "Alice Archer", "Bob Adams", "bob Stone", "Jürgen Müller", "Second File", "Zoe Quinn" } },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.clear ? "clear before load" : "add");
        create().OpenVCFFile(fixture("four-contacts.vcf"));
        named<QCheckBox>(*window, "CheckBox1")->setChecked(k.clear);
        ASSERT_TRUE(drop({ fixture("one-contact.vcf"), fixture("utf8-no-bom.vcf") }));
        EXPECT_EQ(sortedNames(), k.names);
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
        EXPECT_EQ(
            named<QLineEdit>(*window, "edFilename")->text(), QDir::toNativeSeparators(fixture("utf8-no-bom.vcf")));
    }
}

TEST_F(DesktopWindow, filesDroppedOnATextBoxOpenInsteadOfBecomingItsText)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    ASSERT_TRUE(drop({ fixture("one-contact.vcf") }, named<QLineEdit>(*window, "edFullName")));
    EXPECT_EQ(sortedNames(), QStringList { "Second File" });
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), QStringLiteral("Second File"));
    ASSERT_TRUE(drop({ fixture("four-contacts.vcf") }, named<QLineEdit>(*window, "edFilename")));
    EXPECT_EQ(sortedNames(), FourNames);
    EXPECT_EQ(named<QLineEdit>(*window, "edFilename")->text(), QDir::toNativeSeparators(fixture("four-contacts.vcf")));
}

TEST_F(DesktopWindow, droppingAFolderOrAFileThatIsNotAVCardChangesNothingAndSaysWhy)
{
    // Not .txt, which is the name of a tab-separated address list.
    const QString text = writeFile(QStringLiteral("notes.md"), "Call Alice on Monday.\n");
    QDir(work.path()).mkdir(QStringLiteral("cards"));
    const QString folder = work.filePath(QStringLiteral("cards"));
    struct Case
    {
        QStringList dropped;
        QString named;
    };
    const Case cases[] = {
        { { folder }, QStringLiteral("cards") }, { { text }, QStringLiteral("notes.md") },
        { { fixture("one-contact.vcf"), text }, QStringLiteral("notes.md") }, // all or nothing
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.dropped.join(u' ').toStdString());
        ui.messages.clear();
        create().OpenVCFFile(fixture("four-contacts.vcf"));
        named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
        ASSERT_TRUE(drop(k.dropped)) << "the window must take the drop to answer it";
        EXPECT_EQ(sortedNames(), FourNames);
        EXPECT_EQ(
            named<QLineEdit>(*window, "edFilename")->text(), QDir::toNativeSeparators(fixture("four-contacts.vcf")));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages.first().contains(k.named)) << ui.messages.first().toStdString();
        EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("Nothing was opened")))
            << ui.messages.first().toStdString();
    }
}

TEST_F(DesktopWindow, dragsOfAnythingButLocalFilesAreRefused)
{
    create();
    QMimeData data;
    data.setText(QStringLiteral("BEGIN:VCARD"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    data.setUrls({ QUrl(QStringLiteral("https://example.org/card.vcf")) });
    QDragEnterEvent remote(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &remote);
    EXPECT_FALSE(remote.isAccepted());
}

TEST_F(DesktopWindow, aVCardIsKnownByItsNameOrItsText)
{
    QDir(work.path()).mkdir(QStringLiteral("folder.vcf"));
    QByteArray utf16("\xFF\xFE", 2);
    for (char c : QByteArray("BEGIN:VCARD\r\nFN:Wide\r\nEND:VCARD\r\n"))
        utf16.append(c).append('\0');
    struct Case
    {
        QString path;
        bool vCard;
        const char *reason;
    };
    const Case cases[] = {
        { writeFile(QStringLiteral("a.vcf"), "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n"), true, "" },
        { writeFile(QStringLiteral("B.VCF"),
              "\xEF\xBB\xBF"
              "begin:vcard\r\nEND:VCARD\r\n"),
            true, "" },
        { writeFile(QStringLiteral("c.vcard"), "X-NOTE:x\r\n  BEGIN:VCARD\r\nEND:VCARD\r\n"), true, "" },
        // A vCard name on something else: refused as any other name would be.
        { writeFile(QStringLiteral("empty.vcf"), ""), false, "No contact found in" },
        { writeFile(QStringLiteral("table.vcf"), "Full Name,E-mail\r\nAda,ada@example.org\r\n"), false,
            "No contact found in" },
        { writeFile(QStringLiteral("picture.vcf"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)), false,
            "No contact found in" },
        { writeFile(QStringLiteral("mention.vcf"), "NOTE:xbegin:vcard is not a card\r\n"), false,
            "No contact found in" },
        { writeFile(QStringLiteral("saved.txt"), "\xEF\xBB\xBF\r\n begin:vcard\r\nEND:VCARD\r\n"), true, "" },
        { writeFile(QStringLiteral("wide"), utf16), true, "" },
        { writeFile(QStringLiteral("notes.md"), "hello"), false, "is neither a vCard file nor an address list" },
        { writeFile(QStringLiteral("empty.md"), ""), false, "is neither a vCard file nor an address list" },
        // An address list by its name (its reader says what is wrong with it when it opens),
        // or a workbook by its content whatever its name.
        { writeFile(QStringLiteral("notes.txt"), "hello"), true, "" },
        { writeFile(QStringLiteral("list.csv"), "Name,E-mail\r\nAda,ada@example.org\r\n"), true, "" },
        { writeFile(QStringLiteral("attachment"),
              readAll(QStringLiteral(CARDIMEX_FIXTURES_DIR "/workbook/tables/contacts.xlsx"))),
            true, "" },
        { writeFile(QStringLiteral("prose.dat"), "Name,E-mail\r\nAda,ada@example.org\r\n"), false, "is neither" },
        { work.filePath(QStringLiteral("folder.vcf")), false, "is a folder" },
        { work.filePath(QStringLiteral("gone.vcf")), false, "does not exist" },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        const QString reason = TfmCardimex::NotAVCardFileReason(k.path);
        EXPECT_EQ(reason.isEmpty(), k.vCard) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QLatin1String(k.reason)));
    }
}

TEST_F(DesktopWindow, theOpenDialogTakesSeveralFilesAndLoadsThemAll)
{
    named<QCheckBox>(create(), "CheckBox1")->setChecked(true);
    window->OpenVCFFile(fixture("four-contacts.vcf"));
    ui.answers = { fixture("one-contact.vcf") + u'\n' + fixture("utf8-no-bom.vcf") };
    named<QPushButton>(*window, "btBrowse")->click();
    ASSERT_EQ(ui.shownDialogs.size(), 1);
    EXPECT_TRUE(ui.shownDialogs.first().AllowMultiple);
    EXPECT_EQ(sortedNames(), QStringList({ "Jürgen Müller", "Second File" }));
    EXPECT_EQ(ui.busyDepth, 0);
}

TEST_F(DesktopWindow, everyFileOnTheCommandLineLoadsAndOnesThatCannotAreReported)
{
    struct Case
    {
        QStringList arguments;
        QStringList names;
        int messages;
        bool dialog;
    };
    const Case cases[] = {
        { { fixture("four-contacts.vcf"), fixture("one-contact.vcf") }, FourNames + QStringList { "Second File" }, 0,
            false },
        { { fixture("one-contact.vcf"), QStringLiteral("x") }, { "Second File" }, 1, false },
        { { fixture("missing.vcf") }, {}, 1, true }, // nothing opened: the dialog still comes
        { {}, {}, 0, true },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.arguments.join(u' ').toStdString());
        ui.shownDialogs.clear();
        ui.messages.clear();
        // In the program's order: the window is shown, then the files open (the loading
        // lets window messages run, the first idle moment among them).
        create().show();
        window->OpenFromCommandLine(k.arguments);
        // The automatic dialog waits for the window to be on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(30);
        QStringList expected = k.names;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(sortedNames(), expected);
        EXPECT_EQ(ui.messages.size(), k.messages) << ui.messages.join(u'\n').toStdString();
        EXPECT_EQ(ui.shownDialogs.size(), k.dialog ? 1 : 0);
    }
}

TEST_F(DesktopWindow, recentFilesAreNewestFirstWithoutRepeatsAndSurviveARestart)
{
    create().OpenFiles({ fixture("four-contacts.vcf"), fixture("one-contact.vcf") });
    window->OpenFiles({ fixture("four-contacts.vcf") });
    const QStringList expected { fixture("four-contacts.vcf"), fixture("one-contact.vcf") };
    EXPECT_EQ(window->RecentFiles(), expected);
    EXPECT_EQ(recentMenuTexts(), expected);
    EXPECT_TRUE(named<QMenu>(*window, "Recent1")->isEnabled());

    create(); // a new start reads the settings file
    EXPECT_EQ(window->RecentFiles(), expected);
    ASSERT_EQ(recentMenuTexts(), expected);
    EXPECT_TRUE(QFile(SettingsPaths::iniFilePath()).exists());

    // Choosing an entry opens that file and moves it to the top.
    named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
    named<QMenu>(*window, "Recent1")->actions().at(1)->trigger();
    EXPECT_EQ(sortedNames(), QStringList { "Second File" });
    EXPECT_EQ(window->RecentFiles().first(), fixture("one-contact.vcf"));
}

TEST_F(DesktopWindow, recentFilesKeepTheNewestEightAndSkipFilesThatFailed)
{
    create();
    EXPECT_FALSE(named<QMenu>(*window, "Recent1")->isEnabled()) << "nothing opened yet";
    QStringList opened;
    for (int i = 0; i < TfmCardimex::RecentFileCount + 2; ++i) {
        opened.prepend(
            writeFile(QStringLiteral("card%1.vcf").arg(i), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:N\r\nEND:VCARD\r\n"));
        window->OpenFiles({ opened.first() });
    }
    window->OpenFiles({ work.filePath(QStringLiteral("missing.vcf")) });
    EXPECT_EQ(window->RecentFiles(), opened.mid(0, TfmCardimex::RecentFileCount));

    // A recent file deleted since is reported when chosen, and the contacts stay.
    QFile::remove(opened.first());
    ui.messages.clear();
    named<QMenu>(*window, "Recent1")->actions().at(0)->trigger();
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(window->ContactList().count(), 1);
}

TEST_F(DesktopWindow, theWindowShowsTheProgramIcon)
{
    const QIcon icon = create().windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : { 16, 32, 256 }) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // The card fills the middle; the corners stay transparent.
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    }
}

namespace {

// Runs the built program without any window system: --help and --version must not need one.
ProgramRun runProgram(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    return runToEnd(process, QStringLiteral(CARDIMEX_BINARY_DIR "/app/cardimex"), arguments, 20000);
}

} // namespace

TEST(ProgramOptions, versionAndHelpAnswerWithoutAWindowAndUnknownOptionsAreRefused)
{
    const ProgramRun version = runProgram({ QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QByteArray("cardimex " CARDIMEX_VERSION "\n"));

    for (const char *option : { "--help", "-h" }) {
        const ProgramRun help = runProgram({ QLatin1String(option) });
        EXPECT_EQ(help.exitCode, 0) << option;
        EXPECT_TRUE(help.out.startsWith("Usage: cardimex [FILE...]\n")) << help.out.constData();
        EXPECT_TRUE(help.out.contains("--version")) << option;
    }

    const ProgramRun unknown = runProgram({ QStringLiteral("--frobnicate"), fixture("one-contact.vcf") });
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains("--frobnicate")) << unknown.err.constData();
}

TEST(ProgramOptions, theManualPageNamesEveryOptionOfTheHelp)
{
    QFile page(QStringLiteral(CARDIMEX_SOURCE_DIR "/man/cardimex.1.in"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll()).remove(u'\\');
    const QString help = QString::fromUtf8(runProgram({ QStringLiteral("--help") }).out);
    const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    QStringList names;
    for (auto match = option.globalMatch(help); match.hasNext();)
        names.append(match.next().captured());
    EXPECT_TRUE(names.contains(QStringLiteral("--version")));
    for (const QString &name : names)
        EXPECT_TRUE(manual.contains(name)) << name.toStdString();
    EXPECT_TRUE(manual.contains(QStringLiteral(".SH EXIT STATUS")));
}

namespace {

// The languages the program ships, as the locale names desktop files use ("pt-br" is pt_BR).
QStringList shippedLanguages()
{
    QStringList languages;
    const QDir folder(QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng"));
    for (const QString &file : folder.entryList({ QStringLiteral("*.lng") }, QDir::Files, QDir::Name)) {
        QStringList parts = QFileInfo(file).completeBaseName().split(u'-');
        if (parts.size() == 2)
            parts[1] = parts[1].toUpper();
        languages.append(parts.join(u'_'));
    }
    return languages;
}

QString readText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The keys of the desktop entry's main group, each with its value.
QMap<QString, QString> desktopEntryKeys()
{
    QMap<QString, QString> keys;
    bool inMain = false;
    for (const QString &line : readText(QStringLiteral(CARDIMEX_SOURCE_DIR "/data/cardimex.desktop")).split(u'\n')) {
        if (line.startsWith(u'[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
        } else if (inMain && line.contains(u'=') && !line.startsWith(u'#')) {
            const qsizetype at = line.indexOf(u'=');
            EXPECT_FALSE(keys.contains(line.left(at))) << line.toStdString();
            keys.insert(line.left(at), line.mid(at + 1));
        }
    }
    return keys;
}

// Runs a validator to its end.
ProgramRun validate(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    return runToEnd(process, tool, arguments, 60000);
}

QString configuredMetainfo()
{
    const QDir staged(QStringLiteral(CARDIMEX_BINARY_DIR "/app/desktop"));
    const QStringList found = staged.entryList({ QStringLiteral("*.metainfo.xml") }, QDir::Files);
    return found.size() == 1 ? staged.filePath(found.first()) : QString();
}

} // namespace

TEST(DesktopFiles, theProgramShipsTheSevenLanguagesTheseTestsCheck)
{
    // Guards the tests below against an empty or misread language folder.
    EXPECT_EQ(shippedLanguages(), QStringList({ "de", "es", "fr", "it", "pl", "pt_BR", "ru" }));
}

TEST(DesktopFiles, theDesktopEntryNamesAndDescribesTheProgramInEveryShippedLanguage)
{
    const QMap<QString, QString> keys = desktopEntryKeys();
    for (const char *key : { "Name", "GenericName", "Comment", "Keywords" })
        ASSERT_FALSE(keys.value(QLatin1String(key)).isEmpty()) << key;
    for (const QString &language : shippedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        for (const char *key : { "Name", "GenericName", "Comment", "Keywords" }) {
            const QString english = keys.value(QLatin1String(key));
            const QString translated = keys.value(QStringLiteral("%1[%2]").arg(QLatin1String(key), language));
            EXPECT_FALSE(translated.trimmed().isEmpty()) << key;
            // The program's name stays; what it is and does is said in the language.
            if (qstrcmp(key, "Name") == 0)
                EXPECT_EQ(translated, english);
            else
                EXPECT_NE(translated, english) << key << " is the English text";
        }
        EXPECT_TRUE(keys.value(QStringLiteral("Keywords[%1]").arg(language)).endsWith(u';'));
    }
}

const QStringList OpenedTypes = { QStringLiteral("text/vcard"), QStringLiteral("text/x-vcard"),
    QStringLiteral("text/directory"), QStringLiteral("text/csv"), QStringLiteral("text/tab-separated-values"),
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
    QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"), QStringLiteral("application/vnd.ms-excel") };

// The software centres learn from the metainfo what the program opens: the desktop
// entry's types.
TEST(DesktopFiles, theMetainfoProvidesTheTypesTheDesktopEntryOpens)
{
    QXmlStreamReader xml(readText(QStringLiteral(CARDIMEX_SOURCE_DIR "/data/cardimex.metainfo.xml.in")));
    QStringList types;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == u"mediatype")
            types << xml.readElementText();
        else if (!xml.isStartElement())
            xml.readNext();
    }
    EXPECT_EQ(types, OpenedTypes);
}

TEST(DesktopFiles, theDesktopEntryKeepsToTheCurrentKeysAndNamesTheWindowClass)
{
    const QMap<QString, QString> keys = desktopEntryKeys();
    // Keys of older versions of the desktop entry format, deprecated or removed since.
    for (const char *old : { "Encoding", "MiniIcon", "TerminalOptions", "Protocols", "Extensions", "BinaryPattern",
             "MapNotify", "SwallowTitle", "SwallowExec", "SortOrder", "FilePattern", "Patterns", "DefaultApp", "Dev",
             "FSType", "MountPoint", "ReadOnly", "UnmountIcon" })
        EXPECT_FALSE(keys.contains(QLatin1String(old))) << old;
    EXPECT_EQ(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(keys.value(QStringLiteral("Categories")), QStringLiteral("Office;ContactManagement;"));
    // vCard files, and the address lists the window opens: CSV, tab-separated text, XLSX,
    // OpenDocument and XLS workbooks.
    EXPECT_EQ(keys.value(QStringLiteral("MimeType")), OpenedTypes.join(u';') + u';');
    // On X11 Qt names the window's class after the application name.
    EXPECT_EQ(keys.value(QStringLiteral("StartupWMClass")), QStringLiteral("Cardimex"));
}

TEST(DesktopFiles, theMetainfoNamesSummarisesAndDescribesTheProgramInEveryShippedLanguage)
{
    // What each language has: its name, its summary and the paragraphs of the
    // description (those of the releases aside).
    QMap<QString, QStringList> names, summaries;
    QMap<QString, int> paragraphs;
    QXmlStreamReader xml(readText(QStringLiteral(CARDIMEX_SOURCE_DIR "/data/cardimex.metainfo.xml.in")));
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            path.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        path.append(xml.name().toString());
        const QString language = xml.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString where = path.join(u'/');
        if (where == QLatin1String("component/name"))
            names[language].append(xml.readElementText());
        else if (where == QLatin1String("component/summary"))
            summaries[language].append(xml.readElementText());
        else if (where == QLatin1String("component/description/p"))
            ++paragraphs[language];
        if (xml.isEndElement()) // readElementText() consumed the element
            path.removeLast();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_EQ(names.value(QString()), QStringList { "Cardimex" });
    ASSERT_EQ(summaries.value(QString()).size(), 1);
    ASSERT_GT(paragraphs.value(QString()), 0);
    for (const QString &language : shippedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(names.value(language), QStringList { "Cardimex" });
        ASSERT_EQ(summaries.value(language).size(), 1);
        EXPECT_NE(summaries.value(language).first(), summaries.value(QString()).first());
        EXPECT_EQ(paragraphs.value(language), paragraphs.value(QString())) << "every paragraph translated";
    }
}

TEST(DesktopFiles, theDesktopEntryAndTheConfiguredMetainfoValidate)
{
    const QString desktopValidator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (desktopValidator.isEmpty() || appstream.isEmpty())
        GTEST_SKIP() << "needs desktop-file-validate (desktop-file-utils) and appstreamcli (appstream)";
    const ProgramRun entry
        = validate(desktopValidator, { QStringLiteral(CARDIMEX_SOURCE_DIR "/data/cardimex.desktop") });
    EXPECT_EQ(entry.exitCode, 0) << entry.out.constData() << entry.err.constData();
    EXPECT_TRUE((entry.out + entry.err).trimmed().isEmpty()) << entry.out.constData() << entry.err.constData();

    const QString metainfo = configuredMetainfo();
    ASSERT_FALSE(metainfo.isEmpty()) << "no configured metainfo in " CARDIMEX_BINARY_DIR "/app/desktop";
    const ProgramRun checked
        = validate(appstream, { QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo });
    EXPECT_EQ(checked.exitCode, 0) << checked.out.constData() << checked.err.constData();
    const QRegularExpression complaint(QStringLiteral("^[EW]:"), QRegularExpression::MultilineOption);
    EXPECT_FALSE(QString::fromUtf8(checked.out + checked.err).contains(complaint)) << checked.out.constData();
}

TEST(DesktopFiles, theSmallIconsAreRenderedFromTheirPixelAlignedDrawings)
{
    for (int size : { 16, 22, 24 }) {
        SCOPED_TRACE(size);
        const QString drawing = QStringLiteral(CARDIMEX_SOURCE_DIR "/data/icons/cardimex-%1.svg").arg(size);
        const QImage drawn = RenderProgramIcon(drawing, size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), QSize(size, size)) << drawing.toStdString();
        // Every edge on a whole pixel: no pixel is partly covered, so none is half transparent.
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int alpha = qAlpha(drawn.pixel(x, y));
                EXPECT_TRUE(alpha == 0 || alpha == 255) << x << "," << y << ": alpha " << alpha;
                opaque += alpha == 255;
            }
        }
        EXPECT_GT(opaque, size * size / 2) << "the drawing fills the icon";

        const QString built = QStringLiteral(CARDIMEX_BINARY_DIR "/app/desktop/icons/%1x%1/cardimex.png").arg(size);
        const QImage installed(built);
        ASSERT_FALSE(installed.isNull()) << "not built: " << built.toStdString();
        const QImage png = installed.convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(png == drawn) << built.toStdString() << " is not the drawing " << drawing.toStdString();
        // The large drawing scaled down would have blurred edges: the PNG is not that.
        const QImage scaled = RenderProgramIcon(QStringLiteral(CARDIMEX_SOURCE_DIR "/data/icons/cardimex.svg"), size)
                                  .convertToFormat(QImage::Format_ARGB32);
        EXPECT_FALSE(png == scaled) << built.toStdString() << " is the large drawing scaled down";
    }
}
