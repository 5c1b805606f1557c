// SPDX-License-Identifier: GPL-3.0-or-later
// The contact list as a table: its columns, the orders it sorts in (View > Sort By and a
// click on a column's title), the order kept over a restart, and Convert writing the
// contacts in the order shown.
#include "AppSettings.h"
#include "SettingsPaths.h"
#include "WindowTest.h"
#include "mainform_widgets.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Drives the contact list of a real main window through its menu actions and column titles, and
// reads the outcome back from the view's model. Tests on this fixture start with four contacts
// loaded and compare the names row by row, so they see sorting and filtering as the table presents
// them. The chosen order is stored under "listsort" and picked up by the next window, which is why
// the restart tests destroy the window before they open another. A test without the fixture checks
// the text form of that setting alone.
class ContactTable : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        open();
    }
    // Serves as the restart too: after window.reset() it creates a new window and loads the same
    // contacts.
    void open() { create().OpenVCFFile(fixture("four-contacts.vcf")); }
    // Looked up on each call, so that it follows a replaced window; a pointer kept over
    // window.reset() would dangle.
    QTreeView *view() const { return named<QTreeView>(*window, "lvContacts"); }
    QString cell(int row, int column) const { return view()->model()->index(row, column).data().toString(); }
    // The names in the order the table shows them.
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            names.append(cell(row, 0));
        return names;
    }
    // Takes an action's object name, which has to exist in the window, as findChild gives null for
    // an unknown one.
    void sortBy(const char *action) const { window->findChild<QAction *>(QLatin1String(action))->trigger(); }
};

} // namespace

