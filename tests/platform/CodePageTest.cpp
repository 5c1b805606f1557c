// SPDX-License-Identifier: GPL-3.0-or-later
// The legacy 8-bit code page: its choice (environment, settings, locale language) and
// conversions both ways through iconv, and the decoders made once per character set.
#include "CodePage.h"
#include "SettingsPaths.h"

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Restores CARDIMEX_CODEPAGE and the cached choice after each test.
class CodePageTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = qgetenv("CARDIMEX_CODEPAGE"); }
    void TearDown() override
    {
        qputenv("CARDIMEX_CODEPAGE", m_saved);
        QFile::remove(SettingsPaths::iniFilePath());
        CodePage::setAnsiCodePage(0);
        CodePage::reset();
    }
    QByteArray m_saved;
};

TEST_F(CodePageTest, languageTable)
{
    const struct
    {
        QLocale::Language language;
        int codePage;
    } cases[] = { { QLocale::English, 1252 }, { QLocale::German, 1252 }, { QLocale::Polish, 1250 },
        { QLocale::Czech, 1250 }, { QLocale::Russian, 1251 }, { QLocale::Ukrainian, 1251 }, { QLocale::Greek, 1253 },
        { QLocale::Turkish, 1254 }, { QLocale::Hebrew, 1255 }, { QLocale::Arabic, 1256 }, { QLocale::Lithuanian, 1257 },
        { QLocale::Vietnamese, 1258 }, { QLocale::Thai, 874 }, { QLocale::Japanese, 932 }, { QLocale::Chinese, 936 },
        { QLocale::Korean, 949 }, { QLocale::Swahili, 1252 } };
    for (const auto &c : cases)
        EXPECT_EQ(CodePage::codePageForLanguage(c.language), c.codePage)
            << QLocale::languageToString(c.language).toStdString();
}

TEST_F(CodePageTest, environmentThenSettingsChooseTheCodePage)
{
    qputenv("CARDIMEX_CODEPAGE", "1251");
    CodePage::reset();
    EXPECT_EQ(CodePage::ansiCodePage(), 1251);
    qputenv("CARDIMEX_CODEPAGE", "cp1250");
    CodePage::reset();
    EXPECT_EQ(CodePage::ansiCodePage(), 1250);

    qunsetenv("CARDIMEX_CODEPAGE");
    {
        QSettings ini(SettingsPaths::iniFilePath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("main/codepage"), 1253);
    }
    CodePage::reset();
    EXPECT_EQ(CodePage::ansiCodePage(), 1253);

    qputenv("CARDIMEX_CODEPAGE", "99999"); // iconv knows no such code page
    CodePage::reset();
    EXPECT_EQ(CodePage::ansiCodePage(), 1252);
}

// A program's own choice (cardimex-convert --input-encoding) goes over the environment
// and the settings until it is given back; one iconv does not know changes nothing.
TEST_F(CodePageTest, chosenCodePageGoesOverTheEnvironment)
{
    qputenv("CARDIMEX_CODEPAGE", "1251");
    CodePage::reset();
    EXPECT_EQ(CodePage::ansiCodePage(), 1251);
    EXPECT_TRUE(CodePage::setAnsiCodePage(28597));
    EXPECT_EQ(CodePage::ansiCodePage(), 28597);
    EXPECT_EQ(CodePage::toUnicode(QByteArray("\xE1\xE2")), u"αβ"_qs);
    CodePage::reset();
    EXPECT_EQ(CodePage::ansiCodePage(), 28597) << "a reset keeps the choice";
    EXPECT_FALSE(CodePage::setAnsiCodePage(99999));
    EXPECT_EQ(CodePage::ansiCodePage(), 28597);
    EXPECT_TRUE(CodePage::setAnsiCodePage(0));
    EXPECT_EQ(CodePage::ansiCodePage(), 1251);
}

