// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a workbook package, one function each; every function writes its part's
// root element into a serializer that the package has started (declaration written).
#pragma once

#include "WorkbookModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class XmlSerializer;

namespace XlsxParts {

// xl/workbook.xml: file version, book properties, window, the sheet list.
void writeWorkbook(XmlSerializer &xml, const TWorkbookModel &model);
// xl/sharedStrings.xml: every entry of the table in order. Throws for a string over
// 32767 characters.
void writeSharedStrings(XmlSerializer &xml, const TSST &table);
// xl/theme/theme1.xml.
void writeTheme(XmlSerializer &xml, const TTheme &theme);
// xl/styles.xml: number formats, fonts, fills, borders, formats and named styles.
void writeStyles(XmlSerializer &xml, const TWorkbookModel &model);
// xl/worksheets/sheetN.xml.
void writeWorksheet(XmlSerializer &xml, const TSheet &sheet, const TWorkbookModel &model);
// The same in three steps, for a sheet whose rows leave it as they are written
// (XlsxSheetAhead): the start, up to the rows, with the used range of all the rows to
// come; the rows the sheet holds, any number of times; the end.
void writeWorksheetStart(XmlSerializer &xml, const TSheet &sheet, const TSheetDimensions &used);
void writeWorksheetRows(XmlSerializer &xml, const TSheet &sheet);
void writeWorksheetEnd(XmlSerializer &xml, const TSheet &sheet);
// docProps/core.xml; savedUtc is the time of the save in UTC.
void writeCoreProperties(XmlSerializer &xml, const TDocumentProperties &properties, const QDateTime &savedUtc);
// docProps/app.xml; version is the program's version text ("1.2.3.4", tag allowed).
void writeAppProperties(XmlSerializer &xml, const TWorkbookModel &model, const QString &version);

// "A", "Z", "AA", "XFD" for 0-based columns.
QByteArray columnName(int column);
// "A1" for 0-based row and column.
QByteArray cellReference(int row, int column);
// The used range of a sheet as written in dimension: "A1", "B2" or "A1:V100".
QByteArray dimensionReference(const TSheet &sheet);
QByteArray dimensionReference(const TSheetDimensions &used);
// The default column width in characters (as 1/256 units / 256) for a width in characters.
double defaultColumnWidth(int characters);
// The version as spreadsheet programs show it: "1.2.3.4" gives "01.0002".
QString appVersion(const QString &version);
// 2014-11-19T04:45:29Z
QString w3cdtf(const QDateTime &utc);

} // namespace XlsxParts
