// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook model: the empty-workbook template's tables, the number-format table and
// the find-or-add lookups for formats, fonts, fills and borders.
#include "WorkbookModel.h"

#include <QHashFunctions>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------- static helpers

static const TXFormat &emptyFormat()
{
    static const TXFormat format;
    return format;
}

// A style format of the template: font and number format, with the parts it leaves out.
static TXFormat templateStyle(int font, int numberFormat, const TApplyFlags &apply)
{
    TXFormat format;
    format.font = font;
    format.numberFormat = numberFormat;
    format.parentStyle = -1;
    format.apply = apply;
    return format;
}

// Styles 1..14 of the template only carry a font (attribute bits 0xF4).
static TApplyFlags fontOnly()
{
    TApplyFlags flags;
    flags.font = true;
    return flags;
}

// Comma, Currency and Percent only carry a number format (attribute bits 0xF8).
static TApplyFlags numberFormatOnly()
{
    TApplyFlags flags;
    flags.numberFormat = true;
    return flags;
}

static TNamedStyle builtinStyle(int builtinId, int styleFormat)
{
    TNamedStyle style;
    style.name = builtinStyleName(builtinId);
    style.styleFormat = styleFormat;
    style.builtinId = builtinId;
    return style;
}

// The first of d, m, y in a short-date pattern decides the order of the numeric formats.
static QChar firstDateLetter(const QString &pattern)
{
    for (QChar c : pattern) {
        const QChar lower = c.toLower();
        if (lower == u'd' || lower == u'm' || lower == u'y')
            return lower;
    }
    return QChar();
}

static QString dateOrder(QChar first, QChar separator)
{
    const QString sep(separator);
    if (first == u'd')
        return QStringLiteral("dd") + sep + QStringLiteral("mm") + sep + QStringLiteral("YYYY");
    if (first == u'y')
        return QStringLiteral("YYYY") + sep + QStringLiteral("mm") + sep + QStringLiteral("dd");
    return QStringLiteral("mm") + sep + QStringLiteral("dd") + sep + QStringLiteral("YYYY");
}

// ---------------------------------------------------------------- free functions

size_t qHash(const TXFormat &f, size_t seed) noexcept
{
    const TCellAlignment &a = f.alignment;
    const quint64 parts = (quint64(quint32(f.font)) << 40) ^ (quint64(quint32(f.numberFormat)) << 20)
        ^ (quint64(quint32(f.fill)) << 10) ^ quint64(quint32(f.border)) ^ (quint64(quint32(f.parentStyle)) << 52);
    const quint64 flags = quint64(a.horizontal) | quint64(a.vertical) << 4 | quint64(a.wrapText) << 8
        | quint64(a.shrinkToFit) << 9 | quint64(a.justifyLastLine) << 10 | quint64(a.readingOrder & 3) << 11
        | quint64(a.rotation & 0xFF) << 13 | quint64(a.indent & 0xFF) << 21 | quint64(a.relativeIndent & 0xFF) << 29
        | quint64(f.protection.locked) << 37 | quint64(f.protection.hidden) << 38 | quint64(f.apply.numberFormat) << 39
        | quint64(f.apply.font) << 40 | quint64(f.apply.fill) << 41 | quint64(f.apply.border) << 42
        | quint64(f.apply.alignment) << 43 | quint64(f.apply.protection) << 44 | quint64(f.quotePrefix) << 45;
    return qHashMulti(seed, parts, flags);
}

QString builtinStyleName(int builtinId, int level)
{
    switch (builtinId) {
    case 0:
        return QStringLiteral("Normal");
    case 1:
        return QStringLiteral("RowLevel_") + QString::number(level + 1);
    case 2:
        return QStringLiteral("ColLevel_") + QString::number(level + 1);
    case 3:
        return QStringLiteral("Comma");
    case 4:
        return QStringLiteral("Currency");
    case 5:
        return QStringLiteral("Percent");
    case 6:
        return QStringLiteral("Comma [0]");
    case 7:
        return QStringLiteral("Currency [0]");
    case 8:
        return QStringLiteral("Hyperlink");
    case 9:
        return QStringLiteral("Followed Hyperlink");
    default:
        return QString();
    }
}

QString errorCodeText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#N/A");
    }
}

// ---------------------------------------------------------------- TNumberFormats

QString TNumberFormats::builtinText(int id)
{
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/?\?"); // escaped: "??/" would read as a trigraph
    case 15:
        return QStringLiteral("DD-MMM-YY");
    case 16:
        return QStringLiteral("DD-MMM");
    case 17:
        return QStringLiteral("MMM-YY");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 37:
        return QStringLiteral("#,##0 _$;-#,##0 _$");
    case 38:
        return QStringLiteral("#,##0 _$;[Red]-#,##0 _$");
    case 39:
        return QStringLiteral("#,##0.00 _$;-#,##0.00 _$");
    case 40:
        return QStringLiteral("#,##0.00 _$;[Red]-#,##0.00 _$");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return QString();
    }
}

