// The Convert command of the main window: the output choice, the save dialog, and the
// three writers (CSV file, clipboard, workbook), all built on the conversion core.
#include "mainform.h"

#include "Conversion.h"
#include "mainform_contactlist.h"
#include "mainform_widgets.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

enum TOutputIndex { oiCsv, oiXlsx, oiXls, oiClipboard };

// The checked contacts in list order (the list's display order).
QList<const TvContact *> checkedContacts(const TContactListModel &list)
{
    QList<const TvContact *> contacts;
    for (int row = 0; row < list.count(); ++row) {
        if (list.isChecked(row) && list.contact(row))
            contacts.append(list.contact(row));
    }
    return contacts;
}

QChar listSeparator()
{
    const QChar separator = RegionalSettings::current().listSeparator;
    return separator.isNull() ? QChar(u',') : separator;
}

// ChangeFileExt: the extension (from the last dot of the name part) replaced by e, or
// e added when the name has none.
QString withExtension(const QString &name, const QString &e)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + e;
}

} // namespace

void TfmCardimex::btSaveClick()
{
    const int index = rgOutput ? rgOutput->ItemIndex() : -1;
    if (index == oiClipboard) {
        SaveToClipBoard();
        return;
    }
    static const char *const extensions[] = { ".csv", ".xlsx", ".xls" };
    if (index < oiCsv || index > oiXls)
        return;
    PrepareSaveDialog(QLatin1String(extensions[index]));
    if (!UiServices::current().ExecuteFileDialog(SaveDialog1, this))
        return;
    if (index == oiCsv)
        SaveCSVFile(SaveDialog1.FileName);
    else
        SaveXLSFile(SaveDialog1.FileName);
}

void TfmCardimex::PrepareSaveDialog(const QString &e)
{
    const QString source = edFilename ? edFilename->text() : QString();
    const qsizetype slash = source.lastIndexOf(u'/');
    SaveDialog1.InitialDir = source.left(slash + 1);
    SaveDialog1.FileName = withExtension(source.mid(slash + 1), e);
}

void TfmCardimex::PrepareFile(QStringList &tosave, QChar c)
{
    tosave = Conversion::tableLines(checkedContacts(ContactList()), CheckedFieldChoices(), c);
}

// The file name comes from the save dialog, which has asked before replacing an
// existing file: every output replaces it from here on.
void TfmCardimex::SaveCSVFile(const QString &aFileName)
{
    TBusyCursor busy;
    QStringList lines;
    PrepareFile(lines, listSeparator());
    try {
        Conversion::writeFile(aFileName, Conversion::csvBytes(lines), true);
    } catch (const EConversionError &e) {
        ShowAppMessage(Conversion::writeFailureMessage(e.message()), QString(), mkError);
    }
}

void TfmCardimex::SaveToClipBoard()
{
    QStringList lines;
    PrepareFile(lines, listSeparator());
    if (!UiServices::current().SetClipboardText(Conversion::linesText(lines)))
        ShowAppMessage(Conversion::writeFailureMessage(QStringLiteral("The clipboard did not take the text.")),
            QString(), mkError);
}

void TfmCardimex::SaveXLSFile(const QString &aFileName)
{
    TBusyCursor busy;
    const QString what = QFileInfo(aFileName).fileName();
    try {
        Conversion::saveWorkbook(aFileName, checkedContacts(ContactList()), CheckedFieldChoices(), true,
            RegionalSettings::current(), [this, &what](qsizetype done, qsizetype total) {
                keepPainted(static_cast<int>(done), static_cast<int>(total), what);
            });
    } catch (const EConversionError &e) {
        ShowAppMessage(Conversion::writeFailureMessage(e.message()), QString(), mkError);
    }
}
