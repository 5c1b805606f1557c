// SPDX-License-Identifier: GPL-3.0-or-later
#include "TablePreview.h"

#include "CsvField.h"
#include "vCard.h"

namespace Conversion {

// Builds the rows through one reused cell list: the header first, then a row per non-null contact,
// guarded in place before it is stored. The header is never guarded.
QList<QStringList> tableCells(const QList<const TvContact *> &contacts, const TTableColumns &columns,
    qsizetype rowLimit, const TFormatSettings &settings, bool guardFormulas)
{
    QList<QStringList> rows;
    QStringList cells;
    columns.headerLine(cells);
    rows.append(cells);
    for (const TvContact *contact : contacts) {
        // rows already holds the header, so the test is "greater than": with rowLimit 2 the loop
        // stops at 3 rows, and with 0 only the header remains. Null contacts don't use up the
        // limit.
        if (rowLimit >= 0 && rows.size() > rowLimit)
            break;
        if (!contact)
            continue;
        columns.contactLine(cells, *contact, settings);
        if (guardFormulas) {
            for (QString &cell : cells) {
                if (CsvField::needsFormulaGuard(cell))
                    cell.prepend(u'\'');
            }
        }
        rows.append(cells);
    }
    return rows;
}

bool guardsFormulas(const TConversionRequest &request)
{
    // With no default case, a compiler can warn when a new format is not handled here.
    switch (request.format) {
    case TOutputFormat::Csv:
    case TOutputFormat::Text:
    case TOutputFormat::Clipboard:
        return request.guardFormulas;
    case TOutputFormat::Xlsx:
    case TOutputFormat::Xls:
    case TOutputFormat::VCard:
        return false;
    }
    return request.guardFormulas;
}

TOutputPreview preview(const TConversionRequest &request, qsizetype rowLimit, const TFormatSettings &settings)
{
    TOutputPreview result;
    QList<const TvContact *> first;
    for (const TvContact *contact : request.contacts) {
        if (!contact)
            continue;
        // Counting goes on after first is full, so contactCount covers the whole output. A
        // negative rowLimit selects no contacts here, unlike in tableCells.
        ++result.contactCount;
        if (first.size() < rowLimit)
            first.append(contact);
    }
    result.shownCount = first.size();
    if (request.format == TOutputFormat::VCard) {
        result.isTable = false;
        // Working on a copy keeps the request's other options while only the selected contacts are
        // converted.
        TConversionRequest cards = request;
        cards.contacts = first;
        cards.target.clear();
        result.text = QString::fromUtf8(run(cards, {}, settings).bytes);
        return result;
    }
    const TTableColumns columns = TTableColumns::forContacts(request.layout, request.contacts, request.choices);
    // first is already cut to rowLimit and free of nulls, so tableCells drops nothing more and the
    // rows match shownCount plus the header.
    result.rows = tableCells(first, columns, rowLimit, settings, guardsFormulas(request));
    return result;
}

} // namespace Conversion
