// SPDX-License-Identifier: GPL-3.0-or-later
// The XLSX assembler: only sequences the parts. Each part is streamed into its entry in
// the order readers expect to find them, and declares its content type and relationship
// as it is created; relationship parts and [Content_Types].xml close the package.
#include "XlsxWriter.h"

#include "BuildConfig.h"
#include "DateTime.h"
#include "WorkbookModel.h"
#include "XlsxNames.h"
#include "XlsxPackage.h"
#include "XlsxParts.h"
#include "XlsxSheetAhead.h"

namespace {

using namespace XlsxNames;

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

QString workbookContentTypeFor(bool macroEnabled, bool isTemplate)
{
    if (macroEnabled)
        return latin(isTemplate ? macroEnabledTemplateContentType : macroEnabledContentType);
    return latin(isTemplate ? templateContentType : workbookContentType);
}

QString worksheetPartName(int position)
{
    return latin(worksheetPartPattern).arg(position);
}

// "Now" from the replaceable clock (tests fix the time stamp of core.xml), or the time
// in SOURCE_DATE_EPOCH.
QDateTime saveTimeUtc()
{
    return DateTime::fileStamp().toUTC();
}

} // namespace

void WriteXlsx(
    const TWorkbookModel &model, QIODevice &out, bool macroEnabled, bool isTemplate, const XlsxSheetAhead *sheetAhead)
{
    const int sheetCount = int(model.sheets.size());
    const QString workbook = latin(workbookPart);
    XlsxPackage package(out);

    package.addRelationship(QString(), 1, latin(officeDocumentRelationship), workbook);
    package.writePart(workbook, workbookContentTypeFor(macroEnabled, isTemplate),
        [&](XmlSerializer &xml) { XlsxParts::writeWorkbook(xml, model); });

    if (model.sst.Count() > 0) {
        package.addRelationship(workbook, sheetCount + 1, latin(sharedStringsRelationship), latin(sharedStringsPart));
        package.writePart(latin(sharedStringsPart), latin(sharedStringsContentType),
            [&](XmlSerializer &xml) { XlsxParts::writeSharedStrings(xml, model.sst); });
    }

    package.addRelationship(workbook, sheetCount + 3, latin(themeRelationship), latin(themePart));
    package.writePart(latin(themePart), latin(themeContentType),
        [&](XmlSerializer &xml) { XlsxParts::writeTheme(xml, model.theme); });

    package.addRelationship(workbook, sheetCount + 2, latin(stylesRelationship), latin(stylesPart));
    package.writePart(
        latin(stylesPart), latin(stylesContentType), [&](XmlSerializer &xml) { XlsxParts::writeStyles(xml, model); });

    for (int position = 1; position <= sheetCount; ++position) {
        const TSheet &sheet = model.sheets[size_t(position - 1)];
        package.addRelationship(workbook, position, latin(worksheetRelationship), worksheetPartName(position));
        if (sheetAhead && sheetAhead->sheetIndex() == position - 1) {
            package.writeDeflatedPart(worksheetPartName(position), latin(worksheetContentType), sheetAhead->entry());
            continue;
        }
        package.writePart(worksheetPartName(position), latin(worksheetContentType),
            [&](XmlSerializer &xml) { XlsxParts::writeWorksheet(xml, sheet, model); });
    }

    package.addRelationship(QString(), 2, latin(corePropertiesRelationship), latin(corePropertiesPart));
    package.writePart(latin(corePropertiesPart), latin(corePropertiesContentType),
        [&](XmlSerializer &xml) { XlsxParts::writeCoreProperties(xml, model.properties, saveTimeUtc()); });

    package.addRelationship(QString(), 3, latin(appPropertiesRelationship), latin(appPropertiesPart));
    package.writePart(latin(appPropertiesPart), latin(appPropertiesContentType),
        [&](XmlSerializer &xml) { XlsxParts::writeAppProperties(xml, model, QStringLiteral(CARDIMEX_VERSION)); });

    package.finish();
}
