// SPDX-License-Identifier: GPL-3.0-or-later
// Files made to hurt the reader: each is generated here (none is checked in), read, and
// must give a sound result or a clear error, in memory below four times the file's size
// plus 100 MB (a file of this size in a normal build; the sanitizers' own memory makes the
// figure meaningless there, so it is only printed). The sizes are a tenth of the full
// ones (a hundredth under the sanitizers); bench/hostile_inputs.sh runs the full sizes
// (CARDIMEX_HOSTILE_FULL=1) and prints each case's peak memory and time.
#include "CardimexError.h"
#include "LanguageFile.h"
#include "MappedFileGuard.h"
#include "translator.h"
#include "vCard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <thread>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool s_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool s_sanitized = true;
#else
constexpr bool s_sanitized = false;
#endif
#else
constexpr bool s_sanitized = false;
#endif

// A count or size of the full case, scaled for this run.
qint64 scaled(qint64 full)
{
    if (qEnvironmentVariableIntValue("CARDIMEX_HOSTILE_FULL") == 1)
        return full;
    return full / (s_sanitized ? 100 : 10);
}

// Resident memory of the process in KiB: "VmRSS" now, "VmHWM" its peak.
qint64 statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    }
    return -1;
}

// Sets the peak to the current resident memory, so that the next peak is this case's own.
bool resetPeak()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.close();
    return clearRefs.good();
}

// Writes a file of a header, a piece repeated `count` times, and a trailer, in blocks, so
// that the test never holds the whole file.
qint64 writeRepeated(
    const QString &path, const QByteArray &head, const QByteArray &piece, qint64 count, const QByteArray &tail = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(head);
    const qint64 perBlock = std::max<qint64>(1, (1 << 20) / std::max<qsizetype>(1, piece.size()));
    const QByteArray block = piece.repeated(perBlock);
    qint64 left = count;
    for (; left >= perBlock; left -= perBlock)
        file.write(block);
    file.write(piece.repeated(left));
    file.write(tail);
    return file.size();
}

struct Hostile
{
    const char *name;
    // Writes the input at path; returns its size in bytes.
    std::function<qint64(const QString &path)> make;
    // Reads it and checks the result.
    std::function<void(const QString &path)> read;
};

void PrintTo(const Hostile &c, std::ostream *os)
{
    *os << c.name;
}

TvCard &loaded(TvCard &card, const QString &path)
{
    card.LoadFromFile(path);
    return card;
}

const qint64 s_lineBytes = scaled(200'000'000);
const qint64 s_telLines = scaled(1'000'000);
const qint64 s_emptyCards = scaled(1'000'000);
const qint64 s_nulBytes = scaled(100'000'000);
const qint64 s_photoBytes = scaled(50'000'000);
const qint64 s_softBreaks = scaled(10'000'000);
const qint64 s_nested = scaled(1'000'000);
const qint64 s_languageBytes = scaled(100'000'000);
const qint64 s_categoryBytes = scaled(20'000'000);
const qint64 s_foldedBytes = scaled(200'000'000);
const qint64 s_qpBytes = scaled(100'000'000);
const qint64 s_smallCards = scaled(1'000'000);
const qint64 s_hugePhotoBytes = scaled(200'000'000);

// A PHOTO of about `bytes` of base64 in folded lines, after a JPEG's first bytes.
qint64 writePhoto(const QString &path, qint64 bytes)
{
    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Photo\r\nPHOTO;ENCODING=b;TYPE=JPEG:\r\n /9j/4AAQ"
                            "SkZJRgABAQAAAQABAAD\r\n";
    return writeRepeated(path, head, " " + QByteArray(72, 'A') + "\r\n", bytes / 75, "END:VCARD\r\n");
}

void checkPhoto(const QString &path, qint64 bytes)
{
    TvCard card;
    ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
    const TvContact &c = *card.vContacts()[0];
    EXPECT_EQ(c.FullName(), QStringLiteral("Photo"));
    EXPECT_GT(c.Photo().data().size(), bytes / 75 * 72 / 4 * 3);
}

