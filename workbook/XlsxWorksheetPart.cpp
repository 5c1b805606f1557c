// SPDX-License-Identifier: GPL-3.0-or-later
// xl/worksheets/sheetN.xml: dimension, view, default sizes, the cells, page settings.
// The cell loop is the hot path of a large save: references are built in a stack buffer
// and every value goes straight into the serializer's block.
#include "OrderedBatches.h"
#include "XlsxNames.h"
#include "XlsxParts.h"
#include "XmlSerializer.h"

#include <QBuffer>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Column letters of a 0-based column into out; returns the length (at most 3 for XFD).
int putColumnName(char *out, int column)
{
    char reversed[8];
    int length = 0;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        reversed[length++] = char('A' + (n - 1) % 26);
    for (int i = 0; i < length; ++i)
        out[i] = reversed[length - 1 - i];
    return length;
}

// A cell reference for a row whose digits are already known.
class CellReference
{
public:
    explicit CellReference(int row)
    {
        const auto result = std::to_chars(m_digits, m_digits + sizeof m_digits, row + 1);
        m_digitCount = int(result.ptr - m_digits);
    }
    std::string_view at(int column)
    {
        const int letters = putColumnName(m_text, column);
        std::copy_n(m_digits, m_digitCount, m_text + letters);
        return std::string_view(m_text, size_t(letters + m_digitCount));
    }

private:
    char m_digits[12];
    int m_digitCount = 0;
    char m_text[24];
};

const char *paneName(int pane)
{
    static const char *const names[] = { "bottomRight", "topRight", "bottomLeft", "topLeft" };
    return pane >= 0 && pane < 4 ? names[pane] : "topLeft";
}

void writeDimension(XmlSerializer &xml, const TSheetDimensions &used)
{
    xml.startElement("dimension");
    xml.attribute("ref", view(XlsxParts::dimensionReference(used)));
    xml.endElement();
}

void writeSelection(XmlSerializer &xml, const TSheetSelection &selection)
{
    xml.startElement("selection");
    if (selection.pane != 3)
        xml.attribute("pane", paneName(selection.pane));
    xml.attribute("activeCell", view(XlsxParts::cellReference(selection.activeRow, selection.activeColumn)));
    if (selection.activeRange != 0)
        xml.attribute("activeCellId", selection.activeRange);
    QByteArray range = XlsxParts::cellReference(selection.firstRow, selection.firstColumn);
    if (selection.lastRow != selection.firstRow || selection.lastColumn != selection.firstColumn)
        range += ':' + XlsxParts::cellReference(selection.lastRow, selection.lastColumn);
    xml.attribute("sqref", view(range));
    xml.endElement();
}

void writeSheetView(XmlSerializer &xml, const TSheetWindow &window)
{
    xml.startElement("sheetView");
    if (window.showFormulas())
        xml.attribute("showFormulas", "1");
    if (!window.showGridLines())
        xml.attribute("showGridLines", "0");
    if (!window.showHeadings())
        xml.attribute("showRowColHeaders", "0");
    if (!window.showZeros())
        xml.attribute("showZeros", "0");
    if (window.rightToLeft())
        xml.attribute("rightToLeft", "1");
    if (window.selected())
        xml.attribute("tabSelected", "1");
    if (!window.showOutlineSymbols())
        xml.attribute("showOutlineSymbols", "0");
    if (!window.defaultGridColor())
        xml.attribute("defaultGridColor", "0");
    xml.attribute("topLeftCell", view(XlsxParts::cellReference(window.topRow, window.leftColumn)));
    if (!window.defaultGridColor() && window.gridColorIndex != 64)
        xml.attribute("colorId", window.gridColorIndex);
    if (window.zoom && *window.zoom != 100)
        xml.attribute("zoomScale", *window.zoom);
    if (window.zoomNormal != 0)
        xml.attribute("zoomScaleNormal", window.zoomNormal);
    if (window.zoomPageBreak != 0)
        xml.attribute("zoomScaleSheetLayoutView", window.zoomPageBreak);
    xml.attribute("workbookViewId", "0");
    writeSelection(xml, window.selection);
    xml.endElement();
}

