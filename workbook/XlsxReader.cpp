// SPDX-License-Identifier: GPL-3.0-or-later
// XLSX to rows: the workbook's sheets in its order (xl/workbook.xml and its relationships),
// the shared strings, the number formats of the cell formats (to tell dates from numbers),
// and the chosen sheet's cells, each part streamed from the zip reader through
// QXmlStreamReader. The zip reader refuses an entry larger than the options allow and
// checks every entry's size and CRC-32 as it is read.
//
// A large sheet's rows are read in parts on the worker threads: its XML, as it is
// inflated, is cut after a </row> into pieces that each become a document of their own
// (the sheet's root element around them), read beside each other and kept in order. That
// is done only where it reads the same as one reader would (UTF-8, no comment, CDATA,
// processing instruction or DOCTYPE, every row numbered, no row outside <sheetData>, every
// piece well-formed); otherwise, and on any doubt, the sheet is read again in one piece.
#include "ByteBlocks.h"
#include "TableReaderParts.h"
#include "Workers.h"
#include "ZipArchive.h"

#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>

namespace TableReading {

namespace {

constexpr int maxColumns = 16384;
constexpr qsizetype maxRows = 1048576;

struct SheetEntry
{
    QString name;
    QString relationId;
};

// A row as its XML gives it: its number and its cells' columns and texts.
struct ParsedRow
{
    qsizetype number = 0;
    std::vector<std::pair<int, QString>> cells;
    bool dropped = false; // cells beyond the last column were left out
};

// Where a sheet's rows go: into the builder as they are read, or (a piece of a sheet
// read beside others) into a list that the calling thread hands to the builder in
// order, so that every row's text is made where one reader would make it. A piece gives
// up (abandoned) where one reader could read differently; the sheet is then read again
// in one piece.
struct RowSink
{
    bool inPieces = false;
    std::vector<ParsedRow> rows;
    bool abandoned = false;
};

// The shared strings as UTF-8, one after another in blocks, rather than a QString each:
// for a sheet of 100,000 contacts (448,000 strings) 24 MB in place of 63 MB. A string
// that UTF-8 cannot hold as it is (a lone surrogate from an "_xD800_" escape) is kept
// apart, as it is.
class SharedStrings
{
public:
    qsizetype size() const { return qsizetype(m_items.size()); }
    void append(const QString &text)
    {
        if (!text.isValidUtf16()) {
            m_apart.emplace(m_items.size(), text);
            m_items.emplace_back();
            return;
        }
        m_items.push_back(m_blocks.add(text.toUtf8()));
    }
    QString at(qsizetype index) const
    {
        if (!m_apart.empty()) {
            const auto apart = m_apart.find(size_t(index));
            if (apart != m_apart.end())
                return apart->second;
        }
        return QString::fromUtf8(m_items[size_t(index)]);
    }

private:
    TByteBlocks m_blocks { 1 << 20 };
    std::vector<QByteArrayView> m_items;
    std::map<size_t, QString> m_apart;
};

// The largest piece of a sheet's XML read at once, and the most bytes without a row's
// end after which the sheet is read in one piece instead.
constexpr qsizetype pieceSize = 2 << 20;
// Where the rows go on as they are read (a visitor takes them), the region of the XML held
// at once, in its copies, is what weighs: smaller pieces. For 100,000 rows (93 MiB of XML)
// on eight threads the converter's peak went from 150 MiB with 2 MB pieces to 107 MiB,
// in the same time (2.6 s); 32 kB gave 101 MiB.
constexpr qsizetype visitedPieceSize = 128 << 10;
constexpr qsizetype maxUncut = 64 << 20;

bool wellFormed(const QByteArray &xmlText)
{
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

class XlsxReader
{
public:
    XlsxReader(QIODevice &device, const TTableReadOptions &options, TableBuilder &builder)
        : m_device(device)
        , m_options(options)
        , m_builder(builder)
        , m_name(builder.table().sourceName)
    { }

    void run()
    {
        try {
            m_zip.OpenArchive(m_device);
        } catch (const EZipError &error) {
            fail(m_name, QStringLiteral("it is a damaged zip archive (%1)").arg(error.message()));
        }
        m_zip.SetMaxUncompressedSize(quint64(std::max<qint64>(m_options.maxInflatedSize, 0)));
        readWorkbook();
        readRelationships();
        TTable &table = m_builder.table();
        for (const SheetEntry &sheet : m_sheets)
            table.sheetNames.append(sheet.name);
        const int chosen = chooseSheet(table.sheetNames, m_options, m_name);
        table.sheetName = m_sheets[size_t(chosen)].name;
        QString sheetPath = m_targets.value(m_sheets[size_t(chosen)].relationId);
        if (sheetPath.isEmpty() || !m_zip.Exists(sheetPath))
            sheetPath = QStringLiteral("xl/worksheets/sheet%1.xml").arg(chosen + 1);
        if (!m_zip.Exists(sheetPath))
            fail(m_name, QStringLiteral("the sheet \"%1\" is missing from the workbook").arg(table.sheetName));
        QString stringsPart = m_sharedStringsPart;
        if (stringsPart.isEmpty() || !m_zip.Exists(stringsPart))
            stringsPart = m_sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
        const TZipEntries &entries = m_zip.ZipEntries();
        m_builder.allowInflated(
            qint64(entries.GetUncompressedSize(sheetPath)) + entries.GetUncompressedSize(stringsPart));
        readSharedStrings();
        readStyles();
        readSheet(sheetPath);
    }

private:
    // Opens a part for streaming; null when the archive has none of that name.
    std::unique_ptr<QIODevice> open(const QString &part)
    {
        try {
            return m_zip.OpenFile(part);
        } catch (const EZipError &error) {
            fail(m_name, QStringLiteral("its part %1 cannot be read (%2)").arg(part, error.message()));
        }
    }

    // After a part was read: a damaged entry (the zip reader's error) or XML that is not
    // well-formed. Required parts fail; the sheet keeps what was read and warns.
    bool partFailed(QXmlStreamReader &xml, QIODevice &device, const QString &part, bool required)
    {
        if (!xml.hasError())
            return false;
        QString reason = xml.errorString();
        if (!device.errorString().isEmpty() && device.errorString() != QLatin1String("Unknown error"))
            reason = device.errorString();
        const QString message
            = QStringLiteral("its part %1 is damaged at line %2 (%3)").arg(part).arg(xml.lineNumber()).arg(reason);
        if (required)
            fail(m_name, message);
        m_builder.warn(
            0, QStringLiteral("%1: %2; the rows before the damage are read").arg(sourceLabel(m_name), message));
        return true;
    }

    static QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
    {
        // A const list: a loop over the temporary itself would detach it, copying every
        // attribute of the element (a fifth of a large sheet's reading time).
        const QXmlStreamAttributes attributes = xml.attributes();
        for (const QXmlStreamAttribute &a : attributes)
            if (a.name() == name)
                return a.value().toString();
        return {};
    }

    void readWorkbook()
    {
        const QString part = QStringLiteral("xl/workbook.xml");
        std::unique_ptr<QIODevice> device = open(part);
        if (!device)
            fail(m_name, QStringLiteral("it has no workbook part"));
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString value = attribute(xml, QLatin1StringView("date1904"));
                m_date1904 = value == QLatin1String("1") || value == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                if (m_sheets.size() >= 65536)
                    fail(m_name, QStringLiteral("its workbook lists more sheets than a workbook holds"));
                m_sheets.push_back(
                    { attribute(xml, QLatin1StringView("name")), attribute(xml, QLatin1StringView("id")) });
            }
        }
        partFailed(xml, *device, part, true);
        if (m_sheets.empty())
            fail(m_name, QStringLiteral("the workbook has no sheet"));
    }