const Hostile s_cases[] = {
    { "longLineWithoutBreak",
        [](const QString &path) { return writeRepeated(path, "BEGIN:VCARD\r\nFN:", "a", s_lineBytes); },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
            EXPECT_EQ(card.vContacts()[0]->FullName().size(), s_lineBytes);
        } },
    { "oneCardWithManyTelLines",
        [](const QString &path) {
            return writeRepeated(path, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Busy\r\n", "TEL;TYPE=CELL:+1 555 0100\r\n",
                s_telLines, "END:VCARD\r\n");
        },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
            const TvPhoneCollection &phones = card.vContacts()[0]->PhoneNumbers();
            ASSERT_EQ(phones.Count(), s_telLines);
            EXPECT_EQ(phones[phones.Count() - 1]->PhoneNumber, QStringLiteral("+1 555 0100"));
        } },
    { "manyEmptyCards",
        [](const QString &path) { return writeRepeated(path, {}, "BEGIN:VCARD\r\nEND:VCARD\r\n", s_emptyCards); },
        [](const QString &path) {
            TvCard card;
            EXPECT_EQ(loaded(card, path).vContacts().Count(), s_emptyCards);
        } },
    { "nulBytesOnly", [](const QString &path) { return writeRepeated(path, {}, QByteArray(1, '\0'), s_nulBytes); },
        [](const QString &path) {
            TvCard card;
            EXPECT_EQ(loaded(card, path).vContacts().Count(), 0);
        } },
    { "cardsAfterNulBytes",
        [](const QString &path) {
            return writeRepeated(path, "BEGIN:VCARD\r\nFN:Before\r\nEND:VCARD\r\n", QByteArray(1, '\0'), s_nulBytes / 4,
                "BEGIN:VCARD\r\nFN:After\r\nEND:VCARD\r\n");
        },
        [](const QString &path) {
            TvCard card;
            // A hole of NUL bytes ends nothing: the card after it is read too.
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 2);
            EXPECT_EQ(card.vContacts()[0]->FullName(), QStringLiteral("Before"));
            EXPECT_EQ(card.vContacts()[1]->FullName(), QStringLiteral("After"));
        } },
    { "largeBase64Photo", [](const QString &path) { return writePhoto(path, s_photoBytes); },
        [](const QString &path) { checkPhoto(path, s_photoBytes); } },
    { "hugeBase64Photo", [](const QString &path) { return writePhoto(path, s_hugePhotoBytes); },
        [](const QString &path) { checkPhoto(path, s_hugePhotoBytes); } },
    { "categoriesOnOneLine",
        [](const QString &path) {
            return writeRepeated(
                path, "BEGIN:VCARD\r\nFN:Tags\r\nCATEGORIES:", "a,", s_categoryBytes / 2, "b\r\nEND:VCARD\r\n");
        },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
            const TvContact &c = *card.vContacts()[0];
            ASSERT_EQ(c.CategoryCount(), s_categoryBytes / 2 + 1);
            EXPECT_EQ(c.Category(0), QStringLiteral("a"));
            EXPECT_EQ(c.Category(s_categoryBytes / 2), QStringLiteral("b"));
        } },
    { "categoriesOnManyLines",
        [](const QString &path) {
            return writeRepeated(
                path, "BEGIN:VCARD\r\nFN:Tags\r\n", "CATEGORIES:a,b\r\n", s_categoryBytes / 16, "END:VCARD\r\n");
        },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
            const TvContact &c = *card.vContacts()[0];
            ASSERT_EQ(c.CategoryCount(), s_categoryBytes / 16 * 2);
            EXPECT_EQ(c.Category(s_categoryBytes / 16 * 2 - 2), QStringLiteral("a"));
            EXPECT_EQ(c.Category(s_categoryBytes / 16 * 2 - 1), QStringLiteral("b"));
        } },
    { "valueFoldedIntoShortLines",
        [](const QString &path) {
            return writeRepeated(path, "BEGIN:VCARD\r\nFN:", "abcdefgh\r\n ", s_foldedBytes / 11, "z\r\nEND:VCARD\r\n");
        },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
            const QString name = card.vContacts()[0]->FullName();
            EXPECT_EQ(name.size(), s_foldedBytes / 11 * 8 + 1);
            EXPECT_TRUE(name.startsWith(QStringLiteral("abcdefghabcdefgh")) && name.endsWith(QStringLiteral("hz")));
        } },
    { "quotedPrintableSoftBreakEveryFewBytes",
        [](const QString &path) {
            return writeRepeated(path, "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:", "abc=\r\n",
                s_qpBytes / 6, "z\r\nEND:VCARD\r\n");
        },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
            const QStringList note = card.vContacts()[0]->Note();
            ASSERT_EQ(note.size(), 1);
            EXPECT_EQ(note.front().size(), s_qpBytes / 6 * 3 + 1);
            EXPECT_TRUE(
                note.front().startsWith(QStringLiteral("abcabc")) && note.front().endsWith(QStringLiteral("cz")));
        } },
    { "manySmallCards",
        [](const QString &path) {
            return writeRepeated(path, {}, "BEGIN:VCARD\r\nFN:Open\r\nTEL:1\r\nEND:VCARD\r\n", s_smallCards);
        },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), s_smallCards);
            const TvContact &last = *card.vContacts()[s_smallCards - 1];
            EXPECT_EQ(last.FullName(), QStringLiteral("Open"));
            ASSERT_EQ(last.PhoneNumbers().Count(), 1);
            EXPECT_EQ(last.PhoneNumbers()[0]->PhoneNumber, QStringLiteral("1"));
        } },
    { "quotedPrintableSoftBreaksNeverEnd",
        [](const QString &path) {
            return writeRepeated(
                path, "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:", "ab=3D=\r\n", s_softBreaks / 8);
        },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
            const QString note = card.vContacts()[0]->Note().join(QString());
            EXPECT_EQ(note.size(), s_softBreaks / 8 * 3);
            EXPECT_TRUE(note.startsWith(QStringLiteral("ab=ab=")));
        } },
    { "deeplyNestedCards",
        [](const QString &path) {
            const qint64 size = writeRepeated(path, {}, "BEGIN:VCARD\r\nFN:Inner\r\n", s_nested);
            QFile file(path);
            file.open(QIODevice::Append);
            file.write(QByteArray("END:VCARD\r\n").repeated(s_nested));
            return size + s_nested * 11;
        },
        [](const QString &path) {
            TvCard card;
            // A BEGIN inside an open card starts the next contact; the extra ENDs change nothing.
            ASSERT_EQ(loaded(card, path).vContacts().Count(), s_nested);
            EXPECT_EQ(card.vContacts()[s_nested - 1]->FullName(), QStringLiteral("Inner"));
        } },
    { "cardsNeverEnded",
        [](const QString &path) { return writeRepeated(path, {}, "BEGIN:VCARD\r\nFN:Open\r\nTEL:1\r\n", s_nested); },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), s_nested);
            EXPECT_EQ(card.vContacts()[s_nested - 1]->PhoneNumbers().Count(), 1);
        } },
    { "invalidUtf16Surrogates",
        [](const QString &path) {
            // Lone high and low surrogates, a pair the wrong way round, an odd byte at the end.
            const QString text = QStringLiteral("BEGIN:VCARD\r\nFN:A") + QChar(0xD800) + u'B' + QChar(0xDC00) + u'C'
                + QChar(0xDC00) + QChar(0xD800) + QStringLiteral("D\r\nEND:VCARD\r\n");
            QByteArray bytes("\xFF\xFE", 2);
            bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            bytes.append('X');
            return writeRepeated(path, bytes, {}, 0);
        },
        [](const QString &path) {
            TvCard card;
            ASSERT_EQ(loaded(card, path).vContacts().Count(), 1);
            const QString name = card.vContacts()[0]->FullName();
            EXPECT_TRUE(name.isValidUtf16()) << name.toStdString();
            EXPECT_TRUE(name.startsWith(u'A') && name.contains(u'B') && name.contains(u'C') && name.endsWith(u'D'))
                << name.toStdString();
        } },
    { "hugeLanguageFile",
        [](const QString &path) {
            return writeRepeated(
                path, "\xEF\xBB\xBF[TfmUpdateCheck]\n", "64001 = Nach Updates suchen [jetzt]\n", s_languageBytes / 36);
        },
        [](const QString &path) {
            // Read as the program reads it: through the translator, which refuses a file
            // far larger than any language file with an error naming it, and parses the rest.
            const QString fileName = path + QStringLiteral(".lng");
            ASSERT_TRUE(QFile::rename(path, fileName));
            TTolvaneTranslator translator(QStringLiteral("Cardimex"));
            translator.PathList().append(QFileInfo(path).absolutePath() + QLatin1Char('/'));
            translator.SetLanguage(QFileInfo(path).fileName());
            if (s_languageBytes > TTolvaneTranslator::MaxLanguageFileBytes) {
                try {
                    translator.LoadLanguageFile();
                    ADD_FAILURE() << "a 100 MB language file was read";
                } catch (const ETranslatorError &e) {
                    EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(fileName))) << e.what();
                }
                return;
            }
            translator.LoadLanguageFile();
            const QStringList *section
                = LanguageFile::findSection(translator.LanguageFileContent(), QStringLiteral("tfmupdatecheck"));
            ASSERT_NE(section, nullptr);
            EXPECT_EQ(section->size(), s_languageBytes / 36);
            EXPECT_EQ(LanguageFile::parseEntry(section->last()).key, 64001);
        } },
};