void TNumberFormats::setRegional(const QString &shortDatePattern, QChar dateSeparator, QChar timeSeparator)
{
    const QChar first = firstDateLetter(shortDatePattern);
    m_shortDate = dateOrder(first, u'/');
    m_dateTime = dateOrder(first, dateSeparator) + QStringLiteral(" hh") + timeSeparator + QStringLiteral("mm");
}

bool TNumberFormats::isBuiltin(int id) const
{
    return id == 14 || id == 22 || !builtinText(id).isEmpty();
}

QString TNumberFormats::text(int id) const
{
    const auto it = m_defined.find(id);
    if (it != m_defined.end())
        return it->second;
    if (id == 14)
        return m_shortDate;
    if (id == 22)
        return m_dateTime;
    const QString builtin = builtinText(id);
    return builtin.isEmpty() ? QStringLiteral("General") : builtin;
}

int TNumberFormats::findOrAdd(const QString &formatText)
{
    for (const auto &[id, definedText] : m_defined) {
        if (definedText == formatText)
            return id;
    }
    for (int id = 0; id < 50; ++id) {
        if (!isDefined(id) && isBuiltin(id) && text(id) == formatText)
            return id;
    }
    int next = WorkbookLimits::firstCustomFormatId;
    if (!m_defined.empty())
        next = std::max(next, m_defined.rbegin()->first + 1);
    m_defined[next] = formatText;
    return next;
}

// ---------------------------------------------------------------- rows and sheets

