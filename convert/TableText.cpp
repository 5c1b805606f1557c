// SPDX-License-Identifier: GPL-3.0-or-later
// The export table as text: clipboard lines, the CSV file's bytes. See Conversion.h.
#include "Conversion.h"

#include <QBuffer>
#include <QtEndian>

#include "CodePage.h"
#include "CsvField.h"
#include "OrderedBatches.h"
#include "vCard.h"

#include <algorithm>
#include <vector>

namespace {

// Text to bytes in a single-byte code page through a table made from the code page's
// own decoding of the 256 bytes. iconv reports each character the code page lacks as an
// error and restarts, and glibc re-converts its whole chunk on every such restart: a
// table of 100,000 contacts with Greek, Cyrillic and CJK names took seconds that way.
class SingleByteEncoder
{
public:
    // False when codePage is not a single-byte code page (932, 936, 949, 950, and 1255
    // and 1258, where iconv writes precomposed letters as a base and combining marks).
    bool load(int codePage)
    {
        const CodePage::SingleByteTable *table = CodePage::SingleByteTable::forCodePage(codePage);
        if (!table)
            return false;
        m_table.assign(0x10000, '?');
        for (int i = 255; i >= 0; --i) {
            const char16_t c = (*table)[static_cast<unsigned char>(i)];
            if (c != 0xFFFD)
                m_table[c] = static_cast<char>(i);
        }
        return true;
    }

    char operator()(char16_t c) const { return c < 0x80 ? static_cast<char>(c) : m_table[c]; }

    // Whether every character of the cells has a byte of its own in the code page.
    bool holds(const QStringList &cells) const
    {
        for (const QString &cell : cells) {
            for (QChar c : cell) {
                if (c.unicode() >= 0x80 && m_table[c.unicode()] == '?')
                    return false;
            }
        }
        return true;
    }

    QByteArray encode(const QString &text) const
    {
        QByteArray out(text.size(), Qt::Uninitialized);
        char *to = out.data();
        for (QChar c : text)
            *to++ = (*this)(c.unicode());
        return out;
    }

private:
    std::vector<char> m_table; // one byte per UTF-16 code unit; '?' where there is none
};

// The CSV file and the clipboard put long digit runs (telephone numbers) in quotes.
constexpr CsvField::DigitRuns digitRuns = CsvField::DigitRuns::Quoted;

// One line of the table: the cells quoted and joined with the separator.
void appendLine(QString &out, const QStringList &cells, QChar separator)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out.append(separator);
        CsvField::append(out, cells.at(i), separator, digitRuns);
    }
}

// The table's lines appended to a buffer of code units: UTF-16 for the text (Buffer
// QString), or the bytes of a single-byte code page (Buffer QByteArray, map the code
// page's table), without a string per cell or per line. The buffer's size is its room:
// it grows, never shrinks, so that a buffer reused batch after batch stops allocating.
template <typename Buffer, typename Unit, typename Map> class LineWriter
{
public:
    LineWriter(Buffer &buffer, Map map, CsvField::DigitRuns digits = digitRuns)
        : m_buffer(buffer)
        , m_map(map)
        , m_digits(digits)
    { }

    // Appends the cells quoted and joined with the separator, then CR LF.
    void appendLine(const QStringList &cells, QChar separator)
    {
        // At most every character doubled plus two quotes per cell, the separators, CR LF.
        qsizetype room = cells.size() + 2;
        for (const QString &cell : cells)
            room += 2 * cell.size() + 2;
        Unit *out = reserve(room);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                *out++ = m_map(separator.unicode());
            out = CsvField::write(out, cells.at(i), separator.unicode(), m_digits, m_map);
        }
        *out++ = m_map(u'\r');
        *out++ = m_map(u'\n');
        m_used = out - reinterpret_cast<Unit *>(m_buffer.data());
    }

    // The units written, at the start of the buffer.
    qsizetype used() const { return m_used; }
    const Unit *data() const { return reinterpret_cast<const Unit *>(m_buffer.constData()); }

