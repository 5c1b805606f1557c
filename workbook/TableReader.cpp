// SPDX-License-Identifier: GPL-3.0-or-later
// Reading address lists into grids: the entry points, the rows, the memory bound, the
// header row, and how values become text. See TableReader.h.
#include "TableReader.h"
#include "DateTime.h"
#include "InputFile.h"
#include "TableReaderParts.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------
// Rows

QStringView TTableRow::cell(qsizetype column) const
{
    // A column outside the row reads as empty, so rows of different lengths can be compared column
    // by column, as detectHeader does.
    if (column < 0 || column >= size())
        return {};
    // The cells lie joined in m_text, and m_ends holds where each one ends. "ab", "" and "c" are
    // kept as "abc" with the ends 2, 2, 3, so cell 1 is the empty piece at 2. The view points into
    // the row's text and is good only while the row is unchanged.
    const qsizetype begin = column == 0 ? 0 : m_ends[size_t(column - 1)];
    return QStringView(m_text).sliced(begin, qsizetype(m_ends[size_t(column)]) - begin);
}

QStringList TTableRow::cells() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype k = 0; k < size(); ++k)
        list.append(cellText(k));
    return list;
}

bool TTableRow::isBlank() const
{
    // White space counts as blank here, while finish drops only cells with no characters at all.
    for (QChar c : m_text)
        if (!c.isSpace())
            return false;
    return true;
}

void TTableRow::append(QStringView text)
{
    m_text.append(text);
    m_ends.push_back(quint32(m_text.size()));
}

void TTableRow::appendEmpty(qsizetype count)
{
    // An empty cell is just the current end once more; it adds no text.
    m_ends.insert(m_ends.end(), size_t(count), quint32(m_text.size()));
}

void TTableRow::finish()
{
    // Empty cells at the end own no characters, so dropping their ends leaves m_text right. Gaps
    // between filled cells stay, as they hold the columns in place.
    while (!m_ends.empty() && cell(size() - 1).isEmpty())
        m_ends.pop_back();
    // footprint measures capacity, so the spare room is given up before addRow charges the row.
    m_text.squeeze();
    m_ends.shrink_to_fit();
}

qint64 TTableRow::footprint() const
{
    // The row, and its two blocks with their headers and the allocator's.
    return qint64(sizeof(TTableRow)) + qint64(m_text.capacity()) * 2 + 40 + qint64(m_ends.capacity()) * 4 + 16;
}

// ---------------------------------------------------------------------------------------
// Shared pieces

