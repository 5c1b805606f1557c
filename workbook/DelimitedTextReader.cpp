// SPDX-License-Identifier: GPL-3.0-or-later
// CSV and tab-separated text to rows. The encoding is found as for vCard files (a
// byte-order mark, UTF-16 without one, UTF-8, else a code page); the text is then walked
// as UTF-8 or as bytes of a single-byte code page, where the separators, quotes and line
// ends are the ASCII bytes they are, and each field is decoded on its own.
//
// Fields follow RFC 4180 as spreadsheets write it: a field that begins with a quote runs
// to the next lone quote, "" inside being one quote, over separators and line breaks. A
// quote that is never closed would swallow the rest of the file; its field is read as
// written instead (to the next separator or line end) and the line is named in a warning.
#include "CodePage.h"
#include "PageReleaser.h"
#include "TableReaderParts.h"
#include "vCardTextEncoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace TableReading {

namespace {

constexpr std::array<char, 4> candidates = { ',', ';', '\t', '|' };

// The separator that splits the first lines most evenly: for each candidate, how many of
// the sample's lines have the count of separators (outside quotes) that most of them have.
char findSeparator(QByteArrayView text)
{
    const QByteArrayView sample = text.first(std::min<qsizetype>(text.size(), 64 << 10));
    std::vector<std::array<int, 4>> lines(1);
    bool quoted = false;
    for (qsizetype k = 0; k < sample.size() && lines.size() <= 50; ++k) {
        const char c = sample[k];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r')) {
            if (c == '\r' && k + 1 < sample.size() && sample[k + 1] == '\n')
                ++k;
            lines.push_back({});
        } else if (!quoted) {
            for (size_t n = 0; n < candidates.size(); ++n)
                lines.back()[n] += c == candidates[n];
        }
    }
    char best = ',';
    qsizetype bestLines = 0, bestCount = 0;
    for (size_t n = 0; n < candidates.size(); ++n) {
        std::vector<int> counts;
        for (const auto &line : lines)
            if (line[n] > 0)
                counts.push_back(line[n]);
        if (counts.empty())
            continue;
        std::sort(counts.begin(), counts.end());
        // The most frequent count and how many lines have it.
        qsizetype modeLines = 0, modeCount = 0;
        for (size_t a = 0; a < counts.size();) {
            size_t b = a;
            while (b < counts.size() && counts[b] == counts[a])
                ++b;
            if (qsizetype(b - a) >= modeLines) {
                modeLines = qsizetype(b - a);
                modeCount = counts[a];
            }
            a = b;
        }
        if (modeLines > bestLines || (modeLines == bestLines && modeCount > bestCount)) {
            best = candidates[n];
            bestLines = modeLines;
            bestCount = modeCount;
        }
    }
    return best;
}

// The line of the first NUL or other control character that text does not hold, or 0.
qsizetype binaryLine(QByteArrayView text)
{
    const QByteArrayView sample = text.first(std::min<qsizetype>(text.size(), 1 << 20));
    qsizetype controls = 0;
    for (qsizetype k = 0; k < sample.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(sample[k]);
        if (c == 0)
            return VCardLineNumberAt(text, k);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && ++controls * 50 > sample.size())
            return VCardLineNumberAt(text, k);
    }
    const qsizetype nul = text.indexOf('\0');
    return nul >= 0 ? VCardLineNumberAt(text, nul) : 0;
}

class Parser
{
public:
    Parser(
        QByteArrayView text, char separator, CodePage::Decoder &decoder, TableBuilder &builder, PageReleaser *releaser)
        : m_text(text)
        , m_separator(separator)
        , m_decoder(decoder)
        , m_builder(builder)
        , m_releaser(releaser)
    { }

    void run()
    {
        while (m_pos < m_text.size()) {
            const qsizetype begin = m_pos;
            readRow();
            // An unclosed quote may send the reading back to where its row began.
            if (m_releaser)
                m_releaser->releaseBefore(m_text.data() + begin);
        }
    }

private:
    bool atLineEnd() const { return m_pos < m_text.size() && (m_text[m_pos] == '\n' || m_text[m_pos] == '\r'); }

