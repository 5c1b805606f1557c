// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook object the converter fills cell by cell and saves: a new workbook from the
// empty-workbook template, cells set from text with type detection, and a save whose file
// format follows the file name (XLS, XLSX, macro-enabled XLSX or tab-separated text).
#pragma once

#include "RegionalSettings.h"
#include "TypeDetection.h"
#include "WorkbookModel.h"

#include <QChar>
#include <QString>
#include <QStringConverter>

#include <memory>

class QIODevice;
class XlsxSheetAhead;

// File formats of the general save.
enum class TFileFormat { Automatic, Xls, Text, Pxl, Xlsx, Xlsm };

class TExcelFile
{
public:
    TExcelFile();
    ~TExcelFile();
    TExcelFile(const TExcelFile &) = delete;
    TExcelFile &operator=(const TExcelFile &) = delete;

    // Replaces any open workbook with a new one made from the empty-workbook template;
    // sheetCount 1..65531 (further empty sheets follow the first), templateVersion 0..3.
    // The workbook detects, formats and shows its texts under settings, a copy kept
    // until the next StartNewFile: a change of the settings in force meanwhile (the
    // desktop's, while the window's event loop runs) does not reach it half-way.
    void StartNewFile(
        int sheetCount = 1, int templateVersion = 0, const TFormatSettings &settings = RegionalSettings::current());
    bool IsOpen() const { return m_open; }

    // Converts text (number, percentage, boolean, date or time, else string) and stores it
    // at row, col (1-based) of the active sheet, adjusting the cell's format to match.
    void SetCellFromText(int row, int col, const QString &text);
    // A cell's text made ready to store: what it means (unless it is stored as text) and
    // its shared-string hash. PrepareCell may run on any thread, for any number of cells
    // at once; SetPreparedCell then stores one as SetCellFromText (or, asText, as
    // SetCellValue) would have stored the text.
    struct TPreparedCell
    {
        QString text;
        TDetectedValue value;
        quint32 hash = 0;
    };
    static void PrepareCell(TPreparedCell &cell, const QString &text, bool asText, const TFormatSettings &settings);
    void SetPreparedCell(int row, int col, const TPreparedCell &cell);
    // Room for a table filled top to bottom, so that its lists grow once: rowCount rows
    // in the active sheet, and cellCount cells in row (1-based; created when missing).
    void ReserveRows(int rowCount);
    void ReserveCells(int row, int cellCount);
    // For a large table saved as XLSX: from here on the active sheet's part is made as its
    // rows are completed (WriteRowsAhead), and the rows written leave the model, which
    // holds only the rows not written yet. used is the used range all the sheet's rows
    // will have; the sheet must hold no row yet. Until the next StartNewFile the workbook
    // can be saved as XLSX only.
    void StartRowsAhead(const TSheetDimensions &used);
    // Writes the rows the active sheet holds into its part made ahead, and drops them.
    void WriteRowsAhead();
    bool RowsAhead() const { return bool(m_sheetAhead); }
    // Stores text as a string, without type detection (an empty text removes the cell).
    void SetCellValue(int row, int col, const QString &text);
    // Stores a number (a date is its serial).
    void SetCellNumber(int row, int col, double value);
    // Stores a boolean.
    void SetCellBoolean(int row, int col, bool value);
    // Sets the cell-format index of a cell (creating an empty formatted cell if needed).
    void SetCellFormat(int row, int col, int formatIndex);
    // The cell at row, col (1-based) of the active sheet, or nullptr.
    const TCell *GetCell(int row, int col) const;
    // The cell-format index a cell shows (0 for a missing cell).
    int GetCellFormat(int row, int col) const;
    // The text the cell displays by its number format ("" for a missing cell).
    QString GetCellText(int row, int col) const;

    // A cell format by value, and the index of an equal or newly added one.
    TCellFormat GetFormat(int formatIndex) const;
    int AddFormat(const TCellFormat &format);

    // Active sheet, 1-based.
    int ActiveSheet() const;
    void SetActiveSheet(int sheet);
    int SheetCount() const;

    // Saves with the automatic format, TAB as delimiter and UTF-8 text.
    void SaveToFile(const QString &fileName);
    // The general save: into a temporary file beside fileName, renamed over it when complete.
    void SaveToFile(
        const QString &fileName, TFileFormat fileFormat, QChar delimiter, QStringConverter::Encoding encoding);
    // Writes into an open device in the format given (the caller decides it: a name is
    // no format); no template-flag or file-name handling.
    void SaveToStream(QIODevice &out, TFileFormat fileFormat, QChar delimiter = u'\t',
        QStringConverter::Encoding encoding = QStringConverter::Utf8);
    // The format SaveToFile chooses for a file name.
    static TFileFormat FormatForFileName(const QString &fileName, TFileFormat defaultFormat = TFileFormat::Xls);

    // Replacing an existing file on save: off unless the caller has asked the user.
    bool AllowOverwritingFiles() const { return m_allowOverwriting; }
    void SetAllowOverwritingFiles(bool allow) { m_allowOverwriting = allow; }
    // The template flag (on for .xlt/.xltx/.xltm during their save).
    bool IsTemplate() const { return m_isTemplate; }
    void SetIsTemplate(bool isTemplate) { m_isTemplate = isTemplate; }
    // The file name of the last successful save ("" after StartNewFile).
    const QString &ActiveFileName() const { return m_fileName; }

    // The model the writers serialize. Throws "There is no open file." when closed.
    const TWorkbookModel &Model() const;
    TWorkbookModel &Model();

private:
    TSheet &activeSheet();
    const TSheet &activeSheet() const;
    void checkOpen() const;
    static void checkCell(int row, int col);
    // The cell at row/col of the active sheet, created (with the row's or column's format).
    TCell &ensureCell(TSheet &sheet, int row, int col);
    void releaseValue(TSheet &sheet, const TCell &cell);
    TCell &setString(TSheet &sheet, int row, int col, const QString &text, quint32 hash);
    void storeDetected(int row, int col, const QString &text, const TDetectedValue &value, quint32 hash);
    void removeCell(TSheet &sheet, int row, int col);
    int cellFormatWith(int formatIndex, int numberFormatId);
    int cellFormatWithWrap(int formatIndex);
    void prepareForSave();
    void selectActiveTab();
    // SaveToStream with the template flag the file name asks for, restored afterwards.
    void saveAs(QIODevice &out, const QString &fileName, TFileFormat fileFormat, QChar delimiter,
        QStringConverter::Encoding encoding);

    TWorkbookModel m_model;
    bool m_open = false;
    TFormatSettings m_settings = RegionalSettings::current();
    bool m_isTemplate = false;
    bool m_allowOverwriting = false;
    QString m_fileName;
    QHash<quint64, int> m_derivedFormats; // (source format, number format / wrap) -> format
    std::unique_ptr<XlsxSheetAhead> m_sheetAhead; // the active sheet's part, made ahead
};

// The object the converter uses; the name it is known by.
class TXlsFile : public TExcelFile
{
public:
    TXlsFile() = default;
};
