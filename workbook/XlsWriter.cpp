// SPDX-License-Identifier: GPL-3.0-or-later
// The XLS file: a compound file with the empty workbook's directory, property streams that
// name this program, its version and the time of writing, and a new "Workbook" stream of
// BIFF8 records.
//
//   Root Entry (class id 00020820-0000-0000-C000-000000000046)
//   └── "\005SummaryInformation"            168 bytes, in the mini stream (the root's child)
//       ├── left:  "Workbook"               the records, at least 4096 bytes
//       └── right: "\005DocumentSummaryInformation"  4096 bytes
#include "XlsWriter.h"

#include "BiffWorkbook.h"
#include "BuildConfig.h"
#include "CfbWriter.h"
#include "DateTime.h"
#include "ExcelFile.h"
#include "PropertySetWriter.h"

namespace {

// Directory indexes: the root is 0, then the streams in this order.
enum : quint32 { WorkbookEntry = 1, SummaryEntry = 2, DocumentSummaryEntry = 3 };

// A workbook stream shorter than the mini-stream cutoff would be moved into the mini stream,
// which some readers mishandle; it is padded with zeros to 4096 bytes instead.
QByteArray paddedWorkbook(QByteArray records)
{
    if (records.size() < Cfb::MiniStreamCutoff)
        records.append(Cfb::MiniStreamCutoff - records.size(), '\0');
    return records;
}

Cfb::CfbDocument xlsDocument(const QByteArray &workbook)
{
    Cfb::CfbDocument document;
    document.rootClassId = Cfb::classIdBytes(QStringLiteral("00020820-0000-0000-C000-000000000046"));
    document.rootChild = SummaryEntry;
    document.streams = {
        { QStringLiteral("Workbook"), workbook },
        { QStringLiteral("\005SummaryInformation"), PropertySet::summaryInformation(DateTime::fileStamp()),
            WorkbookEntry, DocumentSummaryEntry },
        { QStringLiteral("\005DocumentSummaryInformation"),
            PropertySet::documentSummaryInformation(QStringLiteral(CARDIMEX_VERSION)) },
    };
    return document;
}

} // namespace

void WriteXls(const TWorkbookModel &model, QIODevice &out)
{
    const QByteArray workbook = paddedWorkbook(Biff::workbookStream(model));
    Cfb::write(xlsDocument(workbook), out);
}
