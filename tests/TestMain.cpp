// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry: a QApplication exists for every test (offscreen in CI), so tests that
// need pictures, fonts or windows work in every test program.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Tests never need a real display; CI has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test process gets a settings folder of its own: ctest runs tests in parallel,
    // and one writing or removing the settings file must not change what another reads.
    QTemporaryDir configHome;
    if (configHome.isValid())
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // Time stamps come from the (replaceable) clock unless a test sets SOURCE_DATE_EPOCH;
    // one left over from a package build must not change the verdicts.
    qunsetenv("SOURCE_DATE_EPOCH");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Cardimex"));
    return RUN_ALL_TESTS();
}
