// SPDX-License-Identifier: GPL-3.0-or-later
// TExcelFile: the workbook object's operations over the model: opening from the template,
// setting cells (with type detection), and saving by the file name's extension.
#include "ExcelFile.h"

#include "CardimexError.h"
#include "DelimitedTextWriter.h"
#include "NumberFormatRender.h"
#include "OutputFile.h"
#include "RegionalSettings.h"
#include "TypeDetection.h"
#include "WorkbookMessages.h"
#include "XlsWriter.h"
#include "XlsxSheetAhead.h"
#include "XlsxWriter.h"

#include <QFileInfo>

#include <algorithm>

// Key of a derived format in the cache: the source format and what was changed.
static quint64 derivedKey(int formatIndex, quint32 change)
{
    // The index takes the high 32 bits and the change the low 32, so two different pairs never
    // share a key: format 3 with number format 14 gives 0x000000030000000E. The inner cast to
    // quint32 keeps a negative index from spreading its sign.
    return (quint64(quint32(formatIndex)) << 32) | change;
}

// Stands in the low half of the key where cellFormatWith puts a number format id. An id of -1
// would cast to the same value, so that method must not be given one.
static constexpr quint32 wrapChange = 0xFFFFFFFFu;

// Restores the template flag when a save ends, however it ends.
namespace {
// A save to a file sets the flag from the file's extension, for that save alone. The destructor
// also runs while an exception unwinds, so a writer that throws leaves the flag as the caller had
// set it.
class TemplateFlagGuard
{
public:
    explicit TemplateFlagGuard(TExcelFile &book)
        : m_book(book)
        , m_saved(book.IsTemplate())
    { }
    ~TemplateFlagGuard() { m_book.SetIsTemplate(m_saved); }
    TemplateFlagGuard(const TemplateFlagGuard &) = delete;
    TemplateFlagGuard &operator=(const TemplateFlagGuard &) = delete;

private:
    TExcelFile &m_book;
    // Read at construction, so the guard has to be created before the flag is changed.
    bool m_saved;
};
} // namespace

// ---------------------------------------------------------------- opening

TExcelFile::TExcelFile() = default;
TExcelFile::~TExcelFile() = default;

// Both arguments are checked before the first member changes, so a refused call leaves a workbook
// that is already open as it was.
void TExcelFile::StartNewFile(int sheetCount, int templateVersion, const TFormatSettings &settings)
{
    if (sheetCount < 1 || sheetCount > WorkbookLimits::maxSheets) {
        throw EXlsError(
            WorkbookMessages::invalidParameter(QStringLiteral("sheetCount"), sheetCount, 1, WorkbookLimits::maxSheets));
    }
    if (templateVersion < 0 || templateVersion > 3)
        throw EXlsError(WorkbookMessages::invalidParameter(QStringLiteral("templateVersion"), templateVersion, 0, 3));
    m_fileName.clear();
    // The four template versions differ only in the streams no output uses: every version
    // gives the same model.
    m_model = TWorkbookModel::fromTemplate();
    m_settings = settings;
    // Has to follow the assignment of m_model, which replaces the number formats along with
    // everything else in the model.
    m_model.numberFormats.setRegional(settings.shortDateFormat, settings.dateSeparator, settings.timeSeparator);
    // The template's model is taken to bring the first sheet, so the count starts at 2: a
    // sheetCount of 3 adds Sheet2 and Sheet3, and a sheetCount of 1 adds nothing.
    for (int i = 2; i <= sheetCount; ++i) {
        TSheet sheet;
        sheet.name = QStringLiteral("Sheet%1").arg(i);
        sheet.window.setSelected(false);
        m_model.sheets.push_back(std::move(sheet));
    }
    // The cached values are indexes into the former model's cell formats. Kept, they would give
    // cells of the new model unrelated formats.
    m_derivedFormats.clear();
    m_sheetAhead.reset();
    m_open = true;
}

// ---------------------------------------------------------------- cell access

void TExcelFile::checkOpen() const
{
    if (!m_open)
        throw EXlsError(WorkbookMessages::noOpenFile());
}

