// SPDX-License-Identifier: GPL-3.0-or-later
// What the clipboard output puts on the clipboard: beside the table as text in the
// layout's separator (the plain text, as always), the same cells as an HTML table
// (text/html) and as tab-separated text (text/tab-separated-values), so that a
// spreadsheet program pastes them into cells, one value per cell, instead of into one
// column. Every flavour holds the same cells, formula-guarded as the text is.
#pragma once

#include "ConversionRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

namespace ClipboardData {

// The MIME type of the tab-separated flavour.
inline constexpr char TabSeparatedType[] = "text/tab-separated-values";

// The rows (the header first) as an HTML document holding one table: the header row's
// cells as <th>, the others as <td>, every cell's text escaped, its line breaks as <br>.
QString htmlTable(const QList<QStringList> &rows);
// The rows as tab-separated lines, each ended by CR LF; a cell holding a tab, a line
// break or a double quote in double quotes, by the CSV rule.
QString tabSeparated(const QList<QStringList> &rows);

// The clipboard's content: text as the plain text, and the rows as the HTML table and
// the tab-separated text. The caller owns it (QClipboard::setMimeData takes it).
QMimeData *make(const QString &text, const QList<QStringList> &rows);
// The same for a clipboard conversion: the rows of every contact of the request, in its
// layout and columns, guarded as the request asks.
QMimeData *make(const TConversionRequest &request, const QString &text,
    const TFormatSettings &settings = RegionalSettings::current());

} // namespace ClipboardData
