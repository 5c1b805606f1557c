// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion outputs written to files. See Conversion.h.
#include "Conversion.h"

#include "ExcelFile.h"
#include "OutputFile.h"
#include "vCard.h"

#include <QDir>

namespace Conversion {

void writeFileWith(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write)
{
    try {
        OutputFile::writeAtomically(fileName, overwrite, write);
    } catch (const OutputFile::EOutputFileError &e) {
        throw EConversionError(e.message());
    } catch (const CardimexError &e) {
        // The writers' own messages about the device name the file already.
        const QString path = QDir::toNativeSeparators(fileName);
        if (e.message().contains(path))
            throw EConversionError(e.message());
        throw EConversionError(QStringLiteral("Cannot write \"%1\": %2").arg(path, e.message()));
    }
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

void saveCsvFile(const QString &fileName, const QList<const TvContact *> &contacts, const TTableColumns &columns,
    QChar separator, bool overwrite, const TFormatSettings &settings, int codePage)
{
    writeFile(fileName, csvFileBytes(contacts, columns, separator, settings, codePage), overwrite);
}

qsizetype saveCsv(const QString &fileName, const QList<const TvContact *> &contacts, const TTableColumns &columns,
    const TCsvOptions &options, bool overwrite, const TFormatSettings &settings)
{
    const TCsvFile file = csvFile(contacts, columns, options, settings);
    writeFile(fileName, file.bytes, overwrite);
    return file.lossyContacts;
}

void saveWorkbook(const QString &fileName, const QList<const TvContact *> &contacts, const TTableColumns &columns,
    bool overwrite, const TFormatSettings &settings, const ProgressCallback &progress)
{
    if (TExcelFile::FormatForFileName(fileName) == TFileFormat::Text) {
        // The text of the cells as they are: a workbook's text form would write what its
        // type detection made of them ("007" as "7", "1e3" as "1.00E+03").
        TCsvOptions options;
        options.separator = u'\t';
        options.encoding = TCsvEncoding::Utf8Bom;
        options.digitRuns = CsvField::DigitRuns::Bare;
        saveCsv(fileName, contacts, columns, options, overwrite, settings);
        if (progress)
            progress(contacts.size(), contacts.size());
        return;
    }
    TXlsFile workbook;
    try {
        fillWorkbook(workbook, contacts, columns, settings, progress);
    } catch (const CardimexError &e) {
        // The workbook's own limits ("Invalid row index") say nothing of the file.
        throw EConversionError(
            QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
    // Straight into the file: the writers check every write.
    writeFileWith(fileName, overwrite, [&](QIODevice &device) { workbook.SaveToStream(device, fileName); });
}

} // namespace Conversion
