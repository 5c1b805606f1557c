// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file, the window placement keys and the program version text.
#include "AppSettings.h"
#include "FormPlacement.h"
#include "VersionInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AppSettings, booleansAreReadInEveryAcceptedSpellingElseTheDefault)
{
    struct Case
    {
        const char *text;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        { "TRUE", false, true },
        { "yes", false, true },
        { "Y", false, true },
        { "true", false, true },
        { "FALSE", true, false },
        { "No", true, false },
        { "n", true, false },
        { "1", false, false },
        { "1", true, true },
        { "", true, true },
        { "maybe", false, false },
    };
    QTemporaryDir dir;
    TAppSettings settings(dir.filePath(QStringLiteral("cardimex.ini")));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        settings.WriteString(QStringLiteral("checkupdates"), QString::fromLatin1(k.text));
        EXPECT_EQ(settings.ReadBoolean(QStringLiteral("checkupdates"), k.defaultValue), k.expected);
    }
    EXPECT_TRUE(settings.ReadBoolean(QStringLiteral("missing"), true));
    EXPECT_FALSE(settings.ReadBoolean(QStringLiteral("missing"), false));
}

TEST(AppSettings, writesReachTheFileAtOnceInSectionsWithTrueFalseWords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/cardimex.ini"));
    TAppSettings settings(path);
    settings.WriteBoolean(QStringLiteral("checkupdates"), true);
    settings.WriteBoolean(QStringLiteral("checkupdatesquietly"), false);
    settings.WriteString(QStringLiteral("fmMain\\ShowCmd"), QStringLiteral("1"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[main]")) << text.constData();
    EXPECT_TRUE(text.contains("checkupdates=TRUE")) << text.constData();
    EXPECT_TRUE(text.contains("checkupdatesquietly=FALSE")) << text.constData();
    EXPECT_TRUE(text.contains("[fmMain]\nShowCmd=1")) << text.constData();

    TAppSettings again(path);
    EXPECT_EQ(again.ReadString(QStringLiteral("fmMain\\ShowCmd")), QStringLiteral("1"));
    EXPECT_EQ(again.ReadString(QStringLiteral("loadpath"), QStringLiteral("none")), QStringLiteral("none"));
}

TEST(AppSettings, pathsWithCommasAndBackslashesReadBackUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cardimex.ini"));
    const QString value = QStringLiteral("C:\\Users\\Ann\\Smith, John.vcf");
    TAppSettings(path).WriteString(QStringLiteral("loadpath"), value);
    EXPECT_EQ(TAppSettings(path).ReadString(QStringLiteral("loadpath")), value);
}

TEST(FormPlacement, savedPlacementIsRestored)
{
    QTemporaryDir dir;
    TAppSettings settings(dir.filePath(QStringLiteral("cardimex.ini")));
    TMyFormStorage storage(settings, QStringLiteral("fmMain"));
    EXPECT_FALSE(storage.RestorePlacement().has_value());

    TFormPlacement placement;
    placement.ShowCmd = scMaximized;
    placement.PixelsPerInch = 120;
    placement.NormalBounds = QRect(10, 20, 924, 775);
    storage.SavePlacement(placement);
    EXPECT_EQ(settings.ReadString(QStringLiteral("fmMain\\NormPos")), QStringLiteral("10,20,934,795"));
    EXPECT_EQ(settings.ReadString(QStringLiteral("fmMain\\FormVersion")), QStringLiteral("0"));

    const auto restored = storage.RestorePlacement();
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->ShowCmd, scMaximized);
    EXPECT_EQ(restored->PixelsPerInch, 120);
    EXPECT_EQ(restored->NormalBounds, placement.NormalBounds);
}

TEST(FormPlacement, malformedBoundsAreRefused)
{
    for (const char *text : { "", "1,2,3", "1,2,3,x", "100,100,50,200", "1,2,3,4,5" })
        EXPECT_FALSE(TMyFormStorage::ParseBounds(QString::fromLatin1(text)).has_value()) << text;
    EXPECT_EQ(TMyFormStorage::ParseBounds(QStringLiteral(" 0, 0, 924, 775")), QRect(0, 0, 924, 775));
}

TEST(VersionInfo, originTagIsTheTrimmedFirstLineCutTo50Characters)
{
    struct Case
    {
        const char *label;
        const char *content;
        const char *tag;
    };
    const std::string fifty(50, 'a');
    const std::string longLine = fifty + "bcd\n";
    const Case cases[] = {
        { "plain", "store\n", "store" },
        { "blanks and CR trimmed", "  \tbeta \r\nsecond line\n", "beta" },
        { "cut before trimming", longLine.c_str(), fifty.c_str() },
        { "empty file", "", "" },
        { "blank first line", "   \nignored\n", "" },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("origin.txt"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(k.content);
        file.close();
        EXPECT_EQ(VersionInfo::originTag(path), QString::fromLatin1(k.tag));
    }
    EXPECT_EQ(VersionInfo::originTag(dir.filePath(QStringLiteral("missing.txt"))), QString());
}

TEST(VersionInfo, versionTextJoinsTheTagWithAHyphen)
{
    EXPECT_EQ(VersionInfo::versionText(QStringLiteral("1.0.0"), QString()), QStringLiteral("1.0.0"));
    EXPECT_EQ(VersionInfo::versionText(QStringLiteral("1.0.0"), QStringLiteral("tag")), QStringLiteral("1.0.0-tag"));
    EXPECT_FALSE(VersionInfo::fileVersion().isEmpty());
}
