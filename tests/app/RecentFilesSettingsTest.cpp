// SPDX-License-Identifier: GPL-3.0-or-later
// The recent files in the settings file: newest first, each once, the newest eight; a
// file that no longer loads comes off; "Clear List" empties it; the list survives a
// restart and reads the keys the window has always written.
#include "AppSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every call of iniFile() in a test gives the same path, so a second TAppSettings on it stands for
// the program after a restart.
class RecentFilesSettings : public ::testing::Test
{
protected:
    QString iniFile() const { return m_dir.filePath(QStringLiteral("cardimex.ini")); }
    QTemporaryDir m_dir;
};

TEST_F(RecentFilesSettings, keepTheNewestFirstOnceAndAtMostEight)
{
    TAppSettings settings(iniFile());
    EXPECT_TRUE(settings.RecentFiles().isEmpty());
    QStringList added;
    // Two names more than the list holds. With a limit of eight, card0 to card9 are added, and
    // card0 and card1 must drop off the end.
    for (int i = 0; i < TAppSettings::RecentFileCount + 2; ++i) {
        added.prepend(QStringLiteral("/home/ann/card%1.vcf").arg(i));
        settings.AddRecentFile(added.first());
    }
    EXPECT_EQ(settings.RecentFiles(), added.mid(0, TAppSettings::RecentFileCount));
    // Opening one again moves it to the top, once.
    settings.AddRecentFile(added.at(3));
    // In numbers: the list runs from card9 down to card2, and card6 is opened again. It goes
    // first, card9, card8 and card7 each move down one place, and card5 to card2 stay put. The
    // length is unchanged, so nothing drops off.
    const QStringList expected = QStringList { added.at(3), added.at(0), added.at(1), added.at(2) }
        + added.mid(4, TAppSettings::RecentFileCount - 4);
    EXPECT_EQ(settings.RecentFiles(), expected);
    settings.AddRecentFile(QString());
    EXPECT_EQ(settings.RecentFiles(), expected) << "an empty name is no file";

    // The first object still exists here, so the list must have reached the file without waiting
    // for its destructor.
    TAppSettings restarted(iniFile());
    EXPECT_EQ(restarted.RecentFiles(), expected);
}

TEST_F(RecentFilesSettings, aFileThatNoLongerLoadsComesOffAndClearListEmptiesIt)
{
    TAppSettings settings(iniFile());
    for (const char *name : { "/a.vcf", "/b.vcf", "/c.vcf" })
        settings.AddRecentFile(QString::fromLatin1(name));
    settings.RemoveRecentFile(QStringLiteral("/b.vcf"));
    EXPECT_EQ(settings.RecentFiles(), (QStringList { "/c.vcf", "/a.vcf" }));
    settings.RemoveRecentFile(QStringLiteral("/never-opened.vcf"));
    EXPECT_EQ(settings.RecentFiles(), (QStringList { "/c.vcf", "/a.vcf" }));
    // Three entries have become two. If the third key stayed, /a.vcf would be stored twice.
    EXPECT_FALSE(settings.ValueExists(QStringLiteral("recent\\file3"))) << "no stale entry left behind";

    settings.ClearRecentFiles();
    EXPECT_TRUE(settings.RecentFiles().isEmpty());
    EXPECT_TRUE(TAppSettings(iniFile()).RecentFiles().isEmpty()) << "cleared in the file too";
    settings.AddRecentFile(QStringLiteral("/d.vcf"));
    EXPECT_EQ(settings.RecentFiles(), QStringList { "/d.vcf" });
}

TEST_F(RecentFilesSettings, readTheKeysAsWrittenBeforeSkippingBlanksAndRepeats)
{
    {
        // The keys are written directly, since AddRecentFile would not store a blank or a repeat.
        // The block ends the writer before the list is read.
        TAppSettings old(iniFile());
        old.WriteString(QStringLiteral("recent\\file1"), QStringLiteral("/new.vcf"));
        old.WriteString(QStringLiteral("recent\\file2"), QString());
        old.WriteString(QStringLiteral("recent\\file3"), QStringLiteral("/old.vcf"));
        old.WriteString(QStringLiteral("recent\\file4"), QStringLiteral("/new.vcf"));
    }
    TAppSettings settings(iniFile());
    // The blank second key is passed over and does not end the list; the fourth repeats the first,
    // and the earlier place counts.
    EXPECT_EQ(settings.RecentFiles(), (QStringList { "/new.vcf", "/old.vcf" }));
    EXPECT_EQ(settings.ReadString(QStringLiteral("recent\\file1")), QStringLiteral("/new.vcf"));
}

} // namespace