// Rows and columns count from 1 in the public methods and from 0 in the model, hence the "- 1"
// wherever a checked position is handed on. The private cell methods cast the column to 16 bits
// without a check of their own and rely on this one.
void TExcelFile::checkCell(int row, int col)
{
    if (row < 1 || row > WorkbookLimits::maxRows)
        throw EXlsError(WorkbookMessages::invalidRowIndex(row));
    if (col < 1 || col > WorkbookLimits::maxColumns)
        throw EXlsError(WorkbookMessages::invalidColumnIndex(col));
}

const TWorkbookModel &TExcelFile::Model() const
{
    checkOpen();
    return m_model;
}

// Changes made through this reference pass by the checks of the setters. Cell formats may be added
// but not removed or reordered, since cells and m_derivedFormats hold their indexes.
TWorkbookModel &TExcelFile::Model()
{
    checkOpen();
    return m_model;
}

// Checks neither that a workbook is open nor that the index is in range: callers run checkOpen
// first, and SetActiveSheet refuses numbers outside the sheet count.
TSheet &TExcelFile::activeSheet()
{
    return m_model.sheets[size_t(m_model.window.activeSheet)];
}

const TSheet &TExcelFile::activeSheet() const
{
    return m_model.sheets[size_t(m_model.window.activeSheet)];
}

int TExcelFile::ActiveSheet() const
{
    checkOpen();
    return m_model.window.activeSheet + 1;
}

void TExcelFile::SetActiveSheet(int sheet)
{
    checkOpen();
    if (sheet < 1 || sheet > SheetCount())
        throw EXlsError(WorkbookMessages::invalidParameter(QStringLiteral("sheet"), sheet, 1, SheetCount()));
    // Setting the same sheet again is allowed: with sheet index 0 written ahead, sheet 1 passes
    // and sheet 2 throws.
    if (m_sheetAhead && sheet - 1 != m_sheetAhead->sheetIndex())
        throw EXlsError(QStringLiteral("Internal error in the sheet written ahead.")); // its tab is selected
    m_model.window.activeSheet = sheet - 1;
}

int TExcelFile::SheetCount() const
{
    checkOpen();
    return int(m_model.sheets.size());
}

// Returns the cell at a position counted from 1, inserting it at its sorted place if the row has
// none there. An insertion can move the row's other cells in memory, so a reference from an
// earlier call must not be used after the next one for that row.
TCell &TExcelFile::ensureCell(TSheet &sheet, int row, int col)
{
    TRow &r = sheet.ensureRow(row - 1);
    const auto column = quint16(col - 1);
    std::vector<TCell> &cells = r.cells;
    std::vector<TCell>::iterator it;
    // Cells come left to right: appending is the common case.
    if (cells.empty() || cells.back().column < column) {
        it = cells.insert(cells.end(), TCell());
    } else {
        // Finds the first cell that is not left of the column: with cells in columns 0, 2 and 5
        // and column 3 wanted, it stops at 5 and the new cell goes before it. This search,
        // findCell's callers and the writers count on the ascending order.
        it = std::lower_bound(
            cells.begin(), cells.end(), column, [](const TCell &cell, quint16 c) { return cell.column < c; });
        // An existing cell comes back with its old value and format; the caller has to release the
        // value before overwriting it.
        if (it != cells.end() && it->column == column)
            return *it;
        it = cells.insert(it, TCell());
    }
    it->column = column;
    // A new cell takes the row's format, else the column's, else the default format.
    if (r.hasFormat()) {
        it->format = r.format;
        return *it;
    }
    // Both ends of a column range belong to it, and the first range that holds the column decides.
    // Without a match the cell keeps the format it was constructed with.
    for (const TColumn &c : sheet.columns) {
        if (c.first <= column && column <= c.last) {
            it->format = c.format;
            break;
        }
    }
    return *it;
}

