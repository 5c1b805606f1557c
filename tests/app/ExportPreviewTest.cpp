// SPDX-License-Identifier: GPL-3.0-or-later
// The export preview: the table it shows is the CSV file's first rows (the header as its
// column headings), in every layout and with the chosen columns; line breaks in a cell
// keep the row on one line; a vCard output shows its first cards in a fixed-width font;
// with no contact it says there is nothing to preview; nothing is written.
#include "ExportPreview.h"
#include "TableReader.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture that compares the preview with the conversion itself. m_card owns the contacts, and
// m_request holds pointers to them, so the card is declared first and destroyed last. Tests change
// m_request and pass it to a TExportPreview; csvRows() converts the same request and parses the
// bytes, giving the expected table.
class ExportPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed settings keep the separator and the dates independent of the machine the test runs
        // on.
        m_settings.listSeparator = u';';
        m_settings.shortDateFormat = u"dd.MM.yyyy"_qs;
        m_settings.locale = QLocale::c();
        m_card.LoadFromFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/several-items.vcf"));
        for (const TvContact *contact : m_card.vContacts())
            m_request.contacts.append(contact);
    }

    // The CSV file's rows as a spreadsheet program reads them, each as wide as the header.
    std::vector<QStringList> csvRows() const
    {
        // Works on a copy, so the format and encoding forced here do not reach the test's own
        // request. Layout, choices and contacts are taken over as they are, and the bytes are
        // parsed in memory without a file.
        TConversionRequest request = m_request;
        request.format = TOutputFormat::Csv;
        request.encoding = TCsvEncoding::Utf8;
        TTableReadOptions options;
        options.format = TTableFormat::DelimitedText;
        options.header = TTableHeader::Present;
        // The separator can depend on the layout, so it is asked for with the same settings as the
        // conversion gets. With a wrong one the reader would split the rows at the wrong places.
        options.separator = Conversion::layoutSeparator(request.layout, m_settings);
        const TTable table
            = readTable(Conversion::run(request, {}, m_settings).bytes, QStringLiteral("contacts.csv"), options);
        std::vector<QStringList> rows;
        for (const TTableRow &row : table.rows) {
            QStringList cells = row.cells();
            // A row can come back with fewer cells than the table has columns. Filling it up lets
            // the tests index any column with at().
            while (cells.size() < table.columnCount)
                cells.append(QString());
            rows.push_back(cells);
        }
        return rows;
    }

    TFormatSettings m_settings;
    TvCard m_card;
    TConversionRequest m_request;
};

TEST_F(ExportPreviewTest, theTableIsTheCsvFilesFirstRowsInEveryLayout)
{
    TExportPreview view;
    view.resize(800, 400);
    for (TLayout layout : Layouts()) {
        SCOPED_TRACE(LayoutName(layout).toStdString());
        m_request.layout = layout;
        // One view serves all the layouts, so each call must also replace the headings and rows of
        // the layout before.
        view.showPreview(m_request, m_settings);
        const std::vector<QStringList> csv = csvRows();
        const QAbstractTableModel *model = view.model();
        // The view itself is never shown, so isVisible() would be false for its children.
        // isVisibleTo() tells whether the table would appear if the view did.
        EXPECT_TRUE(view.table()->isVisibleTo(&view));
        ASSERT_EQ(model->rowCount(), 3);
        ASSERT_EQ(model->columnCount(), csv.front().size());
        for (int column = 0; column < model->columnCount(); ++column)
            EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), csv.front().at(column));
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                // Row 0 of the parsed file is the header, so row 0 of the model is compared with
                // row 1 of the file.
                const QString cell = csv.at(static_cast<size_t>(row) + 1).at(column);
                const QModelIndex index = model->index(row, column);
                EXPECT_EQ(model->data(index, Qt::ToolTipRole).toString(), cell) << row << "," << column;
                QString oneLine = cell;
                oneLine.replace(u'\n', u" \u21B5 "_qs);
                EXPECT_EQ(model->data(index, Qt::DisplayRole).toString(), oneLine) << row << "," << column;
            }
        }
        // Draws the view into an image that is thrown away. This runs the painting code for each
        // layout although no window is open.
        view.grab();
    }
}

