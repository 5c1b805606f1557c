// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of the XLSX package writer: the model of a workbook written as an Office
// Open XML spreadsheet package into a seekable device.
#pragma once

class QIODevice;
class XlsxSheetAhead;
struct TWorkbookModel;

// Writes the workbook model as an XLSX package. macroEnabled for .xlsm/.xltm, isTemplate for .xltx/.xltm
// (both change only the workbook's content type). Throws EXlsError for the workbook's own
// failures (a string over 32767 characters, ...); device errors pass on as they are.
// A sheet made ahead (finished) is written as it was made, in its sheet's place.
void WriteXlsx(const TWorkbookModel &model, QIODevice &out, bool macroEnabled, bool isTemplate,
    const XlsxSheetAhead *sheetAhead = nullptr);