void writeSheetViews(XmlSerializer &xml, const TSheetWindow &window)
{
    xml.startElement("sheetViews");
    writeSheetView(xml, window);
    xml.endElement();
}

void writeSheetFormat(XmlSerializer &xml, const TSheet &sheet)
{
    xml.startElement("sheetFormatPr");
    xml.attribute("defaultColWidth", XlsxParts::defaultColumnWidth(sheet.defaultColumnWidth));
    xml.attribute("defaultRowHeight", sheet.defaultRowHeight / 20.0);
    xml.endElement();
}

void writeValue(XmlSerializer &xml, double number)
{
    xml.startElement("v");
    xml.number(number);
    xml.endElement();
}

void writeValue(XmlSerializer &xml, const char *text)
{
    xml.startElement("v");
    xml.text(text);
    xml.endElement();
}

void writeValue(XmlSerializer &xml, const QString &text)
{
    xml.startElement("v");
    xml.text(text);
    xml.endElement();
}

void writeFormula(XmlSerializer &xml, const TFormula &formula)
{
    switch (formula.resultKind) {
    case TCellKind::String:
        xml.attribute("t", "str");
        break;
    case TCellKind::Boolean:
        xml.attribute("t", "b");
        break;
    case TCellKind::Error:
        xml.attribute("t", "e");
        break;
    default:
        break;
    }
    xml.startElement("f");
    xml.text(formula.text);
    xml.endElement();
    switch (formula.resultKind) {
    case TCellKind::String:
        writeValue(xml, formula.string);
        break;
    case TCellKind::Boolean:
        writeValue(xml, formula.boolean ? "1" : "0");
        break;
    case TCellKind::Error:
        writeValue(xml, errorCodeText(formula.error));
        break;
    default:
        writeValue(xml, formula.number);
        break;
    }
}

void writeCell(XmlSerializer &xml, const TCell &cell, const TSheet &sheet, CellReference &reference)
{
    xml.startElement("c");
    xml.attribute("r", reference.at(cell.column));
    if (cell.format != 0)
        xml.attribute("s", cell.format);
    switch (cell.kind) {
    case TCellKind::String:
        xml.attribute("t", "s");
        xml.startElement("v");
        xml.number(qint64(cell.sstIndex));
        xml.endElement();
        break;
    case TCellKind::Number:
        // A number no reader can hold (the text "1e999" parsed to infinity) becomes the
        // error it would show, instead of an "inf" that makes the whole file unreadable.
        if (std::isfinite(cell.number)) {
            writeValue(xml, cell.number);
        } else {
            xml.attribute("t", "e");
            writeValue(xml, "#NUM!");
        }
        break;
    case TCellKind::Boolean:
        xml.attribute("t", "b");
        writeValue(xml, cell.boolean ? "1" : "0");
        break;
    case TCellKind::Error:
        xml.attribute("t", "e");
        writeValue(xml, errorCodeText(cell.error));
        break;
    case TCellKind::Formula:
        if (cell.formulaIndex < sheet.formulas.size())
            writeFormula(xml, sheet.formulas[cell.formulaIndex]);
        break;
    case TCellKind::Blank:
        break;
    }
    xml.endElement();
}

void writeRowAttributes(XmlSerializer &xml, const TRow &row, const TSheet &sheet)
{
    xml.attribute("r", row.index + 1);
    if (row.hasFormat()) {
        xml.attribute("s", row.format);
        xml.attribute("customFormat", "1");
    }
    if (row.height != sheet.defaultRowHeight)
        xml.attribute("ht", row.height > 8192 ? 409.6 : row.height / 20.0);
    if (row.flags & RowFlags::customHeight)
        xml.attribute("customHeight", "1");
    if (row.flags & RowFlags::collapsed)
        xml.attribute("collapsed", "1");
    if (row.flags & RowFlags::hidden)
        xml.attribute("hidden", "1");
    if (const int level = row.flags & RowFlags::outlineLevelMask)
        xml.attribute("outlineLevel", level);
    if (row.phonetic)
        xml.attribute("ph", "1");
    if (row.thickTop)
        xml.attribute("thickTop", "1");
    if (row.thickBottom)
        xml.attribute("thickBot", "1");
}

