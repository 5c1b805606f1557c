// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory workbook that TExcelFile fills and the XLSX, XLS and delimited-text
// writers serialize. Plain structs with public fields; the writers only read them.
//
//   TWorkbookModel
//   ├── sheets[]            TSheet: name, visibility, window, page setup
//   │   └── rows[]          TRow (sorted by index, sparse): height, flags, format
//   │       └── cells[]     TCell (sorted by column): column, cell-format index, value
//   ├── sst                 TSST: distinct strings in order of first use, with counts
//   ├── cellFormats[]       TXFormat, index 0 = default cell format
//   ├── styleFormats[]      TXFormat, index 0 = "Normal"
//   ├── namedStyles[]       TNamedStyle -> a style format
//   ├── numberFormats       id -> format text (built-in table + defined ones)
//   ├── fonts[] fills[] borders[]
//   └── window, calculation, protection, properties, theme, template records
//
// Every index in the model is 0-based (row 1 of the interface is row 0 here).
#pragma once

#include "SharedStringTable.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

// ---------------------------------------------------------------- limits

namespace WorkbookLimits {
constexpr int maxRows = 1048576; // rows 1..maxRows in every cell operation
constexpr int maxColumns = 16384; // columns 1..maxColumns
constexpr int maxSheets = 65531; // StartNewFile's sheetCount
constexpr int maxStringLength = 32767; // checked by the writers, not when a cell is set
constexpr int defaultRowHeight = 255; // twips
constexpr int firstCustomFormatId = 164;
} // namespace WorkbookLimits

// ---------------------------------------------------------------- colours

// A colour as the formats store it.
struct TExcelColor
{
    enum Kind : quint8 { Automatic, Indexed, Rgb, Theme };
    Kind kind = Automatic;
    quint32 value = 0; // palette index (Indexed), 0xRRGGBB (Rgb) or theme colour number (Theme)
    double tint = 0.0;

    bool operator==(const TExcelColor &) const = default;
};

// ---------------------------------------------------------------- fonts

enum class TFontUnderline : quint8 { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class TFontScript : quint8 { Normal, Superscript, Subscript };
enum class TFontScheme : quint8 { None, Major, Minor };

struct TFont
{
    QString name = QStringLiteral("Arial");
    int height = 200; // twips (1/20 point)
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    bool strikeOut = false;
    bool outline = false;
    bool shadow = false;
    bool condense = false;
    bool extend = false;
    TFontUnderline underline = TFontUnderline::None;
    TFontScript script = TFontScript::Normal;
    TExcelColor color; // automatic: BIFF colour index 0x7FFF
    int family = 0;
    int charSet = 0;
    TFontScheme scheme = TFontScheme::None;

    bool bold() const { return weight >= 700; }
    double sizeInPoints() const { return height / 20.0; }
    bool operator==(const TFont &) const = default;
};

// ---------------------------------------------------------------- fills

// Pattern numbers as BIFF numbers them (0 none, 1 solid, ... 17 the 12.5 % grey).
enum class TFillPattern : quint8 {
    None = 0,
    Solid = 1,
    MediumGray = 2,
    DarkGray = 3,
    LightGray = 4,
    DarkHorizontal = 5,
    DarkVertical = 6,
    DarkDown = 7,
    DarkUp = 8,
    DarkGrid = 9,
    DarkTrellis = 10,
    LightHorizontal = 11,
    LightVertical = 12,
    LightDown = 13,
    LightUp = 14,
    LightGrid = 15,
    LightTrellis = 16,
    Gray125 = 17,
    Gray0625 = 18,
};

struct TFill
{
    TFillPattern pattern = TFillPattern::None;
    TExcelColor foreground; // automatic: BIFF index 64
    TExcelColor background; // automatic: BIFF index 65

    bool operator==(const TFill &) const = default;
};

// ---------------------------------------------------------------- borders

// Line styles as BIFF numbers them (0 none, 1 thin, 2 medium, ...).
enum class TBorderStyle : quint8 {
    None = 0,
    Thin,
    Medium,
    Dashed,
    Dotted,
    Thick,
    Double,
    Hair,
    MediumDashed,
    DashDot,
    MediumDashDot,
    DashDotDot,
    MediumDashDotDot,
    SlantedDashDot,
};

struct TBorderLine
{
    TBorderStyle style = TBorderStyle::None;
    TExcelColor color;