private:
    Unit *reserve(qsizetype room)
    {
        if (m_buffer.size() - m_used < room)
            m_buffer.resize(std::max(m_buffer.size() * 2, m_used + room + 4096));
        return reinterpret_cast<Unit *>(m_buffer.data()) + m_used;
    }

    Buffer &m_buffer;
    Map m_map;
    CsvField::DigitRuns m_digits;
    qsizetype m_used = 0;
};

constexpr auto sameUnit = [](char16_t c) { return c; };
using TextWriter = LineWriter<QString, char16_t, decltype(sameUnit)>;

void guardCells(QStringList &cells)
{
    for (QString &cell : cells) {
        if (CsvField::needsFormulaGuard(cell))
            cell.prepend(u'\'');
    }
}

// Whether the target holds every character: always, for UTF-16 and UTF-8.
constexpr auto holdsAll = [](const QStringList &) { return true; };

// Fills a line writer with one line per contact of contacts[first, first + count);
// returns the count of contacts whose cells holds() says the target cannot hold.
template <typename Writer, typename Holds>
qsizetype writeLines(Writer &writer, QStringList &cells, const QList<const TvContact *> &contacts, qsizetype first,
    qsizetype count, const TTableColumns &columns, QChar separator, const TFormatSettings &settings, bool guardFormulas,
    const Holds &holds)
{
    qsizetype lossy = 0;
    for (qsizetype k = first; k < first + count; ++k) {
        const TvContact *contact = contacts.at(k);
        if (!contact)
            continue;
        columns.contactLine(cells, *contact, settings);
        if (guardFormulas)
            guardCells(cells);
        if (!holds(cells))
            ++lossy;
        writer.appendLine(cells, separator);
    }
    return lossy;
}

QString utf16Table(const QList<const TvContact *> &contacts, const TTableColumns &columns, QChar separator,
    const TFormatSettings &settings, bool guardFormulas)
{
    QString text;
    TextWriter writer(text, sameUnit);
    QStringList cells;
    columns.headerLine(cells);
    writer.appendLine(cells, separator);
    writeLines(writer, cells, contacts, 0, contacts.size(), columns, separator, settings, guardFormulas, holdsAll);
    text.resize(writer.used());
    return text;
}