namespace TableReading {

QString sourceLabel(const QString &sourceName)
{
    return sourceName.isEmpty() ? QStringLiteral("the table data") : QStringLiteral("\"%1\"").arg(sourceName);
}

QString cannotRead(const QString &sourceName, const QString &reason)
{
    return QStringLiteral("Cannot read %1: %2").arg(sourceLabel(sourceName), reason);
}

// Always throws; callers rely on this where they have no value to go on with, as at the end of
// zipFormat.
void fail(const QString &sourceName, const QString &reason)
{
    throw ETableError(cannotRead(sourceName, reason));
}

void TableBuilder::addRow(TTableRow &&row)
{
    // Blank rows are neither stored nor counted; the later rows still tell their place by their
    // own line number.
    if (row.isBlank())
        return;
    row.finish();
    // Size and cells are counted before the row is moved away below, after which it can no longer
    // be asked.
    m_used += row.footprint();
    m_cells += row.size();
    if (m_cells > m_maxCells)
        fail(m_table.sourceName, QStringLiteral("the table has more than %1 cells").arg(m_maxCells));
    m_columnCount = std::max(m_columnCount, row.size());
    // Counts rows in both modes, since with a visitor m_table.rows stays empty and could not tell
    // rollBack whether any were handed over.
    ++m_handed;
    if (m_visitor)
        m_visitor->row(m_table, std::move(row));
    else
        m_table.rows.push_back(std::move(row));
    check();
}

void TableBuilder::rollBack(const Mark &mark)
{
    if (m_visitor && mark.rows < m_handed) {
        // Rows handed over cannot be taken back one by one: the visitor starts again. The
        // readers mark only before a sheet's first row.
        Q_ASSERT(mark.rows == 0);
        m_visitor->rewind();
    }
    m_handed = std::min(m_handed, mark.rows);
    m_columnCount = mark.columnCount;
    // The minimum keeps resize from growing the list with empty rows, as when the rows went to a
    // visitor. The warnings are cut the same way.
    m_table.rows.resize(std::min(m_table.rows.size(), mark.rows));
    m_table.warnings.resize(std::min(m_table.warnings.size(), mark.warnings));
    m_used = mark.used;
    m_cells = mark.cells;
}

void TableBuilder::allowInflated(qint64 inflatedSize)
{
    // A packed file may need far more memory than its own size suggests: 10 MB unpacked allow 4 *
    // 10 + 100 = 140 MB. The limit is only ever raised, and only when it came from the input's
    // size.
    if (m_limitByInput)
        m_limit = std::max(m_limit, 4 * inflatedSize + (100ll << 20));
}

void TableBuilder::charge(qint64 bytes)
{
    // The amount may be negative: OdsReader::readRow charges a row while it grows and gives that
    // back before addRow charges the finished row.
    m_used += bytes;
    check();
}

void TableBuilder::warn(qsizetype line, const QString &message)
{
    // A file of nothing but damaged rows must not grow a second grid of messages.
    constexpr size_t maxWarnings = 1000;
    // The list ends at 1001 entries: a thousand messages and one closing note. After that neither
    // branch applies and further messages are dropped.
    if (m_table.warnings.size() < maxWarnings)
        m_table.warnings.push_back({ line, message });
    else if (m_table.warnings.size() == maxWarnings)
        m_table.warnings.push_back({ 0,
            QStringLiteral("%1: more problems than these; the rest are not listed")
                .arg(sourceLabel(m_table.sourceName)) });
}

void TableBuilder::check()
{
    // Reaching the limit exactly is still allowed; the message gives it in whole megabytes,
    // rounded down.
    if (m_used > m_limit)
        fail(m_table.sourceName,
            QStringLiteral("the table needs more than %1 MB of memory to read, more than a file of its size may take")
                .arg(m_limit >> 20));
}

QString numberText(double value)
{
    // Infinities and NaN go first, because the conversion to qint64 below is undefined for them.
    if (!std::isfinite(value))
        return QString::number(value);
    // Whole numbers below 1e15 are written digit by digit, which also turns a negative zero into
    // "0".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits hide the binary rounding: 0.1 + 0.2 gives "0.3", not
    // 0.30000000000000004.
    QString text = QString::number(value, 'g', 15);
    return text.toUpper(); // 1E+20 as spreadsheets write it
}

QString serialText(double serial, bool date1904, SerialKind kind)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // 9999-12-31
        return {};
    // Brings both date systems to one count of days from 30 December 1899: day 0 of the 1904
    // system is 1 January 1904, which is day 1462.
    double days = serial + (date1904 ? 1462 : 0);
    // The 1900 system counts a 29 February 1900 that never was: days before it are one off.
    if (!date1904 && serial < 61)
        days += serial < 60 ? 1 : 0;
    // Rounded to whole milliseconds before day and time are split, so a time just short of
    // midnight moves to the next day at 00:00:00. Half a day gives 43200000, which is 12:00:00.
    qint64 milliseconds = qint64(std::llround(days * 86400000.0));
    const qint64 wholeDays = milliseconds / 86400000;
    const qint64 timeOfDay = milliseconds % 86400000;
    const QDate date = QDate(1899, 12, 30).addDays(wholeDays);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(timeOfDay));
    if (!date.isValid())
        return {};
    // No QDate can hold this day, so its text is fixed. Serial 59 has become 28 February and
    // serial 61 is 1 March.
    if (!date1904 && serial >= 60 && serial < 61 && kind != SerialKind::Time)
        return QStringLiteral("1900-02-29");
    const QString timeText = time.toString(time.msec() ? u"hh:mm:ss.zzz" : u"hh:mm:ss");
    switch (kind) {
    case SerialKind::Time:
        // A time format over a serial of 1 or more shows the date too, so the days are not lost:
        // 0.5 gives "12:00:00", and 1.5 in the 1900 system gives "1900-01-01 12:00:00".
        return serial >= 1 ? date.toString(Qt::ISODate) + u' ' + timeText : timeText;
    case SerialKind::Date:
    case SerialKind::DateTime:
        // The value outweighs the format: a date with a time part shows it, and a date and time at
        // midnight shows the date alone.
        if (timeOfDay == 0)
            return date.toString(Qt::ISODate);
        return date.toString(Qt::ISODate) + u' ' + timeText;
    }
    return {};
}

