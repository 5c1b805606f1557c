// SPDX-License-Identifier: GPL-3.0-or-later
// Filling the workbook of a conversion: the rows are prepared on worker threads a batch
// at a time, and must come out exactly as setting the cells one by one would make them.
#include "ColumnModel.h"
#include "Conversion.h"
#include "ConvertTestSupport.h"
#include "DateTime.h"
#include "ExcelFile.h"
#include "vCard.h"

#include <QBuffer>
#include <QDate>
#include <cmath>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Contacts whose cells would take every path of the type detection, which none of them
// goes through: texts repeated across contacts (one shared string each), numbers,
// percentages, booleans, formulas, line breaks, telephones and postcodes, all of which
// stay text, birthdays that are dates, and empty fields.
void addContacts(TvCard &card, int count)
{
    const char16_t *cities[] = { u"Berlin", u"München", u"Zürich", u"Łódź", u"東京" };
    for (int i = 0; i < count; ++i) {
        TvContact *v = card.vContacts().Add();
        v->SetFirstName(i % 7 == 0 ? QString() : QStringLiteral("Given%1").arg(i % 50));
        v->SetLastName(QStringLiteral("Family%1").arg(i));
        v->SetFullName(v->FirstName() + u' ' + v->LastName());
        v->SetNickName(i % 3 == 0 ? QString::number(i) : i % 3 == 1 ? QStringLiteral("%1%").arg(i % 100) : u"TRUE"_qs);
        v->SetCompany(i % 11 == 0 ? u"Line one\nLine two"_qs : u"Company %1"_qs.arg(i % 13));
        v->SetJobTitle(i % 5 == 0 ? u"=SUM(A1:A2)"_qs : u"1.5"_qs);
        if (i % 4 != 0)
            v->SetBirthDay(
                QDate(1950 + i % 50, 1 + i % 12, 1 + i % 28).startOfDay().toMSecsSinceEpoch() / 86400000.0 + 25569.0);
        TvPhone *phone = v->PhoneNumbersRef().Add();
        phone->PhoneNumber = i % 2 ? u"+49 30 %1"_qs.arg(1000 + i) : u"0049301234%1"_qs.arg(i % 10);
        phone->FieldType = i % 2 ? ftHome : ftWork;
        TvAddress *address = v->AddressesRef().Add();
        address->Street = u"%1 Main Street"_qs.arg(i % 40);
        address->City = QString::fromUtf16(cities[i % 5]);
        address->PostCode = u"0%1"_qs.arg(1067 + i % 9);
        address->Country = u"Germany"_qs;
        TvEmail *email = v->EmailsRef().Add();
        email->EmailAddress = u"person%1@example.com"_qs.arg(i);
    }
}

// The workbook as the rules say, cell by cell: the header and every cell as text (a
// text of several lines wraps), the birthdays as date serials in the date-only format.
void fillCellByCell(TXlsFile &workbook, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    const TFormatSettings &settings)
{
    workbook.StartNewFile(1, 0);
    const QList<bool> dates = Conversion::dateColumns(choices);
    auto setText = [&workbook](int row, int col, const QString &text) {
        if (text.contains(u'\n'))
            workbook.SetCellFromText(row, col, text); // a string of several lines, wrapped
        else
            workbook.SetCellValue(row, col, text);
    };
    int dateFormat = -1;
    QStringList cells;
    ContactToLine(cells, nullptr, choices, settings);
    for (qsizetype i = 0; i < cells.size(); ++i)
        setText(1, int(i + 1), cells.at(i));
    int row = 2;
    for (const TvContact *contact : contacts) {
        if (!contact)
            continue;
        ContactToLine(cells, contact, choices, settings);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (dates.at(i) && contact->BirthDay() != 0) {
                workbook.SetCellNumber(row, int(i + 1), std::floor(contact->BirthDay()));
                if (dateFormat < 0) {
                    TCellFormat format = workbook.GetFormat(0);
                    format.format = workbook.Model().numberFormats.text(14);
                    dateFormat = workbook.AddFormat(format);
                }
                workbook.SetCellFormat(row, int(i + 1), dateFormat);
            } else {
                setText(row, int(i + 1), cells.at(i));
            }
        }
        ++row;
    }
}