void writeRow(XmlSerializer &xml, const TRow &row, const TSheet &sheet)
{
    xml.startElement("row");
    writeRowAttributes(xml, row, sheet);
    CellReference reference(row.index);
    for (const TCell &cell : row.cells)
        writeCell(xml, cell, sheet, reference);
    xml.endElement();
}

// Rows per batch of the sheet's XML made on a worker: about 100 KB of XML for a table of
// contacts. Three batches per worker are made ahead, so the batch's size is what the sheet
// holds in XML at once: 100,000 generated contacts held 15.2 MB in batches of 1,024 rows,
// 3.4 MB in batches of 256, in the same time.
constexpr size_t SheetBatchRows = 256;

// The rows as XML, made a batch at a time on the worker pool ahead of the thread that
// writes them in order: the rows of a large sheet are its longest part and the XML of
// one row depends on nothing but the row. 100,000 generated contacts to XLSX, whole
// conversions, median of 7 interleaved: 0.471 -> 0.437 s on 15 cores; no change pinned to
// two (0.825 and 0.820 s), where the deflating workers keep both cores busy already.
void writeSheetRows(XmlSerializer &xml, const TSheet &sheet)
{
    const size_t batchCount = (sheet.rows.size() + SheetBatchRows - 1) / SheetBatchRows;
    if (batchCount <= 1) {
        for (const TRow &row : sheet.rows)
            writeRow(xml, row, sheet);
    } else {
        OrderedBatches<QByteArray> batches(qsizetype(batchCount), [&sheet](qsizetype batch, QByteArray &out, int) {
            out.resize(0); // keeps its room for the next batch
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            XmlSerializer rows(buffer);
            const size_t first = size_t(batch) * SheetBatchRows;
            const size_t end = std::min(first + SheetBatchRows, sheet.rows.size());
            for (size_t i = first; i < end; ++i)
                writeRow(rows, sheet.rows[i], sheet);
            rows.endDocument();
        });
        for (size_t batch = 0; batch < batchCount; ++batch)
            xml.raw(view(batches.take(qsizetype(batch))));
    }
}

void writePageMargins(XmlSerializer &xml, const TPageSetup &setup)
{
    if (!setup.leftMargin || !setup.rightMargin || !setup.topMargin || !setup.bottomMargin)
        return;
    xml.startElement("pageMargins");
    xml.attribute("left", *setup.leftMargin);
    xml.attribute("right", *setup.rightMargin);
    xml.attribute("top", *setup.topMargin);
    xml.attribute("bottom", *setup.bottomMargin);
    xml.attribute("header", setup.headerMargin);
    xml.attribute("footer", setup.footerMargin);
    xml.endElement();
}

// Option bits of the page-setup record.
namespace SetupOptions {
constexpr quint16 overThenDown = 0x0001;
constexpr quint16 portrait = 0x0002;
constexpr quint16 noPrinterSettings = 0x0004;
constexpr quint16 blackAndWhite = 0x0008;
constexpr quint16 draft = 0x0010;
constexpr quint16 noOrientation = 0x0040;
constexpr quint16 useFirstPageNumber = 0x0080;
} // namespace SetupOptions

