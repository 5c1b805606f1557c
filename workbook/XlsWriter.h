// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of the XLS writer: the model of a workbook written as a compound file with a
// BIFF8 "Workbook" stream and the template's property streams.
#pragma once

class QIODevice;
struct TWorkbookModel;

// Writes the workbook model as an XLS file. Throws EXlsError for the workbook's own failures (too many
// rows or columns, a string over 32767 characters, ...); device errors pass on as they are.
void WriteXls(const TWorkbookModel &model, QIODevice &out);