void expectSameWorkbook(const TXlsFile &got, const TXlsFile &want)
{
    const TWorkbookModel &g = got.Model();
    const TWorkbookModel &w = want.Model();
    ASSERT_EQ(g.sst.Count(), w.sst.Count());
    for (int i = 0; i < w.sst.Count(); ++i)
        ASSERT_EQ(g.sst[i].text, w.sst[i].text) << "shared string " << i;
    EXPECT_EQ(g.sst.TotalReferences(), w.sst.TotalReferences());
    ASSERT_EQ(g.sheets.size(), w.sheets.size());
    const TSheet &gs = g.sheets.front();
    const TSheet &ws = w.sheets.front();
    ASSERT_EQ(gs.rows.size(), ws.rows.size());
    for (size_t r = 0; r < ws.rows.size(); ++r) {
        const std::vector<TCell> &gc = gs.rows[r].cells;
        const std::vector<TCell> &wc = ws.rows[r].cells;
        ASSERT_EQ(gc.size(), wc.size()) << "row " << r + 1;
        for (size_t c = 0; c < wc.size(); ++c) {
            ASSERT_EQ(gc[c].column, wc[c].column) << "row " << r + 1;
            ASSERT_EQ(gc[c].kind, wc[c].kind) << "row " << r + 1 << " column " << c + 1;
            // The same look: number format and wrapping (the index may differ by the order
            // in which the formats were made).
            const TXFormat &gf = g.cellFormats.at(size_t(gc[c].format));
            const TXFormat &wf = w.cellFormats.at(size_t(wc[c].format));
            ASSERT_EQ(g.numberFormats.text(gf.numberFormat), w.numberFormats.text(wf.numberFormat))
                << "row " << r + 1 << " column " << c + 1;
            ASSERT_EQ(gf.alignment.wrapText, wf.alignment.wrapText) << "row " << r + 1 << " column " << c + 1;
            if (wc[c].kind == TCellKind::String) {
                ASSERT_EQ(gc[c].sstIndex, wc[c].sstIndex) << "row " << r + 1 << " column " << c + 1;
            } else if (wc[c].kind == TCellKind::Number) {
                ASSERT_EQ(gc[c].number, wc[c].number) << "row " << r + 1 << " column " << c + 1;
            } else if (wc[c].kind == TCellKind::Boolean) {
                ASSERT_EQ(gc[c].boolean, wc[c].boolean) << "row " << r + 1 << " column " << c + 1;
            }
        }
    }
}

} // namespace

TEST(FillWorkbook, rowsPreparedInBatchesMatchCellByCellSetting)
{
    TvCard card;
    addContacts(card, 3000);
    QList<const TvContact *> contacts;
    for (const TvContact *v : card.vContacts())
        contacts.append(v);
    // Places without a contact leave no row.
    contacts.insert(0, nullptr);
    contacts.insert(700, nullptr);
    contacts.append(nullptr);
    const TFormatSettings &settings = RegionalSettings::current();

    for (const int count : { 0, 1, 255, 256, 257, 600, int(contacts.size()) }) {
        SCOPED_TRACE(testing::Message() << count << " places");
        const QList<const TvContact *> some = contacts.first(count);
        TXlsFile got, want;
        std::vector<std::pair<qsizetype, qsizetype>> calls;
        Conversion::fillWorkbook(got, some, TFieldChoices::all(), settings,
            [&calls](qsizetype done, qsizetype total) { calls.emplace_back(done, total); });
        fillCellByCell(want, some, TFieldChoices::all(), settings);
        expectSameWorkbook(got, want);
        // Rows of different widths (empty names and birthdays): each row's list holds
        // room for its own cells only, not for the widest row before it.
        for (const TRow &row : got.Model().sheets.front().rows)
            ASSERT_EQ(row.cells.capacity(), row.cells.size()) << "row " << row.index + 1;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), std::make_pair(some.size(), some.size()));
    }
}

