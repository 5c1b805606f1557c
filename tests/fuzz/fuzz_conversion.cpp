// SPDX-License-Identifier: GPL-3.0-or-later
// A whole conversion of a fuzzed vCard file to every output the converter writes: CSV
// in every layout and encoding, XLSX, XLS, the tab-separated .txt and vCard, each through
// the one atomic writer into a file. Each output is written, with the right signature,
// or refused with a clean error; no CSV holds a NUL byte, and the vCard output reads back
// with every contact.
#include "FuzzTarget.h"

#include "CardimexError.h"
#include "ContactOrder.h"
#include "Conversion.h"
#include "ConversionRequest.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder the outputs go to, for the whole run.
const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

} // namespace

CARDIMEX_FUZZ_TARGET(conversion)
{
    TvCard card;
    try {
        card.InsertFromBytes(fuzz::bytes(data, size), QStringLiteral("input.vcf"));
    } catch (const EvCardError &) {
        return;
    }
    const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(card);
    TFormatSettings settings;
    settings.listSeparator = u';';
    settings.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    settings.locale = QLocale::c();
    const QDir dir(folder().path());

    for (const TLayout layout : Layouts()) {
        for (const TCsvEncoding encoding : { TCsvEncoding::Legacy, TCsvEncoding::Utf8 }) {
            TConversionRequest request;
            request.layout = layout;
            request.encoding = encoding;
            request.codePage = 1252;
            request.contacts = contacts;
            request.target = dir.filePath(QStringLiteral("out.csv"));
            request.overwrite = true;
            const QString &csv = request.target;
            try {
                Conversion::run(request, {}, settings);
            } catch (const CardimexError &) {
                continue; // a clean refusal
            }
            const QByteArray bytes = fileBytes(csv);
            FUZZ_CHECK(!bytes.contains('\0'), "a NUL byte in the CSV file");
            FUZZ_CHECK(bytes.endsWith("\r\n"), "the CSV file does not end with its last line");
        }
    }

    const struct
    {
        const char *name;
        TOutputFormat format;
        QByteArray signature;
    } workbooks[] = {
        { "out.xlsx", TOutputFormat::Xlsx, QByteArray("PK\x03\x04") },
        { "out.xls", TOutputFormat::Xls, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") },
        { "out.txt", TOutputFormat::Text, QByteArray("\xEF\xBB\xBF") },
    };
    for (const auto &workbook : workbooks) {
        const QString fileName = dir.filePath(QLatin1String(workbook.name));
        QFile::remove(fileName); // the workbooks refuse an existing file
        TConversionRequest request;
        request.format = workbook.format;
        request.layout = TLayout(size % 4);
        request.contacts = contacts;
        request.target = fileName;
        try {
            Conversion::run(request, {}, settings);
        } catch (const CardimexError &e) {
            // The cause alone: the caller names the file.
            FUZZ_CHECK(!e.message().isEmpty() && !e.message().contains(fileName),
                "an error that is no cause: " + e.message().toStdString());
            continue;
        }
        FUZZ_CHECK(
            fileBytes(fileName).startsWith(workbook.signature), std::string(workbook.name) + " without its signature");
        if (QByteArrayView(workbook.name) == "out.txt")
            FUZZ_CHECK(!fileBytes(fileName).contains('\0'), "a NUL byte in the text file");
    }

    const QString vcf = dir.filePath(QStringLiteral("out.vcf"));
    try {
        SaveContactsToFile(contacts, vcf, std::nullopt, QString(), true);
    } catch (const CardimexError &e) {
        FUZZ_CHECK(e.message().contains(vcf), "an error that does not name the file: " + e.message().toStdString());
        return;
    }
    TvCard back;
    try {
        back.LoadFromFile(vcf);
    } catch (const EvCardError &e) {
        FUZZ_CHECK(false, "the written vCard file is refused: " + e.message().toStdString());
    }
    FUZZ_CHECK(back.vContacts().Count() == contacts.size(),
        std::to_string(back.vContacts().Count()) + " contacts read back of " + std::to_string(contacts.size()));
}