int zeroPaddedWidth(QStringView formatCode)
{
    // Only the first section counts. Without a semicolon indexOf gives -1, for which left returns
    // the whole text.
    const QStringView section = formatCode.left(formatCode.indexOf(u';')).trimmed();
    // A single "0" is the plain whole-number format and pads nothing. "00000" gives 5, and so does
    // "00000;-0".
    if (section.size() < 2 || section.size() > 30)
        return 0;
    for (const QChar c : section) {
        if (c != u'0')
            return 0;
    }
    return int(section.size());
}

QString paddedNumberText(double value, int width)
{
    const QString text = numberText(value);
    // The range test is negated as a whole so that NaN, for which every comparison is false, also
    // leaves with its plain text. Negative, fractional and very large numbers are not padded.
    if (width <= 0 || !(value >= 0 && value < 1e15) || value != std::floor(value))
        return text;
    // Fills up but never cuts: at width 5, 1234 becomes "01234" and 1234567 stays as it is.
    return text.rightJustified(width, u'0');
}

bool numberFormatIsDate(const QString &formatCode, SerialKind &kind)
{
    bool date = false, time = false;
    bool quoted = false;
    if (formatCode.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    for (qsizetype k = 0; k < formatCode.size(); ++k) {
        const QChar c = formatCode[k];
        if (quoted) {
            // Letters within quotes are literal text, so the d, y and s of "days" do not make a
            // number format a date.
            quoted = c != u'"';
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'\\' || c == u'_' || c == u'*')
            ++k; // the next character is shown as it is (or is padding)
        else if (c == u'[') {
            // [h], [mm] and [ss] are elapsed times; colours and locales count for nothing.
            const qsizetype close = formatCode.indexOf(u']', k);
            const QString inside = formatCode.mid(k + 1, close < 0 ? -1 : close - k - 1).toLower();
            // Elapsed time is one letter repeated, so "[hh]" counts and "[Red]" or "[$-409]" does
            // not.
            if (!inside.isEmpty() && (inside[0] == u'h' || inside[0] == u's' || inside[0] == u'm')
                && inside.count(inside[0]) == inside.size())
                time = true;
            // Jumps to the closing bracket, otherwise the d of "[Red]" would be taken for a day. A
            // bracket never closed ends the scan.
            k = close < 0 ? formatCode.size() : close;
        } else if (c == u';')
            break; // the first section decides
        else {
            // One or two m may be months or minutes, so they decide nothing: "mm:ss" is a time
            // through its s, "mm/yyyy" a date through its y.
            const QChar lower = c.toLower();
            if (lower == u'd' || lower == u'y')
                date = true;
            else if (lower == u'h' || lower == u's')
                time = true;
            else if (lower == u'm' && formatCode.mid(k).startsWith(QLatin1String("mmm"), Qt::CaseInsensitive))
                date = true; // a month name
        }
    }
    if (!date && !time)
        return false;
    // kind is written only when the answer is true; on false the caller's value stays.
    kind = date && time ? SerialKind::DateTime : date ? SerialKind::Date : SerialKind::Time;
    return true;
}

bool builtInFormatIsDate(int id, SerialKind &kind)
{
    if (id >= 14 && id <= 17)
        kind = SerialKind::Date;
    else if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        kind = SerialKind::Time;
    else if (id == 22)
        kind = SerialKind::DateTime;
    else
        return false;
    return true;
}

int chooseSheet(const QStringList &names, const TTableReadOptions &options, const QString &sourceName)
{
    if (names.isEmpty())
        fail(sourceName, QStringLiteral("the workbook has no sheet"));
    if (!options.sheetName.isEmpty()) {
        // The exact spelling goes first, so with sheets "DATA" and "data" asking for "data" gives
        // the second; only then is case ignored.
        qsizetype found = names.indexOf(options.sheetName);
        if (found < 0)
            for (qsizetype k = 0; k < names.size() && found < 0; ++k)
                if (names[k].compare(options.sheetName, Qt::CaseInsensitive) == 0)
                    found = k;
        if (found < 0 && options.sheetIndex >= 0 && options.sheetIndex < names.size())
            found = options.sheetIndex; // "2" names the second sheet unless one is named so
        if (found < 0)
            fail(sourceName,
                QStringLiteral("it has no sheet named \"%1\" (its sheets: %2)")
                    .arg(options.sheetName, names.join(QStringLiteral(", "))));
        return int(found);
    }
    // Reached only when no name is asked for. Indexes count from 0 and the message from 1: index 3
    // in a workbook of two sheets is reported as sheet number 4. A negative index means the first
    // sheet.
    if (options.sheetIndex >= 0) {
        if (options.sheetIndex >= names.size())
            fail(sourceName,
                QStringLiteral("it has %1 sheet(s), so no sheet number %2")
                    .arg(names.size())
                    .arg(options.sheetIndex + 1));
        return options.sheetIndex;
    }
    return 0;
}

} // namespace TableReading

