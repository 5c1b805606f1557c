// SPDX-License-Identifier: GPL-3.0-or-later
// The export table as text: clipboard lines, the CSV file's bytes. See Conversion.h.
#include "Conversion.h"

#include <QStringEncoder>

#include "CodePage.h"
#include "CsvField.h"
#include "vCard.h"

#include <algorithm>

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

// The table's lines written into one growing buffer of code units: UTF-16 for the text
// (Buffer QString), or the bytes of a single-byte code page for the CSV file (Buffer
// QByteArray, map the code page's table), so that 100,000 contacts make no string per
// cell or per line and no second pass to encode.
template <typename Buffer, typename Unit, typename Map> class LineWriter
{
public:
    LineWriter(Map map, qsizetype expectedLines, CsvField::DigitRuns digits = digitRuns)
        : m_map(map)
        , m_expectedLines(expectedLines)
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
        ++m_lines;
    }

    Buffer take()
    {
        m_buffer.resize(m_used);
        return std::move(m_buffer);
    }

private:
    Unit *reserve(qsizetype room)
    {
        if (m_buffer.size() - m_used < room) {
            qsizetype size = std::max(m_buffer.size() * 2, m_used + room + 4096);
            // Once a few hundred lines show the average, make room for all at once.
            if (m_lines >= 256 && m_expectedLines > m_lines)
                size = std::max(size, m_used / m_lines * m_expectedLines * 9 / 8 + room);
            m_buffer.resize(size);
        }
        return reinterpret_cast<Unit *>(m_buffer.data()) + m_used;
    }

    Map m_map;
    qsizetype m_expectedLines;
    CsvField::DigitRuns m_digits;
    Buffer m_buffer;
    qsizetype m_used = 0;
    qsizetype m_lines = 0;
};

void guardCells(QStringList &cells)
{
    for (QString &cell : cells) {
        if (CsvField::needsFormulaGuard(cell))
            cell.prepend(u'\'');
    }
}

// Whether the target holds every character: always, for UTF-16 and UTF-8.
constexpr auto holdsAll = [](const QStringList &) { return true; };

// Fills a line writer with the header and one line per contact; returns the count of
// contacts whose cells holds() says the target cannot hold.
template <typename Writer, typename Holds>
qsizetype writeTable(Writer &writer, const QList<const TvContact *> &contacts, const TTableColumns &columns,
    QChar separator, const TFormatSettings &settings, bool guardFormulas, const Holds &holds)
{
    QStringList cells;
    columns.headerLine(cells);
    writer.appendLine(cells, separator);
    qsizetype lossy = 0;
    for (const TvContact *contact : contacts) {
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
    const TFormatSettings &settings, bool guardFormulas, qsizetype *lossy = nullptr, int codePage = 0,
    CsvField::DigitRuns digits = digitRuns)
{
    auto same = [](char16_t c) { return c; };
    LineWriter<QString, char16_t, decltype(same)> writer(same, contacts.size() + 1, digits);
    if (lossy) {
        // A code page of several bytes per character: a round trip per contact says it.
        auto holds = [codePage](const QStringList &cells) {
            const QString text = cells.join(QChar());
            return CodePage::toUnicode(CodePage::fromUnicode(text, codePage), codePage) == text;
        };
        *lossy = writeTable(writer, contacts, columns, separator, settings, guardFormulas, holds);
    } else {
        writeTable(writer, contacts, columns, separator, settings, guardFormulas, holdsAll);
    }
    return writer.take();
}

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

TCsvFile csvFile(const QList<const TvContact *> &contacts, const TTableColumns &columns, const TCsvOptions &options,
    const TFormatSettings &settings)
{
    TCsvFile file;
    if (options.encoding != TCsvEncoding::Legacy) {
        const QString text = utf16Table(
            contacts, columns, options.separator, settings, options.guardFormulas, nullptr, 0, options.digitRuns);
        if (options.encoding == TCsvEncoding::Utf16Le || options.encoding == TCsvEncoding::Utf16Be) {
            QStringEncoder encoder(
                options.encoding == TCsvEncoding::Utf16Be ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                QStringConverter::Flag::WriteBom);
            file.bytes = encoder.encode(text);
            return file;
        }
        if (options.encoding == TCsvEncoding::Utf8Bom)
            file.bytes = QByteArrayLiteral("\xEF\xBB\xBF");
        file.bytes += text.toUtf8();
        return file;
    }
    const int codePage = options.codePage ? options.codePage : CodePage::ansiCodePage();
    SingleByteEncoder encoder;
    if (!encoder.load(codePage)) {
        const QString text = utf16Table(contacts, columns, options.separator, settings, options.guardFormulas,
            &file.lossyContacts, codePage, options.digitRuns);
        file.bytes = encodeText(text, codePage);
        return file;
    }
    LineWriter<QByteArray, char, const SingleByteEncoder &> writer(encoder, contacts.size() + 1, options.digitRuns);
    file.lossyContacts = writeTable(writer, contacts, columns, options.separator, settings, options.guardFormulas,
        [&encoder](const QStringList &cells) { return encoder.holds(cells); });
    file.bytes = writer.take();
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