// A string cell owns one reference to its entry in the string table; the other kinds own none. The
// cell itself is not changed here, so the caller must give it a new value or erase it at once, or
// the same reference would be released twice.
void TExcelFile::releaseValue(TSheet &, const TCell &cell)
{
    if (cell.kind == TCellKind::String)
        m_model.sst.ReleaseReference(cell.sstIndex);
}

void TExcelFile::removeCell(TSheet &sheet, int row, int col)
{
    TRow &r = sheet.ensureRow(row - 1);
    const auto column = quint16(col - 1);
    if (r.cells.empty() || r.cells.back().column < column)
        return; // cells come left to right: an empty one of a row being filled is no cell yet
    const auto it = std::lower_bound(
        r.cells.begin(), r.cells.end(), column, [](const TCell &cell, quint16 c) { return cell.column < c; });
    if (it == r.cells.end() || it->column != column)
        return;
    // Has to come before the erase, which destroys the index of the string to release. The cell's
    // format goes too: a value set here later starts again from the row's or column's format.
    releaseValue(sheet, *it);
    r.cells.erase(it);
}

// The hash must be TSST::HashOf of this very text. It is a parameter so that PrepareCell can
// compute it ahead of the storing.
TCell &TExcelFile::setString(TSheet &sheet, int row, int col, const QString &text, quint32 hash)
{
    TCell &cell = ensureCell(sheet, row, col);
    // Add before releasing: setting a cell to its own text must not drop the entry.
    const quint32 index = m_model.sst.AddReference(text, hash);
    // Reads the cell's old kind and string index, so both may be overwritten only after this call.
    releaseValue(sheet, cell);
    cell.kind = TCellKind::String;
    cell.sstIndex = index;
    return cell;
}

// Gives the index of a format that equals formatIndex in all but its number format, adding one to
// the model if needed. Cells share formats by index, so the change is made to a copy; editing the
// entry in place would alter each cell that uses it.
int TExcelFile::cellFormatWith(int formatIndex, int numberFormatId)
{
    if (formatIndex < 0 || formatIndex >= int(m_model.cellFormats.size()))
        formatIndex = 0;
    const auto key = derivedKey(formatIndex, quint32(numberFormatId));
    const auto cached = m_derivedFormats.constFind(key);
    if (cached != m_derivedFormats.constEnd())
        return cached.value();
    TXFormat format = m_model.cellFormats[size_t(formatIndex)];
    int result = formatIndex;
    // Compares the format texts, not the ids: a format whose number format has another id but the
    // same text is kept, and no duplicate is added.
    if (m_model.numberFormats.text(format.numberFormat) != m_model.numberFormats.text(numberFormatId)) {
        format.numberFormat = numberFormatId;
        result = m_model.findOrAddCellFormat(format);
    }
    // An unchanged index is cached as well, which spares the comparison of texts for the next cell
    // with the same pair.
    m_derivedFormats.insert(key, result);
    return result;
}

int TExcelFile::cellFormatWithWrap(int formatIndex)
{
    if (formatIndex < 0 || formatIndex >= int(m_model.cellFormats.size()))
        formatIndex = 0;
    const auto key = derivedKey(formatIndex, wrapChange);
    const auto cached = m_derivedFormats.constFind(key);
    if (cached != m_derivedFormats.constEnd())
        return cached.value();
    TXFormat format = m_model.cellFormats[size_t(formatIndex)];
    int result = formatIndex;
    // A format that wraps already is its own result.
    if (!format.alignment.wrapText) {
        format.alignment.wrapText = true;
        result = m_model.findOrAddCellFormat(format);
    }
    m_derivedFormats.insert(key, result);
    return result;
}

void TExcelFile::SetCellFromText(int row, int col, const QString &text)
{
    checkOpen();
    checkCell(row, col);
    const TDetectedValue value = TypeDetection::detect(text, m_settings);
    storeDetected(row, col, text, value, value.kind == TDetectedKind::String ? TSST::HashOf(text) : 0);
}