    bool operator==(const TBorderLine &) const = default;
};

struct TBorder
{
    TBorderLine left, right, top, bottom, diagonal;
    bool diagonalUp = false;
    bool diagonalDown = false;

    bool operator==(const TBorder &) const = default;
};

// ---------------------------------------------------------------- alignment, protection

enum class THorizontalAlignment : quint8 { General, Left, Center, Right, Fill, Justify, CenterContinuous, Distributed };
enum class TVerticalAlignment : quint8 { Top, Center, Bottom, Justify, Distributed };

struct TCellAlignment
{
    THorizontalAlignment horizontal = THorizontalAlignment::General;
    TVerticalAlignment vertical = TVerticalAlignment::Bottom;
    bool wrapText = false;
    int rotation = 0; // degrees as BIFF stores them (0..180, 255 = stacked)
    int indent = 0;
    int relativeIndent = 0;
    bool justifyLastLine = false;
    bool shrinkToFit = false;
    int readingOrder = 0; // 0 context, 1 left-to-right, 2 right-to-left

    bool isDefault() const { return *this == TCellAlignment(); }
    bool operator==(const TCellAlignment &) const = default;
};

struct TCellProtection
{
    bool locked = true;
    bool hidden = false;

    bool isDefault() const { return locked && !hidden; }
    bool operator==(const TCellProtection &) const = default;
};

// ---------------------------------------------------------------- XF entries

// The six "apply" flags, in the sense of the XLSX attributes:
//  - in a style format, true means the style includes that part (XLSX writes applyX="0"
//    only for false; BIFF sets the attribute bit for false);
//  - in a cell format, true means the cell sets that part apart from its style (XLSX
//    writes applyX="1" only for true; BIFF sets the attribute bit for true).
struct TApplyFlags
{
    bool numberFormat = false;
    bool font = false;
    bool fill = false;
    bool border = false;
    bool alignment = false;
    bool protection = false;

    static TApplyFlags all() { return { true, true, true, true, true, true }; }
    bool operator==(const TApplyFlags &) const = default;
};

// One cell format or style format, by indexes into the shared lists.
struct TXFormat
{
    int font = 0; // font number (see TWorkbookModel::fontAt; 4 is never used)
    int numberFormat = 0; // number-format id
    int fill = 0; // index into fills
    int border = 0; // index into borders
    TCellAlignment alignment;
    TCellProtection protection;
    int parentStyle = 0; // cell formats: index into styleFormats; style formats: -1
    TApplyFlags apply;
    bool quotePrefix = false;

    bool operator==(const TXFormat &) const = default;
};

size_t qHash(const TXFormat &format, size_t seed = 0) noexcept;

// A format by value: what a caller asks for when adding a cell format. The parent style
// and apply flags travel along so that a derived format keeps those of its source.
struct TCellFormat
{
    TFont font;
    TFill fill;
    TBorder border;
    QString format = QStringLiteral("General"); // number-format text
    TCellAlignment alignment;
    TCellProtection protection;
    int parentStyle = 0;
    TApplyFlags apply;

    bool operator==(const TCellFormat &) const = default;
};

// A named style (all of the template's are built in).
struct TNamedStyle
{
    QString name;
    int styleFormat = 0; // index into styleFormats
    int builtinId = -1; // 0 Normal, 1 RowLevel_, 2 ColLevel_, 3 Comma, ...; -1 user style
    int level = -1; // outline level for RowLevel_/ColLevel_ (0-based), else -1
    bool hidden = false;
    bool customBuiltin = false;

    bool isBuiltin() const { return builtinId >= 0; }
};

// Name of a built-in style by id ("Normal", "RowLevel_" + level + 1, ..., "Followed Hyperlink").
QString builtinStyleName(int builtinId, int level = 0);

// ---------------------------------------------------------------- number formats

// Ids 0..49 come from the built-in table; ids the model holds a text for (the template's
// 5..8 and 41..44, then 164 and up) override it and are the ones the writers store.
class TNumberFormats
{
public:
    // Built-in table with ids 14 and 22 made from a short-date pattern (Qt letters),
    // the date separator and the time separator.
    void setRegional(const QString &shortDatePattern, QChar dateSeparator, QChar timeSeparator);