using namespace TableReading;

// ---------------------------------------------------------------------------------------
// The header row

namespace {

// Whether a text reads as a value rather than a column's name: a number, a telephone
// number, a date, an e-mail or web address.
bool looksLikeValue(QStringView text)
{
    qsizetype digits = 0;
    for (QChar c : text) {
        if (c.isDigit())
            ++digits;
        // A slash alone proves nothing ("City/Town"); it takes "://" somewhere in the text.
        if (c == u'@' || (c == u'/' && text.contains(QLatin1String("://"))))
            return true;
    }
    // Half the characters being digits, or four digits in all, make a value: "A1" and "Tel 2024"
    // are values, "Address 2" is a label. Empty text passes as a value too (0 >= 0), so both
    // callers test for blanks first.
    return digits * 2 >= text.trimmed().size() || digits >= 4;
}

bool looksLikeLabel(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= 64 && !looksLikeValue(trimmed) && !trimmed.contains(u'\n');
}

// A first row of labels over rows that differ from it: in some column the rows below hold
// values, gaps, or texts that repeat the first row's neither in kind nor in length.
bool detectHeader(const TTable &table)
{
    if (table.rows.empty())
        return false;
    const TTableRow &first = table.rows.front();
    if (first.size() == 0)
        return false;
    // One cell that is empty or reads as a value is enough to rule out a header.
    for (qsizetype c = 0; c < first.size(); ++c)
        if (!looksLikeLabel(first.cell(c)))
            return false;
    // The first row and at most 50 below it are looked at, which bounds the work on long tables.
    const qsizetype below = std::min<qsizetype>(qsizetype(table.rows.size()), 51);
    // A lone row of labels counts as a header over an empty table.
    if (below == 1)
        return true;
    for (qsizetype c = 0; c < first.size(); ++c) {
        for (qsizetype r = 1; r < below; ++r) {
            const QStringView cell = table.rows[size_t(r)].cell(c);
            // One such cell anywhere decides for a header, and a row shorter than the first counts
            // as a gap. "Name", "City" over nothing but "Anna", "Bern" stays undecided, so the
            // first row is taken as data.
            if (cell.trimmed().isEmpty() || looksLikeValue(cell) || cell == first.cell(c))
                return true;
        }
    }
    return false;
}

bool isZip(const QByteArray &bytes)
{
    // The second signature is the end record, with which an archive without entries begins.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

bool isCompoundFile(const QByteArray &bytes)
{
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

// Which workbook a zip holds, by its entries: the caller's bytes or file.
TTableFormat zipFormat(QIODevice &device, const QString &sourceName)
{
    TZipArchive zip;
    try {
        zip.OpenArchive(device);
        if (zip.Exists(QStringLiteral("xl/workbook.xml")))
            return TTableFormat::Xlsx;
        if (zip.Exists(QStringLiteral("content.xml"))) {
            // Set before the mimetype entry is unpacked, since a short text is all that is wanted
            // from it.
            zip.SetMaxUncompressedSize(256);
            const QByteArray mime
                = zip.Exists(QStringLiteral("mimetype")) ? zip.ReadFile(QStringLiteral("mimetype")) : QByteArray();
            // Other OpenDocument kinds hold a content.xml as well, so the type decides. An absent
            // or empty one is let through, and comparing only the beginning also admits
            // spreadsheet templates.
            if (mime.isEmpty() || mime.startsWith("application/vnd.oasis.opendocument.spreadsheet"))
                return TTableFormat::Ods;
        }
    } catch (const EZipError &error) {
        fail(sourceName, QStringLiteral("it is a damaged zip archive (%1)").arg(error.message()));
    }
    fail(sourceName, QStringLiteral("it is a zip archive but neither an XLSX nor an OpenDocument spreadsheet"));
}

TTable readFrom(const QByteArray &head, QIODevice *device, const QByteArray *bytes, const QString &path,
    const QString &sourceName, qint64 inputSize, const TTableReadOptions &options, TTableRowVisitor *visitor)
{
    TTable table;
    table.sourceName = sourceName;
    // Tested before the format, so an empty input fails the same way whatever format was asked
    // for.
    if (inputSize == 0)
        fail(sourceName, QStringLiteral("the file is empty"));
    // A format named by the caller is taken without a look at the content; only Automatic examines
    // it.
    TTableFormat format = options.format;
    if (format == TTableFormat::Automatic) {
        if (isZip(head)) {
            format = zipFormat(*device, sourceName);
            // Looking through the archive has moved the device, and the reader chosen below must
            // start at the first byte.
            device->seek(0);
        } else
            format = isCompoundFile(head) ? TTableFormat::Xls : TTableFormat::DelimitedText;
    }
    table.format = format;
    TableBuilder builder(table, options, inputSize, visitor);
    switch (format) {
    case TTableFormat::Automatic:
    case TTableFormat::DelimitedText:
        // bytes is set only for input from memory, and path only for input from a file. The text
        // reader can take the caller's bytes directly, with no second copy from the device.
        if (bytes)
            readDelimitedText(*bytes, false, options, builder);
        else if (auto *file = qobject_cast<QFile *>(device); file && inputSize > (1 << 20)) {
            // Mapped, not read: the pages read are given back as the reading passes them.
            uchar *mapped = file->map(0, inputSize);
            if (!mapped)
                fail(sourceName, file->errorString());
            // Unmaps also when the reading throws. fromRawData copies nothing, so the array must
            // not be used beyond this block.
            const auto unmap = qScopeGuard([&] { file->unmap(mapped); });
            readDelimitedText(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(inputSize)),
                true, options, builder);
        } else
            readDelimitedText(device->readAll(), false, options, builder);
        break;
    case TTableFormat::Xlsx:
        readXlsx(*device, options, builder);
        break;
    case TTableFormat::Ods:
        readOds(*device, options, builder);
        break;
    case TTableFormat::Xls:
        if (!path.isEmpty())
            readXls(path, options, builder);
        else {
            // The XLS library reads only from a file.
            QTemporaryFile file;
            // Flushed because readXls opens the file by its name and would miss what is still
            // buffered. The copy is deleted when this block ends, after the reading. bytes is
            // never null here, as an empty path comes only from readBytes.
            if (!file.open() || file.write(*bytes) != bytes->size() || !file.flush())
                fail(sourceName, QStringLiteral("cannot write a temporary copy: %1").arg(file.errorString()));
            readXls(file.fileName(), options, builder);
        }
        break;
    }
    // Rows given to a visitor are not kept, so there is nothing to detect a header from; only the
    // column count is passed on.
    if (visitor)
        table.columnCount = builder.columnCount();
    else
        decideTableHeader(table, options.header);
    return table;
}

} // namespace

void decideTableHeader(TTable &table, TTableHeader header)
{
    // Counted afresh from the rows, so the function can be called again after rows or the choice
    // of header have changed.
    table.columnCount = 0;
    for (const TTableRow &row : table.rows)
        table.columnCount = std::max(table.columnCount, row.size());
    switch (header) {
    case TTableHeader::Present:
        // Even when a header is stated to be present, a table without rows has none.
        table.hasHeader = !table.rows.empty();
        break;
    case TTableHeader::Absent:
        table.hasHeader = false;
        break;
    case TTableHeader::Detect:
        table.hasHeader = detectHeader(table);
        // Marks the answer as a guess, whether or not a header was found.
        table.headerDetected = true;
        break;
    }
}

TTableFormat detectTableFormat(const QByteArray &bytes)
{
    if (isZip(bytes)) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        try {
            // The source name can stay empty, since the message it would appear in is discarded
            // below.
            return zipFormat(buffer, QString());
        } catch (const ETableError &) {
            // A damaged or foreign zip gives an answer here rather than an error; readFrom, which
            // calls zipFormat directly, lets the same failure reach its caller.
            return TTableFormat::DelimitedText;
        }
    }
    return isCompoundFile(bytes) ? TTableFormat::Xls : TTableFormat::DelimitedText;
}