// Does the part of SetCellFromText that needs no workbook: it reads no member, only its arguments.
// The settings should equal those given to StartNewFile, because storing a date compares its text
// under the workbook's own settings.
void TExcelFile::PrepareCell(TPreparedCell &cell, const QString &text, bool asText, const TFormatSettings &settings)
{
    // As text: what SetCellValue stores, a string without wrapping, or no cell.
    cell.text = text;
    cell.value = asText ? TDetectedValue { text.isEmpty() ? TDetectedKind::Empty : TDetectedKind::String }
                        : TypeDetection::detect(text, settings);
    cell.hash = cell.value.kind == TDetectedKind::String ? TSST::HashOf(text) : 0;
}

// The stored hash and detected value are used without another look at the text, so the text must
// not be changed after PrepareCell.
void TExcelFile::SetPreparedCell(int row, int col, const TPreparedCell &cell)
{
    checkOpen();
    checkCell(row, col);
    storeDetected(row, col, cell.text, cell.value, cell.hash);
}

void TExcelFile::ReserveRows(int rowCount)
{
    checkOpen();
    // Sets aside capacity only and adds no row. The count is a hint and is clamped, not refused:
    // -5 becomes 0, and a count above the limit becomes the limit.
    activeSheet().rows.reserve(size_t(std::clamp(rowCount, 0, WorkbookLimits::maxRows)));
}

void TExcelFile::ReserveCells(int row, int cellCount)
{
    checkOpen();
    // Only the row is in question here; column 1 merely satisfies the check.
    checkCell(row, 1);
    activeSheet().ensureRow(row - 1, std::clamp(cellCount, 0, WorkbookLimits::maxColumns));
}

// Begins the writing of the active sheet before the save. The order is this call once, then
// WriteRowsAhead as often as wanted, then SaveToStream, which finishes the sheet; until
// StartNewFile drops it, a second start throws.
void TExcelFile::StartRowsAhead(const TSheetDimensions &used)
{
    checkOpen();
    if (m_sheetAhead)
        throw EXlsError(QStringLiteral("Internal error in the sheet written ahead."));
    // The part's start shows whether the sheet is the selected tab: as the save makes it.
    selectActiveTab();
    m_sheetAhead = std::make_unique<XlsxSheetAhead>(m_model.window.activeSheet, activeSheet(), used);
}

void TExcelFile::WriteRowsAhead()
{
    checkOpen();
    if (!m_sheetAhead || m_sheetAhead->sheetIndex() != m_model.window.activeSheet)
        throw EXlsError(QStringLiteral("Internal error in the sheet written ahead."));
    m_sheetAhead->writeRows(activeSheet());
}

// Puts a detected value into the active sheet. Each branch that overwrites a cell releases the old
// value before it changes the kind, since the release goes by the old kind.
void TExcelFile::storeDetected(int row, int col, const QString &text, const TDetectedValue &value, quint32 hash)
{
    const TFormatSettings &settings = m_settings;
    TSheet &sheet = activeSheet();
    switch (value.kind) {
    case TDetectedKind::Empty:
        removeCell(sheet, row, col);
        return;
    case TDetectedKind::String: {
        TCell &cell = setString(sheet, row, col, text, hash);
        // Wrapping is added to the format the cell already has, be it its own or one taken over
        // from the row or column, so the rest of that format survives.
        if (value.wrapText)
            cell.format = cellFormatWithWrap(cell.format);
        return;
    }
    case TDetectedKind::Number: {
        TCell &cell = ensureCell(sheet, row, col);
        releaseValue(sheet, cell);
        cell.kind = TCellKind::Number;
        cell.number = value.number;
        // A negative id means that the detection chose no number format; the cell then keeps its
        // own.
        if (value.numberFormat >= 0)
            cell.format = cellFormatWith(cell.format, value.numberFormat);
        return;
    }
    case TDetectedKind::Boolean: {
        TCell &cell = ensureCell(sheet, row, col);
        releaseValue(sheet, cell);
        cell.kind = TCellKind::Boolean;
        cell.boolean = value.boolean;
        return;
    }
    case TDetectedKind::Date: {
        TCell &cell = ensureCell(sheet, row, col);
        releaseValue(sheet, cell);
        // A date is stored as a plain serial number. Only the cell's number format makes it show
        // as a date, which is why the format is settled below.
        cell.kind = TCellKind::Number;
        cell.number = value.number;
        // A format that already shows the text as typed stays; otherwise the separators
        // in the text choose one.
        // (General shows the serial as a number, never a date text: no need to format it.)
        const int current = cell.format >= 0 && cell.format < int(m_model.cellFormats.size()) ? cell.format : 0;
        const int currentId = m_model.cellFormats[size_t(current)].numberFormat;
        // The comparison is exact: if the cell's format renders the serial as 05.03.2024 and
        // 5.3.2024 was typed, the format counts as unfit and another is derived from the typed
        // text.
        if (currentId == 0
            || NumberFormatRender::formatNumber(value.number, m_model.numberFormats.text(currentId), settings) != text)
            cell.format = cellFormatWith(cell.format, TypeDetection::dateFormatId(text, settings));
        return;
    }
    }
}

