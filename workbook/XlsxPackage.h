// SPDX-License-Identifier: GPL-3.0-or-later
// The package around the parts of a workbook: each part streamed into its zip entry, with
// the content types and relationships it declares, then the relationship parts and
// [Content_Types].xml at the end.
//
//   xl/workbook.xml            rels from the root:      rId1 workbook, rId2 core, rId3 app
//   xl/sharedStrings.xml       rels from the workbook:  rId(n+1) strings, rId(n+3) theme,
//   xl/theme/theme1.xml                                 rId(n+2) styles, rId1..n sheets
//   xl/styles.xml
//   xl/worksheets/sheet1.xml ... sheetn.xml
//   docProps/core.xml
//   docProps/app.xml
//   _rels/.rels
//   xl/_rels/workbook.xml.rels
//   [Content_Types].xml
#pragma once

#include "DeflatedEntry.h"
#include "XmlSerializer.h"
#include "ZipWriter.h"

#include <QString>
#include <functional>
#include <vector>

class XlsxPackage
{
public:
    explicit XlsxPackage(QIODevice &output);

    // Streams one part (part name with its leading "/") into its entry: byte-order mark and
    // declaration, then what body writes.
    void writePart(
        const QString &partName, const QString &contentType, const std::function<void(XmlSerializer &)> &body);
    // The same for a part whose entry was made ahead (finished).
    void writeDeflatedPart(const QString &partName, const QString &contentType, const DeflatedEntry &entry);
    // A relationship from source (a part name, "" for the package root) to target (a part
    // name), with the id "rId" + idNumber.
    void addRelationship(const QString &source, int idNumber, const QString &type, const QString &target);
    // Writes the relationship parts and [Content_Types].xml, then closes the zip.
    void finish();

    // The target as written in the source's relationship part: relative to the source's folder.
    static QString relativeTarget(const QString &source, const QString &target);
    // The zip entry of a source's relationship part ("_rels/.rels" for the root).
    static QString relationshipsEntry(const QString &source);

private:
    struct Relationship
    {
        QString id;
        QString type;
        QString target;
    };
    struct RelationshipList
    {
        QString source;
        std::vector<Relationship> relationships;
    };
    struct ContentType
    {
        QString partName;
        QString contentType;
    };

    void writeEntry(const QString &entryName, const std::function<void(XmlSerializer &)> &body);
    void writeRelationships(XmlSerializer &xml, const RelationshipList &list) const;
    void writeContentTypes(XmlSerializer &xml) const;

    ZipWriter m_zip;
    std::vector<ContentType> m_contentTypes;
    std::vector<RelationshipList> m_relationships; // in the order each source got its first
};
