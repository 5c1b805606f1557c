// SPDX-License-Identifier: GPL-3.0-or-later
// The export before it is written: the preview's cells are the cells the CSV file holds,
// for every layout, with the whole output's columns; the formula guard where the output
// is text; a vCard output previewed as its first cards.
#include "TablePreview.h"
#include "ConvertTestSupport.h"
#include "TableReader.h"
#include "TestConfig.h"
#include "vCard.h"

#include <gtest/gtest.h>

namespace {

// Compares what Conversion::preview shows with what Conversion::run writes, and checks tableCells
// on its own at the end. SetUp loads the contacts into m_card and puts pointers to them in
// m_request, which a test then adjusts (layout, contacts, format) before asking for the preview.
// For tables, csvRows sends the same request through the real writer and the table reader, and the
// grid it returns is the expected one. Both sides get m_settings, so separators and dates agree.
class TablePreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed values, so that the expected cells don't depend on the regional settings of the
        // machine running the tests.
        m_settings.listSeparator = u';';
        m_settings.shortDateFormat = u"dd.MM.yyyy"_qs;
        m_settings.locale = QLocale::c();
        m_card.LoadFromFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/several-items.vcf"));
        for (const TvContact *contact : m_card.vContacts())
            m_request.contacts.append(contact);
    }

    // The rows of the CSV file the request writes, as a spreadsheet program reads them.
    std::vector<QStringList> csvRows(TConversionRequest request) const
    {
        // The request came by value, so forcing CSV and UTF-8 here leaves the test's own m_request
        // alone.
        request.format = TOutputFormat::Csv;
        request.encoding = TCsvEncoding::Utf8;
        const TConversionResult result = Conversion::run(request, {}, m_settings);
        TTableReadOptions options;
        options.format = TTableFormat::DelimitedText;
        // Stated rather than detected, so the reading can't hinge on a guess. The header still
        // comes back as the first of the rows.
        options.header = TTableHeader::Present;
        // The separator depends on the layout, so the reader must be told the one that belongs to
        // this request.
        options.separator = Conversion::layoutSeparator(request.layout, m_settings);
        const TTable table = readTable(result.bytes, QStringLiteral("preview.csv"), options);
        std::vector<QStringList> rows;
        for (const TTableRow &row : table.rows) {
            QStringList cells = row.cells();
            // Pads short rows to the table's width so that whole rows can be compared as lists.
            while (cells.size() < table.columnCount)
                cells.append(QString());
            rows.push_back(cells);
        }
        return rows;
    }

    TFormatSettings m_settings;
    // Declared before m_request, which points into it, and so destroyed after it.
    TvCard m_card;
    TConversionRequest m_request;
};

TEST_F(TablePreviewTest, theCellsAreTheCsvFilesFirstRowsInEveryLayout)
{
    for (TLayout layout : Layouts()) {
        SCOPED_TRACE(LayoutName(layout).toStdString());
        m_request.layout = layout;
        const std::vector<QStringList> csv = csvRows(m_request);
        // An assertion that stops the test, since the front() and at() calls below rely on these
        // rows being there.
        ASSERT_EQ(csv.size(), 4u) << "the header and three contacts";
        const Conversion::TOutputPreview preview = Conversion::preview(m_request, 2, m_settings);
        EXPECT_TRUE(preview.isTable);
        // The count covers the whole request, while shownCount stops at the limit of 2 passed
        // above.
        EXPECT_EQ(preview.contactCount, 3);
        EXPECT_EQ(preview.shownCount, 2);
        ASSERT_EQ(preview.rows.size(), 3) << "the header and the first two contacts";
        for (qsizetype row = 0; row < preview.rows.size(); ++row) {
            QStringList cells = preview.rows.at(row);
            // The reader drops the empty cells at a row's end; the widest row sets the width.
            EXPECT_EQ(cells.size(), csv.front().size());
            while (cells.size() < csv.at(static_cast<size_t>(row)).size())
                cells.append(QString());
            EXPECT_EQ(cells, csv.at(static_cast<size_t>(row))) << "row " << row;
        }
    }
}