void writePageSetup(XmlSerializer &xml, const TPageSetup &setup)
{
    const bool printer = !(setup.options & SetupOptions::noPrinterSettings);
    xml.startElement("pageSetup");
    if (printer && setup.paperSize != 1)
        xml.attribute("paperSize", setup.paperSize);
    if (printer && setup.scale != 100)
        xml.attribute("scale", setup.scale);
    if (setup.options & SetupOptions::useFirstPageNumber)
        xml.attribute("firstPageNumber", setup.startPage);
    if (setup.fitWidth != 1)
        xml.attribute("fitToWidth", setup.fitWidth);
    if (setup.fitHeight != 1)
        xml.attribute("fitToHeight", setup.fitHeight);
    if (setup.options & SetupOptions::overThenDown)
        xml.attribute("pageOrder", "overThenDown");
    if (!printer)
        xml.attribute("usePrinterDefaults", "0");
    if (setup.options & SetupOptions::blackAndWhite)
        xml.attribute("blackAndWhite", "1");
    if (setup.options & SetupOptions::draft)
        xml.attribute("draft", "1");
    if (printer && !(setup.options & SetupOptions::noOrientation))
        xml.attribute("orientation", setup.options & SetupOptions::portrait ? "portrait" : "landscape");
    if (setup.options & SetupOptions::useFirstPageNumber)
        xml.attribute("useFirstPageNumber", "1");
    if (printer && setup.horizontalResolution != 600)
        xml.attribute("horizontalDpi", setup.horizontalResolution);
    if (printer && setup.verticalResolution != 600)
        xml.attribute("verticalDpi", setup.verticalResolution);
    if (printer && setup.copies != 1)
        xml.attribute("copies", setup.copies);
    xml.endElement();
}

void writeHeaderFooter(XmlSerializer &xml, const TPageSetup &setup)
{
    xml.startElement("headerFooter");
    if (setup.differentOddEven)
        xml.attribute("differentOddEven", "1");
    if (setup.differentFirst)
        xml.attribute("differentFirst", "1");
    if (!setup.scaleWithDoc)
        xml.attribute("scaleWithDoc", "0");
    if (!setup.alignWithMargins)
        xml.attribute("alignWithMargins", "0");
    if (!setup.header.isEmpty())
        xml.textElement("oddHeader", setup.header, true);
    if (!setup.footer.isEmpty())
        xml.textElement("oddFooter", setup.footer, true);
    xml.endElement();
}

} // namespace

namespace XlsxParts {

QByteArray columnName(int column)
{
    char letters[8];
    return QByteArray(letters, putColumnName(letters, column));
}

QByteArray cellReference(int row, int column)
{
    CellReference reference(row);
    const std::string_view text = reference.at(column);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray dimensionReference(const TSheet &sheet)
{
    return dimensionReference(sheet.dimensions());
}

QByteArray dimensionReference(const TSheetDimensions &used)
{
    if (used.empty)
        return QByteArrayLiteral("A1");
    const QByteArray first = cellReference(used.firstRow, used.firstColumn);
    if (used.firstRow == used.lastRow && used.firstColumn == used.lastColumn)
        return first;
    return first + ':' + cellReference(used.lastRow, used.lastColumn);
}

double defaultColumnWidth(int characters)
{
    // The spreadsheet program's own conversions for its two common defaults; any other
    // width by its formula (character width plus padding, in 1/256 units).
    int units = 0;
    if (characters == 10)
        units = 2925;
    else if (characters == 8)
        units = 2340;
    else
        units = int(std::lround((characters + 0.43) * 256 * 1.09));
    return units / 256.0;
}

void writeWorksheet(XmlSerializer &xml, const TSheet &sheet, const TWorkbookModel &)
{
    writeWorksheetStart(xml, sheet, sheet.dimensions());
    writeWorksheetRows(xml, sheet);
    writeWorksheetEnd(xml, sheet);
}

void writeWorksheetStart(XmlSerializer &xml, const TSheet &sheet, const TSheetDimensions &used)
{
    xml.startElement("worksheet");
    xml.attribute("xmlns", XlsxNames::mainNamespace);
    xml.attribute("xmlns:r", XlsxNames::relationshipNamespace);
    writeDimension(xml, used);
    writeSheetViews(xml, sheet.window);
    writeSheetFormat(xml, sheet);
    xml.startElement("sheetData");
}

void writeWorksheetRows(XmlSerializer &xml, const TSheet &sheet)
{
    writeSheetRows(xml, sheet);
}

void writeWorksheetEnd(XmlSerializer &xml, const TSheet &sheet)
{
    xml.endElement(); // sheetData
    writePageMargins(xml, sheet.pageSetup);
    writePageSetup(xml, sheet.pageSetup);
    writeHeaderFooter(xml, sheet.pageSetup);
    xml.endElement();
}

} // namespace XlsxParts