// Windows numbers the ISO 8859 parts 28591 to 28606; iconv knows them by their ISO names.
TEST_F(CodePageTest, isoPartsByTheirWindowsNumbers)
{
    const struct
    {
        int codePage;
        const char *iconvName; // empty: none
        QByteArray bytes;
        const char16_t *text;
    } cases[] = {
        { 28592, "ISO-8859-2",
            QByteArray("\xB3\xF3"
                       "d\xBC"),
            u"łódź" },
        { 28595, "ISO-8859-5", QByteArray("\xBE\xDB\xD5\xD3"), u"Олег" },
        { 28597, "ISO-8859-7", QByteArray("\xE3\xE5\xE9\xDC"), u"γειά" },
        { 28605, "ISO-8859-15", QByteArray("\xA4 \xBD"), u"€ œ" },
        { 28606, "ISO-8859-16", QByteArray("\xAA\xBA"), u"Șș" },
        { 28602, "", {}, nullptr }, // ISO 8859-12 was never published
        { 28607, "", {}, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(CodePage::iconvName(c.codePage), QByteArray(c.iconvName));
        if (!c.text)
            continue;
        EXPECT_EQ(CodePage::toUnicode(c.bytes, c.codePage), QString::fromUtf16(c.text));
        EXPECT_EQ(CodePage::fromUnicode(QString::fromUtf16(c.text), c.codePage), c.bytes);
        EXPECT_NE(CodePage::SingleByteTable::forCodePage(c.codePage), nullptr);
    }
    EXPECT_EQ(CodePage::fromUnicode(u"Ωé"_qs, 28595), QByteArray("??"));
}

// The locale's character set, from the first of LC_ALL, LC_CTYPE and LANG that is set,
// and whether the system's text files are UTF-8 (unless a code page is chosen).
TEST_F(CodePageTest, localeCharacterSetDecidesWhetherTextFilesAreUtf8)
{
    const QByteArray saved[] = { qgetenv("LC_ALL"), qgetenv("LC_CTYPE"), qgetenv("LANG") };
    struct Case
    {
        const char *lcAll;
        const char *lcCtype;
        const char *lang;
        const char *codePage; // CARDIMEX_CODEPAGE
        const char *charset;
        bool utf8;
        int ansi; // the legacy code page, where the locale names it or it is chosen; else 0
    };
    const Case cases[] = {
        { "de_DE.UTF-8", nullptr, nullptr, nullptr, "UTF-8", true, 0 },
        { "C.UTF-8", nullptr, nullptr, nullptr, "UTF-8", true, 0 },
        { "", "", "ru_RU.utf8", nullptr, "UTF8", true, 0 },
        { "", "pl_PL.UTF-8@euro", "de_DE.ISO-8859-1", nullptr, "UTF-8", true, 0 },
        { "de_DE.UTF-8", nullptr, nullptr, "1250", "UTF-8", false, 1250 }, // a code page chosen
        { "de_DE.ISO-8859-15@euro", nullptr, nullptr, nullptr, "ISO-8859-15", false, 0 },
        { "ru_RU.CP1251", nullptr, nullptr, nullptr, "CP1251", false, 1251 },
        { "uk_UA.windows-1251", nullptr, nullptr, nullptr, "WINDOWS-1251", false, 1251 },
        { "C", "fr_FR.UTF-8", nullptr, nullptr, "", false, 0 }, // LC_ALL decides
        { "", "", "", nullptr, "", false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + " / " + (c.lcCtype ? c.lcCtype : "-") + " / " + (c.lang ? c.lang : "-"));
        qputenv("LC_ALL", c.lcAll);
        qputenv("LC_CTYPE", c.lcCtype ? c.lcCtype : "");
        qputenv("LANG", c.lang ? c.lang : "");
        if (c.codePage)
            qputenv("CARDIMEX_CODEPAGE", c.codePage);
        else
            qunsetenv("CARDIMEX_CODEPAGE");
        CodePage::reset();
        EXPECT_EQ(CodePage::localeCharset(), QByteArray(c.charset));
        EXPECT_EQ(CodePage::systemIsUtf8(), c.utf8);
        // (Without one, it is the Windows code page of the locale's language: languageTable.)
        if (c.ansi) {
            EXPECT_EQ(CodePage::ansiCodePage(), c.ansi);
        }
    }
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_CTYPE", saved[1]);
    qputenv("LANG", saved[2]);
}

TEST_F(CodePageTest, conversionsBothWays)
{
    const struct
    {
        int codePage;
        QByteArray bytes;
        const char16_t *text;
    } cases[] = {
        { 1252, QByteArray("Caf\xE9 \x80 \x93q\x94"), u"Café € “q”" },
        { 1250,
            QByteArray("\xB3\xF3\x9C"
                       "d\x9F"),
            u"łóśdź" },
        { 1251, QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"), u"Привет" },
        { 1253, QByteArray("\xE3\xE5\xE9\xDC"), u"γειά" },
        { 932, QByteArray("\x8E\x52\x93\x63"), u"山田" },
        { 28591, QByteArray("\xE9\x80"), u"é\u0080" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CodePage::toUnicode(c.bytes, c.codePage), QString::fromUtf16(c.text)) << c.codePage;
        EXPECT_EQ(CodePage::fromUnicode(QString::fromUtf16(c.text), c.codePage), c.bytes) << c.codePage;
    }
}

TEST_F(CodePageTest, unmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(CodePage::fromUnicode(QStringLiteral(u"a山bé"), 1251), QByteArray("a?b?"));
    EXPECT_EQ(CodePage::fromUnicode(QStringLiteral(u"x😀y"), 1252), QByteArray("x?y"))
        << "a surrogate pair is one character";
    // 0x81 is undefined in 1252: decoding never drops it silently.
    EXPECT_EQ(CodePage::toUnicode(QByteArray("a\x81"
                                             "b"),
                  1252)
                  .size(),
        3);
    EXPECT_TRUE(CodePage::toUnicode(QByteArray(), 1252).isEmpty());
    EXPECT_TRUE(CodePage::fromUnicode(QString(), 1252).isEmpty());
}

TEST_F(CodePageTest, namedCharsets)
{
    const struct
    {
        const char *charset;
        QByteArray bytes;
        const char16_t *text;
    } cases[] = { { "UTF-8",
                      "Gr\xC3\xBC\xC3\x9F"
                      "e",
                      u"Grüße" },
        { "utf8", "\xC3\xA9", u"é" }, { "ISO-8859-1", "\xE9t\xE9", u"été" }, { "ISO-8859-2", "\xB3", u"ł" },
        { "Windows-1251", "\xCF", u"П" }, { "SHIFT_JIS", "\x8E\x52", u"山" }, { " koi8-r ", "\xF0", u"П" } };
    for (const auto &c : cases) {
        QString text;
        ASSERT_TRUE(CodePage::decodeCharset(c.bytes, c.charset, text)) << c.charset;
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.charset;
    }
    QString untouched = QStringLiteral("kept");
    EXPECT_FALSE(CodePage::decodeCharset("abc", "NO-SUCH-CHARSET", untouched));
    EXPECT_FALSE(CodePage::decodeCharset("abc", "", untouched));
    // A cut-off sequence in the named charset becomes a replacement character.
    QString broken;
    ASSERT_TRUE(CodePage::decodeCharset(QByteArray("ab\x82"), "SHIFT_JIS", broken));
    EXPECT_EQ(broken, QStringLiteral(u"ab\uFFFD"));
}

TEST(SingleByteTable, onlyCharacterSetsWhereEveryByteIsOneCharacter)
{
    const struct
    {
        const char *charset;
        unsigned char byte;
        char16_t character;
    } single[] = { { "WINDOWS-1251", 0xCF, u'П' }, { "windows-1251", 0x41, u'A' }, { "CP1252", 0x80, u'€' },
        { "CP1252", 0x81, u'\uFFFD' }, { "ISO-8859-5", 0xBF, u'П' }, { " KOI8-R ", 0xF0, u'П' },
        { "CP874", 0xA1, u'ก' }, { "CP1257", 0xE8, u'č' }, { "CP1252", 0x00, u'\0' } };
    for (const auto &c : single) {
        const CodePage::SingleByteTable *table = CodePage::SingleByteTable::forCharset(c.charset);
        ASSERT_NE(table, nullptr) << c.charset;
        EXPECT_EQ((*table)[c.byte], c.character) << c.charset << " byte " << int(c.byte);
    }
    // A lead byte, a shift, UTF-16, a letter iconv holds back to join with the mark after
    // it: not single-byte, left to iconv.
    for (const char *charset : { "SHIFT_JIS", "CP932", "GB18030", "UTF-16", "UTF-7", "ISO-2022-JP", "CP1255", "CP1258",
             "NO-SUCH-CHARSET", "" })
        EXPECT_EQ(CodePage::SingleByteTable::forCharset(charset), nullptr) << charset;
    EXPECT_EQ(CodePage::SingleByteTable::forCodePage(1251), CodePage::SingleByteTable::forCharset("CP1251"))
        << "made once per code page";
    ASSERT_NE(CodePage::SingleByteTable::forCodePage(28591), nullptr);
    EXPECT_EQ((*CodePage::SingleByteTable::forCodePage(28591))[0x80], u'\u0080');
    EXPECT_EQ(CodePage::SingleByteTable::forCodePage(932), nullptr);
}

TEST(SingleByteTable, madeOnceWhenManyThreadsAskAtOnce)
{
    std::vector<const CodePage::SingleByteTable *> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = CodePage::SingleByteTable::forCharset("ISO-8859-7"); });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (const CodePage::SingleByteTable *table : seen)
        EXPECT_EQ(table, seen[0]);
}