TEST_F(TablePreviewTest, theColumnsAreThoseOfTheWholeOutput)
{
    // Only the second contact shown, but the first one's three e-mails number the groups.
    m_request.layout = TLayout::All;
    // Swaps the first two contacts and drops the third.
    m_request.contacts = { m_request.contacts.at(1), m_request.contacts.at(0) };
    const Conversion::TOutputPreview preview = Conversion::preview(m_request, 1, m_settings);
    ASSERT_EQ(preview.rows.size(), 2);
    EXPECT_EQ(preview.rows.front(), csvRows(m_request).front());
    EXPECT_EQ(preview.rows.at(1).size(), preview.rows.front().size());
}

TEST_F(TablePreviewTest, theFormulaGuardIsThatOfTheOutput)
{
    m_request.choices = TFieldChoices();
    // With the full name as the only field, each row is a single cell.
    m_request.choices.set(fcFullName);
    // Has to match the full name of the fixture's third contact: row 0 is the header, so that
    // contact is row 3 below.
    const QString formula = u"=HYPERLINK(\"http://evil.example\",\"Click\")"_qs;
    struct Case
    {
        TOutputFormat format;
        bool guardAsked;
        QString cell;
    };
    // The guard puts an apostrophe in front, so =HYPERLINK(...) is expected as '=HYPERLINK(...),
    // but only where it is asked for and the output is text.
    const Case cases[] = {
        { TOutputFormat::Csv, true, u'\'' + formula },
        { TOutputFormat::Clipboard, true, u'\'' + formula },
        { TOutputFormat::Text, true, u'\'' + formula },
        { TOutputFormat::Csv, false, formula },
        { TOutputFormat::Xlsx, true, formula }, // a workbook's text cell is never evaluated
        { TOutputFormat::Xls, true, formula },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Conversion::formatName(c.format).toStdString() + (c.guardAsked ? " guarded" : " unguarded"));
        m_request.format = c.format;
        m_request.guardFormulas = c.guardAsked;
        // A limit above the number of contacts shows them all: the header and three rows.
        const Conversion::TOutputPreview preview = Conversion::preview(m_request, 10, m_settings);
        ASSERT_EQ(preview.rows.size(), 4);
        EXPECT_EQ(preview.rows.at(3), QStringList { c.cell });
    }
}

TEST_F(TablePreviewTest, aVCardOutputShowsItsFirstCardsAsWritten)
{
    m_request.format = TOutputFormat::VCard;
    m_request.vCardVersion = vv40;
    const Conversion::TOutputPreview preview = Conversion::preview(m_request, 2, m_settings);
    EXPECT_FALSE(preview.isTable);
    EXPECT_TRUE(preview.rows.isEmpty());
    EXPECT_EQ(preview.text.count(u"BEGIN:VCARD"_qs), 2);
    EXPECT_TRUE(preview.text.contains(u"FN:王小明"_qs));
    // The formula is the third contact's name, so its absence shows that the preview stopped after
    // two cards.
    EXPECT_FALSE(preview.text.contains(u"HYPERLINK"_qs));
    EXPECT_TRUE(preview.text.contains(u"VERSION:4.0"_qs));
}

TEST(TableCells, allRowsWithoutALimitAndNoRowForANullContact)
{
    TvCard card;
    TvContact *ada = card.vContacts().Add();
    ada->SetFullName(u"Ada"_qs);
    TFieldChoices choices;
    choices.set(fcFullName);
    // The same contact twice gives two rows, and the null between them is skipped without leaving
    // a blank one.
    const QList<QStringList> rows = Conversion::tableCells({ ada, nullptr, ada }, choices);
    EXPECT_EQ(rows, (QList<QStringList> { { u"Full Name"_qs }, { u"Ada"_qs }, { u"Ada"_qs } }));
    // A limit of 0 means no contacts, not no limit.
    EXPECT_EQ(Conversion::tableCells({ ada, ada }, choices, 0).size(), 1) << "the header alone";
}

} // namespace
