// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook globals substream: from BOF to EOF, in the order the empty workbook stores
// its records, with fonts, formats, XFs, styles, sheets and shared strings from the model.
#include "BiffWorkbook.h"

#include "CardimexError.h"
#include "WorkbookMessages.h"
#include "WorkbookModel.h"

namespace Biff {

namespace {

constexpr quint16 GlobalsSubstream = 0x0005;
constexpr int WriteAccessSize = 112;
// Seven outline levels with a row and a column style each take XF 1 to 14 in numberXfs, which is
// why the first cell format lands on XF 15.
constexpr int OutlineStyleSlots = 14;
// The parent field of an XF is 12 bits wide, and all ones in it mean no parent. Style XFs are
// written with it.
constexpr quint16 NoParent = 0xFFF;

// BOF has to come first, because it tells a reader which kind of substream follows. The order of
// the records after it is part of the layout, so a new record belongs at a chosen place and not
// simply at the end.
void writeInterfaceRecords(BiffStream &out, const TWorkbookModel &model)
{
    const TTemplateRecords &records = model.templateRecords;
    writeBof(out, GlobalsSubstream);
    out.record16(rtInterfaceHdr, records.interfaceCodePage);
    out.record16(rtMms, 0);
    out.record(rtInterfaceEnd);
    out.beginRecord(rtWriteAccess);
    out.unicodeString(records.writeAccessUser);
    // The record has a fixed size, so the space after the name is filled with blanks. The size
    // counts the string's own header too, since the loop measures the whole record data and not
    // the characters.
    while (out.recordDataSize() < WriteAccessSize)
        out.u8(' ');
    out.endRecord();
    out.record16(rtCodePage, records.codePage);
    out.record16(rtDsf, 0);
    out.record(rtExcel9File);
    out.beginRecord(rtTabId);
    // Tab ids start at 1 and follow the sheet order: three sheets give 1, 2, 3.
    for (size_t i = 0; i < model.sheets.size(); ++i)
        out.u16(quint16(i + 1));
    out.endRecord();
    out.record16(rtFnGroupCount, records.fnGroupCount);
}

// Nothing is hashed here: the two password fields go out as the 16-bit values the model holds.
void writeProtectionAndWindow(BiffStream &out, const TWorkbookModel &model)
{
    const TWorkbookProtection &protection = model.protection;
    out.record16(rtWindowProtect, protection.windowProtect);
    out.record16(rtProtect, protection.protect);
    out.record16(rtPassword, protection.password);
    out.record16(rtProt4Rev, protection.prot4Rev);
    out.record16(rtProt4RevPass, protection.prot4RevPassword);

    const TWorkbookWindow &window = model.window;
    out.beginRecord(rtWindow1);
    out.u16(quint16(window.left));
    out.u16(quint16(window.top));
    out.u16(quint16(window.width));
    out.u16(quint16(window.height));
    out.u16(window.flags);
    out.u16(quint16(window.activeSheet));
    out.u16(quint16(window.firstVisibleTab));
    out.u16(quint16(window.selectedTabs));
    out.u16(quint16(window.tabRatio));
    out.endRecord();

    const TTemplateRecords &records = model.templateRecords;
    out.record16(rtBackup, records.backup);
    out.record16(rtHideObj, records.hideObjects);
    // The flag selects the 1900 or the 1904 date system. Cell numbers are written without
    // conversion, so date serials in the model must already be counted in the system named here.
    out.record16(rtDateMode, model.date1904);
    out.record16(rtPrecision, model.calculation.fullPrecision);
    out.record16(rtRefreshAll, records.refreshAll);
    out.record16(rtBookBool, records.bookBool);
}

// A palette index for a colour of the model; automatic colours take the given default.
quint16 colorIndex(const TExcelColor &color, quint16 automatic)
{
    return color.kind == TExcelColor::Indexed ? quint16(color.value) : automatic;
}

// The codes are spelled out instead of casting the enumeration, as they are not consecutive: the
// accounting forms are the plain codes plus 0x20, so a double underline is 0x02 and its accounting
// form 0x22.
quint8 underlineCode(TFontUnderline underline)
{
    switch (underline) {
    case TFontUnderline::None:
        return 0x00;
    case TFontUnderline::Single:
        return 0x01;
    case TFontUnderline::Double:
        return 0x02;
    case TFontUnderline::SingleAccounting:
        return 0x21;
    case TFontUnderline::DoubleAccounting:
        return 0x22;
    }
    return 0x00;
}

void writeFont(BiffStream &out, const TFont &font)
{
    // Each style bit has a fixed place in the option word. Italic and strike-out together give
    // 0x000A. Bold has no bit here, because it is expressed by the weight written further down.
    quint16 options = 0;
    options |= font.italic ? 0x0002 : 0;
    options |= font.strikeOut ? 0x0008 : 0;
    options |= font.outline ? 0x0010 : 0;
    options |= font.shadow ? 0x0020 : 0;
    options |= font.condense ? 0x0040 : 0;
    options |= font.extend ? 0x0080 : 0;
    out.beginRecord(rtFont);
    out.u16(quint16(font.height));
    out.u16(options);
    // Fonts have their own index for the automatic colour, 0x7FFF, unlike borders and fills, which
    // use 64 and 65.
    out.u16(colorIndex(font.color, 0x7FFF));
    out.u16(quint16(font.weight));
    out.u16(quint16(font.script));
    out.u8(underlineCode(font.underline));
    out.u8(quint8(font.family));
    out.u8(quint8(font.charSet));
    // Reserved byte; without it the font name would start one byte too early.
    out.u8(0);
    out.shortUnicodeString(font.name);
    out.endRecord();
}

// The ids are kept as they are, and writeXf writes a format's number format id unchanged.
// Renumbering here alone would break that link, since number formats have no mapping table as XFs
// do.
void writeFormats(BiffStream &out, const TWorkbookModel &model)
{
    for (const auto &[id, text] : model.numberFormats.defined()) {
        out.beginRecord(rtFormat);
        out.u16(quint16(id));
        out.unicodeString(text);
        out.endRecord();
    }
}

// The six attribute bits (number format, font, alignment, border, fill, protection).
quint8 attributeBits(const TApplyFlags &apply, bool style)
{
    // A style XF marks the parts it does not include; a cell XF the parts it sets itself.
    const auto bit = [style](bool applied, quint8 mask) -> quint8 { return applied != style ? mask : 0; };
    // With only the font applied, a cell XF gets 0x08, while a style XF gets the other five bits,
    // 0xF4.
    return bit(apply.numberFormat, 0x04) | bit(apply.font, 0x08) | bit(apply.alignment, 0x10) | bit(apply.border, 0x20)
        | bit(apply.fill, 0x40) | bit(apply.protection, 0x80);
}

// A line that is not drawn gets colour 0, whatever colour the model holds for it. Otherwise the
// result is cut to seven bits, because the colours are packed side by side in writeXf and a wider
// value would spill into the neighbouring field. An automatic colour becomes 64, which just fits.
quint32 lineColor(const TBorderLine &line)
{
    return line.style == TBorderStyle::None ? 0 : colorIndex(line.color, 64) & 0x7F;
}

// Packs one model format into the 20 data bytes of an XF record. The caller passes the parent as a
// BIFF index, already translated through the numbering, not as an index into the model's style
// formats.
void writeXf(BiffStream &out, const TWorkbookModel &model, const TXFormat &format, bool style, quint16 parent)
{
    const TCellAlignment &alignment = format.alignment;
    // Borders and fills are shared tables in the model, but BIFF8 stores them inside each XF, so
    // they are looked up and copied in. An index outside its table falls back to a
    // default-constructed border or fill.
    const TBorder border
        = size_t(format.border) < model.borders.size() ? model.borders[size_t(format.border)] : TBorder();
    const TFill fill = size_t(format.fill) < model.fills.size() ? model.fills[size_t(format.fill)] : TFill();

    // The parent takes the upper 12 bits. A locked style XF has 0x0001, 0x0004 and 0xFFF0,
    // together 0xFFF5; a locked cell XF with parent 16 has 0x0101.
    quint16 flags = (format.protection.locked ? 0x0001 : 0) | (format.protection.hidden ? 0x0002 : 0)
        | (style ? 0x0004 : 0) | (format.quotePrefix ? 0x0008 : 0) | quint16(parent << 4);
    // Horizontal alignment uses bits 0 to 2, wrapping bit 3, vertical alignment bits 4 to 6 and
    // last-line justification bit 7, so the enumeration values must be the BIFF codes themselves.
    const quint8 align = quint8(alignment.horizontal) | (alignment.wrapText ? 0x08 : 0)
        | quint8(quint8(alignment.vertical) << 4) | (alignment.justifyLastLine ? 0x80 : 0);
    // The indent has four bits, 0 to 15, and the reading order takes the top two. A reading order
    // of 2 adds 0x80.
    const quint8 indent = quint8(alignment.indent & 0x0F) | (alignment.shrinkToFit ? 0x10 : 0)
        | quint8((alignment.readingOrder & 0x3) << 6);
    // Four line styles of four bits fill the low half; the left and right colours follow with
    // seven bits each from bits 16 and 23, and the two diagonal flags take bits 30 and 31. The
    // casts to quint32 come before the shifts, so that a shift to bit 31 stays in unsigned
    // arithmetic.
    const quint32 lines = quint32(border.left.style) | quint32(border.right.style) << 4 | quint32(border.top.style) << 8
        | quint32(border.bottom.style) << 12 | lineColor(border.left) << 16 | lineColor(border.right) << 23
        | quint32(border.diagonalDown ? 1 : 0) << 30 | quint32(border.diagonalUp ? 1 : 0) << 31;
    // Colours of the top, bottom and diagonal lines start at bits 0, 7 and 14, the diagonal style
    // at bit 21 and the fill pattern at bit 26. Bit 25 stays 0.
    const quint32 moreLines = lineColor(border.top) | lineColor(border.bottom) << 7 | lineColor(border.diagonal) << 14
        | quint32(border.diagonal.style) << 21 | quint32(fill.pattern) << 26;
    // Automatic foreground is 64 and automatic background 65, so a fill without colours of its own
    // gives 64 + 65 * 128 = 0x20C0.
    const quint16 pattern = (colorIndex(fill.foreground, 64) & 0x7F) | (colorIndex(fill.background, 65) & 0x7F) << 7;

    out.beginRecord(rtXf);
    out.u16(quint16(format.font));
    out.u16(quint16(format.numberFormat));
    out.u16(flags);
    out.u8(align);
    out.u8(quint8(alignment.rotation));
    out.u8(indent);
    out.u8(attributeBits(format.apply, style));
    out.u32(lines);
    out.u32(moreLines);
    out.u16(pattern);
    out.endRecord();
}

// The style of an outline slot (1..14: RowLevel_1, ColLevel_1, RowLevel_2, ...), or -1.
int outlineStyle(const TWorkbookModel &model, int slot)
{
    // Odd slots are row levels (built-in style 1) and even slots column levels (built-in style 2).
    // The level counts from 0: slots 1 and 2 give level 0, slots 13 and 14 give level 6.
    const int builtinId = slot % 2 == 1 ? 1 : 2;
    const int level = (slot + 1) / 2 - 1;
    for (const TNamedStyle &named : model.namedStyles) {
        if (named.builtinId == builtinId && named.level == level)
            return named.styleFormat;
    }
    return -1;
}

// The XF a slot without an outline style gets: font 0, format 0, a locked style XF with
// only its font applied, bottom-aligned, automatic pattern colours.
void writeFillerXf(BiffStream &out)
{
    static const QByteArray filler = QByteArray::fromHex("00000000F5FF200000F40000000000000000C020");
    out.record(rtXf, filler);
}

void writeXfs(BiffStream &out, const TWorkbookModel &model, const XfNumbering &numbering)
{
    // Written in BIFF index order; the numbering already says which model format goes where.
    std::vector<std::pair<int, int>> order(numbering.count, { -1, -1 }); // (kind: 0 style, 1 cell; model index)
    // Both loops invert the numbering, from model index to BIFF index. Places that neither of them
    // fills keep -1 and become filler XFs, so later indexes do not shift.
    for (size_t i = 0; i < numbering.style.size(); ++i)
        order[numbering.style[i]] = { 0, int(i) };
    for (size_t i = 0; i < numbering.cell.size(); ++i)
        order[numbering.cell[i]] = { 1, int(i) };
    for (const auto &[kind, index] : order) {
        if (kind < 0) {
            writeFillerXf(out);
        } else if (kind == 0) {
            writeXf(out, model, model.styleFormats[size_t(index)], true, NoParent);
        } else {
            const TXFormat &format = model.cellFormats[size_t(index)];
            // The parent is stored as an index into the model's style formats and must be
            // translated. One outside the table becomes XF 0, the Normal style.
            const quint16 parent
                = size_t(format.parentStyle) < numbering.style.size() ? numbering.style[size_t(format.parentStyle)] : 0;
            writeXf(out, model, format, false, parent);
        }
    }
}

void writeStyles(BiffStream &out, const TWorkbookModel &model, const XfNumbering &numbering)
{
    for (const TNamedStyle &named : model.namedStyles) {
        // Named styles point at style XFs through the same numbering that writeXfs followed, so
        // both must be given the same object. A style format outside the table becomes XF 0.
        const quint16 xf
            = size_t(named.styleFormat) < numbering.style.size() ? numbering.style[size_t(named.styleFormat)] : 0;
        out.beginRecord(rtStyle);
        if (named.isBuiltin()) {
            out.u16(0x8000 | xf);
            out.u8(quint8(named.builtinId));
            // Only the row and column outline styles carry a level; the other built-in styles
            // store 0xFF in its place. The top bit set above marks the record as built-in, which
            // is why no name follows.
            out.u8(named.builtinId == 1 || named.builtinId == 2 ? quint8(named.level) : 0xFF);
        } else {
            out.u16(xf);
            out.unicodeString(named.name);
        }
        out.endRecord();
    }
}

quint8 sheetTypeCode(TSheetType type)
{
    switch (type) {
    case TSheetType::Worksheet:
        return 0x00;
    case TSheetType::MacroSheet:
        return 0x01;
    case TSheetType::Chart:
        return 0x02;
    case TSheetType::VisualBasicModule:
        return 0x06;
    }
    return 0x00;
}

// Returns the stream position of each sheet's offset field, one per sheet and in sheet order.
// workbookStream uses them to fill in the offsets once it knows where each sheet begins.
std::vector<qint64> writeBoundSheets(BiffStream &out, const TWorkbookModel &model)
{
    std::vector<qint64> offsetFields;
    for (const TSheet &sheet : model.sheets) {
        out.beginRecord(rtBoundSheet);
        // Taken after the record has begun and before the placeholder, so it points at the four
        // bytes to patch and not at the record header.
        offsetFields.push_back(out.position());
        out.u32(0); // the sheet's BOF position, filled in when the sheet is written
        out.u8(quint8(sheet.visibility));
        out.u8(sheetTypeCode(sheet.type));
        out.shortUnicodeString(sheet.name);
        out.endRecord();
    }
    return offsetFields;
}

// The strings to write, without the entries no cell uses, and where each entry ends up.
std::vector<const QString *> sstStrings(const TSST &sst, std::vector<quint32> &index)
{
    // The pointers refer to texts held by the table, which must stay unchanged until the strings
    // are written.
    std::vector<const QString *> strings;
    strings.reserve(size_t(sst.Count()));
    bool dropped = false;
    for (const TSSTEntry &entry : sst.Entries()) {
        dropped = dropped || entry.count == 0;
        // Each entry gets the number of strings kept before it. Use counts 2, 0, 1 give indexes 0,
        // 1, 1 and two strings. The unused entry shares the index of its successor, which does no
        // harm as long as a count of 0 really means that no cell refers to it.
        index.push_back(quint32(strings.size()));
        if (entry.count > 0)
            strings.push_back(&entry.text);
    }
    // With nothing dropped, old and new indexes are equal. An empty table stands for that case,
    // and writeCell then uses the cell's index directly.
    if (!dropped)
        index.clear();
    return strings;
}

} // namespace

// Globals and sheets open with the same record and differ only in the substream code.
void writeBof(BiffStream &out, quint16 substream)
{
    constexpr quint16 biff8Version = 0x0600;
    out.beginRecord(rtBof);
    out.u16(biff8Version);
    out.u16(substream);
    out.u16(0x0DBB); // build
    out.u16(0x07CC); // year
    out.u32(0x000100C1); // file history flags
    out.u32(0x00000406); // lowest version that can read the file: BIFF8
    out.endRecord();
}

// Decides the BIFF index of every model format before anything is written: XF 0 is the first style
// format, 1 to 14 are the outline slots, 15 is the first cell format, then come the remaining
// styles and the remaining cells. Take three styles, of which style 2 is RowLevel_1, and two cell
// formats: styles 0, 1 and 2 get 0, 16 and 1, the cells get 15 and 17, and the count is 18.
XfNumbering numberXfs(const TWorkbookModel &model)
{
    XfNumbering numbering;
    numbering.style.assign(model.styleFormats.size(), 0);
    numbering.cell.assign(model.cellFormats.size(), 0);
    std::vector<bool> placed(model.styleFormats.size(), false);
    quint16 next = 0;
    if (!model.styleFormats.empty()) {
        numbering.style[0] = next;
        placed[0] = true;
    }
    ++next; // BIFF XF 0 is the Normal style even when the model has no style (never the case)
    // The index advances for a slot without a style too; this keeps the first cell format at 15.
    for (int slot = 1; slot <= OutlineStyleSlots; ++slot, ++next) {
        const int style = outlineStyle(model, slot);
        // A style format used by several named styles keeps its first place, and the later slot
        // becomes a filler. This also stops an outline style from moving style format 0 away from
        // XF 0.
        if (style >= 0 && size_t(style) < placed.size() && !placed[size_t(style)]) {
            numbering.style[size_t(style)] = next;
            placed[size_t(style)] = true;
        }
    }
    if (!numbering.cell.empty())
        numbering.cell[0] = next++;
    // Styles that no slot took follow here, so each style format ends up with exactly one index.
    for (size_t i = 0; i < placed.size(); ++i) {
        if (!placed[i])
            numbering.style[i] = next++;
    }
    for (size_t i = 1; i < numbering.cell.size(); ++i)
        numbering.cell[i] = next++;
    numbering.count = next;
    return numbering;
}

// The parts depend on each other: the XF numbering must exist before XFs and styles are written,
// and the returned layout carries what the sheets need later, namely the numbering, the string
// indexes and the places of the sheet offsets.
GlobalsLayout writeGlobals(BiffStream &out, const TWorkbookModel &model)
{
    // Checked before the first byte is written. XF 0 and XF 15 rely on a first style format and a
    // first cell format.
    if (model.sheets.empty() || model.cellFormats.empty() || model.styleFormats.empty())
        throw EXlsError(WorkbookMessages::invalidRecords());
    GlobalsLayout layout;
    layout.xf = numberXfs(model);

    writeInterfaceRecords(out, model);
    writeProtectionAndWindow(out, model);
    for (const TFont &font : model.fonts)
        writeFont(out, font);
    writeFormats(out, model);
    writeXfs(out, model, layout.xf);
    writeStyles(out, model, layout.xf);
    out.record16(rtUsesElfs, model.templateRecords.useSelfs);
    layout.sheetOffsetFields = writeBoundSheets(out, model);

    out.beginRecord(rtCountry);
    out.u16(model.templateRecords.countryDefault);
    out.u16(model.templateRecords.countryWinIni);
    out.endRecord();
    out.beginRecord(rtRecalcId);
    // The record id is repeated as the first field of the data, as this record's layout asks for.
    out.u16(rtRecalcId);
    out.u16(0);
    out.u32(model.calculation.recalcId);
    out.endRecord();

    // This also fills the index table of the layout, so it has to run before any cell is written.
    const std::vector<const QString *> strings = sstStrings(model.sst, layout.sstIndex);
    writeSst(out, strings, quint32(model.sst.TotalReferences()));
    out.record(rtEof);
    return layout;
}

} // namespace Biff
