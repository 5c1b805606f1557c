// SPDX-License-Identifier: GPL-3.0-or-later
// BIFF8 record stream writer (see BiffWriter.h).
#include "BiffWriter.h"

#include "CardimexError.h"
#include "WorkbookMessages.h"
#include "WorkbookModel.h"

#include <cmath>
#include <cstring>

namespace Biff {

namespace {

quint64 doubleBits(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double bitsDouble(quint64 bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The RK word of value without the ×100 flag, if value has a direct form.
std::optional<quint32> directRk(double value)
{
    constexpr double minInt = -536870912.0; // 30-bit signed range
    constexpr double maxInt = 536870911.0;
    if (value >= minInt && value <= maxInt && value == std::trunc(value))
        return quint32((qint32(value) * 4) | 0x2);
    const quint64 bits = doubleBits(value);
    if ((bits & 0x3FFFFFFFFULL) == 0)
        return quint32(bits >> 32) & 0xFFFFFFFCu;
    return std::nullopt;
}

} // namespace

double rkToDouble(quint32 rk)
{
    double value = (rk & 0x2) ? double(qint32(rk) >> 2) : bitsDouble(quint64(rk & 0xFFFFFFFCu) << 32);
    return (rk & 0x1) ? value / 100.0 : value;
}

std::optional<quint32> rkValue(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (const auto rk = directRk(value))
        return rk;
    // 12.34 is stored as 1234 with the ×100 flag. Not every product reads back as the same
    // double (1234 / 100 need not be the typed value), so keep only those that do.
    const double scaled = value * 100.0;
    if (const auto rk = directRk(scaled); rk && rkToDouble(*rk | 0x1) == value)
        return *rk | 0x1;
    return std::nullopt;
}

bool isCompressible(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

void BiffStream::beginRecord(quint16 type)
{
    m_recordStart = m_bytes.size();
    u16(type);
    u16(0);
}

void BiffStream::endRecord()
{
    const int size = recordDataSize();
    Q_ASSERT(size <= MaxRecordData);
    qToLittleEndian(quint16(size), m_bytes.data() + m_recordStart + 2);
    m_recordStart = -1;
}

void BiffStream::record(quint16 type, const QByteArray &data)
{
    Q_ASSERT(data.size() <= MaxRecordData);
    u16(type);
    u16(quint16(data.size()));
    m_bytes += data;
}

void BiffStream::record16(quint16 type, quint16 value)
{
    u16(type);
    u16(2);
    u16(value);
}

void BiffStream::f64(double value)
{
    append(doubleBits(value));
}

void BiffStream::characters(const QString &text, qsizetype from, qsizetype count, bool sixteenBit)
{
    const ushort *source = text.utf16() + from;
    if (sixteenBit) {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + count * 2);
        char *target = m_bytes.data() + at;
        for (qsizetype i = 0; i < count; ++i)
            qToLittleEndian(quint16(source[i]), target + i * 2);
    } else {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + count);
        char *target = m_bytes.data() + at;
        for (qsizetype i = 0; i < count; ++i)
            target[i] = char(source[i]);
    }
}

void BiffStream::unicodeString(const QString &text)
{
    const bool wide = !isCompressible(text);
    u16(quint16(text.size()));
    u8(wide ? 1 : 0);
    characters(text, 0, text.size(), wide);
}

void BiffStream::shortUnicodeString(const QString &text)
{
    const bool wide = !isCompressible(text);
    u8(quint8(text.size()));
    u8(wide ? 1 : 0);
    characters(text, 0, text.size(), wide);
}

void BiffStream::patch32(qint64 at, quint32 value)
{
    qToLittleEndian(value, m_bytes.data() + at);
}

int extSstBucketSize(qsizetype stringCount)
{
    return qMax(8, int(stringCount / 128 + 1));
}

namespace {

// Fills SST and CONTINUE records of at most MaxSstRecordData bytes.
class SstOutput
{
public:
    explicit SstOutput(BiffStream &out)
        : m_out(out)
    {
        m_out.beginRecord(rtSst);
    }

    int room() const { return MaxSstRecordData - m_out.recordDataSize(); }
    void nextRecord()
    {
        m_out.endRecord();
        m_out.beginRecord(rtContinue);
    }
    void finish() { m_out.endRecord(); }
    SstPosition here() const { return { quint32(m_out.position()), quint16(4 + m_out.recordDataSize()) }; }

    // One string: count and option byte together in one record (the caller leaves at least
    // 32 bytes), the characters in as many pieces as needed, each with its option byte.
    void string(const QString &text)
    {
        const qsizetype length = text.size();
        m_out.u16(quint16(length));
        qsizetype done = 0;
        for (;;) {
            const qsizetype fit = room() - 1; // after the option byte
            const qsizetype left = length - done;
            const qsizetype fitWide = qMin(left, fit / 2);
            const qsizetype narrowRun = latin1Run(text, done, qMin(left, fit));
            qsizetype count;
            if (narrowRun >= fitWide) {
                count = qMin(narrowRun, fit);
                m_out.u8(0);
                m_out.characters(text, done, count, false);
            } else {
                count = fitWide;
                m_out.u8(1);
                m_out.characters(text, done, count, true);
            }
            done += count;
            if (done == length)
                return;
            nextRecord();
        }
    }

private:
    // Number of characters at most U+00FF from `from` on, counting no further than limit.
    static qsizetype latin1Run(const QString &text, qsizetype from, qsizetype limit)
    {
        const ushort *chars = text.utf16() + from;
        qsizetype run = 0;
        while (run < limit && chars[run] <= 0xFF)
            ++run;
        return run;
    }

    BiffStream &m_out;
};

} // namespace

void writeSst(BiffStream &out, const std::vector<const QString *> &strings, quint32 total)
{
    for (const QString *text : strings) {
        if (text->size() > WorkbookLimits::maxStringLength)
            throw EXlsError(WorkbookMessages::stringTooLong(*text, WorkbookLimits::maxStringLength));
    }
    const qsizetype count = qsizetype(strings.size());
    const int bucketSize = extSstBucketSize(count);
    std::vector<SstPosition> buckets;
    buckets.reserve(size_t(count / bucketSize + 1));

    SstOutput sst(out);
    out.u32(total);
    out.u32(quint32(count));
    for (qsizetype i = 0; i < count; ++i) {
        // A string's count and option byte are never split: start a CONTINUE first when
        // fewer than 32 bytes are left.
        if (sst.room() < 32)
            sst.nextRecord();
        if (i % bucketSize == 0)
            buckets.push_back(sst.here());
        sst.string(*strings[size_t(i)]);
    }
    sst.finish();

    out.beginRecord(rtExtSst);
    out.u16(quint16(bucketSize));
    for (const SstPosition &bucket : buckets) {
        out.u32(bucket.streamPosition);
        out.u16(bucket.recordOffset);
        out.u16(0);
    }
    out.endRecord();
}

} // namespace Biff
