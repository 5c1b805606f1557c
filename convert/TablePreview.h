// SPDX-License-Identifier: GPL-3.0-or-later
// The export as cells, before anything is written: the header and the first rows of the
// table a request makes, each cell as the output will hold it (formula-guarded where the
// output is text), for the window's preview and the clipboard's table flavours. A vCard
// output has no cells: its preview is the text of the first cards.
#pragma once

#include "ConversionRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Conversion {

// The header row, then one row per contact of the first rowLimit (all when rowLimit < 0),
// each cell as tableText and csvFile write it before quoting: formula-guarded when
// guardFormulas is on. A null contact gives no row.
QList<QStringList> tableCells(const QList<const TvContact *> &contacts, const TTableColumns &columns,
    qsizetype rowLimit = -1, const TFormatSettings &settings = RegionalSettings::current(), bool guardFormulas = true);

// Whether the request's output guards its cells against formulas: the text outputs (CSV,
// tab-separated text, the clipboard) when the request asks; a workbook stores text cells,
// which no spreadsheet program evaluates.
bool guardsFormulas(const TConversionRequest &request);

struct TOutputPreview
{
    bool isTable = true; // false for a vCard output: text holds the first cards
    QList<QStringList> rows; // the header row first, then the first contacts' rows
    QString text; // vCard: the first cards as written
    qsizetype contactCount = 0; // the contacts the whole output holds
    qsizetype shownCount = 0; // the contacts the preview shows
};

// What the request will write, for its first rowLimit contacts: the columns are those of
// the whole output (a layout that numbers repeated items counts them over all contacts).
TOutputPreview preview(const TConversionRequest &request, qsizetype rowLimit,
    const TFormatSettings &settings = RegionalSettings::current());

} // namespace Conversion