TEST_F(ContactTable, theColumnsShowNameEmailPhoneAndCompany)
{
    QAbstractItemModel *model = view()->model();
    ASSERT_EQ(model->columnCount(), 4);
    QStringList titles;
    for (int column = 0; column < 4; ++column)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(titles, QStringList({ "Name", "E-mail", "Phone", "Company" }));
    // The row is found by name, so the test does not depend on the order the list starts in.
    const int alice = int(shownNames().indexOf(u"Alice Archer"_qs));
    EXPECT_EQ(cell(alice, 1), u"alice@work.example"_qs);
    EXPECT_EQ(cell(alice, 3), u"Archery Ltd"_qs);
    EXPECT_EQ(cell(int(shownNames().indexOf(u"Zoe Quinn"_qs)), 2), u"+1 555 0199"_qs);
    // The check mark is the name's alone.
    EXPECT_TRUE(model->flags(model->index(alice, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(alice, 3)) & Qt::ItemIsUserCheckable);
}

// Contacts that lack the key follow in name order: only Alice has a company, so Bob Adams, bob
// Stone and Zoe Quinn come after her. Letter case does not count, otherwise "bob Stone" would sort
// after "Zoe Quinn".
TEST_F(ContactTable, sortsByEachOrderWithContactsWithoutTheKeyLast)
{
    const struct
    {
        const char *action;
        QStringList names;
    } cases[] = {
        { "SortByFamilyName1", { "Alice Archer", "Zoe Quinn", "bob Stone", "Bob Adams" } },
        { "SortByGivenName1", { "Alice Archer", "bob Stone", "Zoe Quinn", "Bob Adams" } },
        { "SortByCompany1", { "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" } },
        { "SortByEmail1", { "Alice Archer", "bob Stone", "Bob Adams", "Zoe Quinn" } },
        { "SortByPhone1", { "Zoe Quinn", "Alice Archer", "Bob Adams", "bob Stone" } },
        { "SortByName1", { "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Each case sorts what the previous one left behind, so the expected order has to come
        // from the key and not from the file.
        sortBy(c.action);
        EXPECT_EQ(shownNames(), c.names);
        EXPECT_TRUE(window->findChild<QAction *>(QLatin1String(c.action))->isChecked());
    }
}

TEST_F(ContactTable, theCurrentContactStaysCurrentAndTheFilterKeepsTheOrder)
{
    selectListed(u"bob Stone"_qs);
    sortBy("SortByFamilyName1");
    EXPECT_EQ(window->CurrentContact()->FullName(), u"bob Stone"_qs);
    // By family name the list is Archer, Quinn, Stone and then Bob Adams without one, which puts
    // bob Stone at row 2. The current contact is followed as a contact, not as a row number.
    EXPECT_EQ(view()->currentIndex().row(), 2);
    named<QLineEdit>(*window, "edFilter")->setText(u"bob"_qs);
    // By name these two would stand the other way round, so this shows that the family name order
    // survives the filter.
    EXPECT_EQ(shownNames(), QStringList({ "bob Stone", "Bob Adams" }));
    EXPECT_EQ(window->CurrentContact()->FullName(), u"bob Stone"_qs);
}

TEST_F(ContactTable, aClickOnATitleSortsAndTheOrderIsKeptOverARestart)
{
    QHeaderView *header = view()->header();
    // Emitting the signal skips the header's own mouse handling, so its indicator does not turn by
    // itself first; clickTitle() covers the real click.
    emit header->sectionClicked(3);
    EXPECT_EQ(shownNames(), QStringList({ "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" }));
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByCompany1"_qs)->isChecked());
    // The name's title sorts by the name shown; a name's part from the menu keeps its title.
    emit header->sectionClicked(0);
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByName1"_qs)->isChecked());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    sortBy("SortByFamilyName1");
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    // Read through a separate settings object while the window is still open: the order is written
    // when it changes, not at closing.
    EXPECT_EQ(TAppSettings(SettingsPaths::iniFilePath()).ReadString(u"listsort"_qs), u"family"_qs);

    // The header pointer above belongs to this window and must not be used from here on.
    window.reset();
    open();
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByFamilyName1"_qs)->isChecked());
    EXPECT_EQ(shownNames(), QStringList({ "Alice Archer", "Zoe Quinn", "bob Stone", "Bob Adams" }));
}

// A click, as the mouse gives it, on a column's title; the header turns its own indicator
// before it reports the click.
static void clickTitle(QHeaderView *header, int column)
{
    // The middle keeps clear of the title's edges, where a press can start resizing the column
    // instead of a click. A section at 100 that is 80 wide is clicked at 140. Section positions
    // count within the viewport, so the click goes there.
    const QPoint middle(
        header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

TEST_F(ContactTable, aSecondClickOnTheSameTitleSortsDescendingAndTheDirectionIsKept)
{
    window->show();
    QHeaderView *header = view()->header();
    // The click needs a header that is laid out, as its position is computed from the sections'
    // real places and sizes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    struct Case
    {
        int column;
        Qt::SortOrder direction;
        QStringList names;
        const char *setting;
    };
    // The cases form one sequence, so their order matters: each click acts on the state the
    // previous one left. Clicking title 3 three times gives ascending, descending, ascending, and
    // moving to another title starts ascending again, even after a descending one.
    const Case cases[] = {
        { 3, Qt::AscendingOrder, { "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" }, "company" },
        // Reversed, those without a company (all but Alice) still last, in name order.
        { 3, Qt::DescendingOrder, { "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" }, "company desc" },
        { 3, Qt::AscendingOrder, { "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" }, "company" },
        { 0, Qt::AscendingOrder, { "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" }, "name" },
        { 0, Qt::DescendingOrder, { "Zoe Quinn", "bob Stone", "Bob Adams", "Alice Archer" }, "name desc" },
        { 2, Qt::AscendingOrder, { "Zoe Quinn", "Alice Archer", "Bob Adams", "bob Stone" }, "phone" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        clickTitle(header, c.column);
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
        EXPECT_EQ(header->sortIndicatorOrder(), c.direction);
        EXPECT_EQ(shownNames(), c.names);
        EXPECT_EQ(TAppSettings(SettingsPaths::iniFilePath()).ReadString(u"listsort"_qs), QLatin1String(c.setting));
    }
    // A name's part turned round on the name's title, kept over a restart.
    sortBy("SortByFamilyName1");
    // The family name order already sits on title 0, so this click turns only the direction and
    // keeps the key: "family desc", not "name". With company as the order, a click on the same
    // title chooses the name instead.
    clickTitle(header, 0);
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByFamilyName1"_qs)->isChecked());
    EXPECT_EQ(TAppSettings(SettingsPaths::iniFilePath()).ReadString(u"listsort"_qs), u"family desc"_qs);
    window.reset();
    open();
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByFamilyName1"_qs)->isChecked());
    // Asks for the header anew, because the local one went with the old window.
    EXPECT_EQ(view()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Bob Adams has no family name: last either way.
    EXPECT_EQ(shownNames(), QStringList({ "bob Stone", "Zoe Quinn", "Alice Archer", "Bob Adams" }));
}

// A stored order is a key word, optionally followed by "desc". Case and extra spaces are ignored,
// so "email  DESC" reads as e-mail descending. An unknown key, another second word or a third word
// gives no order at all, instead of one read by half.
TEST(ContactOrderSetting, readsTheNamesStoredBeforeAndTheDescendingOnes)
{
    struct Case
    {
        const char *stored;
        std::optional<TContactOrder> order;
    };
    const Case cases[] = {
        { "family", TContactOrder { TContactSort::FamilyName, Qt::AscendingOrder } },
        { " Company ", TContactOrder { TContactSort::Company, Qt::AscendingOrder } },
        { "name", TContactOrder { TContactSort::DisplayName, Qt::AscendingOrder } },
        { "given desc", TContactOrder { TContactSort::GivenName, Qt::DescendingOrder } },
        { "email  DESC", TContactOrder { TContactSort::Email, Qt::DescendingOrder } },
        { "phone up", std::nullopt },
        { "family desc desc", std::nullopt },
        { "nickname", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const std::optional<TContactOrder> read = ContactOrderFromSetting(QLatin1String(c.stored));
        // Fatal, so that the lines below use c.order only when both sides hold a value.
        ASSERT_EQ(read.has_value(), c.order.has_value());
        if (!read)
            continue;
        EXPECT_EQ(read->sort, c.order->sort);
        EXPECT_EQ(read->direction, c.order->direction);
        // Written back as read.
        EXPECT_EQ(ContactOrderFromSetting(ContactOrderSetting(*read))->direction, read->direction);
        EXPECT_EQ(ContactOrderFromSetting(ContactOrderSetting(*read))->sort, read->sort);
    }
    // Ascending is written as the bare key word, without a word for the direction.
    EXPECT_EQ(ContactOrderSetting({ TContactSort::FamilyName, Qt::AscendingOrder }), u"family"_qs);
}

TEST_F(ContactTable, convertWritesTheContactsInTheOrderShown)
{
    // This order differs from the one by name, where Bob Adams would come before bob Stone, so
    // passing shows that the sorted list was used.
    sortBy("SortByFamilyName1");
    // Item 3 sends the result to the clipboard, so no file name has to be answered.
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(3);
    window->btSaveClick();
    const qsizetype zoe = ui.clipboard.indexOf(u"Zoe Quinn"_qs);
    const qsizetype stone = ui.clipboard.indexOf(u"bob Stone"_qs);
    const qsizetype adams = ui.clipboard.indexOf(u"Bob Adams"_qs);
    // indexOf gives -1 for a missing name, which would pass as "less than". With zoe at 0 or more,
    // the chain below also proves that the two names after it were found.
    ASSERT_GE(zoe, 0);
    EXPECT_LT(ui.clipboard.indexOf(u"Alice Archer"_qs), zoe);
    EXPECT_LT(zoe, stone);
    EXPECT_LT(stone, adams);
}
