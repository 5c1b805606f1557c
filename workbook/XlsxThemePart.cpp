// SPDX-License-Identifier: GPL-3.0-or-later
// xl/theme/theme1.xml: the colour scheme and font scheme of the model's theme, and the
// default format scheme (fills, lines, effects, background fills).
#include "XlsxNames.h"
#include "XlsxParts.h"
#include "XmlSerializer.h"

namespace {

// The effect styles travel as one fixed block, tab-indented with CR LF line ends, the
// way the spreadsheet program's own default theme carries them.
constexpr const char *effectStyles
    = "<a:effectStyleLst>\r\n"
      "\t<a:effectStyle>\r\n"
      "\t\t<a:effectLst>\r\n"
      "\t\t\t<a:outerShdw blurRad=\"40000\" dist=\"20000\" dir=\"5400000\" rotWithShape=\"0\">\r\n"
      "\t\t\t\t<a:srgbClr val=\"000000\">\r\n"
      "\t\t\t\t\t<a:alpha val=\"38000\"/>\r\n"
      "\t\t\t\t</a:srgbClr>\r\n"
      "\t\t\t</a:outerShdw>\r\n"
      "\t\t</a:effectLst>\r\n"
      "\t</a:effectStyle>\r\n"
      "\t<a:effectStyle>\r\n"
      "\t\t<a:effectLst>\r\n"
      "\t\t\t<a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">\r\n"
      "\t\t\t\t<a:srgbClr val=\"000000\">\r\n"
      "\t\t\t\t\t<a:alpha val=\"35000\"/>\r\n"
      "\t\t\t\t</a:srgbClr>\r\n"
      "\t\t\t</a:outerShdw>\r\n"
      "\t\t</a:effectLst>\r\n"
      "\t</a:effectStyle>\r\n"
      "\t<a:effectStyle>\r\n"
      "\t\t<a:effectLst>\r\n"
      "\t\t\t<a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">\r\n"
      "\t\t\t\t<a:srgbClr val=\"000000\">\r\n"
      "\t\t\t\t\t<a:alpha val=\"35000\"/>\r\n"
      "\t\t\t\t</a:srgbClr>\r\n"
      "\t\t\t</a:outerShdw>\r\n"
      "\t\t</a:effectLst>\r\n"
      "\t\t<a:scene3d>\r\n"
      "\t\t\t<a:camera prst=\"orthographicFront\">\r\n"
      "\t\t\t\t<a:rot lat=\"0\" lon=\"0\" rev=\"0\"/>\r\n"
      "\t\t\t</a:camera>\r\n"
      "\t\t\t<a:lightRig rig=\"threePt\" dir=\"t\">\r\n"
      "\t\t\t\t<a:rot lat=\"0\" lon=\"0\" rev=\"1200000\"/>\r\n"
      "\t\t\t</a:lightRig>\r\n"
      "\t\t</a:scene3d>\r\n"
      "\t\t<a:sp3d>\r\n"
      "\t\t\t<a:bevelT w=\"63500\" h=\"25400\"/>\r\n"
      "\t\t</a:sp3d>\r\n"
      "\t</a:effectStyle>\r\n"
      "</a:effectStyleLst>";

// A placeholder colour with colour transforms: <a:schemeClr val="phClr"><a:tint val=".."/>..
struct Transform
{
    const char *name;
    int value;
};

void writePlaceholderColor(XmlSerializer &xml, std::initializer_list<Transform> transforms)
{
    xml.startElement("a:schemeClr");
    xml.attribute("val", "phClr");
    for (const Transform &transform : transforms) {
        xml.startElement(transform.name);
        xml.attribute("val", transform.value);
        xml.endElement();
    }
    xml.endElement();
}

void writeSolidFill(XmlSerializer &xml, std::initializer_list<Transform> transforms)
{
    xml.startElement("a:solidFill");
    writePlaceholderColor(xml, transforms);
    xml.endElement();
}

struct GradientStop
{
    int position;
    std::initializer_list<Transform> transforms;
};

// A linear gradient from top to bottom through the given stops.
void writeGradientFill(XmlSerializer &xml, std::initializer_list<GradientStop> stops, bool scaled)
{
    xml.startElement("a:gradFill");
    xml.attribute("rotWithShape", "1");
    xml.startElement("a:gsLst");
    for (const GradientStop &stop : stops) {
        xml.startElement("a:gs");
        xml.attribute("pos", stop.position);
        writePlaceholderColor(xml, stop.transforms);
        xml.endElement();
    }
    xml.endElement();
    xml.startElement("a:lin");
    xml.attribute("ang", "16200000");
    xml.attribute("scaled", scaled ? "1" : "0");
    xml.endElement();
    xml.endElement();
}

void writeFillStyles(XmlSerializer &xml)
{
    xml.startElement("a:fillStyleLst");
    writeSolidFill(xml, {});
    writeGradientFill(xml,
        { { 0, { { "a:tint", 50000 }, { "a:satMod", 300000 } } },
            { 35000, { { "a:tint", 37000 }, { "a:satMod", 300000 } } },
            { 100000, { { "a:tint", 15000 }, { "a:satMod", 350000 } } } },
        true);
    writeGradientFill(xml,
        { { 0, { { "a:shade", 51000 }, { "a:satMod", 130000 } } },
            { 80000, { { "a:shade", 93000 }, { "a:satMod", 130000 } } },
            { 100000, { { "a:shade", 94000 }, { "a:satMod", 135000 } } } },
        false);
    xml.endElement();
}

void writeLineStyle(XmlSerializer &xml, int width, std::initializer_list<Transform> transforms)
{
    xml.startElement("a:ln");
    xml.attribute("w", width);
    xml.attribute("cap", "flat");
    xml.attribute("cmpd", "sng");
    xml.attribute("algn", "ctr");
    writeSolidFill(xml, transforms);
    xml.startElement("a:prstDash");
    xml.attribute("val", "solid");
    xml.endElement();
    xml.endElement();
}

void writeLineStyles(XmlSerializer &xml)
{
    xml.startElement("a:lnStyleLst");
    writeLineStyle(xml, 9525, { { "a:shade", 95000 }, { "a:satMod", 105000 } });
    writeLineStyle(xml, 25400, {});
    writeLineStyle(xml, 38100, {});
    xml.endElement();
}

void writeBackgroundFillStyles(XmlSerializer &xml)
{
    xml.startElement("a:bgFillStyleLst");
    writeSolidFill(xml, {});
    writeGradientFill(xml,
        { { 0, { { "a:tint", 40000 }, { "a:satMod", 350000 } } },
            { 40000, { { "a:tint", 45000 }, { "a:shade", 99000 }, { "a:satMod", 350000 } } },
            { 100000, { { "a:shade", 20000 }, { "a:satMod", 255000 } } } },
        true);
    writeGradientFill(xml,
        { { 0, { { "a:tint", 80000 }, { "a:satMod", 300000 } } },
            { 100000, { { "a:shade", 30000 }, { "a:satMod", 200000 } } } },
        true);
    xml.endElement();
}

void writeFormatScheme(XmlSerializer &xml, const TTheme &theme)
{
    xml.startElement("a:fmtScheme");
    xml.attribute("name", theme.formatSchemeName);
    writeFillStyles(xml);
    writeLineStyles(xml);
    xml.raw(effectStyles);
    writeBackgroundFillStyles(xml);
    xml.endElement();
}

// Colour slots in the order the schema requires them.
constexpr const char *colorSlots[] = { "a:dk1", "a:lt1", "a:dk2", "a:lt2", "a:accent1", "a:accent2", "a:accent3",
    "a:accent4", "a:accent5", "a:accent6", "a:hlink", "a:folHlink" };

void writeThemeColor(XmlSerializer &xml, const char *slot, const TThemeColor &color)
{
    xml.startElement(slot);
    if (!color.systemColor.isEmpty()) {
        xml.startElement("a:sysClr");
        xml.attribute("val", color.systemColor);
        xml.attribute("lastClr", color.rgb);
    } else {
        xml.startElement("a:srgbClr");
        xml.attribute("val", color.rgb);
    }
    xml.endElement();
    xml.endElement();
}

void writeColorScheme(XmlSerializer &xml, const TTheme &theme)
{
    xml.startElement("a:clrScheme");
    xml.attribute("name", theme.colorSchemeName);
    for (const char *slot : colorSlots) {
        const std::string_view name = std::string_view(slot).substr(2);
        for (const TThemeColor &color : theme.colors) {
            if (color.name == QLatin1StringView(name.data(), qsizetype(name.size()))) {
                writeThemeColor(xml, slot, color);
                break;
            }
        }
    }
    xml.endElement();
}

void writeTypeface(XmlSerializer &xml, const char *element, const QString &typeface)
{
    xml.startElement(element);
    xml.attribute("typeface", typeface);
    xml.endElement();
}

void writeFontCollection(XmlSerializer &xml, const char *element, const QString &latin, const TTheme &theme, bool major)
{
    xml.startElement(element);
    writeTypeface(xml, "a:latin", latin);
    writeTypeface(xml, "a:ea", QString());
    writeTypeface(xml, "a:cs", QString());
    for (const TThemeScriptFont &font : theme.scriptFonts) {
        xml.startElement("a:font");
        xml.attribute("script", font.script);
        xml.attribute("typeface", major ? font.major : font.minor);
        xml.endElement();
    }
    xml.endElement();
}

void writeFontScheme(XmlSerializer &xml, const TTheme &theme)
{
    xml.startElement("a:fontScheme");
    xml.attribute("name", theme.fontSchemeName);
    writeFontCollection(xml, "a:majorFont", theme.majorLatin, theme, true);
    writeFontCollection(xml, "a:minorFont", theme.minorLatin, theme, false);
    xml.endElement();
}

} // namespace

namespace XlsxParts {

void writeTheme(XmlSerializer &xml, const TTheme &theme)
{
    xml.startElement("a:theme");
    xml.attribute("xmlns:a", XlsxNames::drawingNamespace);
    xml.attribute("name", theme.name);
    xml.startElement("a:themeElements");
    writeColorScheme(xml, theme);
    writeFontScheme(xml, theme);
    writeFormatScheme(xml, theme);
    xml.endElement();
    xml.endElement();
}

} // namespace XlsxParts
