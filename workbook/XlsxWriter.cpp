// Stand-in until the XLSX package writer lands: saving in that format reports that it is
// not available instead of writing a wrong file.
#include "XlsxWriter.h"

#include "CardimexError.h"
#include "WorkbookMessages.h"

void WriteXlsx(const TExcelFile &, QIODevice &, bool, bool)
{
    throw EXlsError(WorkbookMessages::xlsxNotAvailable());
}