// Stores the text without type detection, so "007" stays these three characters and does not
// become the number 7. An empty text removes the cell together with its format.
void TExcelFile::SetCellValue(int row, int col, const QString &text)
{
    checkOpen();
    checkCell(row, col);
    TSheet &sheet = activeSheet();
    if (text.isEmpty()) {
        removeCell(sheet, row, col);
        return;
    }
    setString(sheet, row, col, text, TSST::HashOf(text));
}

// Leaves the format alone: a number set in a cell that has a date format shows as a date.
void TExcelFile::SetCellNumber(int row, int col, double value)
{
    checkOpen();
    checkCell(row, col);
    TSheet &sheet = activeSheet();
    TCell &cell = ensureCell(sheet, row, col);
    releaseValue(sheet, cell);
    cell.kind = TCellKind::Number;
    cell.number = value;
}

void TExcelFile::SetCellBoolean(int row, int col, bool value)
{
    checkOpen();
    checkCell(row, col);
    TSheet &sheet = activeSheet();
    TCell &cell = ensureCell(sheet, row, col);
    releaseValue(sheet, cell);
    cell.kind = TCellKind::Boolean;
    cell.boolean = value;
}

void TExcelFile::SetCellFormat(int row, int col, int formatIndex)
{
    checkOpen();
    checkCell(row, col);
    // An index out of range is an error here, whereas GetFormat falls back to format 0.
    if (formatIndex < 0 || formatIndex >= int(m_model.cellFormats.size())) {
        throw EXlsError(WorkbookMessages::invalidParameter(
            QStringLiteral("formatIndex"), formatIndex, 0, qint64(m_model.cellFormats.size()) - 1));
    }
    ensureCell(activeSheet(), row, col).format = formatIndex;
}

// Null means that the row or the cell does not exist; a position outside the sheet limits throws
// instead. The pointer leads into the model and holds only until cells or rows are added or
// removed.
const TCell *TExcelFile::GetCell(int row, int col) const
{
    checkOpen();
    checkCell(row, col);
    const TRow *r = activeSheet().findRow(row - 1);
    return r ? r->findCell(col - 1) : nullptr;
}

int TExcelFile::GetCellFormat(int row, int col) const
{
    const TCell *cell = GetCell(row, col);
    // A missing cell reports format 0 even where its row or column has a format of its own, which
    // a cell created there would take.
    return cell ? cell->format : 0;
}

QString TExcelFile::GetCellText(int row, int col) const
{
    const TCell *cell = GetCell(row, col);
    if (!cell)
        return QString();
    return DelimitedText::displayText(m_model, activeSheet(), *cell, m_settings);
}

TCellFormat TExcelFile::GetFormat(int formatIndex) const
{
    checkOpen();
    if (formatIndex < 0 || formatIndex >= int(m_model.cellFormats.size()))
        formatIndex = 0;
    return m_model.expand(m_model.cellFormats[size_t(formatIndex)]);
}

int TExcelFile::AddFormat(const TCellFormat &format)
{
    checkOpen();
    return m_model.findOrAddCellFormat(format);
}