namespace {

TTable readFile(const QString &path, const TTableReadOptions &options, TTableRowVisitor *visitor)
{
    QFile file(path);
    // An empty reason means the file is open and ready to read.
    const QString reason = InputFile::openRegular(file);
    if (!reason.isEmpty())
        throw ETableError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, reason));
    // peek leaves the position at 0, so the reader still gets the file from its start. Eight bytes
    // are the length of the longest signature compared.
    const QByteArray head = file.peek(8);
    // The path is passed twice: as the name used in messages and as the file the XLS reader opens
    // itself.
    return readFrom(head, &file, nullptr, path, path, file.size(), options, visitor);
}

TTable readBytes(
    const QByteArray &bytes, const QString &sourceName, const TTableReadOptions &options, TTableRowVisitor *visitor)
{
    QByteArray copy = bytes; // shared, not copied: the buffer only reads
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readFrom(bytes.left(8), &buffer, &bytes, QString(), sourceName, bytes.size(), options, visitor);
}

} // namespace

TTable readTable(const QString &path, const TTableReadOptions &options)
{
    return readFile(path, options, nullptr);
}

TTable readTable(const QString &path, const TTableReadOptions &options, TTableRowVisitor &visitor)
{
    // The rows go to the visitor one by one, and the table returned holds the rest: names,
    // warnings, format and column count.
    return readFile(path, options, &visitor);
}

TTable readTable(const QByteArray &bytes, const QString &sourceName, const TTableReadOptions &options)
{
    return readBytes(bytes, sourceName, options, nullptr);
}

TTable readTable(
    const QByteArray &bytes, const QString &sourceName, const TTableReadOptions &options, TTableRowVisitor &visitor)
{
    return readBytes(bytes, sourceName, options, &visitor);
}
