// SPDX-License-Identifier: GPL-3.0-or-later
// An address list converted to vCards two ways: read whole (importTable, then the card
// sorted by display name through Conversion::run) and row by row (importFileStreamed into
// TVCardTexts). The first byte picks the options (bits 0-1 the header: detected, present,
// absent; bit 2 a mapping by column numbers; bits 3-4 the input layout: none, cardimex,
// google, outlook), the rest is the file, read as CSV or as the workbook it may be. Both
// ways give the same bytes, the same warnings and columns left out, or the same error.
#include "FuzzTarget.h"

#include "CardimexError.h"
#include "ContactImport.h"
#include "ConversionRequest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

// What a conversion said, as text to compare.
QString said(const TImportResult &result)
{
    QString text = result.leftOut.join(u'|') + u'\n';
    for (const TTableWarning &warning : result.warnings)
        text += QString::number(warning.line) + u'!' + warning.message + u'\n';
    for (const qsizetype line : result.lines)
        text += QString::number(line) + u' ';
    return text;
}

} // namespace

CARDIMEX_FUZZ_TARGET(address_list)
{
    if (size == 0)
        return;
    const uint8_t choice = data[0];
    const QString path = QDir(folder().path()).filePath(QStringLiteral("list.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    TImportOptions options;
    options.table.header = TTableHeader((choice & 3) % 3);
    options.table.memoryLimit = 64 << 20;
    options.table.maxInflatedSize = 4 << 20;
    options.keepRows = false;
    if (choice & 4)
        options.userMapping = QStringLiteral("1=full-name,3=phone,7=notes");
    static const std::optional<TInputLayout> layouts[]
        = { std::nullopt, TInputLayout::Cardimex, TInputLayout::Google, TInputLayout::Outlook };
    options.layout = layouts[(choice >> 3) & 3];
    options.settings.locale = QLocale::c();
    TConversionRequest request;
    request.format = TOutputFormat::VCard;
    request.vCardVersion = vv30;

    QString heldText, streamedText;
    QByteArray heldBytes, streamedBytes;
    try {
        TvCard card;
        const TImportResult result = importFile(path, options, card);
        heldText = said(result);
        request.contacts = Conversion::contactsByDisplayName(card, options.settings);
        heldBytes = Conversion::run(request, Conversion::ProgressCallback(), options.settings).bytes;
    } catch (const CardimexError &error) {
        heldText = QStringLiteral("error: ") + error.message();
    }
    try {
        TVCardTexts texts(vv30, TPhoneFormat::AsWritten, QString(), options.settings);
        const TImportResult result = importFileStreamed(path, options, texts);
        streamedText = said(result);
        streamedBytes = texts.write(request).bytes;
    } catch (const CardimexError &error) {
        streamedText = QStringLiteral("error: ") + error.message();
    }
    FUZZ_CHECK(heldText == streamedText,
        "read whole:\n" + heldText.toStdString() + "\nrow by row:\n" + streamedText.toStdString());
    FUZZ_CHECK(heldBytes == streamedBytes, "the vCards differ");
}
