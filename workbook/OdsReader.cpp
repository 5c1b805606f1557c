// SPDX-License-Identifier: GPL-3.0-or-later
// OpenDocument spreadsheets to rows: content.xml streamed from the zip reader, its
// tables in document order. A cell's value comes from its value type (office:value for
// numbers, office:date-value, office:time-value, office:boolean-value), else from its
// paragraphs (several join with a line break; text:s, text:tab and text:line-break are
// the spaces, tab and break they stand for; annotations are no part of the value).
//
// Repeated cells and rows cost nothing while they are empty: a sheet ends in a row of
// 1024 empty cells repeated a million times, and a crafted one may repeat a cell a
// million times. Empty cells are counted and written only before a cell that holds
// something, never beyond the last column; a row with values is repeated within the
// last row and the memory bound.
#include "TableReaderParts.h"
#include "ZipArchive.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace TableReading {

namespace {

constexpr qsizetype maxColumns = 16384;
constexpr qsizetype maxRows = 1048576;

class OdsReader
{
public:
    OdsReader(QIODevice &device, const TTableReadOptions &options, TableBuilder &builder)
        : m_device(device)
        , m_options(options)
        , m_builder(builder)
        , m_name(builder.table().sourceName)
    { }

    void run()
    {
        TZipArchive zip;
        std::unique_ptr<QIODevice> content;
        try {
            zip.OpenArchive(m_device);
            zip.SetMaxUncompressedSize(quint64(std::max<qint64>(m_options.maxInflatedSize, 0)));
            content = zip.OpenFile(QStringLiteral("content.xml"));
        } catch (const EZipError &error) {
            fail(m_name, QStringLiteral("it is a damaged zip archive (%1)").arg(error.message()));
        }
        if (!content)
            fail(m_name, QStringLiteral("it has no content part (content.xml)"));
        m_builder.allowInflated(zip.ZipEntries().GetUncompressedSize(QStringLiteral("content.xml")));
        QXmlStreamReader xml(content.get());
        TTable &table = m_builder.table();
        bool read = false;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("table"))
                continue;
            const QString sheet = attribute(xml, QLatin1StringView("name"));
            if (table.sheetNames.size() >= 65536)
                fail(m_name, QStringLiteral("it holds more sheets than a workbook holds"));
            table.sheetNames.append(sheet);
            if (!read && isChosen(sheet, int(table.sheetNames.size() - 1))) {
                table.sheetName = sheet;
                read = true;
                readTable(xml);
            } else
                xml.skipCurrentElement();
        }
        if (xml.hasError()) {
            QString reason = xml.errorString();
            if (!content->errorString().isEmpty() && content->errorString() != QLatin1String("Unknown error"))
                reason = content->errorString();
            const QString message
                = QStringLiteral("its part content.xml is damaged at line %1 (%2)").arg(xml.lineNumber()).arg(reason);
            if (!read || table.sheetNames.isEmpty())
                fail(m_name, message);
            m_builder.warn(
                0, QStringLiteral("%1: %2; the rows before the damage are read").arg(sourceLabel(m_name), message));
        }
        if (!read) {
            chooseSheet(table.sheetNames, m_options, m_name); // fails naming the sheets
            fail(m_name, QStringLiteral("the workbook has no sheet"));
        }
    }