    // A relationship's target as a part name: relative to xl/, or absolute.
    static QString resolve(QString target)
    {
        if (target.startsWith(u'/'))
            target.remove(0, 1);
        else
            target.prepend(QStringLiteral("xl/"));
        QStringList parts;
        for (const QString &piece : target.split(u'/', Qt::SkipEmptyParts)) {
            if (piece == QLatin1String(".."))
                parts.isEmpty() ? void() : parts.removeLast();
            else if (piece != QLatin1String("."))
                parts.append(piece);
        }
        return parts.join(u'/');
    }

    void readRelationships()
    {
        const QString part = QStringLiteral("xl/_rels/workbook.xml.rels");
        std::unique_ptr<QIODevice> device = open(part);
        if (!device)
            return;
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
                continue;
            const QString target = resolve(attribute(xml, QLatin1StringView("Target")));
            const QString type = attribute(xml, QLatin1StringView("Type"));
            if (m_targets.size() < 65536)
                m_targets.insert(attribute(xml, QLatin1StringView("Id")), target);
            if (type.endsWith(QLatin1String("/sharedStrings")))
                m_sharedStringsPart = target;
            else if (type.endsWith(QLatin1String("/styles")))
                m_stylesPart = target;
        }
        partFailed(xml, *device, part, true);
    }