// UTF-16 to UTF-8 at out, as QString::toUtf8 writes it (a lone surrogate as "?"); room
// for 3 bytes per code unit is needed. Returns the end.
char *appendUtf8(char *out, const char16_t *from, const char16_t *end)
{
    while (from != end) {
        const char16_t c = *from++;
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && from != end && QChar::isLowSurrogate(*from)) {
            const char32_t u = QChar::surrogateToUcs4(c, *from++);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            *out++ = '?';
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The contacts of a CSV file a batch of lines at a time: a worker makes a batch's bytes
// in the file's encoding, straight into the bytes for a single-byte code page, else
// through a UTF-16 buffer of its own that the batch's bytes are encoded from. Made on one
// thread as the whole table's text, then its UTF-8 copy, 100,000 generated contacts to
// CSV (UTF-8 with a mark, whole conversions, median of 7 interleaved) took 0.563 s pinned
// to two cores and 0.276 s on 15; in batches 0.384 s and 0.141 s, and the peak memory
// went from 288 to 220 MiB.
class CsvLines
{
public:
    struct Batch
    {
        QByteArray bytes;
        qsizetype lossy = 0; // contacts with characters the code page lacks
        qsizetype contacts = 0; // contacts the batch covers, for the progress
    };

    CsvLines(const QList<const TvContact *> &contacts, const TTableColumns &columns, const TCsvOptions &options)
        : m_contacts(contacts)
        , m_columns(columns)
        , m_options(options)
    {
        if (options.encoding == TCsvEncoding::Legacy) {
            m_codePage = options.codePage ? options.codePage : CodePage::ansiCodePage();
            m_singleByte = m_encoder.load(m_codePage);
        }
    }

    qsizetype batchCount() const { return (m_contacts.size() + BatchRows - 1) / BatchRows; }

    // The byte-order mark and the header line.
    void makeHeader(Batch &out, QStringList &cells, QString &text) const
    {
        m_columns.headerLine(cells);
        encode(out, text, [&](auto &writer, const auto &) {
            writer.appendLine(cells, m_options.separator);
            return qsizetype(0);
        });
        const char *mark = "";
        switch (m_options.encoding) {
        case TCsvEncoding::Utf8Bom:
            mark = "\xEF\xBB\xBF";
            break;
        case TCsvEncoding::Utf16Le:
            mark = "\xFF\xFE";
            break;
        case TCsvEncoding::Utf16Be:
            mark = "\xFE\xFF";
            break;
        case TCsvEncoding::Legacy:
        case TCsvEncoding::Utf8:
            break;
        }
        out.bytes.prepend(mark);
    }

    void makeBatch(
        qsizetype batch, Batch &out, QStringList &cells, QString &text, const TFormatSettings &settings) const
    {
        const qsizetype first = batch * BatchRows;
        out.contacts = std::min(BatchRows, m_contacts.size() - first);
        out.lossy = encode(out, text, [&](auto &writer, const auto &holds) {
            return writeLines(writer, cells, m_contacts, first, out.contacts, m_columns, m_options.separator, settings,
                m_options.guardFormulas, holds);
        });
    }

private:
    // Rows per batch: enough to keep a worker busy a while, few enough that the ring of
    // batches waiting to be written stays a few megabytes.
    static constexpr qsizetype BatchRows = 512;

    // Runs fill(writer, holds) with the line writer and the holds() test the encoding
    // needs and leaves the bytes in out; returns what fill returned.
    template <typename Fill> qsizetype encode(Batch &out, QString &text, const Fill &fill) const
    {
        if (m_options.encoding == TCsvEncoding::Legacy && m_singleByte) {
            LineWriter<QByteArray, char, const SingleByteEncoder &> writer(out.bytes, m_encoder, m_options.digitRuns);
            const qsizetype result = fill(writer, [this](const QStringList &line) { return m_encoder.holds(line); });
            out.bytes.resize(writer.used());
            return result;
        }
        TextWriter writer(text, sameUnit, m_options.digitRuns);
        qsizetype result = 0;
        if (m_options.encoding == TCsvEncoding::Legacy) {
            // A code page of several bytes per character: a round trip per contact says it.
            const int codePage = m_codePage;
            result = fill(writer, [codePage](const QStringList &line) {
                const QString joined = line.join(QChar());
                return CodePage::toUnicode(CodePage::fromUnicode(joined, codePage), codePage) == joined;
            });
        } else {
            result = fill(writer, holdsAll);
        }
        const char16_t *from = writer.data();
        const qsizetype units = writer.used();
        switch (m_options.encoding) {
        case TCsvEncoding::Utf8:
        case TCsvEncoding::Utf8Bom: {
            if (out.bytes.size() < 3 * units)
                out.bytes.resize(3 * units);
            char *end = appendUtf8(out.bytes.data(), from, from + units);
            out.bytes.resize(end - out.bytes.constData());
            break;
        }
        case TCsvEncoding::Utf16Le:
        case TCsvEncoding::Utf16Be:
            out.bytes.resize(2 * units);
            if (m_options.encoding == TCsvEncoding::Utf16Le)
                qToLittleEndian<char16_t>(from, units, out.bytes.data());
            else
                qToBigEndian<char16_t>(from, units, out.bytes.data());
            break;
        case TCsvEncoding::Legacy:
            out.bytes
                = CodePage::fromUnicode(QString::fromRawData(reinterpret_cast<const QChar *>(from), units), m_codePage);
            break;
        }
        return result;
    }

    const QList<const TvContact *> &m_contacts;
    const TTableColumns &m_columns;
    const TCsvOptions &m_options;
    int m_codePage = 0;
    bool m_singleByte = false;
    SingleByteEncoder m_encoder;
};

} // namespace

namespace Conversion {

TCsvEncoding defaultCsvEncoding()
{
    return CodePage::systemIsUtf8() ? TCsvEncoding::Utf8Bom : TCsvEncoding::Legacy;
}

QStringList tableLines(const QList<const TvContact *> &contacts, const TTableColumns &columns, QChar separator,
    const TFormatSettings &settings, bool guardFormulas)
{
    QStringList lines;
    lines.reserve(contacts.size() + 1);
    QStringList cells;
    QString line;
    auto addLine = [&] {
        line.clear();
        appendLine(line, cells, separator);
        lines.append(QString(line.constData(), line.size()));
    };
    columns.headerLine(cells);
    addLine();
    for (const TvContact *contact : contacts) {
        if (!contact)
            continue;
        columns.contactLine(cells, *contact, settings);
        if (guardFormulas)
            guardCells(cells);
        addLine();
    }
    return lines;
}

QString tableText(const QList<const TvContact *> &contacts, const TTableColumns &columns, QChar separator,
    const TFormatSettings &settings, bool guardFormulas)
{
    return utf16Table(contacts, columns, separator, settings, guardFormulas);
}

qsizetype writeCsv(QIODevice &device, const QList<const TvContact *> &contacts, const TTableColumns &columns,
    const TCsvOptions &options, const TFormatSettings &settings, const ProgressCallback &progress)
{
    const CsvLines lines(contacts, columns, options);
    auto write = [&device](const QByteArray &bytes) {
        if (device.write(bytes.constData(), bytes.size()) != bytes.size())
            throw CardimexError(device.errorString());
    };
    // What each thread that makes batches keeps for itself: a copy of the settings (the
    // caller's may be those in force, which the window's event loop may change), the
    // cells of one contact, the UTF-16 text of a batch.
    struct Maker
    {
        TFormatSettings settings;
        QStringList cells;
        QString text;
    };
    const qsizetype batchCount = lines.batchCount();
    std::vector<Maker> makers(
        size_t(OrderedBatches<CsvLines::Batch>::makerCount(batchCount)), Maker { settings, {}, {} });
    {
        CsvLines::Batch header;
        lines.makeHeader(header, makers.front().cells, makers.front().text);
        write(header.bytes);
    }
    OrderedBatches<CsvLines::Batch> batches(batchCount, [&](qsizetype batch, CsvLines::Batch &out, int maker) {
        Maker &own = makers[size_t(maker)];
        lines.makeBatch(batch, out, own.cells, own.text, own.settings);
    });
    qsizetype lossy = 0;
    qsizetype done = 0;
    for (qsizetype batch = 0; batch < batchCount; ++batch) {
        const CsvLines::Batch &made = batches.take(batch);
        write(made.bytes);
        lossy += made.lossy;
        done += made.contacts;
        if (progress && batch % 8 == 7)
            progress(done, contacts.size());
    }
    if (progress)
        progress(contacts.size(), contacts.size());
    return lossy;
}

TCsvFile csvFile(const QList<const TvContact *> &contacts, const TTableColumns &columns, const TCsvOptions &options,
    const TFormatSettings &settings)
{
    TCsvFile file;
    QBuffer buffer(&file.bytes);
    buffer.open(QIODevice::WriteOnly);
    file.lossyContacts = writeCsv(buffer, contacts, columns, options, settings);
    return file;
}

QByteArray encodeText(const QString &text, int codePage)
{
    if (!codePage)
        codePage = CodePage::ansiCodePage();
    SingleByteEncoder encoder;
    if (encoder.load(codePage))
        return encoder.encode(text);
    return CodePage::fromUnicode(text, codePage);
}

} // namespace Conversion