TEST(Decoder, decodesValueAfterValueEachFromTheStart)
{
    // A multi-byte set keeps its iconv descriptor open: what one value leaves unfinished
    // (a cut-off lead byte, a shift never shifted back) must not reach the next value.
    CodePage::Decoder sjis("Shift_JIS");
    ASSERT_TRUE(sjis.isValid());
    EXPECT_EQ(sjis.decode("ab\x82"), QStringLiteral(u"ab\uFFFD"));
    EXPECT_EQ(sjis.decode("\x8E\x52\x93\x63"), QStringLiteral(u"山田"));
    CodePage::Decoder jis("ISO-2022-JP");
    ASSERT_TRUE(jis.isValid());
    EXPECT_EQ(jis.decode("\x1B$B;3"), QStringLiteral(u"山"));
    EXPECT_EQ(jis.decode(";3"), QStringLiteral(";3"));

    CodePage::Decoder cyrillic("Windows-1251");
    EXPECT_EQ(cyrillic.decode("\xCF\xF0\xE8"), QStringLiteral(u"При"));
    CodePage::Decoder moved = std::move(cyrillic);
    EXPECT_EQ(moved.decode("\xE2\xE5\xF2"), QStringLiteral(u"вет"));
    EXPECT_EQ(CodePage::Decoder("utf-8").decode("\xC3\xA9"), QStringLiteral(u"é"));
    EXPECT_TRUE(CodePage::Decoder("CP1251").decode("").isNull());

    CodePage::Decoder unknown("NO-SUCH-CHARSET");
    EXPECT_FALSE(unknown.isValid());
    EXPECT_FALSE(CodePage::Decoder().isValid());
}

