// Stand-in until the XLS writer lands: saving in that format reports that it is not
// available instead of writing a wrong file.
#include "XlsWriter.h"

#include "CardimexError.h"
#include "WorkbookMessages.h"

void WriteXls(const TExcelFile &, QIODevice &)
{
    throw EXlsError(WorkbookMessages::xlsNotAvailable());
}
