// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV file written a batch of lines at a time, the batches made on worker threads:
// the bytes must be those of the whole table's text encoded in one piece, in every
// encoding, at every batch boundary; a failed write ends the conversion with the
// device's message.
#include "ColumnModel.h"
#include "Conversion.h"
#include "ConvertTestSupport.h"
#include "vCard.h"

#include <QBuffer>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Cells that take every path of the writer: quotes, separators and line breaks (quoted),
// formula starts (guarded), long digit runs, a NUL, a lone surrogate at the end of a
// cell and one alone, a character outside the basic plane, and letters that one code
// page holds and another lacks (Greek, Cyrillic, Chinese).
void addContacts(TvCard &card, int count)
{
    const QString lone = QString(QChar(0xD83D));
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString names[] = {
        u"Anna"_qs,
        u"Νίκος"_qs,
        u"Иван"_qs,
        u"王小明"_qs,
        u"O\"Brien, Jr."_qs,
        u"=1+2"_qs,
        u"Smile "_qs + emoji,
        u"Half "_qs + lone,
        lone + u" first"_qs,
        u"nul\0inside"_qs,
    };
    for (int i = 0; i < count; ++i) {
        TvContact *v = card.vContacts().Add();
        v->SetFirstName(names[i % 10]);
        v->SetLastName(QStringLiteral("Family%1").arg(i));
        v->SetFullName(v->FirstName() + u' ' + v->LastName());
        v->SetCompany(i % 7 == 0 ? u"Line one\nLine two"_qs : u"Company; %1"_qs.arg(i % 13));
        TvPhone *phone = v->PhoneNumbersRef().Add();
        phone->PhoneNumber = i % 2 ? u"+49 30 %1"_qs.arg(1000 + i) : u"004930123456%1"_qs.arg(i % 10);
        phone->FieldType = ftHome;
    }
}

// The file as the whole table's text encoded at once, as the CSV file was made before it
// was written in batches.
QByteArray wholeTextFile(const QList<const TvContact *> &contacts, const TTableColumns &columns,
    const TCsvOptions &options, const TFormatSettings &settings)
{
    QString text;
    for (const QString &line : Conversion::tableLines(contacts, columns, options.separator, settings))
        text += line + u"\r\n"_qs;
    switch (options.encoding) {
    case TCsvEncoding::Utf8:
        return text.toUtf8();
    case TCsvEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case TCsvEncoding::Utf16Le:
    case TCsvEncoding::Utf16Be: {
        QStringEncoder encoder(
            options.encoding == TCsvEncoding::Utf16Be ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
            QStringConverter::Flag::WriteBom);
        return encoder.encode(text);
    }
    case TCsvEncoding::Legacy:
        break;
    }
    return Conversion::encodeText(text, options.codePage);
}

class CsvStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        addContacts(m_card, 1500);
        // Places without a contact leave no line, also at a batch's start.
        for (const TvContact *v : m_card.vContacts())
            m_contacts.append(v);
        m_contacts.insert(0, nullptr);
        m_contacts.insert(512, nullptr);
        m_contacts.append(nullptr);
    }

    TvCard m_card;
    QList<const TvContact *> m_contacts;
    TFormatSettings m_settings;
};

TEST_F(CsvStreamTest, batchesGiveTheBytesOfTheWholeTextInEveryEncoding)
{
    const struct
    {
        const char *name;
        TCsvEncoding encoding;
        int codePage;
    } encodings[] = {
        { "utf-8", TCsvEncoding::Utf8, 0 },
        { "utf-8 with mark", TCsvEncoding::Utf8Bom, 0 },
        { "utf-16", TCsvEncoding::Utf16Le, 0 },
        { "utf-16be", TCsvEncoding::Utf16Be, 0 },
        { "windows-1252", TCsvEncoding::Legacy, 1252 },
        { "windows-1251", TCsvEncoding::Legacy, 1251 },
        { "shift-jis (several bytes a character)", TCsvEncoding::Legacy, 932 },
    };
    const TTableColumns columns = TTableColumns::forContacts(TLayout::Cardimex, m_contacts);
    // Batch boundaries: none, one batch, exactly one batch, one line more, several.
    for (const qsizetype count : { 0, 1, 512, 513, 514, 1025, int(m_contacts.size()) }) {
        const QList<const TvContact *> some = m_contacts.first(count);
        for (const auto &e : encodings) {
            SCOPED_TRACE(testing::Message() << e.name << ", " << count << " places");
            TCsvOptions options;
            options.encoding = e.encoding;
            options.codePage = e.codePage;
            options.separator = u';';
            const TCsvFile file = Conversion::csvFile(some, columns, options, m_settings);
            ASSERT_EQ(file.bytes, wholeTextFile(some, columns, options, m_settings));
            if (e.encoding != TCsvEncoding::Legacy) {
                EXPECT_EQ(file.lossyContacts, 0);
            }
        }
    }
}

TEST_F(CsvStreamTest, contactsThatLoseCharactersAreCountedAcrossBatches)
{
    const TTableColumns columns = TTableColumns::forContacts(TLayout::Cardimex, m_contacts);
    // Of every ten names: 1252 lacks Greek, Cyrillic, Chinese, the emoji and the two lone
    // surrogates; 1253 holds the Greek one besides.
    const struct
    {
        int codePage;
        qsizetype perTen;
    } cases[] = { { 1252, 6 }, { 1253, 5 }, { 1251, 5 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        TCsvOptions options;
        options.encoding = TCsvEncoding::Legacy;
        options.codePage = c.codePage;
        const TCsvFile file = Conversion::csvFile(m_contacts, columns, options, m_settings);
        EXPECT_EQ(file.lossyContacts, 1500 / 10 * c.perTen);
    }
}

TEST_F(CsvStreamTest, progressRisesToTheTotal)
{
    const TTableColumns columns = TTableColumns::forContacts(TLayout::Cardimex, m_contacts);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::vector<std::pair<qsizetype, qsizetype>> calls;
    TCsvOptions options;
    options.encoding = TCsvEncoding::Utf8;
    Conversion::writeCsv(buffer, m_contacts, columns, options, m_settings,
        [&calls](qsizetype done, qsizetype total) { calls.emplace_back(done, total); });
    ASSERT_FALSE(calls.empty());
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(calls[i - 1].first, calls[i].first);
    EXPECT_EQ(calls.back(), std::make_pair(m_contacts.size(), m_contacts.size()));
}

// A device that takes so many bytes, then refuses.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room)
        : m_room(room)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        if (size > m_room) {
            setErrorString(u"No space left on device"_qs);
            return -1;
        }
        m_room -= size;
        return size;
    }

private:
    qint64 m_room;
};

TEST_F(CsvStreamTest, aFailedWriteEndsTheConversionWithTheDevicesMessage)
{
    const TTableColumns columns = TTableColumns::forContacts(TLayout::Cardimex, m_contacts);
    TCsvOptions options;
    options.encoding = TCsvEncoding::Utf8;
    // Refused at the header, and in the middle, while workers still make batches.
    for (const qint64 room : { qint64(0), qint64(100000) }) {
        SCOPED_TRACE(room);
        FullDevice device(room);
        try {
            Conversion::writeCsv(device, m_contacts, columns, options, m_settings);
            ADD_FAILURE() << "no error";
        } catch (const CardimexError &e) {
            EXPECT_EQ(e.message(), u"No space left on device"_qs);
        }
    }
}

} // namespace