    // Text of an id: a defined text, else the built-in one, else "General".
    QString text(int id) const;
    // True when the model holds a text for id (written as FORMAT / numFmt).
    bool isDefined(int id) const { return m_defined.count(id) != 0; }
    // True for ids 0..49 that the built-in table knows.
    bool isBuiltin(int id) const;
    // The formats the model holds a text for, by ascending id.
    const std::map<int, QString> &defined() const { return m_defined; }

    // Defines (or redefines) the text of an id.
    void define(int id, const QString &text) { m_defined[id] = text; }
    // The id showing this text (defined first, then built-in); a new text gets the next free
    // id from 164 on and is defined.
    int findOrAdd(const QString &text);

    static QString builtinText(int id); // the fixed built-in texts (not 14 and 22)

private:
    std::map<int, QString> m_defined;
    QString m_shortDate = QStringLiteral("mm/dd/YYYY"); // id 14
    QString m_dateTime = QStringLiteral("mm/dd/YYYY hh:mm"); // id 22
};

// ---------------------------------------------------------------- cells and rows

enum class TCellKind : quint8 { Blank, Number, String, Boolean, Error, Formula };

// BIFF error codes (#NULL! 0x00, #DIV/0! 0x07, #VALUE! 0x0F, #REF! 0x17, #NAME? 0x1D,
// #NUM! 0x24, #N/A 0x2A).
QString errorCodeText(quint8 code);

// The last computed value of a formula.
struct TFormula
{
    QString text; // without the leading "="
    TCellKind resultKind = TCellKind::Number; // Number, String, Boolean or Error
    double number = 0.0;
    QString string;
    bool boolean = false;
    quint8 error = 0;
};

// One cell: 16 bytes, so that two million of them stay small.
struct TCell
{
    quint16 column = 0; // 0-based
    TCellKind kind = TCellKind::Blank;
    qint32 format = 0; // index into cellFormats
    union {
        double number; // Number (a date is its serial)
        quint32 sstIndex; // String: entry in TSST (positions are final after a Pack)
        bool boolean; // Boolean
        quint8 error; // Error
        quint32 formulaIndex; // Formula: index into TSheet::formulas
    };

    TCell()
        : number(0.0)
    { }
};

// Row option bits, as the BIFF ROW record keeps them.
namespace RowFlags {
constexpr quint16 outlineLevelMask = 0x0007;
constexpr quint16 collapsed = 0x0010;
constexpr quint16 hidden = 0x0020;
constexpr quint16 customHeight = 0x0040; // height set by hand
constexpr quint16 formatted = 0x0080; // the row has a format (TRow::format)
} // namespace RowFlags

struct TRow
{
    int index = 0; // 0-based
    int height = WorkbookLimits::defaultRowHeight; // twips
    quint16 flags = 0; // RowFlags
    int format = -1; // cell-format index, -1 = none
    bool thickTop = false;
    bool thickBottom = false;
    bool phonetic = false;
    std::vector<TCell> cells; // sorted by column

    const TCell *findCell(int column) const;
    TCell *findCell(int column);
    bool hasFormat() const { return format >= 0; }
};

// A column record (the template has none).
struct TColumn
{
    int first = 0; // 0-based
    int last = 0;
    int width = 2925; // 1/256 character
    int format = 15; // cell-format index
    quint16 options = 0;
};

// ---------------------------------------------------------------- sheets

enum class TSheetVisibility : quint8 { Visible, Hidden, VeryHidden };
enum class TSheetType : quint8 { Worksheet, Chart, MacroSheet, VisualBasicModule };

struct TSheetSelection
{
    int pane = 3; // 3 = top left
    int activeRow = 0; // 0-based
    int activeColumn = 0;
    int activeRange = 0; // activeCellId
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0; // the one range
};

struct TSheetWindow
{
    quint16 options = 0x06B6; // WINDOW2 bits; 0x0200 selected, 0x0400 shown in the window
    int topRow = 0;
    int leftColumn = 0;
    int gridColorIndex = 64;
    int zoomPageBreak = 0;
    int zoomNormal = 0;
    std::optional<int> zoom; // SCL record, none in the template
    TSheetSelection selection;

