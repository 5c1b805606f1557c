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
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class ContactTable : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        open();
    }
    void open() { create().OpenVCFFile(fixture("four-contacts.vcf")); }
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
    const int alice = int(shownNames().indexOf(u"Alice Archer"_qs));
    EXPECT_EQ(cell(alice, 1), u"alice@work.example"_qs);
    EXPECT_EQ(cell(alice, 3), u"Archery Ltd"_qs);
    EXPECT_EQ(cell(int(shownNames().indexOf(u"Zoe Quinn"_qs)), 2), u"+1 555 0199"_qs);
    // The check mark is the name's alone.
    EXPECT_TRUE(model->flags(model->index(alice, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(alice, 3)) & Qt::ItemIsUserCheckable);
}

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
    EXPECT_EQ(view()->currentIndex().row(), 2);
    named<QLineEdit>(*window, "edFilter")->setText(u"bob"_qs);
    EXPECT_EQ(shownNames(), QStringList({ "bob Stone", "Bob Adams" }));
    EXPECT_EQ(window->CurrentContact()->FullName(), u"bob Stone"_qs);
}

TEST_F(ContactTable, aClickOnATitleSortsAndTheOrderIsKeptOverARestart)
{
    QHeaderView *header = view()->header();
    emit header->sectionClicked(3);
    EXPECT_EQ(shownNames(), QStringList({ "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" }));
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByCompany1"_qs)->isChecked());
    // The name's title: by the name shown, clicked again by family name.
    emit header->sectionClicked(0);
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByName1"_qs)->isChecked());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    emit header->sectionClicked(0);
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByFamilyName1"_qs)->isChecked());
    EXPECT_EQ(TAppSettings(SettingsPaths::iniFilePath()).ReadString(u"listsort"_qs), u"family"_qs);

    window.reset();
    open();
    EXPECT_TRUE(window->findChild<QAction *>(u"SortByFamilyName1"_qs)->isChecked());
    EXPECT_EQ(shownNames(), QStringList({ "Alice Archer", "Zoe Quinn", "bob Stone", "Bob Adams" }));
}

TEST_F(ContactTable, convertWritesTheContactsInTheOrderShown)
{
    sortBy("SortByFamilyName1");
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(3);
    window->btSaveClick();
    const qsizetype zoe = ui.clipboard.indexOf(u"Zoe Quinn"_qs);
    const qsizetype stone = ui.clipboard.indexOf(u"bob Stone"_qs);
    const qsizetype adams = ui.clipboard.indexOf(u"Bob Adams"_qs);
    ASSERT_GE(zoe, 0);
    EXPECT_LT(ui.clipboard.indexOf(u"Alice Archer"_qs), zoe);
    EXPECT_LT(zoe, stone);
    EXPECT_LT(stone, adams);
}