    // Steps over a line end at m_pos; counts it.
    void skipLineEnd()
    {
        if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    void readRow()
    {
        TTableRow row;
        row.line = m_line;
        for (;;) {
            readField(row);
            if (m_pos >= m_text.size())
                break;
            if (m_text[m_pos] == m_separator) {
                ++m_pos;
                if (m_pos >= m_text.size() || atLineEnd())
                    row.append({}); // a separator at the end: one empty field after it
                else
                    continue;
            }
            if (m_pos < m_text.size())
                skipLineEnd();
            break;
        }
        if (row.isBlank())
            return;
        if (m_width < 0)
            m_width = row.size();
        else if (row.size() != m_width)
            m_builder.warn(row.line,
                QStringLiteral("%1, line %2: the row has %3 fields where the first row has %4")
                    .arg(sourceLabel(m_builder.table().sourceName))
                    .arg(row.line)
                    .arg(row.size())
                    .arg(m_width));
        m_builder.addRow(std::move(row));
    }

    // The offset of the quote that closes a quoted field whose text starts at from; -1
    // when none does.
    qsizetype closingQuote(qsizetype from) const
    {
        for (qsizetype k = from; k < m_text.size(); ++k) {
            k = m_text.indexOf('"', k);
            if (k < 0)
                return -1;
            if (k + 1 < m_text.size() && m_text[k + 1] == '"')
                ++k;
            else
                return k;
        }
        return -1;
    }

    void readField(TTableRow &row)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            const qsizetype close = m_unclosedFrom >= 0 && m_pos >= m_unclosedFrom ? -1 : closingQuote(m_pos + 1);
            if (close >= 0) {
                readQuoted(row, close);
                return;
            }
            if (m_unclosedFrom < 0)
                m_unclosedFrom = m_pos;
            m_builder.warn(m_line,
                QStringLiteral("%1, line %2: a quote opens a field that is never closed; the field is read as written")
                    .arg(sourceLabel(m_builder.table().sourceName))
                    .arg(m_line));
        }
        const qsizetype begin = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != m_separator && !atLineEnd())
            ++m_pos;
        row.append(m_decoder.decode(m_text.sliced(begin, m_pos - begin)));
    }

    void readQuoted(TTableRow &row, qsizetype close)
    {
        m_scratch.clear();
        qsizetype k = m_pos + 1;
        while (k < close) {
            const char c = m_text[k];
            if (c == '"') // the first of a pair
                ++k;
            else if (c == '\n' || (c == '\r' && (k + 1 >= m_text.size() || m_text[k + 1] != '\n')))
                ++m_line;
            m_scratch.append(m_text[k]);
            ++k;
        }
        m_pos = close + 1;
        // Text after the closing quote ("a"b) is kept with the field.
        const qsizetype after = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != m_separator && !atLineEnd())
            ++m_pos;
        m_scratch.append(m_text.sliced(after, m_pos - after));
        row.append(m_decoder.decode(m_scratch));
    }

    QByteArrayView m_text;
    char m_separator;
    CodePage::Decoder &m_decoder;
    TableBuilder &m_builder;
    PageReleaser *m_releaser;
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
    qsizetype m_width = -1; // the first row's
    // Where a quote was found that nothing closes. Every quote after it then stands in a
    // pair (""), so a later field that begins with one is read as written at once: the
    // reading stays linear however many such fields follow.
    qsizetype m_unclosedFrom = -1;
    QByteArray m_scratch;
};

} // namespace

void readDelimitedText(QByteArray bytes, bool mapped, const TTableReadOptions &options, TableBuilder &builder)
{
    TTable &table = builder.table();
    const QString &name = table.sourceName;
    QByteArray storage; // the text when it had to be converted
    QByteArrayView text; // UTF-8, or bytes of a single-byte code page
    CodePage::Decoder decoder;
    switch (DetectVCardTextEncoding(bytes)) {
    case VCardTextEncoding::Utf8: {
        const bool marked = bytes.startsWith("\xEF\xBB\xBF");
        text = QByteArrayView(bytes).sliced(marked ? 3 : 0);
        table.encoding = QStringLiteral("UTF-8");
        decoder = CodePage::Decoder("UTF-8");
        if (marked) {
            const qsizetype invalid = VCardFirstInvalidUtf8(text);
            if (invalid >= 0)
                builder.warn(VCardLineNumberAt(text, invalid),
                    QStringLiteral("%1, line %2: not valid UTF-8 although the file begins with a UTF-8 byte-order "
                                   "mark; the bytes that are not are shown as \uFFFD")
                        .arg(sourceLabel(name))
                        .arg(VCardLineNumberAt(text, invalid)));
        }
        break;
    }
    case VCardTextEncoding::Utf16LE:
    case VCardTextEncoding::Utf16BE: {
        const bool little = DetectVCardTextEncoding(bytes) == VCardTextEncoding::Utf16LE;
        const bool marked = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        QStringDecoder utf16(
            little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        storage = QString(utf16.decode(QByteArrayView(bytes).sliced(marked ? 2 : 0))).toUtf8();
        text = storage;
        mapped = false;
        table.encoding = little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        decoder = CodePage::Decoder("UTF-8");
        break;
    }
    case VCardTextEncoding::CodePage: {
        const int codePage = options.codePage > 0 ? options.codePage : CodePage::ansiCodePage();
        decoder = CodePage::Decoder::forCodePage(codePage);
        if (!decoder.isValid())
            fail(name, QStringLiteral("code page %1 is not known on this system").arg(codePage));
        table.encoding = QStringLiteral("windows-%1").arg(codePage);
        if (CodePage::SingleByteTable::forCodePage(codePage))
            text = bytes;
        else {
            // A multi-byte code page may use the separators' bytes inside a character.
            decoder.appendUtf8(bytes, storage);
            text = storage;
            mapped = false;
            decoder = CodePage::Decoder("UTF-8");
        }
        break;
    }
    }
    if (!storage.isEmpty())
        bytes = QByteArray(); // the caller's copy, if any, is the only one left
    if (text.trimmed().isEmpty())
        fail(name, QStringLiteral("it holds no text"));
    if (const qsizetype line = binaryLine(text))
        fail(name, QStringLiteral("it is no text table: line %1 holds binary data").arg(line));
    const char separator = options.separator.isNull() ? findSeparator(text)
        : options.separator.unicode() < 0x80          ? char(options.separator.unicode())
                                                      : ',';
    table.separator = QChar(separator);
    // As many rows as lines at most: room for them at once, rather than growing by copies
    // (none where a visitor takes them).
    if (!builder.visiting())
        table.rows.reserve(size_t(std::min<qsizetype>(text.count('\n') + 1, 1 << 24)));
    PageReleaser releaser(text.data(), text.size());
    Parser(text, separator, decoder, builder, mapped ? &releaser : nullptr).run();
    table.rows.shrink_to_fit();
}

} // namespace TableReading
