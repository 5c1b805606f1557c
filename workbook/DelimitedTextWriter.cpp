// SPDX-License-Identifier: GPL-3.0-or-later
// Delimited text: every row from row 1 to the last used one, every column from column 1
// to the last used one, so that a spreadsheet opening the file finds each cell where it
// was. Written through a 4096-character buffer, encoded a block at a time.
#include "DelimitedTextWriter.h"

#include "CardimexError.h"
#include "CsvField.h"
#include "NumberFormatRender.h"
#include "WorkbookMessages.h"

#include <QIODevice>
#include <QStringEncoder>

// Selects the encodings for which BlockWriter puts U+FEFF first. For the others the character must
// stay out, since an encoding such as Latin-1 cannot represent it.
static bool hasByteOrderMark(QStringConverter::Encoding encoding)
{
    switch (encoding) {
    case QStringConverter::Utf8:
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return true;
    default:
        return false;
    }
}

namespace {

// Collects text and hands it to the device in encoded blocks.
class BlockWriter
{
public:
    BlockWriter(QIODevice &out, QStringConverter::Encoding encoding)
        : m_out(out)
        , m_encoder(encoding)
    {
        // The extra 256 characters leave room for the text that carries the buffer past the block
        // size, as the size is checked after appending.
        m_buffer.reserve(blockSize + 256);
        // The byte-order mark goes first even when nothing follows it (an empty workbook).
        if (hasByteOrderMark(encoding))
            m_buffer += QChar(0xFEFF);
    }

    // Text is never split: a field longer than a block goes out whole with what was buffered
    // before it, so 4096 is a threshold and not a maximum.
    void append(QStringView text)
    {
        m_buffer += text;
        if (m_buffer.size() >= blockSize)
            flush();
    }

    void append(QChar c)
    {
        m_buffer += c;
        if (m_buffer.size() >= blockSize)
            flush();
    }

    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        const QByteArray bytes = m_encoder.encode(m_buffer);
        m_buffer.clear();
        if (m_encoder.hasError())
            throw EXlsError(WorkbookMessages::cannotEncode());
        if (m_out.write(bytes) != bytes.size())
            throw CardimexError(m_out.errorString()); // the stream's failure: the caller names the file
    }

private:
    static constexpr qsizetype blockSize = 4096;
    QIODevice &m_out;
    // One encoder serves all blocks, so any state it carries between calls stays intact.
    QStringEncoder m_encoder;
    QString m_buffer;
};

} // namespace

namespace DelimitedText {

// Invalid indexes of formats, strings or formulas do not throw; they fall back to format 0 or to
// empty text.
QString displayText(
    const TWorkbookModel &model, const TSheet &sheet, const TCell &cell, const TFormatSettings &settings)
{
    auto numberText = [&](double value) {
        const int formatIndex = cell.format >= 0 && cell.format < int(model.cellFormats.size()) ? cell.format : 0;
        const int id = model.cellFormats[size_t(formatIndex)].numberFormat;
        // Number format 0 is General, which needs only the decimal separator; other ids are looked
        // up as format text and rendered with the full settings.
        if (id == 0)
            return NumberFormatRender::formatGeneral(value, settings.decimalSeparator);
        return NumberFormatRender::formatNumber(value, model.numberFormats.text(id), settings);
    };
    switch (cell.kind) {
    case TCellKind::Blank:
        return QString();
    case TCellKind::Number:
        return numberText(cell.number);
    case TCellKind::String:
        return cell.sstIndex < quint32(model.sst.Count()) ? model.sst[int(cell.sstIndex)].text : QString();
    case TCellKind::Boolean:
        return cell.boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TCellKind::Error:
        return errorCodeText(cell.error);
    // Shows the result stored with the formula; nothing is calculated here.
    case TCellKind::Formula: {
        if (cell.formulaIndex >= sheet.formulas.size())
            return QString();
        const TFormula &formula = sheet.formulas[cell.formulaIndex];
        switch (formula.resultKind) {
        case TCellKind::String:
            return formula.string;
        case TCellKind::Boolean:
            return formula.boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case TCellKind::Error:
            return errorCodeText(formula.error);
        // Any result kind not named above is shown through its number, using the cell's own
        // format.
        default:
            return numberText(formula.number);
        }
    }
    }
    return QString();
}

// Whether the cell shows a text (a string, or a formula's string result).
static bool isText(const TSheet &sheet, const TCell &cell)
{
    if (cell.kind == TCellKind::String)
        return true;
    return cell.kind == TCellKind::Formula && cell.formulaIndex < sheet.formulas.size()
        && sheet.formulas[cell.formulaIndex].resultKind == TCellKind::String;
}

void write(const TWorkbookModel &model, const TSheet &sheet, QIODevice &out, QChar delimiter,
    QStringConverter::Encoding encoding, const TFormatSettings &settings, bool guardFormulas)
{
    BlockWriter writer(out, encoding);
    const TSheetDimensions used = sheet.dimensions();
    const bool anyCell = sheet.lastUsedColumn() >= 0;
    auto rowIt = sheet.rows.begin();
    for (int r = 0; !used.empty && r <= used.lastRow; ++r) {
        const TRow *row = nullptr;
        if (rowIt != sheet.rows.end() && rowIt->index == r)
            row = &*rowIt++;
        auto cellIt = row ? row->cells.begin() : std::vector<TCell>::const_iterator();
        for (int c = 0; anyCell && c <= used.lastColumn; ++c) {
            if (c > 0)
                writer.append(delimiter);
            if (!row || cellIt == row->cells.end() || cellIt->column != c)
                continue;
            // Long digit runs bare, as this form has always written them; only the
            // conversion's CSV outputs quote them. A text that reads as a formula is
            // guarded as in every text output (numbers, booleans and errors never are).
            QString text = displayText(model, sheet, *cellIt, settings);
            if (guardFormulas && isText(sheet, *cellIt))
                text = CsvField::guardFormula(text);
            writer.append(CsvField::quoted(text, delimiter, CsvField::DigitRuns::Bare));
            ++cellIt;
        }
        writer.append(QStringView(u"\r\n"));
    }
    writer.flush();
}

} // namespace DelimitedText
