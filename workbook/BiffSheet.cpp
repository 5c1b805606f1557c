// SPDX-License-Identifier: GPL-3.0-or-later
// One worksheet substream: settings records, then the rows in blocks of 32 (each block's
// ROW records before its cells), then the window records.
#include "BiffWorkbook.h"

#include "CardimexError.h"
#include "WorkbookMessages.h"
#include "WorkbookModel.h"

#include <cstring>

namespace Biff {

namespace {

constexpr quint16 WorksheetSubstream = 0x0010;
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
constexpr int RowBlockSize = 32;
constexpr int MaxRowHeight = 8192; // twips
constexpr quint16 UnformattedRowXf = 15;

void writeSettings(BiffStream &out, const TWorkbookModel &model, const TSheet &sheet)
{
    writeBof(out, WorksheetSubstream);

    const TCalculationSettings &calculation = model.calculation;
    out.record16(rtCalcMode, quint16(qint16(calculation.calcMode)));
    out.record16(rtCalcCount, quint16(calculation.calcCount));
    out.record16(rtRefMode, calculation.a1References ? 1 : 0);
    out.record16(rtIteration, calculation.iterate);
    out.beginRecord(rtDelta);
    out.f64(calculation.delta);
    out.endRecord();
    out.record16(rtSaveRecalc, calculation.saveRecalc);

    out.record16(rtPrintHeaders, sheet.printHeaders);
    out.record16(rtPrintGridLines, sheet.printGridLines);
    out.record16(rtGridSet, sheet.gridSet);
    out.beginRecord(rtGuts);
    out.u16(quint16(sheet.gutsRowWidth));
    out.u16(quint16(sheet.gutsColumnWidth));
    out.u16(quint16(sheet.gutsRowLevel));
    out.u16(quint16(sheet.gutsColumnLevel));
    out.endRecord();
    out.beginRecord(rtDefaultRowHeight);
    out.u16(sheet.defaultRowFlags);
    out.u16(quint16(sheet.defaultRowHeight));
    out.endRecord();
    out.record16(rtWsBool, sheet.wsBool);
}

void writeHeaderText(BiffStream &out, quint16 type, const QString &text)
{
    out.beginRecord(type);
    if (!text.isEmpty())
        out.unicodeString(text);
    out.endRecord();
}

void writeMargin(BiffStream &out, quint16 type, const std::optional<double> &margin)
{
    if (!margin)
        return;
    out.beginRecord(type);
    out.f64(*margin);
    out.endRecord();
}

void writePageSetup(BiffStream &out, const TPageSetup &setup)
{
    writeHeaderText(out, rtHeader, setup.header);
    writeHeaderText(out, rtFooter, setup.footer);
    out.record16(rtHCenter, setup.horizontalCenter);
    out.record16(rtVCenter, setup.verticalCenter);
    writeMargin(out, rtLeftMargin, setup.leftMargin);
    writeMargin(out, rtRightMargin, setup.rightMargin);
    writeMargin(out, rtTopMargin, setup.topMargin);
    writeMargin(out, rtBottomMargin, setup.bottomMargin);
    out.beginRecord(rtSetup);
    out.u16(quint16(setup.paperSize));
    out.u16(quint16(setup.scale));
    out.u16(quint16(setup.startPage));
    out.u16(quint16(setup.fitWidth));
    out.u16(quint16(setup.fitHeight));
    out.u16(setup.options);
    out.u16(quint16(setup.horizontalResolution));
    out.u16(quint16(setup.verticalResolution));
    out.f64(setup.headerMargin);
    out.f64(setup.footerMargin);
    out.u16(quint16(setup.copies));
    out.endRecord();
}

void writeColumns(BiffStream &out, const TSheet &sheet, const XfNumbering &xf)
{
    out.record16(rtDefColWidth, quint16(sheet.defaultColumnWidth));
    for (const TColumn &column : sheet.columns) {
        if (column.first >= MaxColumns)
            break;
        out.beginRecord(rtColInfo);
        out.u16(quint16(column.first));
        out.u16(quint16(qMin(column.last, MaxColumns - 1)));
        out.u16(quint16(column.width));
        out.u16(xf.cellXf(column.format));
        out.u16(column.options);
        out.u16(0);
        out.endRecord();
    }
}

void writeDimensions(BiffStream &out, const TSheet &sheet)
{
    const TSheetDimensions used = sheet.dimensions();
    out.beginRecord(rtDimensions);
    if (used.empty) {
        out.zeros(14);
    } else {
        out.u32(quint32(qMin(used.firstRow, 0xFFFF)));
        out.u32(quint32(qMin(used.lastRow + 1, 0x10000)));
        out.u16(quint16(qMin(used.firstColumn, 255)));
        out.u16(quint16(qMin(used.lastColumn + 1, 256)));
        out.u16(0);
    }
    out.endRecord();
}

void checkRow(const TRow &row)
{
    if (row.index >= MaxRows)
        throw EXlsError(WorkbookMessages::tooManyRows(row.index + 1, MaxRows));
    for (const TCell &cell : row.cells) {
        if (cell.column >= MaxColumns)
            throw EXlsError(WorkbookMessages::tooManyColumns(cell.column + 1, MaxColumns));
    }
}

void writeRowRecord(BiffStream &out, const TRow &row, const XfNumbering &xf)
{
    checkRow(row);
    const quint16 firstColumn = row.cells.empty() ? 0 : row.cells.front().column;
    const quint16 endColumn = row.cells.empty() ? 0 : quint16(row.cells.back().column + 1);
    quint16 format = row.hasFormat() ? xf.cellXf(row.format) : UnformattedRowXf;
    format |= (row.thickTop ? 0x1000 : 0) | (row.thickBottom ? 0x2000 : 0) | (row.phonetic ? 0x4000 : 0);
    const quint16 flags = row.flags | 0x0100 | (row.hasFormat() ? RowFlags::formatted : 0);

    out.beginRecord(rtRow);
    out.u16(quint16(row.index));
    out.u16(firstColumn);
    out.u16(endColumn);
    out.u16(quint16(qBound(0, row.height, MaxRowHeight)));
    out.u16(0);
    out.u16(0);
    out.u16(flags);
    out.u16(format);
    out.endRecord();
}

// Cell records share their first ten bytes: type, length, row, column, XF.
class CellRecord
{
public:
    CellRecord(quint16 type, quint16 length, quint16 row, quint16 column, quint16 xf)
    {
        qToLittleEndian(type, m_bytes);
        qToLittleEndian(length, m_bytes + 2);
        qToLittleEndian(row, m_bytes + 4);
        qToLittleEndian(column, m_bytes + 6);
        qToLittleEndian(xf, m_bytes + 8);
        m_size = 10;
    }
    template <typename T> CellRecord &add(T value)
    {
        qToLittleEndian(value, m_bytes + m_size);
        m_size += int(sizeof(T));
        return *this;
    }
    CellRecord &add(double value)
    {
        std::memcpy(m_bytes + m_size, &value, sizeof value); // x86 and ARM: little-endian doubles
        m_size += 8;
        return *this;
    }
    void writeTo(BiffStream &out) const { out.raw(m_bytes, m_size); }

private:
    char m_bytes[20];
    int m_size;
};

void writeNumber(BiffStream &out, quint16 row, quint16 column, quint16 xf, double value)
{
    if (const auto rk = rkValue(value))
        CellRecord(rtRk, 10, row, column, xf).add(quint32(*rk)).writeTo(out);
    else
        CellRecord(rtNumber, 14, row, column, xf).add(value).writeTo(out);
}

void writeBoolErr(BiffStream &out, quint16 row, quint16 column, quint16 xf, quint8 value, bool isError)
{
    CellRecord(rtBoolErr, 8, row, column, xf).add(value).add(quint8(isError ? 1 : 0)).writeTo(out);
}

// Formula cells have no tokens to write here (the workbook has no formula engine), so their
// last computed value is written as a constant.
void writeFormulaResult(BiffStream &out, quint16 row, quint16 column, quint16 xf, const TFormula &formula)
{
    switch (formula.resultKind) {
    case TCellKind::Boolean:
        writeBoolErr(out, row, column, xf, formula.boolean ? 1 : 0, false);
        break;
    case TCellKind::Error:
        writeBoolErr(out, row, column, xf, formula.error, true);
        break;
    case TCellKind::String:
        // A LABEL record cannot be continued; no result of ours comes near its 4100 characters.
        if (formula.string.size() > (MaxRecordData - 9) / 2)
            throw EXlsError(WorkbookMessages::stringTooLong(formula.string, (MaxRecordData - 9) / 2));
        out.beginRecord(rtLabel);
        out.u16(row);
        out.u16(column);
        out.u16(xf);
        out.unicodeString(formula.string);
        out.endRecord();
        break;
    default:
        writeNumber(out, row, column, xf, formula.number);
        break;
    }
}

void writeCell(BiffStream &out, const TSheet &sheet, const TRow &row, const TCell &cell, const GlobalsLayout &globals)
{
    const quint16 r = quint16(row.index);
    const quint16 c = cell.column;
    const quint16 xf = globals.xf.cellXf(cell.format);
    switch (cell.kind) {
    case TCellKind::String: {
        const quint32 index = globals.sstIndex.empty() ? cell.sstIndex : globals.sstIndex[cell.sstIndex];
        CellRecord(rtLabelSst, 10, r, c, xf).add(index).writeTo(out);
        break;
    }
    case TCellKind::Number:
        writeNumber(out, r, c, xf, cell.number);
        break;
    case TCellKind::Boolean:
        writeBoolErr(out, r, c, xf, cell.boolean ? 1 : 0, false);
        break;
    case TCellKind::Error:
        writeBoolErr(out, r, c, xf, cell.error, true);
        break;
    case TCellKind::Blank:
        CellRecord(rtBlank, 6, r, c, xf).writeTo(out);
        break;
    case TCellKind::Formula:
        if (cell.formulaIndex < sheet.formulas.size())
            writeFormulaResult(out, r, c, xf, sheet.formulas[cell.formulaIndex]);
        break;
    }
}

void writeRows(BiffStream &out, const TSheet &sheet, const GlobalsLayout &globals)
{
    const std::vector<TRow> &rows = sheet.rows;
    for (size_t first = 0; first < rows.size();) {
        const int block = rows[first].index / RowBlockSize;
        size_t end = first;
        while (end < rows.size() && rows[end].index / RowBlockSize == block)
            ++end;
        for (size_t i = first; i < end; ++i)
            writeRowRecord(out, rows[i], globals.xf);
        for (size_t i = first; i < end; ++i) {
            for (const TCell &cell : rows[i].cells)
                writeCell(out, sheet, rows[i], cell, globals);
        }
        first = end;
    }
}

void writeWindow(BiffStream &out, const TSheet &sheet)
{
    const TSheetWindow &window = sheet.window;
    out.beginRecord(rtWindow2);
    out.u16(window.options);
    out.u16(quint16(window.topRow));
    out.u16(quint16(window.leftColumn));
    out.u16(quint16(window.gridColorIndex));
    out.u16(0);
    out.u16(quint16(window.zoomPageBreak));
    out.u16(quint16(window.zoomNormal));
    out.u32(0);
    out.endRecord();
    if (window.zoom) {
        out.beginRecord(rtScl);
        out.u16(quint16(*window.zoom));
        out.u16(100);
        out.endRecord();
    }
    const TSheetSelection &selection = window.selection;
    out.beginRecord(rtSelection);
    out.u8(quint8(selection.pane));
    out.u16(quint16(selection.activeRow));
    out.u16(quint16(selection.activeColumn));
    out.u16(quint16(selection.activeRange));
    out.u16(1);
    out.u16(quint16(selection.firstRow));
    out.u16(quint16(selection.lastRow));
    out.u8(quint8(selection.firstColumn));
    out.u8(quint8(selection.lastColumn));
    out.endRecord();
}

} // namespace

void writeSheet(BiffStream &out, const TWorkbookModel &model, const TSheet &sheet, const GlobalsLayout &globals)
{
    writeSettings(out, model, sheet);
    writePageSetup(out, sheet.pageSetup);
    writeColumns(out, sheet, globals.xf);
    writeDimensions(out, sheet);
    writeRows(out, sheet, globals);
    writeWindow(out, sheet);
    out.beginRecord(rtPhoneticPr);
    out.u16(quint16(sheet.phoneticFont));
    out.u16(sheet.phoneticSettings);
    out.u16(0); // no ranges
    out.endRecord();
    out.record(rtEof);
}

QByteArray workbookStream(const TWorkbookModel &model)
{
    QByteArray bytes;
    qsizetype cells = 0;
    for (const TSheet &sheet : model.sheets) {
        for (const TRow &row : sheet.rows)
            cells += qsizetype(row.cells.size());
    }
    qsizetype strings = 0;
    for (const TSSTEntry &entry : model.sst.Entries())
        strings += entry.text.size() + 3;
    bytes.reserve(4096 + cells * 18 + strings * 2 + qsizetype(model.sheets.size()) * 1024);

    BiffStream out(bytes);
    const GlobalsLayout globals = writeGlobals(out, model);
    for (size_t i = 0; i < model.sheets.size(); ++i) {
        out.patch32(globals.sheetOffsetFields[i], quint32(out.position()));
        writeSheet(out, model, model.sheets[i], globals);
    }
    return bytes;
}

} // namespace Biff
