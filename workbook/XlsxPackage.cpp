// SPDX-License-Identifier: GPL-3.0-or-later
// The package around the parts: entries, content types and relationships.
#include "XlsxPackage.h"

#include "XlsxNames.h"

namespace {

QString extensionOf(const QString &partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    const qsizetype dot = partName.lastIndexOf(u'.');
    return dot > slash ? partName.mid(dot + 1).toLower() : QString();
}

struct DefaultType
{
    QString extension;
    QString contentType;
};

} // namespace

XlsxPackage::XlsxPackage(QIODevice &output)
    : m_zip(output)
{ }

void XlsxPackage::writeEntry(const QString &entryName, const std::function<void(XmlSerializer &)> &body)
{
    QIODevice &device = m_zip.beginEntry(entryName);
    XmlSerializer xml(device);
    xml.startDocument();
    body(xml);
    xml.endDocument();
    m_zip.endEntry();
}

void XlsxPackage::writePart(
    const QString &partName, const QString &contentType, const std::function<void(XmlSerializer &)> &body)
{
    m_contentTypes.push_back({ partName, contentType });
    writeEntry(partName.mid(1), body);
}

void XlsxPackage::writeDeflatedPart(const QString &partName, const QString &contentType, const DeflatedEntry &entry)
{
    m_contentTypes.push_back({ partName, contentType });
    m_zip.writeDeflated(partName.mid(1), entry);
}

void XlsxPackage::addRelationship(const QString &source, int idNumber, const QString &type, const QString &target)
{
    auto list = std::find_if(m_relationships.begin(), m_relationships.end(),
        [&](const RelationshipList &candidate) { return candidate.source == source; });
    if (list == m_relationships.end()) {
        m_relationships.push_back({ source, {} });
        list = m_relationships.end() - 1;
    }
    list->relationships.push_back({ QStringLiteral("rId%1").arg(idNumber), type, relativeTarget(source, target) });
}

QString XlsxPackage::relativeTarget(const QString &source, const QString &target)
{
    // Folders of the source ("/xl/workbook.xml" -> [xl]; the root "" -> []) and the target.
    QStringList sourceFolders = source.split(u'/', Qt::SkipEmptyParts);
    if (!sourceFolders.isEmpty())
        sourceFolders.removeLast();
    QStringList targetParts = target.split(u'/', Qt::SkipEmptyParts);
    qsizetype common = 0;
    while (common < sourceFolders.size() && common + 1 < targetParts.size()
        && sourceFolders[common] == targetParts[common])
        ++common;
    QString result;
    for (qsizetype i = common; i < sourceFolders.size(); ++i)
        result += QStringLiteral("../");
    return result + targetParts.mid(common).join(u'/');
}

QString XlsxPackage::relationshipsEntry(const QString &source)
{
    if (source.isEmpty())
        return QStringLiteral("_rels/.rels");
    const qsizetype slash = source.lastIndexOf(u'/');
    return source.mid(1, slash) + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
}

void XlsxPackage::writeRelationships(XmlSerializer &xml, const RelationshipList &list) const
{
    xml.startElement("Relationships");
    xml.attribute("xmlns", XlsxNames::relationshipsNamespace);
    for (const Relationship &relationship : list.relationships) {
        xml.startElement("Relationship");
        xml.attribute("Id", relationship.id);
        xml.attribute("Type", relationship.type);
        xml.attribute("Target", relationship.target);
        xml.endElement();
    }
    xml.endElement();
}

void XlsxPackage::writeContentTypes(XmlSerializer &xml) const
{
    std::vector<DefaultType> defaults = {
        { QStringLiteral("rels"), QString::fromLatin1(XlsxNames::relationshipsContentType) },
        { QStringLiteral("xml"), QStringLiteral("application/xml") },
    };
    for (const ContentType &part : m_contentTypes) {
        const QString extension = extensionOf(part.partName);
        const bool known = std::any_of(
            defaults.begin(), defaults.end(), [&](const DefaultType &entry) { return entry.extension == extension; });
        if (!known && !extension.isEmpty())
            defaults.push_back({ extension, part.contentType });
    }
    xml.startElement("Types");
    xml.attribute("xmlns", XlsxNames::contentTypesNamespace);
    for (const DefaultType &entry : defaults) {
        xml.startElement("Default");
        xml.attribute("Extension", entry.extension);
        xml.attribute("ContentType", entry.contentType);
        xml.endElement();
    }
    for (const ContentType &part : m_contentTypes) {
        const QString extension = extensionOf(part.partName);
        const auto entry = std::find_if(defaults.begin(), defaults.end(),
            [&](const DefaultType &candidate) { return candidate.extension == extension; });
        if (entry != defaults.end() && entry->contentType == part.contentType)
            continue;
        xml.startElement("Override");
        xml.attribute("PartName", part.partName);
        xml.attribute("ContentType", part.contentType);
        xml.endElement();
    }
    xml.endElement();
}

void XlsxPackage::finish()
{
    for (const RelationshipList &list : m_relationships) {
        if (!list.relationships.empty())
            writeEntry(relationshipsEntry(list.source), [&](XmlSerializer &xml) { writeRelationships(xml, list); });
    }
    writeEntry(QStringLiteral("[Content_Types].xml"), [&](XmlSerializer &xml) { writeContentTypes(xml); });
    m_zip.finish();
}