private:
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

    // A repeat count, 1 when absent or not a number; never above limit.
    static qsizetype repeat(const QXmlStreamReader &xml, QLatin1StringView name, qsizetype limit)
    {
        bool ok = false;
        const qint64 count = attribute(xml, name).toLongLong(&ok);
        return ok && count > 1 ? qsizetype(std::min<qint64>(count, limit)) : 1;
    }

    bool isChosen(const QString &sheet, int index) const
    {
        if (!m_options.sheetName.isEmpty())
            return sheet.compare(m_options.sheetName, Qt::CaseInsensitive) == 0;
        return index == std::max(m_options.sheetIndex, 0);
    }

    // The reader stands on <table:table>; reads to its end.
    void readTable(QXmlStreamReader &xml)
    {
        int depth = 1;
        while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isEndElement())
                --depth;
            else if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("table-row"))
                    readRow(xml);
                else if (xml.name() == QLatin1String("table-column") || xml.name() == QLatin1String("shapes")
                    || xml.name() == QLatin1String("named-expressions"))
                    xml.skipCurrentElement();
                else
                    ++depth; // header rows, row groups
            }
        }
    }

    void readRow(QXmlStreamReader &xml)
    {
        const qsizetype rows = repeat(xml, QLatin1StringView("number-rows-repeated"), maxRows);
        TTableRow row;
        row.line = m_rowNumber + 1;
        qsizetype pendingEmpty = 0;
        qint64 charged = 0;
        bool dropped = false;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isEndElement())
                break; // </table:table-row>
            if (!xml.isStartElement())
                continue;
            if (xml.name() != QLatin1String("table-cell") && xml.name() != QLatin1String("covered-table-cell")) {
                xml.skipCurrentElement();
                continue;
            }
            const qsizetype columns = repeat(xml, QLatin1StringView("number-columns-repeated"), maxColumns + 1);
            const QString text = readCell(xml);
            if (text.isEmpty()) {
                pendingEmpty = std::min(pendingEmpty + columns, maxColumns);
                continue;
            }
            const qsizetype at = row.size() + pendingEmpty;
            const qsizetype room = std::max<qsizetype>(maxColumns - at, 0);
            if (room < columns)
                dropped = true;
            if (room == 0)
                continue;
            row.appendEmpty(pendingEmpty);
            pendingEmpty = 0;
            // Charged as it grows, so that a long text repeated many times fails before
            // it is copied; the whole row is charged again when it is added.
            const qsizetype copies = std::min(columns, room);
            m_builder.charge(qint64(text.size() + 2) * 2 * copies);
            charged += qint64(text.size() + 2) * 2 * copies;
            for (qsizetype k = 0; k < copies; ++k)
                row.append(text);
        }
        if (dropped)
            m_builder.warn(row.line,
                QStringLiteral("%1, row %2: cells beyond column %3 are left out")
                    .arg(sourceLabel(m_name))
                    .arg(row.line)
                    .arg(maxColumns));
        const qsizetype copies = std::min(rows, maxRows - m_rowNumber);
        m_builder.charge(-charged);
        if (!row.isBlank()) {
            if (copies < rows)
                m_builder.warn(row.line,
                    QStringLiteral("%1, row %2: rows beyond row %3 are left out")
                        .arg(sourceLabel(m_name))
                        .arg(row.line)
                        .arg(maxRows));
            const qsizetype firstLine = row.line;
            for (qsizetype k = 0; k < copies; ++k) {
                // The last copy takes the row itself; nothing reads it after the loop.
                TTableRow copy = k + 1 < copies ? row : std::move(row); // NOLINT(bugprone-use-after-move)
                copy.line = firstLine + k;
                m_builder.addRow(std::move(copy));
            }
        }
        m_rowNumber += copies;
    }

    // The reader stands on a cell's start; reads to its end and gives its value as text.
    QString readCell(QXmlStreamReader &xml)
    {
        const QString type = attribute(xml, QLatin1StringView("value-type"));
        QString value;
        const bool isNumber = type == QLatin1String("float");
        if (isNumber || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
            bool ok = false;
            const double number = attribute(xml, QLatin1StringView("value")).toDouble(&ok);
            if (ok)
                value = numberText(number);
        } else if (type == QLatin1String("date")) {
            value = attribute(xml, QLatin1StringView("date-value"));
            if (value.endsWith(QLatin1String("T00:00:00")))
                value.chop(9);
            value.replace(u'T', u' ');
        } else if (type == QLatin1String("time"))
            value = durationText(attribute(xml, QLatin1StringView("time-value")));
        else if (type == QLatin1String("boolean")) {
            const QString b = attribute(xml, QLatin1StringView("boolean-value"));
            value = b == QLatin1String("true") || b == QLatin1String("1") ? QStringLiteral("TRUE")
                                                                          : QStringLiteral("FALSE");
        } else if (type == QLatin1String("string"))
            value = attribute(xml, QLatin1StringView("string-value"));
        QString paragraphs;
        bool first = true;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isEndElement())
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h")) {
                if (!first)
                    paragraphs += u'\n';
                first = false;
                readParagraph(xml, paragraphs);
            } else
                xml.skipCurrentElement(); // annotations, drawings
        }
        // A whole number shown with leading zeros ("01234" under a format of zeros) is
        // the text shown: the zeros belong to a postal code or a telephone number.
        if (isNumber && paragraphs.size() > value.size() && paragraphs.startsWith(u'0') && paragraphs.endsWith(value)) {
            bool zeros = true;
            for (qsizetype k = 0; k < paragraphs.size() - value.size(); ++k)
                zeros = zeros && paragraphs[k] == u'0';
            if (zeros)
                return paragraphs;
        }
        return value.isEmpty() ? paragraphs : value;
    }

    // Appends a paragraph's text; the reader stands on its start and ends on its end.
    void readParagraph(QXmlStreamReader &xml, QString &text)
    {
        int depth = 1;
        while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isCharacters())
                text += xml.text();
            else if (xml.isEndElement())
                --depth;
            else if (xml.isStartElement()) {
                const QStringView name = xml.name();
                if (name == QLatin1String("s")) {
                    text += QString(repeat(xml, QLatin1StringView("c"), 1024), u' ');
                    xml.skipCurrentElement();
                } else if (name == QLatin1String("tab")) {
                    text += u'\t';
                    xml.skipCurrentElement();
                } else if (name == QLatin1String("line-break")) {
                    text += u'\n';
                    xml.skipCurrentElement();
                } else if (name == QLatin1String("annotation") || name == QLatin1String("note")
                    || name == QLatin1String("frame")) {
                    xml.skipCurrentElement();
                } else
                    ++depth; // spans, links
            }
            if (text.size() > (16 << 20))
                fail(m_name, QStringLiteral("a cell's text is longer than a cell holds"));
        }
    }

    // "PT13H45M00S" as "13:45:00"; the text as written when it is no such duration.
    static QString durationText(const QString &duration)
    {
        static const QRegularExpression pattern(
            QStringLiteral("^-?P(?:(\\d+)D)?T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+(?:\\.\\d+)?)S)?$"));
        const QRegularExpressionMatch match = pattern.match(duration);
        if (!match.hasMatch())
            return duration;
        const qint64 hours = match.captured(1).toLongLong() * 24 + match.captured(2).toLongLong();
        const int minutes = match.captured(3).toInt();
        const int seconds = int(match.captured(4).toDouble());
        return QStringLiteral("%1:%2:%3")
            .arg(hours, 2, 10, QChar(u'0'))
            .arg(minutes, 2, 10, QChar(u'0'))
            .arg(seconds, 2, 10, QChar(u'0'));
    }

    QIODevice &m_device;
    const TTableReadOptions &m_options;
    TableBuilder &m_builder;
    const QString m_name;
    qsizetype m_rowNumber = 0; // rows of the table so far
};

} // namespace

void readOds(QIODevice &device, const TTableReadOptions &options, TableBuilder &builder)
{
    OdsReader(device, options, builder).run();
}

} // namespace TableReading