// ---------------------------------------------------------------- saving

TFileFormat TExcelFile::FormatForFileName(const QString &fileName, TFileFormat defaultFormat)
{
    // Only the last part of the path counts, so the dot in "v1.2/report" does not pass for the
    // start of an extension.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension keeps its dot and is lowered: "Book.XLSX" gives ".xlsx", and "a.b.csv" gives
    // ".csv".
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    if (extension == u".xls" || extension == u".xlt")
        return TFileFormat::Xls;
    if (extension == u".xlsx" || extension == u".xltx")
        return TFileFormat::Xlsx;
    if (extension == u".xlsm" || extension == u".xltm")
        return TFileFormat::Xlsm;
    if (extension == u".csv" || extension == u".txt")
        return TFileFormat::Text;
    if (extension == u".pxl")
        return TFileFormat::Pxl;
    return defaultFormat;
}

void TExcelFile::prepareForSave()
{
    // Drop the strings no cell uses any more and renumber the cells that use the rest.
    const std::vector<qint64> map = m_model.sst.Pack();
    bool moved = false;
    // Stops at the first number that changed. If none did, the walk over every cell of every sheet
    // is spared.
    for (size_t i = 0; i < map.size() && !moved; ++i)
        moved = map[i] != qint64(i);
    // Rows written ahead keep their numbers: a string dropped before them would leave the
    // part naming the wrong strings.
    if (moved && m_sheetAhead)
        throw EXlsError(QStringLiteral("Internal error in the sheet written ahead."));
    if (moved) {
        for (TSheet &sheet : m_model.sheets) {
            for (TRow &row : sheet.rows) {
                for (TCell &cell : row.cells) {
                    // Only string cells refer to the table; a formula's string result is kept with
                    // the formula. The lookup has no bounds check and relies on each string cell
                    // naming an entry that existed before the packing.
                    if (cell.kind == TCellKind::String)
                        cell.sstIndex = quint32(map[cell.sstIndex]);
                }
            }
        }
    }
    selectActiveTab();
}

void TExcelFile::selectActiveTab()
{
    // The active sheet is the only selected tab; very hidden sheets are left alone.
    for (size_t i = 0; i < m_model.sheets.size(); ++i) {
        TSheet &sheet = m_model.sheets[i];
        if (sheet.visibility != TSheetVisibility::VeryHidden)
            sheet.window.setSelected(int(i) == m_model.window.activeSheet);
    }
    // Matches the single flag set in the loop.
    m_model.window.selectedTabs = 1;
}

void TExcelFile::SaveToStream(
    QIODevice &out, TFileFormat fileFormat, QChar delimiter, QStringConverter::Encoding encoding)
{
    checkOpen();
    if (m_sheetAhead) {
        // The rows written ahead are in no model any other writer could read.
        if (fileFormat != TFileFormat::Xlsx && fileFormat != TFileFormat::Xlsm)
            throw EXlsError(QStringLiteral("Internal error in the sheet written ahead."));
        // Comes before finish, so that the rest of the sheet is written with the final string
        // numbers and a change of numbers is refused before anything reaches the stream.
        prepareForSave();
        // The finished part is kept, so a second save reuses it and does not finish it again.
        if (!m_sheetAhead->isFinished())
            m_sheetAhead->finish(m_model.sheets[size_t(m_sheetAhead->sheetIndex())]);
        WriteXlsx(Model(), out, fileFormat == TFileFormat::Xlsm, m_isTemplate, m_sheetAhead.get());
        return;
    }
    prepareForSave();
    switch (fileFormat) {
    // A stream has no name to go by, so Automatic means xls here. SaveToFile resolves Automatic by
    // the extension before it comes to this.
    case TFileFormat::Automatic:
    case TFileFormat::Xls:
        WriteXls(Model(), out);
        break;
    case TFileFormat::Xlsx:
        WriteXlsx(Model(), out, false, m_isTemplate);
        break;
    case TFileFormat::Xlsm:
        WriteXlsx(Model(), out, true, m_isTemplate);
        break;
    case TFileFormat::Text:
        // Only this format uses the delimiter and the encoding. It writes the active sheet alone,
        // with formula guarding on by the parameter's default.
        DelimitedText::write(m_model, activeSheet(), out, delimiter, encoding, m_settings);
        break;
    case TFileFormat::Pxl:
        throw EXlsError(QStringLiteral("the Pocket Excel format (.pxl) is not supported")); // the caller names the file
    }
}