    // The text of a string item (<si> or <is>): its <t> elements, also those of its runs,
    // without the phonetic guides (<rPh>). The reader stands on the item's start.
    static QString readStringItem(QXmlStreamReader &xml)
    {
        QString text;
        const QStringView itemName = xml.name();
        const QString item = itemName.toString();
        int phonetic = 0;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0)
                    text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
                else if (xml.name() == item)
                    break;
            }
        }
        return decodeEscapes(text);
    }

    // The characters XML cannot hold, as spreadsheet programs (and our writer) write them
    // in a string: "_x000D_" is a carriage return, "_x005F_" an underscore that begins
    // what would read as such an escape.
    static QString decodeEscapes(const QString &text)
    {
        if (!text.contains(QLatin1String("_x")))
            return text;
        QString out;
        out.reserve(text.size());
        qsizetype k = 0;
        while (k < text.size()) {
            if (text[k] == u'_' && k + 6 < text.size() && text[k + 1] == u'x' && text[k + 6] == u'_') {
                const QStringView digits = QStringView(text).sliced(k + 2, 4);
                bool ok = std::all_of(digits.begin(), digits.end(),
                    [](QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); });
                const ushort code = ok ? digits.toUShort(&ok, 16) : 0;
                if (ok) {
                    out += QChar(code);
                    k += 7;
                    continue;
                }
            }
            out += text[k++];
        }
        return out;
    }

    void readSharedStrings()
    {
        QString part = m_sharedStringsPart;
        if (part.isEmpty() || !m_zip.Exists(part))
            part = QStringLiteral("xl/sharedStrings.xml");
        std::unique_ptr<QIODevice> device = open(part);
        if (!device)
            return;
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                const QString text = readStringItem(xml);
                m_strings.append(text);
                m_builder.charge(qint64(text.size()) * 2 + 32);
            }
        }
        partFailed(xml, *device, part, true);
    }

    void readStyles()
    {
        QString part = m_stylesPart;
        if (part.isEmpty() || !m_zip.Exists(part))
            part = QStringLiteral("xl/styles.xml");
        std::unique_ptr<QIODevice> device = open(part);
        if (!device)
            return;
        std::map<int, QString> formats;
        QXmlStreamReader xml(device.get());
        bool inCellFormats = false;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("numFmt") && formats.size() < 65536)
                    formats[attribute(xml, QLatin1StringView("numFmtId")).toInt()]
                        = attribute(xml, QLatin1StringView("formatCode"));
                else if (xml.name() == QLatin1String("cellXfs"))
                    inCellFormats = true;
                else if (inCellFormats && xml.name() == QLatin1String("xf") && m_cellFormats.size() < 65536) {
                    const int id = attribute(xml, QLatin1StringView("numFmtId")).toInt();
                    SerialKind kind = SerialKind::Date;
                    const auto custom = formats.find(id);
                    const bool date = custom != formats.end() ? numberFormatIsDate(custom->second, kind)
                                                              : builtInFormatIsDate(id, kind);
                    m_cellFormats.push_back(date ? int(kind) : -1);
                    m_padWidths.push_back(custom != formats.end() ? zeroPaddedWidth(custom->second) : 0);
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                inCellFormats = false;
        }
        partFailed(xml, *device, part, false);
    }

    // "BC12" to the 0-based column 54 and row 11; false for a reference that is none.
    static bool parseReference(QStringView ref, int &column, qsizetype &row)
    {
        qsizetype k = 0;
        qint64 col = 0;
        while (k < ref.size() && ref[k].isLetter() && ref[k].unicode() < 0x80 && col <= maxColumns) {
            col = col * 26 + (ref[k].toUpper().unicode() - u'A' + 1);
            ++k;
        }
        if (k == 0 || col > maxColumns)
            return false;
        column = int(col - 1);
        bool ok = false;
        const qint64 number = ref.sliced(k).toLongLong(&ok);
        if (ok && number >= 1 && number <= maxRows)
            row = qsizetype(number);
        return true;
    }

    QString cellValue(const QString &type, const QString &value, int format, const QString &inlineText) const
    {
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            if (ok && index >= 0 && index < m_strings.size())
                return m_strings.at(index);
            return value; // kept rather than lost
        }
        if (type == QLatin1String("inlineStr"))
            return inlineText;
        if (type == QLatin1String("b"))
            return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == QLatin1String("d")) {
            QString text = value.trimmed();
            if (text.endsWith(QLatin1String("T00:00:00")))
                text.chop(9);
            return text.replace(u'T', u' ');
        }
        if (type == QLatin1String("str"))
            return decodeEscapes(value); // a formula's text
        if (type == QLatin1String("e"))
            return value;
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            return value;
        if (format >= 0 && format < qsizetype(m_cellFormats.size()) && m_cellFormats[size_t(format)] >= 0) {
            const QString date = serialText(number, m_date1904, SerialKind(m_cellFormats[size_t(format)]));
            if (!date.isEmpty())
                return date;
        }
        if (format >= 0 && format < qsizetype(m_padWidths.size()))
            return paddedNumberText(number, m_padWidths[size_t(format)]);
        return numberText(number);
    }

    void readSheet(const QString &part)
    {
        if (readSheetInPieces(part))
            return;
        std::unique_ptr<QIODevice> device = open(part);
        QXmlStreamReader xml(device.get());
        RowSink sink;
        readRows(xml, sink);
        partFailed(xml, *device, part, false);
    }

    // The rows of a sheet's XML. A piece's rows must give their numbers, which the
    // piece cannot count from the rows before it.
    void readRows(QXmlStreamReader &xml, RowSink &sink)
    {
        qsizetype rowNumber = 0;
        while (!xml.atEnd() && !xml.hasError() && !sink.abandoned) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                bool ok = false;
                const qsizetype number = attribute(xml, QLatin1StringView("r")).toLongLong(&ok);
                const bool numbered = ok && number > 0 && number <= maxRows;
                if (!numbered && sink.inPieces) {
                    sink.abandoned = true;
                    return;
                }
                rowNumber = numbered ? number : rowNumber + 1;
                ParsedRow row;
                row.number = rowNumber;
                readRow(xml, row);
                if (sink.inPieces)
                    sink.rows.push_back(std::move(row));
                else
                    buildRow(row);
            }
        }
    }

    // The sheet read in pieces on the worker threads (see the top of the file); false,
    // with the builder untouched, where it is to be read in one piece.
    bool readSheetInPieces(const QString &part)
    {
        const qsizetype pieceBytes = m_options.xlsxPieceSize > 0 ? m_options.xlsxPieceSize
            : m_builder.visiting()                               ? visitedPieceSize
                                                                 : pieceSize;
        const int threads = m_options.xlsxPieceSize > 0 ? std::max(Workers::threadCount(), 4) : Workers::threadCount();
        if (threads < 2)
            return false;
        std::unique_ptr<QIODevice> device = open(part);
        QByteArray data;
        bool failed = false;
        auto readMore = [&](qint64 size) {
            const QByteArray block = device->read(size);
            if (block.isEmpty() && !device->atEnd())
                failed = true;
            data += block;
            return !block.isEmpty();
        };
        while (data.size() < (1 << 20) && !data.contains("<sheetData") && readMore(64 << 10)) { }
        const qsizetype start = data.indexOf("<sheetData>");
        if (failed || start < 0)
            return false;
        const QByteArray head = data.left(start);
        qsizetype at = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        if (head.mid(at).startsWith("<?xml")) {
            const qsizetype end = head.indexOf("?>", at);
            if (end < 0)
                return false;
            const QByteArray declaration = head.mid(at, end - at).toLower().replace('\'', '"');
            if (declaration.contains("encoding=") && !declaration.contains("encoding=\"utf-8\""))
                return false;
            at = end + 2;
        }
        if (head.indexOf("<?", at) >= 0 || head.contains("<!") || head.contains("<row") || head.contains('\0'))
            return false;
        const qsizetype rootAt = head.indexOf("<worksheet", at);
        const qsizetype rootEnd = head.indexOf('>', rootAt);
        if (rootAt < 0 || rootEnd < 0 || head.at(rootEnd - 1) == '/'
            || !(head.at(rootAt + 10) == '>' || QByteArrayView(" \t\r\n").contains(head.at(rootAt + 10))))
            return false;
        const QByteArray root = head.mid(rootAt, rootEnd - rootAt + 1);
        if (!wellFormed(head + "<sheetData></sheetData></worksheet>"))
            return false;
        data.remove(0, start + qsizetype(qstrlen("<sheetData>")));

        // What the builder had before the sheet: where it goes back to when the sheet is
        // to be read in one piece after all.
        const TableBuilder::Mark before = m_builder.mark();
        auto inOnePiece = [&] {
            m_builder.rollBack(before);
            return false;
        };
        bool ended = false;
        while (!ended) {
            while (!data.contains("</sheetData>") && data.size() < threads * pieceBytes && readMore(pieceBytes)) { }
            if (failed)
                return inOnePiece();
            QByteArray region;
            const qsizetype end = data.indexOf("</sheetData>");
            if (end >= 0) {
                region = data.left(end);
                data.remove(0, end + qsizetype(qstrlen("</sheetData>")));
                ended = true;
            } else {
                const qsizetype cut = data.lastIndexOf("</row>");
                if (cut < 0) {
                    if (data.size() > maxUncut || !readMore(pieceBytes))
                        return inOnePiece();
                    continue;
                }
                region = data.left(cut + 6);
                data.remove(0, cut + 6);
            }
            if (region.contains("<!") || region.contains("<?"))
                return inOnePiece();
            // The region in pieces of about equal size, each ending after a </row>.
            std::vector<QByteArray> pieces;
            const qsizetype target = std::max<qsizetype>(region.size() / threads, 1);
            qsizetype from = 0;
            while (from < region.size()) {
                qsizetype to = region.indexOf("</row>", from + target);
                to = to < 0 ? region.size() : to + 6;
                pieces.push_back(region.mid(from, to - from));
                from = to;
            }
            std::vector<RowSink> sinks(pieces.size());
            Workers::run(int(pieces.size()), [&](int k) {
                const QByteArray text = root + "<sheetData>" + pieces[size_t(k)] + "</sheetData></worksheet>";
                QXmlStreamReader xml(text);
                RowSink &sink = sinks[size_t(k)];
                sink.inPieces = true;
                readRows(xml, sink);
                if (xml.hasError())
                    sink.abandoned = true;
            });
            // In order, as one reader would have made them; the builder's bounds hold.
            for (RowSink &sink : sinks) {
                if (sink.abandoned)
                    return inOnePiece();
                for (ParsedRow &row : sink.rows)
                    buildRow(row);
            }
        }
        while (readMore(pieceBytes)) { }
        // A damaged entry (its size or CRC-32 found wrong at its end): one reader says so.
        const QString deviceError = device->errorString();
        if (!deviceError.isEmpty() && deviceError != QLatin1String("Unknown error"))
            failed = true;
        if (failed || data.contains("<row") || data.contains("<!") || data.contains("<?")
            || !wellFormed(root + "<sheetData></sheetData>" + data))
            return inOnePiece();
        return true;
    }

    // The cells of a row; the reader stands on its start.
    void readRow(QXmlStreamReader &xml, ParsedRow &row) const
    {
        std::vector<std::pair<int, QString>> &cells = row.cells;
        cells.clear();
        int nextColumn = 0;
        bool &dropped = row.dropped;
        dropped = false;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("row"))
                break;
            if (!xml.isStartElement() || xml.name() != QLatin1String("c"))
                continue;
            int column = nextColumn;
            qsizetype ignoredRow = 0;
            const QString ref = attribute(xml, QLatin1StringView("r"));
            if (!ref.isEmpty() && !parseReference(ref, column, ignoredRow))
                column = maxColumns;
            const QString type = attribute(xml, QLatin1StringView("t"));
            const int format = attribute(xml, QLatin1StringView("s")).toInt();
            QString value, inlineText;
            while (!xml.atEnd() && !xml.hasError()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml.name() == QLatin1String("is"))
                    inlineText = readStringItem(xml);
            }
            nextColumn = column + 1;
            QString text = cellValue(type, value, format, inlineText);
            if (text.isEmpty())
                continue;
            if (column >= maxColumns || cells.size() >= size_t(maxColumns)) {
                dropped = true;
                continue;
            }
            cells.emplace_back(column, std::move(text));
        }
    }

    // A row read made into the table's row, in the builder.
    void buildRow(ParsedRow &parsed)
    {
        const qsizetype rowNumber = parsed.number;
        std::vector<std::pair<int, QString>> &cells = parsed.cells;
        if (parsed.dropped)
            m_builder.warn(rowNumber,
                QStringLiteral("%1, row %2: cells beyond column %3 (or without a valid reference) are left out")
                    .arg(sourceLabel(m_name))
                    .arg(rowNumber)
                    .arg(maxColumns));
        std::stable_sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        // One shared string may stand in many cells: charged before it is copied into them.
        qint64 size = 0;
        for (const auto &cell : cells)
            size += qint64(cell.second.size() + 2) * 2;
        m_builder.charge(size);
        m_builder.charge(-size);
        TTableRow row;
        row.line = rowNumber;
        int column = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k > 0 && cells[k].first == cells[k - 1].first) {
                m_builder.warn(rowNumber,
                    QStringLiteral("%1, row %2: two cells claim column %3; the later one (\"%4\") is left out")
                        .arg(sourceLabel(m_name))
                        .arg(rowNumber)
                        .arg(cells[k].first + 1)
                        .arg(cells[k].second.left(40)));
                continue;
            }
            if (cells[k].first > column)
                row.appendEmpty(cells[k].first - column);
            row.append(cells[k].second);
            column = std::max(column, cells[k].first) + 1;
        }
        m_builder.addRow(std::move(row));
    }

    QIODevice &m_device;
    const TTableReadOptions &m_options;
    TableBuilder &m_builder;
    const QString m_name;
    TZipArchive m_zip;
    std::vector<SheetEntry> m_sheets;
    QHash<QString, QString> m_targets; // relationship id -> part name
    QString m_sharedStringsPart, m_stylesPart;
    SharedStrings m_strings;
    std::vector<int> m_cellFormats; // per cell format: a SerialKind, or -1 for no date
    std::vector<int> m_padWidths; // per cell format: its zeroPaddedWidth
    bool m_date1904 = false;
};

} // namespace

void readXlsx(QIODevice &device, const TTableReadOptions &options, TableBuilder &builder)
{
    XlsxReader(device, options, builder).run();
}

} // namespace TableReading
