// SPDX-License-Identifier: GPL-3.0-or-later
// The BIFF8 "Workbook" stream of a workbook model: the workbook globals (BOF .. EOF) followed
// by one worksheet substream per sheet.
//
//   globals: BOF, interface and protection records, WINDOW1, FONT*, FORMAT*, XF*, STYLE*,
//            BOUNDSHEET* (offsets of the sheets' BOFs), COUNTRY, RECALCID, SST, EXTSST, EOF
//   sheet:   BOF, calculation and sheet settings, page setup, DEFCOLWIDTH, COLINFO*,
//            DIMENSIONS, rows in blocks of 32 (ROW records, then their cells),
//            WINDOW2, SELECTION, PHONETICPR, EOF
#pragma once

#include "BiffWriter.h"

#include <vector>

struct TWorkbookModel;
struct TSheet;

namespace Biff {

// Model formats -> BIFF XF indexes. BIFF XF 0 is the Normal style, 1..14 the outline-level
// styles (or fillers), 15 the default cell format, then the other styles, then the other
// cell formats.
struct XfNumbering
{
    std::vector<quint16> style; // per model style format
    std::vector<quint16> cell; // per model cell format
    size_t count = 0; // XF records written, fillers included

    quint16 cellXf(int format) const
    {
        return format >= 0 && size_t(format) < cell.size() ? cell[size_t(format)] : cell.front();
    }
};

XfNumbering numberXfs(const TWorkbookModel &model);

// BOF of a BIFF8 substream (0x0005 workbook globals, 0x0010 worksheet).
void writeBof(BiffStream &out, quint16 substream);

// What the sheets need from the globals: where to write each sheet's BOF offset, and the
// final SST position of every model SST entry (entries no cell uses are dropped).
struct GlobalsLayout
{
    XfNumbering xf;
    std::vector<qint64> sheetOffsetFields; // stream positions of the BOUNDSHEET offset fields
    std::vector<quint32> sstIndex; // model entry -> written entry; empty = unchanged
};

GlobalsLayout writeGlobals(BiffStream &out, const TWorkbookModel &model);

// One worksheet substream. Throws EXlsError for a row beyond 65536 or a column beyond 256.
void writeSheet(BiffStream &out, const TWorkbookModel &model, const TSheet &sheet, const GlobalsLayout &globals);

// The whole Workbook stream (not yet padded). Throws EXlsError as the parts above do.
QByteArray workbookStream(const TWorkbookModel &model);

} // namespace Biff