void TExcelFile::SaveToFile(const QString &fileName)
{
    // The tab and UTF-8 matter only if the name leads to the text format; a ".csv" name saved this
    // way therefore gets tabs, not commas.
    SaveToFile(fileName, TFileFormat::Automatic, u'\t', QStringConverter::Utf8);
}

void TExcelFile::saveAs(QIODevice &out, const QString &fileName, TFileFormat fileFormat, QChar delimiter,
    QStringConverter::Encoding encoding)
{
    TemplateFlagGuard templateFlag(*this);
    // suffix() gives the extension without its dot, unlike the string FormatForFileName compares.
    // An extension in neither list leaves the flag as the caller set it, even if an Excel format
    // was asked for explicitly.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == u"xlt" || extension == u"xltx" || extension == u"xltm")
        m_isTemplate = true;
    else if (extension == u"xls" || extension == u"xlsx" || extension == u"xlsm")
        m_isTemplate = false;
    SaveToStream(out, fileFormat, delimiter, encoding);
}

// The workbook library's wording of a file that could not be written.
static QString saveFailure(const OutputFile::EOutputFileError &error)
{
    using Cause = OutputFile::EOutputFileError::Cause;
    const QString &fileName = error.fileName();
    switch (error.cause()) {
    case Cause::NoName:
        return WorkbookMessages::cannotCreateFile(fileName, QStringLiteral("No file name was given."));
    case Cause::Folder:
        return WorkbookMessages::cannotCreateFile(fileName, QStringLiteral("It is a folder."));
    case Cause::Exists:
        return WorkbookMessages::fileExists(fileName);
    case Cause::Create:
        return WorkbookMessages::cannotCreateFile(fileName, error.reason());
    case Cause::Link:
    case Cause::Special: {
        // The reason is a clause ("it is a device, ..."): made a sentence here.
        QString sentence = error.reason() + u'.';
        // The full stop just added means that there is a first character even if the reason is
        // empty. "it is a device" becomes "It is a device."
        sentence[0] = sentence[0].toUpper();
        return WorkbookMessages::cannotCreateFile(fileName, sentence);
    }
    case Cause::Write:
        break;
    }
    return WorkbookMessages::cannotWriteFile(fileName, error.reason());
}

void TExcelFile::SaveToFile(
    const QString &fileName, TFileFormat fileFormat, QChar delimiter, QStringConverter::Encoding encoding)
{
    checkOpen();
    const TFileFormat format = fileFormat == TFileFormat::Automatic ? FormatForFileName(fileName) : fileFormat;
    // Refused before the output file is touched, and with the file's name in the message, which
    // SaveToStream could not give.
    if (format == TFileFormat::Pxl)
        throw EXlsError(WorkbookMessages::pocketExcelNotSupported(fileName));
    try {
        OutputFile::writeAtomically(fileName, m_allowOverwriting,
            [&](QIODevice &file) { saveAs(file, fileName, format, delimiter, encoding); });
    } catch (const OutputFile::EOutputFileError &error) {
        throw EXlsError(saveFailure(error));
    } catch (const EXlsError &) {
        // Stands before the handler for CardimexError, so that a message already in the workbook's
        // wording is passed on and not wrapped in a second one.
        throw;
    } catch (const CardimexError &e) {
        // The stream's own failure: the writers give the device's reason alone.
        throw EXlsError(WorkbookMessages::cannotWriteFile(fileName, e.message()));
    }
    // Reached only after a successful write; a failed save keeps the former name.
    m_fileName = fileName;
}