TEST_F(ExportPreviewTest, theChosenColumnsTheRowLimitAndTheCaption)
{
    m_request.choices = TFieldChoices();
    m_request.choices.set(fcFullName);
    m_request.choices.set(fcEmailWork);
    QList<const TvContact *> many;
    // Repeats the three contacts in turn until there are 20 more than the limit, so row 1 shows
    // the second contact and row 2 the third. The list is built apart because it reads from the
    // one it then replaces.
    for (int i = 0; i < TExportPreview::RowLimit + 20; ++i)
        many.append(m_request.contacts.at(i % 3));
    m_request.contacts = many;
    TExportPreview view;
    view.showPreview(m_request, m_settings);
    EXPECT_EQ(view.model()->columnCount(), 2);
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"Work Email"_qs);
    EXPECT_EQ(view.model()->rowCount(), TExportPreview::RowLimit);
    EXPECT_EQ(view.model()->data(view.model()->index(1, 1), Qt::DisplayRole).toString(), u"xiaoming@example.cn"_qs);
    // The apostrophe before the equals sign makes a spreadsheet program take the cell as text
    // instead of a formula. The preview has to show it, since it is part of what the file will
    // contain.
    EXPECT_EQ(view.model()->data(view.model()->index(2, 0), Qt::DisplayRole).toString(),
        u"'=HYPERLINK(\"http://evil.example\",\"Click\")"_qs)
        << "guarded as the CSV file is";
    EXPECT_EQ(view.caption()->text(), u"Contacts shown: 100 of 120 \u00B7 Columns: 2"_qs);
}

TEST_F(ExportPreviewTest, aVCardOutputShowsItsFirstCardsInAFixedWidthFont)
{
    m_request.format = TOutputFormat::VCard;
    m_request.vCardVersion = vv30;
    TExportPreview view;
    view.resize(600, 400);
    view.showPreview(m_request, m_settings);
    EXPECT_TRUE(view.cardText()->isVisibleTo(&view));
    EXPECT_FALSE(view.table()->isVisibleTo(&view));
    EXPECT_TRUE(view.cardText()->isReadOnly());
    // One beginning for each of the three contacts, which is below any limit here, so the caption
    // gives 3 of 3.
    EXPECT_EQ(view.cardText()->toPlainText().count(u"BEGIN:VCARD"_qs), 3);
    // Every letter as wide as any other (fontconfig does not mark every such font fixed-pitch).
    const QFontMetrics metrics(view.cardText()->font());
    EXPECT_EQ(metrics.horizontalAdvance(u"iiiiii"_qs), metrics.horizontalAdvance(u"WWWWWW"_qs));
    EXPECT_EQ(view.caption()->text(), u"Cards shown: 3 of 3"_qs);
}

TEST_F(ExportPreviewTest, withoutContactsItSaysSoAndNothingIsEverWritten)
{
    QTemporaryDir dir;
    m_request.target = dir.filePath(u"out.csv"_qs);
    TExportPreview view;
    view.resize(600, 400);
    view.showPreview(m_request, m_settings);
    // Shows that a preview was really made before the directory is checked. The request names a
    // target in that directory, so a conversion that wrote its result would leave a file there.
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "the preview writes no file";

    // The contacts go after a successful preview, so the message has to take the place of a table
    // already shown, and the caption has to disappear with it.
    m_request.contacts.clear();
    view.showPreview(m_request, m_settings);
    auto *empty = view.findChild<QLabel *>(u"laNothingToPreview"_qs);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(&view));
    EXPECT_FALSE(view.caption()->isVisibleTo(&view));
    EXPECT_EQ(empty->text(), u"Nothing to preview: no contact is ticked"_qs);
    // clear() leads to the same state as a request without contacts: no rows, and the message
    // still in view.
    view.clear();
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_TRUE(empty->isVisibleTo(&view));
}

} // namespace
