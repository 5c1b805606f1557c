// SPDX-License-Identifier: GPL-3.0-or-later
// Start modes of the program: which argument lists start quietly, the quiet start itself
// run as the real program, and the start-up work on its own.
#include "AppSettings.h"
#include "DateTime.h"
#include "StartupWork.h"
#include "TestConfig.h"
#include "mainform.h"
#include "translator.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(StartMode, threeOrMoreArgumentsAreQuietUnlessTheyNameFiles)
{
    const QString file = QStringLiteral(CARDIMEX_FIXTURES_DIR "/app/one-contact.vcf");
    const QString folder = QStringLiteral(CARDIMEX_FIXTURES_DIR "/app");
    struct Case
    {
        QStringList arguments;
        bool quiet;
    };
    const Case cases[] = {
        { { file, file, file }, false }, // "Open with" several files
        { { "a", file, "c" }, false },
        { { "a", "b", folder }, false },
        { {}, false },
        { { "file.vcf" }, false },
        { { "setup", "/usr/bin/tool" }, false }, // two file names like any others
        { { "a", "b", "c" }, true },
        { { "a", "b", "c", "d" }, true },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.arguments.join(u' ').toStdString());
        EXPECT_EQ(TfmCardimex::isCommandLineQuiet(k.arguments), k.quiet);
    }
}

// Runs the built program; a window would keep it running until the time-out.
static int runProgram(const QStringList &arguments, const QString &configHome, bool *finished)
{
    const QString program = QStringLiteral(CARDIMEX_BINARY_DIR "/app/cardimex");
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << "build the cardimex target first";
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    *finished = process.waitForFinished(20000);
    if (!*finished) {
        process.kill();
        process.waitForFinished();
    }
    return process.exitCode();
}

TEST(StartMode, quietStartRecordsTheFirstStartAndEndsWithoutAWindow)
{
    QTemporaryDir config;
    bool finished = false;
    EXPECT_EQ(runProgram({ "one", "two", "three" }, config.path(), &finished), 0);
    ASSERT_TRUE(finished) << "the quiet start kept running (a window was shown)";

    QFile ini(config.filePath(QStringLiteral("cardimex/cardimex.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[main]\ninstalled=")) << text.constData();
    EXPECT_FALSE(text.contains("loadpath")) << "FormCloseQuery must not run in the quiet start";
}

// The start-up work stands alone: the quiet start runs it without building a window. It
// records the first start once and applies the stored language.
TEST(StartupWork, runsWithoutAWindowAndRecordsTheFirstStartOnce)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    TTolvaneTranslator &translator = Translator();
    const QStringList savedPaths = translator.PathList();
    const QString savedLanguage = translator.Language();
    translator.PathList().prepend(QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/"));
    TAppSettings storage(config.filePath(QStringLiteral("cardimex.ini")));
    storage.WriteString(QStringLiteral("siteurl"), QString()); // nothing to report to
    storage.WriteString(QStringLiteral("language"), QStringLiteral("de"));
    const qsizetype windows = QApplication::topLevelWidgets().size();

    DateTime::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(12, 0)); });
    TStartupWork(storage, nullptr).run();
    const QString installed = storage.ReadString(QStringLiteral("installed"));
    const QString language = translator.Language();
    DateTime::setClock([] { return QDateTime(QDate(2024, 3, 2), QTime(12, 0)); });
    TStartupWork(storage, nullptr).recordFirstStart();
    const QString installedAgain = storage.ReadString(QStringLiteral("installed"));
    DateTime::setClock({});
    translator.SetLanguage(savedLanguage);
    translator.PathList() = savedPaths;
    TStartupWork::applyQtLanguage(savedLanguage);

    EXPECT_EQ(installed, QString::number(qint64(DateTime::fromDate(QDate(2024, 3, 1)))));
    EXPECT_EQ(installedAgain, installed);
    EXPECT_EQ(language, QStringLiteral("de"));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "no window was built";
}
