// SPDX-License-Identifier: GPL-3.0-or-later
// xl/styles.xml: number formats, fonts, fills, borders, style and cell formats, named
// styles. Every optional element and attribute is left out at its default.
#include "XlsxNames.h"
#include "XlsxParts.h"
#include "XmlSerializer.h"

namespace {

const char *patternName(TFillPattern pattern)
{
    static const char *const names[] = {
        "none",
        "solid",
        "mediumGray",
        "darkGray",
        "lightGray",
        "darkHorizontal",
        "darkVertical",
        "darkDown",
        "darkUp",
        "darkGrid",
        "darkTrellis",
        "lightHorizontal",
        "lightVertical",
        "lightDown",
        "lightUp",
        "lightGrid",
        "lightTrellis",
        "gray125",
        "gray0625",
    };
    const auto index = size_t(pattern);
    return index < std::size(names) ? names[index] : "none";
}

const char *borderStyleName(TBorderStyle style)
{
    static const char *const names[] = {
        "none",
        "thin",
        "medium",
        "dashed",
        "dotted",
        "thick",
        "double",
        "hair",
        "mediumDashed",
        "dashDot",
        "mediumDashDot",
        "dashDotDot",
        "mediumDashDotDot",
        "slantDashDot",
    };
    const auto index = size_t(style);
    return index < std::size(names) ? names[index] : "none";
}

const char *horizontalName(THorizontalAlignment alignment)
{
    static const char *const names[]
        = { "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed" };
    return names[size_t(alignment)];
}

const char *verticalName(TVerticalAlignment alignment)
{
    static const char *const names[] = { "top", "center", "bottom", "justify", "distributed" };
    return names[size_t(alignment)];
}

// The font id as the package numbers fonts: the list without the reserved number 4.
int fontId(int fontNumber, const TWorkbookModel &model)
{
    const int id = fontNumber > 3 ? fontNumber - 1 : fontNumber;
    return id >= 0 && id < int(model.fonts.size()) ? id : 0;
}

void writeColor(XmlSerializer &xml, std::string_view name, const TExcelColor &color)
{
    xml.startElement(name);
    if (color.tint != 0.0)
        xml.attribute("tint", color.tint);
    switch (color.kind) {
    case TExcelColor::Rgb:
        xml.attribute("rgb", QStringLiteral("%1").arg(color.value & 0xFFFFFFu, 6, 16, QChar(u'0')).toUpper());
        break;
    case TExcelColor::Theme:
        xml.attribute("theme", qint64(color.value));
        break;
    case TExcelColor::Indexed:
        xml.attribute("indexed", qint64(color.value) + 7);
        break;
    case TExcelColor::Automatic:
        xml.attribute("auto", "1");
        break;
    }
    xml.endElement();
}

void writeNumberFormats(XmlSerializer &xml, const TNumberFormats &formats)
{
    const std::map<int, QString> &defined = formats.defined();
    if (defined.empty())
        return;
    xml.startElement("numFmts");
    xml.attribute("count", int(defined.size()));
    for (const auto &[id, text] : defined) {
        xml.startElement("numFmt");
        xml.attribute("numFmtId", id);
        xml.attribute("formatCode", text);
        xml.endElement();
    }
    xml.endElement();
}

void writeEmpty(XmlSerializer &xml, std::string_view name)
{
    xml.startElement(name);
    xml.endElement();
}

void writeValueElement(XmlSerializer &xml, std::string_view name, std::string_view value)
{
    xml.startElement(name);
    xml.attribute("val", value);
    xml.endElement();
}

void writeUnderline(XmlSerializer &xml, TFontUnderline underline)
{
    if (underline == TFontUnderline::None)
        return;
    xml.startElement("u");
    if (underline == TFontUnderline::Double)
        xml.attribute("val", "double");
    else if (underline == TFontUnderline::SingleAccounting)
        xml.attribute("val", "singleAccounting");
    else if (underline == TFontUnderline::DoubleAccounting)
        xml.attribute("val", "doubleAccounting");
    xml.endElement();
}

void writeFont(XmlSerializer &xml, const TFont &font)
{
    xml.startElement("font");
    const std::pair<bool, const char *> switches[] = {
        { font.bold(), "b" },
        { font.italic, "i" },
        { font.strikeOut, "strike" },
        { font.condense, "condense" },
        { font.extend, "extend" },
        { font.outline, "outline" },
        { font.shadow, "shadow" },
    };
    for (const auto &[on, name] : switches) {
        if (on)
            writeEmpty(xml, name);
    }
    writeUnderline(xml, font.underline);
    if (font.script != TFontScript::Normal)
        writeValueElement(xml, "vertAlign", font.script == TFontScript::Superscript ? "superscript" : "subscript");
    xml.startElement("sz");
    xml.attribute("val", font.sizeInPoints());
    xml.endElement();
    writeColor(xml, "color", font.color);
    xml.startElement("name");
    xml.attribute("val", font.name);
    xml.endElement();
    if (font.family != 0) {
        xml.startElement("family");
        xml.attribute("val", font.family);
        xml.endElement();
    }
    if (font.scheme != TFontScheme::None)
        writeValueElement(xml, "scheme", font.scheme == TFontScheme::Major ? "major" : "minor");
    if (font.charSet != 0) {
        xml.startElement("charset");
        xml.attribute("val", font.charSet);
        xml.endElement();
    }
    xml.endElement();
}

void writeFonts(XmlSerializer &xml, const std::vector<TFont> &fonts)
{
    xml.startElement("fonts");
    xml.attribute("count", int(fonts.size()));
    for (const TFont &font : fonts)
        writeFont(xml, font);
    xml.endElement();
}

void writeFill(XmlSerializer &xml, const TFill &fill)
{
    xml.startElement("fill");
    xml.startElement("patternFill");
    xml.attribute("patternType", patternName(fill.pattern));
    if (fill.foreground.kind != TExcelColor::Automatic)
        writeColor(xml, "fgColor", fill.foreground);
    if (fill.background.kind != TExcelColor::Automatic)
        writeColor(xml, "bgColor", fill.background);
    xml.endElement();
    xml.endElement();
}

void writeFills(XmlSerializer &xml, const std::vector<TFill> &fills)
{
    xml.startElement("fills");
    xml.attribute("count", int(fills.size()));
    for (const TFill &fill : fills)
        writeFill(xml, fill);
    xml.endElement();
}

void writeBorderLine(XmlSerializer &xml, std::string_view name, const TBorderLine &line)
{
    xml.startElement(name);
    if (line.style != TBorderStyle::None) {
        xml.attribute("style", borderStyleName(line.style));
        writeColor(xml, "color", line.color);
    }
    xml.endElement();
}

void writeBorder(XmlSerializer &xml, const TBorder &border)
{
    xml.startElement("border");
    if (border.diagonalDown)
        xml.attribute("diagonalDown", "1");
    if (border.diagonalUp)
        xml.attribute("diagonalUp", "1");
    writeBorderLine(xml, "left", border.left);
    writeBorderLine(xml, "right", border.right);
    writeBorderLine(xml, "top", border.top);
    writeBorderLine(xml, "bottom", border.bottom);
    writeBorderLine(xml, "diagonal", border.diagonal);
    xml.endElement();
}

void writeBorders(XmlSerializer &xml, const std::vector<TBorder> &borders)
{
    xml.startElement("borders");
    xml.attribute("count", int(borders.size()));
    for (const TBorder &border : borders)
        writeBorder(xml, border);
    xml.endElement();
}

void writeAlignment(XmlSerializer &xml, const TCellAlignment &alignment)
{
    if (alignment.isDefault())
        return;
    xml.startElement("alignment");
    if (alignment.horizontal != THorizontalAlignment::General)
        xml.attribute("horizontal", horizontalName(alignment.horizontal));
    if (alignment.vertical != TVerticalAlignment::Bottom)
        xml.attribute("vertical", verticalName(alignment.vertical));
    if (alignment.rotation != 0)
        xml.attribute("textRotation", alignment.rotation);
    if (alignment.wrapText)
        xml.attribute("wrapText", "1");
    if (alignment.indent != 0)
        xml.attribute("indent", alignment.indent);
    if (alignment.relativeIndent != 0)
        xml.attribute("relativeIndent", alignment.relativeIndent);
    if (alignment.justifyLastLine)
        xml.attribute("justifyLastLine", "1");
    if (alignment.shrinkToFit)
        xml.attribute("shrinkToFit", "1");
    if (alignment.readingOrder != 0)
        xml.attribute("readingOrder", alignment.readingOrder);
    xml.endElement();
}

void writeProtection(XmlSerializer &xml, const TCellProtection &protection)
{
    if (protection.isDefault())
        return;
    xml.startElement("protection");
    if (protection.hidden)
        xml.attribute("hidden", "1");
    if (!protection.locked)
        xml.attribute("locked", "0");
    xml.endElement();
}

// A style format says "0" for the parts it leaves out; a cell format says "1" for the parts
// it sets apart from its style.
void writeApplyFlags(XmlSerializer &xml, const TApplyFlags &apply, bool isStyle)
{
    const std::pair<bool, const char *> flags[] = {
        { apply.numberFormat, "applyNumberFormat" },
        { apply.font, "applyFont" },
        { apply.fill, "applyFill" },
        { apply.border, "applyBorder" },
        { apply.alignment, "applyAlignment" },
        { apply.protection, "applyProtection" },
    };
    for (const auto &[on, name] : flags) {
        if (isStyle && !on)
            xml.attribute(name, "0");
        else if (!isStyle && on)
            xml.attribute(name, "1");
    }
}

void writeFormat(XmlSerializer &xml, const TXFormat &format, const TWorkbookModel &model, bool isStyle)
{
    xml.startElement("xf");
    writeApplyFlags(xml, format.apply, isStyle);
    xml.attribute("fontId", fontId(format.font, model));
    xml.attribute("numFmtId", format.numberFormat);
    xml.attribute("fillId", format.fill);
    xml.attribute("borderId", format.border);
    if (!isStyle)
        xml.attribute("xfId", format.parentStyle);
    if (format.quotePrefix)
        xml.attribute("quotePrefix", "1");
    writeAlignment(xml, format.alignment);
    writeProtection(xml, format.protection);
    xml.endElement();
}

void writeFormats(XmlSerializer &xml, std::string_view name, const std::vector<TXFormat> &formats,
    const TWorkbookModel &model, bool isStyle)
{
    xml.startElement(name);
    xml.attribute("count", int(formats.size()));
    for (const TXFormat &format : formats)
        writeFormat(xml, format, model, isStyle);
    xml.endElement();
}

void writeNamedStyle(XmlSerializer &xml, const TNamedStyle &style)
{
    xml.startElement("cellStyle");
    xml.attribute("name", style.name);
    xml.attribute("xfId", style.styleFormat);
    if (style.isBuiltin())
        xml.attribute("builtinId", style.builtinId);
    if (style.isBuiltin() && style.level >= 0)
        xml.attribute("iLevel", style.level);
    if (style.hidden)
        xml.attribute("hidden", "1");
    if (style.customBuiltin)
        xml.attribute("customBuiltin", "1");
    xml.endElement();
}

void writeNamedStyles(XmlSerializer &xml, const std::vector<TNamedStyle> &styles)
{
    xml.startElement("cellStyles");
    xml.attribute("count", int(styles.size()));
    for (const TNamedStyle &style : styles)
        writeNamedStyle(xml, style);
    xml.endElement();
}

void writeDifferentialFormats(XmlSerializer &xml)
{
    xml.startElement("dxfs");
    xml.attribute("count", "0");
    xml.endElement();
}

} // namespace

namespace XlsxParts {

void writeStyles(XmlSerializer &xml, const TWorkbookModel &model)
{
    xml.startElement("styleSheet");
    xml.attribute("xmlns", XlsxNames::mainNamespace);
    writeNumberFormats(xml, model.numberFormats);
    writeFonts(xml, model.fonts);
    writeFills(xml, model.fills);
    writeBorders(xml, model.borders);
    writeFormats(xml, "cellStyleXfs", model.styleFormats, model, true);
    writeFormats(xml, "cellXfs", model.cellFormats, model, false);
    writeNamedStyles(xml, model.namedStyles);
    writeDifferentialFormats(xml);
    xml.endElement();
}

} // namespace XlsxParts
