// SPDX-License-Identifier: GPL-3.0-or-later
// Property-set stream writer (see PropertySetWriter.h for the layout).
#include "PropertySetWriter.h"

#include "CfbWriter.h"
#include "CodePage.h"

#include <QDateTime>
#include <QtEndian>

namespace PropertySet {

const char *const SummaryInformationId = "F29F85E0-4FF9-1068-AB91-08002B27B3D9";
const char *const DocumentSummaryInformationId = "D5CDD502-2E9C-101B-9397-08002B2CF9AE";

namespace {

constexpr int SectionCodePage = 1252;

// Property types.
enum : quint32 {
    VtI2 = 2,
    VtI4 = 3,
    VtBool = 11,
    VtVariant = 12,
    VtLpstr = 30,
    VtFiletime = 64,
    VtVector = 0x1000,
};

class Bytes
{
public:
    void u16(quint16 value) { append(value); }
    void u32(quint32 value) { append(value); }
    void u64(quint64 value) { append(value); }
    void raw(const QByteArray &bytes) { m_bytes += bytes; }
    void alignTo4()
    {
        while (m_bytes.size() % 4 != 0)
            m_bytes += '\0';
    }
    // Code-page string: byte count with the terminator, the bytes, the terminator, padding.
    void text(const QString &value)
    {
        const QByteArray encoded = CodePage::fromUnicode(value, SectionCodePage);
        u32(quint32(encoded.size() + 1));
        raw(encoded);
        m_bytes += '\0';
        alignTo4();
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    template <typename T> void append(T value)
    {
        char buffer[sizeof(T)];
        qToLittleEndian(value, buffer);
        m_bytes.append(buffer, sizeof(T));
    }

    QByteArray m_bytes;
};

void writeVariant(Bytes &out, const Variant &variant)
{
    if (const auto *text = std::get_if<Text>(&variant)) {
        out.u32(VtLpstr);
        out.text(text->value);
    } else {
        out.u32(VtI4);
        out.u32(quint32(std::get<Int32>(variant).value));
    }
}

// One typed value (type word, then the data), padded to 4 bytes.
QByteArray typedValue(const Value &value)
{
    Bytes out;
    std::visit(
        [&out](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Int16>) {
                out.u32(VtI2);
                out.u16(quint16(v.value));
            } else if constexpr (std::is_same_v<T, Int32>) {
                out.u32(VtI4);
                out.u32(quint32(v.value));
            } else if constexpr (std::is_same_v<T, Boolean>) {
                out.u32(VtBool);
                out.u16(v.value ? 0xFFFF : 0x0000);
            } else if constexpr (std::is_same_v<T, Text>) {
                out.u32(VtLpstr);
                out.text(v.value);
            } else if constexpr (std::is_same_v<T, FileTime>) {
                out.u32(VtFiletime);
                out.u64(v.value);
            } else if constexpr (std::is_same_v<T, TextVector>) {
                out.u32(VtVector | VtLpstr);
                out.u32(quint32(v.value.size()));
                for (const QString &item : v.value)
                    out.text(item);
            } else {
                out.u32(VtVector | VtVariant);
                out.u32(quint32(v.value.size()));
                for (const Variant &item : v.value)
                    writeVariant(out, item);
            }
        },
        value);
    out.alignTo4();
    return out.bytes();
}

QByteArray section(const QList<Property> &properties)
{
    const int headerSize = 8 + 8 * int(properties.size());
    QByteArray values;
    Bytes index;
    for (const Property &property : properties) {
        index.u32(property.id);
        index.u32(quint32(headerSize + values.size()));
        values += typedValue(property.value);
    }
    Bytes out;
    out.u32(quint32(headerSize + values.size()));
    out.u32(quint32(properties.size()));
    out.raw(index.bytes());
    out.raw(values);
    return out.bytes();
}

} // namespace

QByteArray write(const QString &formatId, const QList<Property> &properties, int streamSize)
{
    constexpr quint32 systemIdentifier = 0x00020105; // Windows (2), version 5.1
    Bytes out;
    out.u16(0xFFFE);
    out.u16(0); // version
    out.u32(systemIdentifier);
    out.raw(QByteArray(16, '\0')); // class id
    out.u32(1); // one section
    out.raw(Cfb::classIdBytes(formatId));
    out.u32(48); // the section follows this header
    out.raw(section(properties));
    QByteArray bytes = out.bytes();
    if (bytes.size() < streamSize)
        bytes.append(streamSize - bytes.size(), '\0');
    return bytes;
}

quint64 fileTime(int year, int month, int day, int hour, int minute, int second)
{
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    return quint64(epoch.secsTo(moment)) * 10000000ULL;
}

quint64 fileTime(const QDateTime &moment)
{
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 seconds = epoch.secsTo(moment);
    return seconds > 0 ? quint64(seconds) * 10000000ULL : 0;
}

QByteArray summaryInformation(const QDateTime &savedAt)
{
    enum : quint32 { CodePageId = 1, AppNameId = 0x12, CreatedId = 0x0C, LastSavedId = 0x0D, SecurityId = 0x13 };
    const quint64 saved = fileTime(savedAt);
    // The values take 152 bytes; the stream keeps the 168-byte size it always had.
    return write(QString::fromLatin1(SummaryInformationId),
        { { CodePageId, Int16 { SectionCodePage } }, { AppNameId, Text { QStringLiteral("Cardimex") } },
            { CreatedId, FileTime { saved } }, { LastSavedId, FileTime { saved } }, { SecurityId, Int32 { 0 } } },
        168);
}

QByteArray documentSummaryInformation(const QString &version)
{
    enum : quint32 {
        CodePageId = 1,
        ScaleId = 0x0B,
        HeadingPairsId = 0x0C,
        PartsId = 0x0D,
        CompanyId = 0x0F,
        LinksDirtyId = 0x10,
        SharedId = 0x13,
        HyperlinksChangedId = 0x16,
        VersionId = 0x17,
    };
    const QStringList parts = version.section(u'-', 0, 0).split(u'.');
    const qint32 majorMinor = qint32((parts.value(0).toUInt() & 0xFFFF) << 16 | (parts.value(1).toUInt() & 0xFFFF));
    // A regular (non-mini) stream: 4096 bytes, zero after the values.
    return write(QString::fromLatin1(DocumentSummaryInformationId),
        { { CodePageId, Int16 { SectionCodePage } }, { CompanyId, Text { QString() } }, { ScaleId, Boolean { false } },
            { LinksDirtyId, Boolean { false } }, { SharedId, Boolean { false } },
            { HyperlinksChangedId, Boolean { false } },
            { HeadingPairsId, VariantVector { { Text { QStringLiteral("Worksheets") }, Int32 { 1 } } } },
            { PartsId, TextVector { { QStringLiteral("Sheet1") } } }, { VersionId, Int32 { majorMinor } } },
        4096);
}

} // namespace PropertySet