    bool selected() const { return options & 0x0200; }
    void setSelected(bool on) { options = on ? (options | 0x0600) : (options & ~0x0600); }
    bool showGridLines() const { return options & 0x0002; }
    bool showHeadings() const { return options & 0x0004; }
    bool showZeros() const { return options & 0x0010; }
    bool defaultGridColor() const { return options & 0x0020; }
    bool showOutlineSymbols() const { return options & 0x0080; }
    bool showFormulas() const { return options & 0x0001; }
    bool rightToLeft() const { return options & 0x0040; }
};

struct TPageSetup
{
    int paperSize = 0;
    int scale = 255;
    int startPage = 1;
    int fitWidth = 1;
    int fitHeight = 1;
    quint16 options = 0x0004; // 0x0004: no printer settings
    int horizontalResolution = 0;
    int verticalResolution = 0;
    double headerMargin = 0.0;
    double footerMargin = 0.0;
    int copies = 0;
    QString header;
    QString footer;
    bool horizontalCenter = false;
    bool verticalCenter = false;
    std::optional<double> leftMargin, rightMargin, topMargin, bottomMargin; // inches
    bool alignWithMargins = false;
    bool scaleWithDoc = true;
    bool differentOddEven = false;
    bool differentFirst = false;

    bool noPrinterSettings() const { return options & 0x0004; }
};

struct TSheetDimensions
{
    bool empty = true; // no rows at all
    int firstRow = 0, lastRow = 0; // 0-based, inclusive
    int firstColumn = 0, lastColumn = 0; // 0-based, inclusive; 0..0 when no cells
};

struct TSheet
{
    QString name;
    TSheetVisibility visibility = TSheetVisibility::Visible;
    TSheetType type = TSheetType::Worksheet;
    std::vector<TRow> rows; // sorted by index, sparse
    std::vector<TColumn> columns; // sorted, none in the template
    std::vector<TFormula> formulas;

    // Sheet settings (the template's values).
    bool printHeaders = false;
    bool printGridLines = false;
    bool gridSet = true;
    int gutsRowWidth = 0, gutsColumnWidth = 0, gutsRowLevel = 0, gutsColumnLevel = 0;
    int defaultRowHeight = WorkbookLimits::defaultRowHeight; // twips
    quint16 defaultRowFlags = 0;
    quint16 wsBool = 0x04C1;
    int defaultColumnWidth = 10; // characters
    int phoneticFont = 0;
    quint16 phoneticSettings = 0x0037;
    TPageSetup pageSetup;
    TSheetWindow window;

    const TRow *findRow(int index) const;
    TRow *findRow(int index);
    // The row at index, created (default height, no flags) when missing, with room for
    // cellCount cells (-1: for as many as the row before holds).
    TRow &ensureRow(int index, qsizetype cellCount = -1);
    // Used range: rows that exist, columns that hold cells.
    TSheetDimensions dimensions() const;
    int lastUsedRow() const { return rows.empty() ? -1 : rows.back().index; } // -1 when none
    int lastUsedColumn() const; // -1 when none
};

// ---------------------------------------------------------------- workbook settings

struct TWorkbookWindow
{
    int left = 480, top = 135, width = 19980, height = 12660; // twips
    quint16 flags = 0x0038; // 0x01 hidden, 0x02 minimized, 0x08 h-scroll, 0x10 v-scroll, 0x20 tabs
    int activeSheet = 0; // 0-based
    int firstVisibleTab = 0;
    int selectedTabs = 1;
    int tabRatio = 600;