const TCell *TRow::findCell(int column) const
{
    const auto it = std::lower_bound(
        cells.begin(), cells.end(), column, [](const TCell &cell, int col) { return cell.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

TCell *TRow::findCell(int column)
{
    return const_cast<TCell *>(std::as_const(*this).findCell(column));
}

const TRow *TSheet::findRow(int index) const
{
    if (!rows.empty() && rows.back().index == index)
        return &rows.back();
    const auto it = std::lower_bound(
        rows.begin(), rows.end(), index, [](const TRow &row, int wanted) { return row.index < wanted; });
    return it != rows.end() && it->index == index ? &*it : nullptr;
}

TRow *TSheet::findRow(int index)
{
    return const_cast<TRow *>(std::as_const(*this).findRow(index));
}

TRow &TSheet::ensureRow(int index, qsizetype cellCount)
{
    // The converter fills rows top to bottom: appending is the common case.
    if (rows.empty() || rows.back().index < index) {
        // Rows of a table are about as wide as the one before: one allocation for the cells.
        const size_t width = cellCount >= 0 ? size_t(cellCount) : rows.empty() ? 0 : rows.back().cells.size();
        rows.emplace_back();
        rows.back().index = index;
        rows.back().height = defaultRowHeight;
        rows.back().cells.reserve(width);
        return rows.back();
    }
    if (rows.back().index == index) {
        if (cellCount > 0)
            rows.back().cells.reserve(size_t(cellCount));
        return rows.back(); // the row being filled
    }
    const auto it = std::lower_bound(
        rows.begin(), rows.end(), index, [](const TRow &row, int wanted) { return row.index < wanted; });
    if (it != rows.end() && it->index == index) {
        if (cellCount > 0)
            it->cells.reserve(size_t(cellCount));
        return *it;
    }
    TRow row;
    row.index = index;
    row.height = defaultRowHeight;
    if (cellCount > 0)
        row.cells.reserve(size_t(cellCount));
    return *rows.insert(it, std::move(row));
}

int TSheet::lastUsedColumn() const
{
    int last = -1;
    for (const TRow &row : rows) {
        if (!row.cells.empty())
            last = std::max(last, int(row.cells.back().column));
    }
    return last;
}

TSheetDimensions TSheet::dimensions() const
{
    TSheetDimensions d;
    if (rows.empty())
        return d;
    d.empty = false;
    d.firstRow = rows.front().index;
    d.lastRow = rows.back().index;
    bool anyCell = false;
    for (const TRow &row : rows) {
        if (row.cells.empty())
            continue;
        const int first = row.cells.front().column;
        const int last = row.cells.back().column;
        d.firstColumn = anyCell ? std::min(d.firstColumn, first) : first;
        d.lastColumn = anyCell ? std::max(d.lastColumn, last) : last;
        anyCell = true;
    }
    return d;
}

// ---------------------------------------------------------------- theme

TTheme TTheme::defaultTheme()
{
    TTheme theme;
    theme.colors = {
        { QStringLiteral("dk1"), QStringLiteral("windowText"), QStringLiteral("000000") },
        { QStringLiteral("lt1"), QStringLiteral("window"), QStringLiteral("FFFFFF") },
        { QStringLiteral("dk2"), QString(), QStringLiteral("1F497D") },
        { QStringLiteral("lt2"), QString(), QStringLiteral("EEECE1") },
        { QStringLiteral("accent1"), QString(), QStringLiteral("4F81BD") },
        { QStringLiteral("accent2"), QString(), QStringLiteral("C0504D") },
        { QStringLiteral("accent3"), QString(), QStringLiteral("9BBB59") },
        { QStringLiteral("accent4"), QString(), QStringLiteral("8064A2") },
        { QStringLiteral("accent5"), QString(), QStringLiteral("4BACC6") },
        { QStringLiteral("accent6"), QString(), QStringLiteral("F79646") },
        { QStringLiteral("hlink"), QString(), QStringLiteral("0000FF") },
        { QStringLiteral("folHlink"), QString(), QStringLiteral("800080") },
    };
    struct ScriptFonts
    {
        const char16_t *script, *major, *minor;
    };
    static const ScriptFonts scripts[] = {
        { u"Jpan", u"ＭＳ Ｐゴシック", u"ＭＳ Ｐゴシック" },
        { u"Hang", u"맑은 고딕", u"맑은 고딕" },
        { u"Hans", u"宋体", u"宋体" },
        { u"Hant", u"新細明體", u"新細明體" },
        { u"Arab", u"Times New Roman", u"Arial" },
        { u"Hebr", u"Times New Roman", u"Arial" },
        { u"Thai", u"Tahoma", u"Tahoma" },
        { u"Ethi", u"Nyala", u"Nyala" },
        { u"Beng", u"Vrinda", u"Vrinda" },
        { u"Gujr", u"Shruti", u"Shruti" },
        { u"Khmr", u"MoolBoran", u"DaunPenh" },
        { u"Knda", u"Tunga", u"Tunga" },
        { u"Guru", u"Raavi", u"Raavi" },
        { u"Cans", u"Euphemia", u"Euphemia" },
        { u"Cher", u"Plantagenet Cherokee", u"Plantagenet Cherokee" },
        { u"Yiii", u"Microsoft Yi Baiti", u"Microsoft Yi Baiti" },
        { u"Tibt", u"Microsoft Himalaya", u"Microsoft Himalaya" },
        { u"Thaa", u"MV Boli", u"MV Boli" },
        { u"Deva", u"Mangal", u"Mangal" },
        { u"Telu", u"Gautami", u"Gautami" },
        { u"Taml", u"Latha", u"Latha" },
        { u"Syrc", u"Estrangelo Edessa", u"Estrangelo Edessa" },
        { u"Orya", u"Kalinga", u"Kalinga" },
        { u"Mlym", u"Kartika", u"Kartika" },
        { u"Laoo", u"DokChampa", u"DokChampa" },
        { u"Sinh", u"Iskoola Pota", u"Iskoola Pota" },
        { u"Mong", u"Mongolian Baiti", u"Mongolian Baiti" },
        { u"Viet", u"Times New Roman", u"Arial" },
        { u"Uigh", u"Microsoft Uighur", u"Microsoft Uighur" },
        { u"Geor", u"Sylfaen", u"Sylfaen" },
    };
    for (const ScriptFonts &s : scripts) {
        theme.scriptFonts.push_back(
            { QString::fromUtf16(s.script), QString::fromUtf16(s.major), QString::fromUtf16(s.minor) });
    }
    return theme;
}

// ---------------------------------------------------------------- TWorkbookModel

const TFont &TWorkbookModel::fontAt(int number) const
{
    static const TFont fallback;
    if (fonts.empty())
        return fallback;
    const int index = number == 4 ? 0 : fontListIndex(number);
    if (index < 0 || index >= int(fonts.size()))
        return fonts.front();
    return fonts[size_t(index)];
}

TCellFormat TWorkbookModel::expand(const TXFormat &format) const
{
    TCellFormat result;
    result.font = fontAt(format.font);
    if (format.fill >= 0 && format.fill < int(fills.size()))
        result.fill = fills[size_t(format.fill)];
    if (format.border >= 0 && format.border < int(borders.size()))
        result.border = borders[size_t(format.border)];
    result.format = numberFormats.text(format.numberFormat);
    result.alignment = format.alignment;
    result.protection = format.protection;
    result.parentStyle = format.parentStyle;
    result.apply = format.apply;
    return result;
}

int TWorkbookModel::findOrAddCellFormat(const TXFormat &format)
{
    if (m_cellFormatIndex.size() != qsizetype(cellFormats.size()))
        rehashCellFormats();
    const auto it = m_cellFormatIndex.constFind(format);
    if (it != m_cellFormatIndex.constEnd())
        return it.value();
    const int index = int(cellFormats.size());
    cellFormats.push_back(format);
    m_cellFormatIndex.insert(format, index);
    return index;
}

int TWorkbookModel::findOrAddCellFormat(const TCellFormat &format)
{
    TXFormat xf;
    xf.font = findOrAddFont(format.font);
    xf.fill = findOrAddFill(format.fill);
    xf.border = findOrAddBorder(format.border);
    xf.numberFormat = numberFormats.findOrAdd(format.format);
    xf.alignment = format.alignment;
    xf.protection = format.protection;
    xf.parentStyle = format.parentStyle;
    xf.apply = format.apply;
    return findOrAddCellFormat(xf);
}

int TWorkbookModel::findOrAddFont(const TFont &font)
{
    const auto it = std::find(fonts.begin(), fonts.end(), font);
    if (it != fonts.end())
        return fontNumber(int(it - fonts.begin()));
    fonts.push_back(font);
    return fontNumber(int(fonts.size()) - 1);
}

int TWorkbookModel::findOrAddFill(const TFill &fill)
{
    const auto it = std::find(fills.begin(), fills.end(), fill);
    if (it != fills.end())
        return int(it - fills.begin());
    fills.push_back(fill);
    return int(fills.size()) - 1;
}

int TWorkbookModel::findOrAddBorder(const TBorder &border)
{
    const auto it = std::find(borders.begin(), borders.end(), border);
    if (it != borders.end())
        return int(it - borders.begin());
    borders.push_back(border);
    return int(borders.size()) - 1;
}

void TWorkbookModel::rehashCellFormats()
{
    m_cellFormatIndex.clear();
    for (int i = int(cellFormats.size()) - 1; i >= 0; --i)
        m_cellFormatIndex.insert(cellFormats[size_t(i)], i); // the first of equal formats wins
}

TWorkbookModel TWorkbookModel::fromTemplate()
{
    TWorkbookModel m;

    // Four identical fonts: Arial 10 pt, automatic colour.
    m.fonts.assign(4, TFont());

    // The number formats the template defines, with their euro signs.
    m.numberFormats.define(5, QStringLiteral("#,##0\\ \"€\";\\-#,##0\\ \"€\""));
    m.numberFormats.define(6, QStringLiteral("#,##0\\ \"€\";[Red]\\-#,##0\\ \"€\""));
    m.numberFormats.define(7, QStringLiteral("#,##0.00\\ \"€\";\\-#,##0.00\\ \"€\""));
    m.numberFormats.define(8, QStringLiteral("#,##0.00\\ \"€\";[Red]\\-#,##0.00\\ \"€\""));
    m.numberFormats.define(41, QStringLiteral("_-* #,##0\\ _€_-;\\-* #,##0\\ _€_-;_-* \"-\"\\ _€_-;_-@_-"));
    m.numberFormats.define(42, QStringLiteral("_-* #,##0\\ \"€\"_-;\\-* #,##0\\ \"€\"_-;_-* \"-\"\\ \"€\"_-;_-@_-"));
    m.numberFormats.define(43, QStringLiteral("_-* #,##0.00\\ _€_-;\\-* #,##0.00\\ _€_-;_-* \"-\"??\\ _€_-;_-@_-"));
    m.numberFormats.define(
        44, QStringLiteral("_-* #,##0.00\\ \"€\"_-;\\-* #,##0.00\\ \"€\"_-;_-* \"-\"??\\ \"€\"_-;_-@_-"));

    // Style formats: Normal, fourteen font-only styles, then Comma .. Percent.
    m.styleFormats.push_back(templateStyle(0, 0, TApplyFlags::all()));
    for (int i = 1; i <= 14; ++i)
        m.styleFormats.push_back(templateStyle(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, fontOnly()));
    for (int numberFormat : { 43, 41, 44, 42, 9 })
        m.styleFormats.push_back(templateStyle(1, numberFormat, numberFormatOnly()));

    // One cell format, parent Normal, no part set apart.
    m.cellFormats.push_back(emptyFormat());

    m.fills.push_back(TFill());
    TFill grey;
    grey.pattern = TFillPattern::Gray125;
    m.fills.push_back(grey);
    m.borders.push_back(TBorder());

    // Named styles in the template's record order.
    m.namedStyles = { builtinStyle(3, 15), builtinStyle(6, 16), builtinStyle(4, 17), builtinStyle(7, 18),
        builtinStyle(0, 0), builtinStyle(5, 19) };

    TSheet sheet;
    sheet.name = QStringLiteral("Sheet1");
    m.sheets.push_back(std::move(sheet));

    m.properties.created = QDateTime(QDate(2004, 5, 16), QTime(0, 0), Qt::UTC);
    m.properties.lastSaved = m.properties.created;
    m.theme = TTheme::defaultTheme();
    m.rehashCellFormats();
    return m;
}
