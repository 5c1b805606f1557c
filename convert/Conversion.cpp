// The conversion outputs written to files. See Conversion.h.
#include "Conversion.h"

#include "ExcelFile.h"
#include "OutputFile.h"
#include "vCard.h"

#include <QDir>
#include <QFileInfo>


namespace {

QString nativePath(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

[[noreturn]] void failWrite(const QString &fileName, const QString &reason)
{
    throw EConversionError(QStringLiteral("Cannot write \"%1\": %2").arg(nativePath(fileName), reason));
}

void checkTarget(const QString &fileName, bool overwrite)
{
    if (fileName.isEmpty())
        throw EConversionError(QStringLiteral("No output file name was given."));
    const QFileInfo info(fileName);
    if (info.isDir())
        failWrite(fileName, QStringLiteral("it is a folder"));
    if (!overwrite && info.exists())
        failWrite(fileName, QStringLiteral("the file already exists"));
}

} // namespace

namespace Conversion {

void writeFileWith(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write)
{
    checkTarget(fileName, overwrite);
    OutputFile file(fileName);
    // Without this a read-only folder would make QSaveFile write the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failWrite(fileName, file.errorString());
    try {
        write(file);
    } catch (const CardimexError &e) {
        file.cancelWriting();
        // The writers' own messages about the device name the file already.
        if (e.message().contains(nativePath(fileName)))
            throw EConversionError(e.message());
        failWrite(fileName, e.message());
    }
    if (!file.commit())
        failWrite(fileName, file.errorString());
}

QString writeFailureText()
{
    return QStringLiteral("Cannot write to this file. Please try another file name or folder");
}

QString writeFailureMessage(const QString &reason)
{
    // The fixed sentence alone sends the user after the wrong cause (a full disk, a
    // locked file and the XLS row limit all look the same): the reason goes under it.
    if (reason.isEmpty())
        return writeFailureText();
    return writeFailureText() + u'\n' + reason;
}

void writeFile(const QString &fileName, const QByteArray &bytes, bool overwrite)
{
    writeFileWith(fileName, overwrite, [&bytes](QIODevice &device) {
        if (device.write(bytes) != bytes.size())
            throw CardimexError(device.errorString());
    });
}

void saveCsvFile(const QString &fileName, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    QChar separator, bool overwrite, const TFormatSettings &settings, int codePage)
{
    checkTarget(fileName, overwrite);
    writeFile(fileName, csvFileBytes(contacts, choices, separator, settings, codePage), overwrite);
}

void saveWorkbook(const QString &fileName, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    bool overwrite, const TFormatSettings &settings, const ProgressCallback &progress)
{
    checkTarget(fileName, overwrite);
    TXlsFile workbook;
    fillWorkbook(workbook, contacts, choices, settings, progress);
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == u"xlt" || extension == u"xltx" || extension == u"xltm")
        workbook.SetIsTemplate(true);
    else if (extension == u"xls" || extension == u"xlsx" || extension == u"xlsm")
        workbook.SetIsTemplate(false);
    // Straight into the file: the writers check every write.
    writeFileWith(fileName, overwrite,
        [&](QIODevice &device) { workbook.SaveToStream(device, TExcelFile::FormatForFileName(fileName)); });
}

} // namespace Conversion
