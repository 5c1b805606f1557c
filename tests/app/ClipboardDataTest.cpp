// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard output's flavours: the plain text as the conversion makes it, an HTML
// table and tab-separated text holding the same cells, each cell escaped for its flavour
// and formula-guarded as the text is.
#include "ClipboardData.h"
#include "ConversionRequest.h"
#include "TableReader.h"
#include "vCard.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cells of an HTML table, read back as XML (the table part alone: every tag closed,
// <br> made <br/>).
QList<QStringList> htmlCells(const QString &html)
{
    const qsizetype start = html.indexOf(u"<table>");
    const qsizetype end = html.indexOf(u"</table>");
    // The 8 is the length of "</table>", so the slice ends just behind the closing tag and the
    // reader gets a single root element.
    QString table = html.mid(start, end + 8 - start);
    // XML has no void elements: a bare <br> would stay open and make the following </td> an error.
    table.replace(u"<br>"_qs, u"<br/>"_qs);
    QXmlStreamReader xml(table);
    QList<QStringList> rows;
    QString cell;
    // The text of a cell can arrive in several pieces, split around each <br/>, so it is collected
    // from the cell's start tag to its end tag and stored only there. A row must be opened by its
    // <tr> first, as rows.last() needs a row to append to.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"tr")
            rows.append(QStringList());
        else if (xml.isStartElement() && (xml.name() == u"td" || xml.name() == u"th"))
            cell.clear();
        else if (xml.isStartElement() && xml.name() == u"br")
            cell.append(u'\n');
        else if (xml.isCharacters())
            cell.append(xml.text());
        else if (xml.isEndElement() && (xml.name() == u"td" || xml.name() == u"th"))
            rows.last().append(cell);
    }
    // Malformed markup also ends the loop, so without this check a broken table would just look
    // like a shorter one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

TEST(ClipboardData, theHtmlTableEscapesEveryCellAndHeadsItsFirstRow)
{
    const QList<QStringList> rows { { u"Name"_qs, u"Note"_qs }, { u"Tom & \"Jerry\""_qs, u"<b>bold</b>\nline 2"_qs },
        { u"a\r\nb"_qs, QString() } };
    const QString html = ClipboardData::htmlTable(rows);
    EXPECT_TRUE(html.contains(u"charset=utf-8"_qs));
    EXPECT_TRUE(html.contains(u"<tr><th>Name</th><th>Note</th></tr>"_qs));
    EXPECT_TRUE(html.contains(u"<td>Tom &amp; &quot;Jerry&quot;</td><td>&lt;b&gt;bold&lt;/b&gt;<br>line 2</td>"_qs));
    // The <br> of a line break does not contain "<b>", so this catches only markup let through
    // from a cell.
    EXPECT_FALSE(html.contains(u"<b>"_qs));
    // The \r\n in the last row comes back as one line break, not two, and the null string as an
    // empty cell that keeps its place in the row.
    EXPECT_EQ(htmlCells(html),
        (QList<QStringList> { { u"Name"_qs, u"Note"_qs }, { u"Tom & \"Jerry\""_qs, u"<b>bold</b>\nline 2"_qs },
            { u"a\nb"_qs, QString() } }));
}

TEST(ClipboardData, theTabSeparatedTextQuotesOnlyWhatNeedsIt)
{
    // Semicolon, comma and a long run of digits stay bare; a tab, a quote or a line break puts the
    // cell in quotes.
    const QList<QStringList> rows { { u"Name"_qs, u"Phone"_qs }, { u"Ann; Bob, Co"_qs, u"004915112345678"_qs },
        { u"tab\there"_qs, u"say \"hi\"\nbye"_qs } };
    // A quote inside a quoted cell is doubled: say "hi" becomes "say ""hi""". Rows end in \r\n,
    // the last one too, while the line break inside a cell stays \n.
    EXPECT_EQ(ClipboardData::tabSeparated(rows),
        u"Name\tPhone\r\nAnn; Bob, Co\t004915112345678\r\n\"tab\there\"\t\"say \"\"hi\"\"\nbye\"\r\n"_qs);
    // Read back as a spreadsheet program reads tab-separated text: the same cells.
    TTableReadOptions options;
    // Format, separator and header are all given, so the result does not rest on the reader's own
    // detection. The header row still counts in table.rows, hence three rows below.
    options.format = TTableFormat::DelimitedText;
    options.separator = u'\t';
    options.header = TTableHeader::Present;
    const TTable table = readTable(ClipboardData::tabSeparated(rows).toUtf8(), u"clipboard"_qs, options);
    // Fatal, because the loop takes its bound from the table read back and indexes the expected
    // rows with it.
    ASSERT_EQ(table.rows.size(), 3u);
    for (size_t i = 0; i < table.rows.size(); ++i)
        EXPECT_EQ(table.rows.at(i).cells(), rows.at(static_cast<qsizetype>(i)));
}

TEST(ClipboardData, everyFlavourHoldsTheConversionsCellsGuardedAsTheTextIs)
{
    TvCard card;
    TvContact *ann = card.vContacts().Add();
    ann->SetFullName(u"Ann <Lee> & Co"_qs);
    TvContact *formula = card.vContacts().Add();
    // Starts with an equals sign and also holds quotes, so it tries the guard and the quoting
    // together.
    formula->SetFullName(u"=HYPERLINK(\"http://evil.example\",\"x\")"_qs);
    TvContact *number = card.vContacts().Add();
    // Starts with a plus sign, yet is expected without an apostrophe in both passes: a telephone
    // number is not taken for a formula.
    number->SetFullName(u"+1 555 0100"_qs);
    TFormatSettings settings;
    settings.listSeparator = u';';
    settings.locale = QLocale::c();
    TConversionRequest request;
    request.format = TOutputFormat::Clipboard;
    request.choices = TFieldChoices();
    request.choices.set(fcFullName);
    // None of the contacts is given a company, so the second column tests that empty cells are
    // kept.
    request.choices.set(fcCompany);
    request.contacts = { ann, formula, number };
    for (bool guard : { true, false }) {
        SCOPED_TRACE(guard ? "guarded" : "unguarded");
        request.guardFormulas = guard;
        const QString text = Conversion::run(request, {}, settings).text;
        // The data never goes to a clipboard that would take it over, so the test has to delete
        // it.
        const std::unique_ptr<QMimeData> data(ClipboardData::make(request, text, settings));
        EXPECT_EQ(data->text(), text) << "the plain text as before";
        ASSERT_TRUE(data->hasHtml());
        ASSERT_TRUE(data->hasFormat(QLatin1String(ClipboardData::TabSeparatedType)));
        // The guard is an apostrophe before the text; the contact's own name is not changed by it.
        const QString shownFormula = (guard ? u"'"_qs : QString()) + formula->FullName();
        const QList<QStringList> cells { { u"Full Name"_qs, u"Company"_qs }, { ann->FullName(), QString() },
            { shownFormula, QString() }, { u"+1 555 0100"_qs, QString() } };
        EXPECT_EQ(htmlCells(data->html()), cells);
        // The escaping itself is pinned by the tests above, so comparing with tabSeparated() is
        // enough to show that the right cells went in.
        EXPECT_EQ(QString::fromUtf8(data->data(QLatin1String(ClipboardData::TabSeparatedType))),
            ClipboardData::tabSeparated(cells));
        EXPECT_EQ(text.contains(u"'=HYPERLINK"_qs), guard);
    }
}

} // namespace