class HostileInput : public testing::TestWithParam<Hostile>
{
protected:
    QTemporaryDir dir;
};

TEST_P(HostileInput, readsSoundlyInBoundedMemory)
{
    const Hostile &c = GetParam();
    const QString path = dir.filePath(QStringLiteral("hostile"));
    const qint64 size = c.make(path);
    ASSERT_GE(size, 0);
    malloc_trim(0);
    const bool measured = resetPeak();
    const qint64 before = statusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    c.read(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const qint64 peakMiB = (statusKiB("VmHWM") - before) / 1024;
    const qint64 limitMiB = (4 * size) / (1 << 20) + 100;
    std::printf("%-36s input %8.1f MB  peak +%6lld MiB (limit %lld MiB)  %.2f s\n", c.name, size / 1e6,
        static_cast<long long>(peakMiB), static_cast<long long>(limitMiB), seconds);
    if (measured && !s_sanitized) {
        EXPECT_LE(peakMiB, limitMiB) << "peak memory above four times the input plus 100 MB";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(s_cases),
    [](const testing::TestParamInfo<Hostile> &p) { return std::string(p.param.name); });

// A file cut short, or grown, while it is read gives the contacts of some state of the
// file or the reader's error; never a crash. The file is changed from a second thread
// while the reader is in it.
TEST(HostileFile, changedWhileRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("changing.vcf"));
    const qint64 cards = scaled(2'000'000);
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card\r\nTEL:+1 555 0100\r\nEND:VCARD\r\n";
    for (const bool truncate : { true, false }) {
        SCOPED_TRACE(truncate ? "truncated" : "grown");
        ASSERT_GT(writeRepeated(path, {}, card, cards), 0);
        std::atomic<bool> reading { false };
        std::thread changer([&] {
            while (!reading)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (truncate) {
                EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), 100), 0);
            } else {
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::Append));
                file.write(card.repeated(1000));
            }
        });
        TvCard read;
        reading = true;
        try {
            read.LoadFromFile(path);
            EXPECT_LE(read.vContacts().Count(), cards + 1000);
            for (const TvContact *contact : read.vContacts())
                EXPECT_TRUE(contact->FullName().isEmpty() || contact->FullName() == QStringLiteral("Card"));
        } catch (const EvCardError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        changer.join();
    }
}

// The guard itself, without a race: a mapped page that the file lost reads as zeros and
// is reported, where it would otherwise end the process.
TEST(HostileFile, pageCutOffUnderTheGuardReadsAsZeros)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("cut.vcf")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = 1 << 20;
    file.write(QByteArray(size, 'x'));
    file.flush();
    const uchar *mapped = file.map(0, size);
    ASSERT_NE(mapped, nullptr);
    ASSERT_TRUE(file.resize(100));
    {
        const MappedFileGuard guard(mapped, size);
        EXPECT_FALSE(guard.truncated());
        EXPECT_EQ(mapped[10], 'x'); // the page the file still backs
        EXPECT_EQ(mapped[size - 1], 0);
        EXPECT_TRUE(guard.truncated());
    }
    const MappedFileGuard other(mapped, size);
    EXPECT_FALSE(other.truncated()); // each reading learns of its own cut pages only
    file.unmap(const_cast<uchar *>(mapped));
}

} // namespace
