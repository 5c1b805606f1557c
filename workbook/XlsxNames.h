// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed names of a workbook package: namespaces, part names, content types and
// relationship types, as readers look them up.
#pragma once

namespace XlsxNames {

// Namespaces.
inline constexpr const char *mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char *relationshipNamespace
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char *relationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char *contentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char *drawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char *corePropertiesNamespace
    = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr const char *dublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
inline constexpr const char *dublinCoreTypesNamespace = "http://purl.org/dc/dcmitype/";
inline constexpr const char *dublinCoreTermsNamespace = "http://purl.org/dc/terms/";
inline constexpr const char *schemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char *extendedPropertiesNamespace
    = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
inline constexpr const char *variantTypesNamespace
    = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

// Part names.
inline constexpr const char *workbookPart = "/xl/workbook.xml";
inline constexpr const char *sharedStringsPart = "/xl/sharedStrings.xml";
inline constexpr const char *stylesPart = "/xl/styles.xml";
inline constexpr const char *themePart = "/xl/theme/theme1.xml";
inline constexpr const char *worksheetPartPattern = "/xl/worksheets/sheet%1.xml";
inline constexpr const char *corePropertiesPart = "/docProps/core.xml";
inline constexpr const char *appPropertiesPart = "/docProps/app.xml";

// Content types.
inline constexpr const char *relationshipsContentType = "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr const char *workbookContentType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr const char *templateContentType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
inline constexpr const char *macroEnabledContentType = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
inline constexpr const char *macroEnabledTemplateContentType
    = "application/vnd.ms-excel.template.macroEnabled.main+xml";
inline constexpr const char *sharedStringsContentType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr const char *themeContentType = "application/vnd.openxmlformats-officedocument.theme+xml";
inline constexpr const char *stylesContentType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr const char *worksheetContentType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char *corePropertiesContentType = "application/vnd.openxmlformats-package.core-properties+xml";
inline constexpr const char *appPropertiesContentType
    = "application/vnd.openxmlformats-officedocument.extended-properties+xml";

// Relationship types.
inline constexpr const char *officeDocumentRelationship
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char *sharedStringsRelationship
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr const char *themeRelationship
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
inline constexpr const char *stylesRelationship
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char *worksheetRelationship
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char *corePropertiesRelationship
    = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr const char *appPropertiesRelationship
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";

} // namespace XlsxNames