TEST(Decoder, appendsTheSameTextAsUtf8)
{
    // Every byte of single-byte sets whose characters take one, two and three bytes in
    // UTF-8 (and U+FFFD for a byte with none), a multi-byte set and UTF-8 itself.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    for (const char *charset : { "CP1252", "CP1251", "CP874", "ISO-8859-7", "KOI8-R" }) {
        CodePage::Decoder decoder(charset);
        QByteArray out = "kept:";
        decoder.appendUtf8(everyByte, out);
        EXPECT_EQ(out, "kept:" + decoder.decode(everyByte).toUtf8()) << charset;
    }
    CodePage::Decoder sjis("SHIFT_JIS");
    QByteArray out;
    sjis.appendUtf8("\x8E\x52\x93\x63!", out);
    EXPECT_EQ(out, QStringLiteral(u"山田!").toUtf8());
    out.clear();
    CodePage::Decoder("UTF-8").appendUtf8("\xC3\xA9", out);
    EXPECT_EQ(out, QByteArray("\xC3\xA9"));
}

TEST_F(CodePageTest, decoderForTheAnsiCodePage)
{
    qputenv("CARDIMEX_CODEPAGE", "1251");
    CodePage::reset();
    EXPECT_EQ(CodePage::Decoder::forCodePage(0).decode("\xCF"), QStringLiteral(u"П"));
    EXPECT_EQ(CodePage::Decoder::forCodePage(932).decode("\x8E\x52"), QStringLiteral(u"山"));
    EXPECT_FALSE(CodePage::Decoder::forCodePage(99999).isValid());
}

} // namespace