    bool hidden() const { return flags & 0x01; }
    bool minimized() const { return flags & 0x02; }
    bool showHorizontalScroll() const { return flags & 0x08; }
    bool showVerticalScroll() const { return flags & 0x10; }
    bool showSheetTabs() const { return flags & 0x20; }
};

struct TCalculationSettings
{
    int calcMode = 1; // 0 manual, 1 automatic, -1 automatic except tables
    int calcCount = 100;
    bool a1References = true; // REFMODE 1
    bool iterate = false;
    double delta = 0.001;
    bool saveRecalc = true;
    bool fullPrecision = true; // PRECISION 1
    quint32 recalcId = 92512;
};

struct TWorkbookProtection
{
    bool windowProtect = false;
    bool protect = false; // structure
    quint16 password = 0;
    bool prot4Rev = false;
    quint16 prot4RevPassword = 0;
};

// The template's own records that the XLS writer writes back "as loaded".
struct TTemplateRecords
{
    // The "last saved by" name: this program, neither the template author's nor the user's
    // login (which would leave the machine in every file); padded with spaces to 112 bytes.
    QString writeAccessUser = QStringLiteral("Cardimex");
    quint16 interfaceCodePage = 1200;
    quint16 codePage = 1200;
    quint16 fnGroupCount = 14;
    quint16 countryDefault = 34;
    quint16 countryWinIni = 34;
    bool backup = false;
    bool hideObjects = false;
    bool refreshAll = false;
    bool bookBool = false; // BOOKBOOL 0
    bool useSelfs = false;
};

// The document properties of the template's property streams.
struct TDocumentProperties
{
    int codePage = 1252;
    QString applicationName = QStringLiteral("Microsoft Excel");
    QString title, subject, author, keywords, comments, lastAuthor;
    QString manager, company, category;
    QDateTime created; // 16 May 2004 in the template (UTC)
    QDateTime lastSaved;
    int security = 0;
    bool scaleCrop = false, linksDirty = false, sharedDocument = false, hyperlinksChanged = false;
};

// The default theme the model supplies (the template has none).
struct TThemeColor
{
    QString name; // dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink
    QString systemColor; // "windowText"/"window" for dk1/lt1, else empty
    QString rgb; // six hex digits (the last colour for system colours)
};

struct TThemeScriptFont
{
    QString script; // "Jpan", "Hang", ...
    QString major;
    QString minor;
};

struct TTheme
{
    QString name = QStringLiteral("Office Theme");
    int version = 124226;
    QString colorSchemeName = QStringLiteral("Office");
    std::vector<TThemeColor> colors;
    QString fontSchemeName = QStringLiteral("Office");
    QString majorLatin = QStringLiteral("Cambria");
    QString minorLatin = QStringLiteral("Calibri");
    std::vector<TThemeScriptFont> scriptFonts; // in the order written
    QString formatSchemeName = QStringLiteral("Office");

    static TTheme defaultTheme();
};

// ---------------------------------------------------------------- the workbook

struct TWorkbookModel
{
    std::vector<TSheet> sheets;
    TSST sst;
    std::vector<TXFormat> cellFormats; // 0 = the default cell format
    std::vector<TXFormat> styleFormats; // 0 = Normal
    std::vector<TNamedStyle> namedStyles;
    TNumberFormats numberFormats;
    std::vector<TFont> fonts; // dense list; see fontAt for the numbering
    std::vector<TFill> fills; // 0 none, 1 the 12.5 % grey
    std::vector<TBorder> borders; // 0 no lines
    TWorkbookWindow window;
    TCalculationSettings calculation;
    TWorkbookProtection protection;
    TTemplateRecords templateRecords;
    TDocumentProperties properties;
    TTheme theme;
    bool date1904 = false;

    // Font numbers follow the BIFF numbering, where 4 is reserved: fonts[0..3] are numbers
    // 0..3, fonts[4] is number 5, and so on.
    static int fontNumber(int listIndex) { return listIndex < 4 ? listIndex : listIndex + 1; }
    static int fontListIndex(int number) { return number < 4 ? number : number - 1; }
    // The font of a number; font 0 when the number is out of range or 4.
    const TFont &fontAt(int number) const;

    // A format by value (cell or style format), its parts looked up.
    TCellFormat expand(const TXFormat &format) const;
    // The cell-format index of an equal cell format, or a new one appended at the end.
    int findOrAddCellFormat(const TXFormat &format);
    // The same for a format given by value (fonts, fills, borders, number format found or added).
    int findOrAddCellFormat(const TCellFormat &format);
    int findOrAddFont(const TFont &font); // returns a font number
    int findOrAddFill(const TFill &fill);
    int findOrAddBorder(const TBorder &border);

    // The model of the empty-workbook template: one sheet "Sheet1", 4 fonts, 8 defined
    // number formats, 20 style formats, 1 cell format, 6 named styles, the default theme.
    static TWorkbookModel fromTemplate();

    // Rebuilds the cell-format hash (after editing cellFormats directly).
    void rehashCellFormats();

private:
    QHash<TXFormat, int> m_cellFormatIndex;
};
