// SPDX-License-Identifier: GPL-3.0-or-later
// xl/workbook.xml and xl/sharedStrings.xml.
#include "CardimexError.h"
#include "WorkbookMessages.h"
#include "XlsxNames.h"
#include "XlsxParts.h"
#include "XmlSerializer.h"

namespace {

// Written by the spreadsheet version the template comes from; readers check only presence.
void writeFileVersion(XmlSerializer &xml)
{
    xml.startElement("fileVersion");
    xml.attribute("appName", "xl");
    xml.attribute("rupBuild", "4506");
    xml.attribute("lastEdited", "4");
    xml.attribute("lowestEdited", "4");
    xml.endElement();
}

// The template's book settings: pictures not compressed, compatibility checked on save.
void writeWorkbookProperties(XmlSerializer &xml, const TWorkbookModel &model)
{
    xml.startElement("workbookPr");
    xml.attribute("autoCompressPictures", "0");
    xml.attribute("checkCompatibility", "1");
    if (model.date1904)
        xml.attribute("date1904", "1");
    if (model.theme.version != 0)
        xml.attribute("defaultThemeVersion", model.theme.version);
    xml.endElement();
}

void writeWorkbookProtection(XmlSerializer &xml, const TWorkbookProtection &protection)
{
    if (protection.password == 0 && !protection.protect && !protection.windowProtect && !protection.prot4Rev)
        return;
    xml.startElement("workbookProtection");
    if (protection.password != 0)
        xml.attribute("workbookPassword", QString::number(protection.password, 16).toUpper());
    if (protection.protect)
        xml.attribute("lockStructure", "1");
    if (protection.windowProtect)
        xml.attribute("lockWindows", "1");
    if (protection.prot4Rev)
        xml.attribute("lockRevision", "1");
    xml.endElement();
}

void writeWorkbookView(XmlSerializer &xml, const TWorkbookWindow &window)
{
    xml.startElement("workbookView");
    if (window.activeSheet > 0)
        xml.attribute("activeTab", window.activeSheet);
    if (window.firstVisibleTab > 0)
        xml.attribute("firstSheet", window.firstVisibleTab);
    xml.attribute("xWindow", window.left);
    xml.attribute("yWindow", window.top);
    xml.attribute("windowWidth", window.width);
    xml.attribute("windowHeight", window.height);
    if (window.tabRatio != 600)
        xml.attribute("tabRatio", window.tabRatio);
    if (window.minimized())
        xml.attribute("minimized", "1");
    if (!window.showHorizontalScroll())
        xml.attribute("showHorizontalScroll", "0");
    if (!window.showVerticalScroll())
        xml.attribute("showVerticalScroll", "0");
    if (!window.showSheetTabs())
        xml.attribute("showSheetTabs", "0");
    if (window.hidden())
        xml.attribute("visibility", "hidden");
    xml.endElement();
}

void writeBookViews(XmlSerializer &xml, const TWorkbookWindow &window)
{
    xml.startElement("bookViews");
    writeWorkbookView(xml, window);
    xml.endElement();
}

void writeSheet(XmlSerializer &xml, const TSheet &sheet, int position)
{
    xml.startElement("sheet");
    xml.attribute("name", sheet.name);
    xml.attribute("sheetId", position);
    xml.attribute("r:id", QStringLiteral("rId%1").arg(position));
    if (sheet.visibility == TSheetVisibility::Hidden)
        xml.attribute("state", "hidden");
    else if (sheet.visibility == TSheetVisibility::VeryHidden)
        xml.attribute("state", "veryHidden");
    xml.endElement();
}

void writeSheets(XmlSerializer &xml, const std::vector<TSheet> &sheets)
{
    xml.startElement("sheets");
    for (size_t i = 0; i < sheets.size(); ++i)
        writeSheet(xml, sheets[i], int(i) + 1);
    xml.endElement();
}

// Left out whole when every setting is the default (automatic, full precision, ...).
void writeCalculation(XmlSerializer &xml, const TCalculationSettings &calculation)
{
    const bool defaults = calculation.calcMode == 1 && calculation.saveRecalc && calculation.fullPrecision
        && !calculation.iterate && calculation.calcCount == 100 && calculation.delta == 0.001
        && calculation.a1References;
    if (defaults)
        return;
    xml.startElement("calcPr");
    if (calculation.calcMode == 0)
        xml.attribute("calcMode", "manual");
    else if (calculation.calcMode == -1)
        xml.attribute("calcMode", "autoNoTable");
    if (!calculation.saveRecalc)
        xml.attribute("calcOnSave", "0");
    if (!calculation.fullPrecision)
        xml.attribute("fullPrecision", "0");
    if (calculation.iterate)
        xml.attribute("iterate", "1");
    if (calculation.calcCount != 100)
        xml.attribute("iterateCount", calculation.calcCount);
    if (calculation.delta != 0.001)
        xml.attribute("iterateDelta", calculation.delta);
    if (!calculation.a1References)
        xml.attribute("refMode", "R1C1");
    xml.endElement();
}

void writeStringItem(XmlSerializer &xml, const QString &text)
{
    if (text.size() > WorkbookLimits::maxStringLength)
        throw EXlsError(WorkbookMessages::stringTooLong(text, WorkbookLimits::maxStringLength));
    xml.startElement("si");
    xml.textElement("t", text, true);
    xml.endElement();
}

} // namespace

namespace XlsxParts {

void writeWorkbook(XmlSerializer &xml, const TWorkbookModel &model)
{
    xml.startElement("workbook");
    xml.attribute("xmlns", XlsxNames::mainNamespace);
    xml.attribute("xmlns:r", XlsxNames::relationshipNamespace);
    writeFileVersion(xml);
    writeWorkbookProperties(xml, model);
    writeWorkbookProtection(xml, model.protection);
    writeBookViews(xml, model.window);
    writeSheets(xml, model.sheets);
    writeCalculation(xml, model.calculation);
    xml.endElement();
}

void writeSharedStrings(XmlSerializer &xml, const TSST &table)
{
    xml.startElement("sst");
    xml.attribute("xmlns", XlsxNames::mainNamespace);
    xml.attribute("count", qint64(table.TotalReferences()));
    xml.attribute("uniqueCount", table.Count());
    for (const TSSTEntry &entry : table.Entries())
        writeStringItem(xml, entry.text);
    xml.endElement();
}

} // namespace XlsxParts