// For XLSX the rows go into the sheet's part as they are made and leave the workbook:
// the file must be the bytes of the workbook that holds them all, for no contact, one,
// and more than one round of rows written ahead, with places without a contact.
TEST(FillWorkbook, rowsWrittenAheadForXlsxSaveTheSameFile)
{
    // Both files saved at the same time of day.
    struct FixedClock
    {
        FixedClock()
        {
            DateTime::setClock([] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); });
        }
        ~FixedClock() { DateTime::setClock({}); }
    } clock;
    TvCard card;
    addContacts(card, 17000);
    QList<const TvContact *> contacts;
    for (const TvContact *v : card.vContacts())
        contacts.append(v);
    contacts.insert(0, nullptr);
    contacts.insert(16380, nullptr);
    contacts.append(nullptr);
    const TFormatSettings &settings = RegionalSettings::current();
    const auto xlsx = [](TXlsFile &book) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        book.SaveToStream(buffer, TFileFormat::Xlsx);
        return buffer.data();
    };
    for (const int count : { 0, 1, 2, 16385, int(contacts.size()) }) {
        SCOPED_TRACE(testing::Message() << count << " places");
        const QList<const TvContact *> some = contacts.first(count);
        TXlsFile whole, ahead;
        Conversion::fillWorkbook(whole, some, TFieldChoices::all(), settings);
        Conversion::fillWorkbook(ahead, some, TFieldChoices::all(), settings, {}, true);
        EXPECT_TRUE(ahead.RowsAhead());
        EXPECT_TRUE(ahead.Model().sheets.front().rows.empty()) << "no row stays in the workbook";
        const QByteArray expected = xlsx(whole);
        const QByteArray got = xlsx(ahead);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

// A table without columns has no rows at all, however many contacts: none is made empty.
TEST(FillWorkbook, tableWithoutColumnsHasNoRows)
{
    TvCard card;
    addContacts(card, 300);
    QList<const TvContact *> contacts;
    for (const TvContact *v : card.vContacts())
        contacts.append(v);
    TXlsFile book;
    Conversion::fillWorkbook(book, contacts, TFieldChoices::none(), RegionalSettings::current());
    EXPECT_TRUE(book.Model().sheets.front().rows.empty());
}

// Once "1234,5" became the number 1234.5 under a decimal comma: every contact cell but a
// date is its text now, whatever the settings; the date shows in the passed short date.
TEST(FillWorkbook, textStaysTextAndDatesFollowTheSettingsPassedNotTheOnesInForce)
{
    TFormatSettings point; // decimal point, month/day/year
    TFormatSettings comma = point;
    comma.decimalSeparator = u',';
    comma.thousandSeparator = u'.';
    comma.listSeparator = u';';
    comma.dateSeparator = u'.';
    comma.shortDateFormat = u"dd.MM.yyyy"_qs;

    // Enough contacts for the rows to be made on worker threads.
    TvCard card;
    QList<const TvContact *> contacts;
    for (int i = 0; i < 600; ++i) {
        TvContact *v = card.vContacts().Add();
        v->SetJobTitle(u"1234,5"_qs);
        v->SetBirthDay(38123.75); // 16 May 2004, 18:00: the time is dropped
        contacts.append(v);
    }
    TFieldChoices choices;
    choices.set(fcJobTitle);
    choices.set(fcBirthdate);

    struct Case
    {
        const char *name;
        const TFormatSettings &inForce;
        const TFormatSettings &passed;
        const char *birthdayShown; // the birthday cell's text, in the passed short date
    };
    const Case cases[] = {
        { "comma passed, point in force", point, comma, "16.05.2004" },
        { "point passed, comma in force", comma, point, "05/16/2004" },
    };
    // A copy: set() below changes what current() refers to.
    const TFormatSettings saved = RegionalSettings::current(); // NOLINT(performance-unnecessary-copy-initialization)
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegionalSettings::set(c.inForce);
        TXlsFile book;
        Conversion::fillWorkbook(book, contacts, choices, c.passed);
        RegionalSettings::set(saved);
        for (int row = 2; row <= int(contacts.size()) + 1; row += 299) {
            const TCell *title = book.GetCell(row, 1);
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->kind, TCellKind::String) << "row " << row;
            EXPECT_EQ(book.GetCellText(row, 1), u"1234,5"_qs);
            const TCell *birthday = book.GetCell(row, 2);
            ASSERT_NE(birthday, nullptr);
            ASSERT_EQ(birthday->kind, TCellKind::Number) << "row " << row;
            EXPECT_EQ(birthday->number, 38123.0);
            EXPECT_EQ(book.Model().cellFormats.at(size_t(birthday->format)).numberFormat, 14) << "date only";
            EXPECT_EQ(book.GetCellText(row, 2), QString::fromLatin1(c.birthdayShown)) << "row " << row;
        }
    }
}

// A workbook counts days from 1 January 1900: a birthday before it stays the text the
// table shows, one on or after it is a date (the 1900 system's serials, 60 being the
// 29 February 1900 that never was).
TEST(FillWorkbook, birthdaysBefore1900StayText)
{
    TFormatSettings settings;
    settings.shortDateFormat = u"yyyy-MM-dd"_qs;
    settings.locale = QLocale::c();
    struct Case
    {
        QDate date;
        bool isDate;
        double serial;
    };
    const Case cases[] = {
        { QDate(1899, 12, 29), false, 0 },
        { QDate(1899, 12, 31), false, 0 },
        { QDate(1900, 1, 1), true, 1 },
        { QDate(1900, 2, 28), true, 59 },
        { QDate(1900, 3, 1), true, 61 },
        { QDate(1850, 6, 1), false, 0 },
    };
    TvCard card;
    QList<const TvContact *> contacts;
    for (const Case &c : cases) {
        TvContact *v = card.vContacts().Add();
        v->SetBirthDay(DateTime::fromDate(c.date));
        contacts.append(v);
    }
    TFieldChoices choices;
    choices.set(fcBirthdate);
    TXlsFile book;
    Conversion::fillWorkbook(book, contacts, choices, settings);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        const TCell *cell = book.GetCell(i + 2, 1);
        ASSERT_NE(cell, nullptr);
        if (c.isDate) {
            ASSERT_EQ(cell->kind, TCellKind::Number);
            EXPECT_EQ(cell->number, c.serial);
        } else {
            EXPECT_EQ(cell->kind, TCellKind::String);
            EXPECT_EQ(book.GetCellText(i + 2, 1), c.date.toString(Qt::ISODate));
        }
    }
}
