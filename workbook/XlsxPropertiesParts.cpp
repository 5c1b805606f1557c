// SPDX-License-Identifier: GPL-3.0-or-later
// docProps/core.xml and docProps/app.xml: the document properties and the application
// that wrote the file.
#include "XlsxNames.h"
#include "XlsxParts.h"
#include "XmlSerializer.h"

#include <QStringList>

namespace {

void writeOptionalText(XmlSerializer &xml, std::string_view name, const QString &text)
{
    if (!text.isEmpty())
        xml.textElement(name, text);
}

void writeTimestamp(XmlSerializer &xml, std::string_view name, const QString &stamp)
{
    xml.startElement(name);
    xml.attribute("xsi:type", "dcterms:W3CDTF");
    xml.text(stamp);
    xml.endElement();
}

int worksheetCount(const TWorkbookModel &model)
{
    return int(std::count_if(model.sheets.begin(), model.sheets.end(),
        [](const TSheet &sheet) { return sheet.type == TSheetType::Worksheet; }));
}

void writeHeadingPairs(XmlSerializer &xml, int worksheets)
{
    xml.startElement("HeadingPairs");
    xml.startElement("vt:vector");
    xml.attribute("baseType", "variant");
    xml.attribute("size", "2");
    xml.startElement("vt:variant");
    xml.textElement("vt:lpstr", QStringLiteral("Worksheets"));
    xml.endElement();
    xml.startElement("vt:variant");
    xml.startElement("vt:i4");
    xml.number(qint64(worksheets));
    xml.endElement();
    xml.endElement();
    xml.endElement();
    xml.endElement();
}

void writeTitlesOfParts(XmlSerializer &xml, const TWorkbookModel &model, int worksheets)
{
    xml.startElement("TitlesOfParts");
    xml.startElement("vt:vector");
    xml.attribute("baseType", "lpstr");
    xml.attribute("size", worksheets);
    for (const TSheet &sheet : model.sheets) {
        if (sheet.type == TSheetType::Worksheet)
            xml.textElement("vt:lpstr", sheet.name);
    }
    xml.endElement();
    xml.endElement();
}

// 1: a password, 2: windows locked, 8: structure locked.
int documentSecurity(const TWorkbookProtection &protection)
{
    return (protection.password != 0 ? 1 : 0) + (protection.windowProtect ? 2 : 0) + (protection.protect ? 8 : 0);
}

} // namespace

namespace XlsxParts {

QString w3cdtf(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString appVersion(const QString &version)
{
    // "1.2.3.4-beta" -> major 1, minor 2; the distribution tag and the other parts are not used.
    const QStringList parts = version.section(u'-', 0, 0).split(u'.');
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    return QStringLiteral("%1.%2").arg(major, 2, 10, QChar(u'0')).arg(minor, 4, 10, QChar(u'0'));
}

void writeCoreProperties(XmlSerializer &xml, const TDocumentProperties &properties, const QDateTime &savedUtc)
{
    xml.startElement("cp:coreProperties");
    xml.attribute("xmlns:cp", XlsxNames::corePropertiesNamespace);
    xml.attribute("xmlns:dc", XlsxNames::dublinCoreNamespace);
    xml.attribute("xmlns:dcmitype", XlsxNames::dublinCoreTypesNamespace);
    xml.attribute("xmlns:dcterms", XlsxNames::dublinCoreTermsNamespace);
    xml.attribute("xmlns:xsi", XlsxNames::schemaInstanceNamespace);
    writeOptionalText(xml, "dc:title", properties.title);
    writeOptionalText(xml, "dc:subject", properties.subject);
    writeOptionalText(xml, "dc:creator", properties.author);
    writeOptionalText(xml, "cp:keywords", properties.keywords);
    writeOptionalText(xml, "cp:lastModifiedBy", properties.author);
    const QString stamp = w3cdtf(savedUtc);
    writeTimestamp(xml, "dcterms:created", stamp);
    writeTimestamp(xml, "dcterms:modified", stamp);
    writeOptionalText(xml, "dc:description", properties.comments);
    writeOptionalText(xml, "cp:category", properties.category);
    xml.endElement();
}

void writeAppProperties(XmlSerializer &xml, const TWorkbookModel &model, const QString &version)
{
    const int worksheets = worksheetCount(model);
    xml.startElement("Properties");
    xml.attribute("xmlns", XlsxNames::extendedPropertiesNamespace);
    xml.attribute("xmlns:vt", XlsxNames::variantTypesNamespace);
    xml.textElement("Application", QStringLiteral("Cardimex"));
    xml.startElement("DocSecurity");
    xml.number(qint64(documentSecurity(model.protection)));
    xml.endElement();
    writeHeadingPairs(xml, worksheets);
    writeTitlesOfParts(xml, model, worksheets);
    writeOptionalText(xml, "Manager", model.properties.manager);
    writeOptionalText(xml, "Company", model.properties.company);
    xml.textElement("AppVersion", appVersion(version));
    xml.endElement();
}

} // namespace XlsxParts
