// SPDX-License-Identifier: GPL-3.0-or-later
// A sheet's XLSX part made while its rows are still being set, so that a large table is
// never whole in memory: the rows handed over are written into the part, deflated at once
// (DeflatedEntry), and leave the sheet. The part's start names the used range, so that
// range must be known before the first row; the rows must then come in order and stay in
// it, which finish() checks, so a wrong range is an error and never a wrong file. The
// part's bytes are those XlsxParts::writeWorksheet writes for the same rows.
#pragma once

#include "DeflatedEntry.h"
#include "WorkbookModel.h"
#include "XmlSerializer.h"

class XlsxSheetAhead
{
public:
    // Starts the part of the sheet at position sheetIndex (0-based) whose rows, all of
    // them, will have the used range used (not empty).
    XlsxSheetAhead(int sheetIndex, const TSheet &sheet, const TSheetDimensions &used);
    XlsxSheetAhead(const XlsxSheetAhead &) = delete;
    XlsxSheetAhead &operator=(const XlsxSheetAhead &) = delete;

    // Writes the rows the sheet holds, which come after the rows written before, and
    // removes them from it.
    void writeRows(TSheet &sheet);
    // Writes the rows the sheet still holds and the part's end; throws when the rows
    // written did not have the used range given.
    void finish(TSheet &sheet);
    bool isFinished() const { return m_entry.isFinished(); }

    int sheetIndex() const { return m_sheetIndex; }
    const DeflatedEntry &entry() const { return m_entry; }

private:
    const int m_sheetIndex;
    const TSheetDimensions m_used;
    TSheetDimensions m_seen; // the used range of the rows written so far
    bool m_anyCell = false; // whether they held a cell (else m_seen's columns are 0..0)
    DeflatedEntry m_entry;
    XmlSerializer m_xml;
};
