// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and choosing contacts in the window's list: the filter field, the check
// commands on all and on the shown contacts, the counts in the status bar, the detail
// form following the filtered list, and Convert writing every checked contact, shown
// or not.
#include "WindowTest.h"

#include "mainform_widgets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

namespace {

// Listed by name: Anna Smith, Björk Guðmundsdóttir, Jürgen Müller, Søren Østergaard,
// Zoë Weiß. "acme" finds Anna Smith and Søren Østergaard (their company).
const char *const FilterContacts = "filter-contacts.vcf";
const QString Anna = u"Anna Smith"_qs, Bjork = u"Björk Guðmundsdóttir"_qs, Jurgen = u"Jürgen Müller"_qs,
              Soren = u"Søren Østergaard"_qs, Zoe = u"Zoë Weiß"_qs;

enum { ClipboardOutput = 3 };

class ContactList : public WindowTest
{
protected:
    TfmCardimex &open(const char *name = FilterContacts)
    {
        if (!window)
            create();
        window->OpenVCFFile(fixture(name));
        return *window;
    }

    void filter(const QString &text) { named<QLineEdit>(*window, "edFilter")->setText(text); }

    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < window->ShownContacts().count(); ++row)
            names.append(named<QAbstractItemView>(*window, "lvContacts")->model()->index(row, 0).data().toString());
        return names;
    }

    QStringList checkedNames() const
    {
        QStringList names;
        for (int row = 0; row < window->ContactList().count(); ++row) {
            if (window->ContactList().isChecked(row))
                names.append(window->ContactList().name(row));
        }
        return names;
    }

    // Checks exactly the contacts named, as the user would: by the view's check boxes.
    void checkOnly(const QStringList &names)
    {
        window->ContactList().setAllChecked(false);
        for (int row = 0; row < window->ContactList().count(); ++row) {
            if (names.contains(window->ContactList().name(row)))
                window->ContactList().setChecked(row, true);
        }
    }

    // Ticks or unticks a shown row through the list view's model.
    void tickShown(int row, bool checked)
    {
        QAbstractItemModel *model = named<QAbstractItemView>(*window, "lvContacts")->model();
        ASSERT_TRUE(model->setData(model->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }

    QString counts() const { return named<QLabel>(*window, "laCounts")->text(); }

    QAction *action(const char *name) const
    {
        return named<QMenu>(*window, "Edit1")->findChild<QAction *>(QLatin1String(name));
    }

    // The window on screen with the keyboard focus, so that shortcuts reach it.
    void activate()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(ContactList, filterShowsTheMatchingContactsAndTheCountsFollow)
{
    open();
    EXPECT_EQ(named<QLineEdit>(*window, "edFilter")->placeholderText(), u"Filter"_qs);
    EXPECT_EQ(counts(), u"5 contacts · 5 shown · 5 ticked"_qs);

    filter(u"ACME"_qs);
    EXPECT_EQ(shownNames(), QStringList({ Anna, Soren }));
    EXPECT_EQ(counts(), u"5 contacts · 2 shown · 5 ticked"_qs);

    tickShown(1, false); // Søren
    EXPECT_EQ(counts(), u"5 contacts · 2 shown · 4 ticked"_qs);

    filter(u"muller"_qs);
    EXPECT_EQ(shownNames(), QStringList({ Jurgen }));
    EXPECT_EQ(counts(), u"5 contacts · 1 shown · 4 ticked"_qs);

    filter(u"nobody"_qs);
    EXPECT_EQ(shownNames(), QStringList());
    EXPECT_EQ(counts(), u"5 contacts · 0 shown · 4 ticked"_qs);

    filter(QString());
    EXPECT_EQ(shownNames(), listedNames());
    EXPECT_EQ(counts(), u"5 contacts · 5 shown · 4 ticked"_qs);
}

TEST_F(ContactList, ticksSurviveFilteringAndClearing)
{
    open();
    checkOnly({ Bjork, Zoe });
    filter(u"acme"_qs);
    tickShown(0, true); // Anna, while Björk and Zoë are hidden
    EXPECT_EQ(checkedNames(), QStringList({ Anna, Bjork, Zoe }));

    filter(u"zoe"_qs);
    tickShown(0, false);
    filter(u"z"_qs);
    filter(QString());
    EXPECT_EQ(checkedNames(), QStringList({ Anna, Bjork }));
    // The view shows the marks of the list, row by row.
    for (int row = 0; row < window->ShownContacts().count(); ++row) {
        const QModelIndex index = named<QAbstractItemView>(*window, "lvContacts")->model()->index(row, 0);
        EXPECT_EQ(
            index.data(Qt::CheckStateRole).toInt() == Qt::Checked, checkedNames().contains(index.data().toString()))
            << index.data().toString().toStdString();
    }
}

TEST_F(ContactList, checkCommandsOnAllAndOnShownContacts)
{
    struct Case
    {
        const char *action;
        QStringList checked; // after the command, from Björk and Anna checked, "acme" filtered
        const char *counts;
    };
    const Case cases[] = {
        { "CheckAll1", { Anna, Bjork, Jurgen, Soren, Zoe }, "5 contacts · 2 shown · 5 ticked" },
        { "UncheckAll1", {}, "5 contacts · 2 shown · 0 ticked" },
        { "InvertChecks1", { Jurgen, Soren, Zoe }, "5 contacts · 2 shown · 3 ticked" },
        { "CheckShown1", { Anna, Bjork, Soren }, "5 contacts · 2 shown · 3 ticked" },
        { "UncheckShown1", { Bjork }, "5 contacts · 2 shown · 1 ticked" },
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        filter(QString());
        checkOnly({ Anna, Bjork });
        filter(u"acme"_qs);
        QAction *command = action(c.action);
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(
            named<QAbstractItemView>(*window, "lvContacts")->actions().contains(command)); // the list's context menu
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        EXPECT_EQ(checkedNames(), c.checked);
        EXPECT_EQ(counts(), QString::fromUtf8(c.counts));
        EXPECT_EQ(shownNames(), QStringList({ Anna, Soren })); // the filter stays
    }
}

TEST_F(ContactList, commandsAreEnabledWhenTheyHaveContactsToMark)
{
    create();
    EXPECT_EQ(counts(), u"No contacts"_qs);
    for (const char *name : { "CheckAll1", "UncheckAll1", "InvertChecks1", "CheckShown1", "UncheckShown1" })
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("Filter1")->isEnabled());

    open();
    for (const char *name : { "CheckAll1", "UncheckAll1", "InvertChecks1" })
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    // Without a filter "shown" is everyone: Check All and Uncheck All say it.
    for (const char *name : { "CheckShown1", "UncheckShown1" })
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    filter(u"xyz"_qs);
    for (const char *name : { "CheckShown1", "UncheckShown1" })
        EXPECT_TRUE(action(name)->isEnabled()) << name;
}

TEST_F(ContactList, detailFormFollowsTheCurrentContactOfTheFilteredList)
{
    open();
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), Anna);

    // The current contact hidden: the first one shown takes its place.
    filter(u"bjork"_qs);
    EXPECT_EQ(named<QAbstractItemView>(*window, "lvContacts")->currentIndex().row(), 0);
    EXPECT_EQ(window->CurrentContact()->FullName(), Bjork);
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), Bjork);
    EXPECT_EQ(named<QLineEdit>(*window, "edPhoneCell")->text(), u"(555) 010-9999"_qs);

    // Nothing found: an empty form, not the last contact.
    filter(u"bjorkx"_qs);
    EXPECT_EQ(window->CurrentContact(), nullptr);
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), QString());
    EXPECT_EQ(named<QLineEdit>(*window, "edPhoneCell")->text(), QString());

    filter(QString());
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), Anna);

    // The current contact still shown stays current, in its new row.
    named<QAbstractItemView>(*window, "lvContacts")
        ->setCurrentIndex(named<QAbstractItemView>(*window, "lvContacts")->model()->index(3, 0));
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), Soren);
    filter(u"acme"_qs);
    EXPECT_EQ(named<QAbstractItemView>(*window, "lvContacts")->currentIndex().row(), 1);
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), Soren);
    filter(QString());
    EXPECT_EQ(named<QAbstractItemView>(*window, "lvContacts")->currentIndex().row(), 3);
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), Soren);
}

TEST_F(ContactList, anEditedContactIsFoundByWhatWasTyped)
{
    open();
    // Anna Smith, the current contact, gets a new company in the detail form.
    named<QLineEdit>(*window, "edCompany")->selectAll();
    QTest::keyClicks(named<QLineEdit>(*window, "edCompany"), u"Zyxel"_qs);
    filter(u"zyxel"_qs);
    EXPECT_EQ(shownNames(), QStringList { Anna });
    filter(u"acme"_qs);
    EXPECT_EQ(shownNames(), QStringList { Soren });
}

TEST_F(ContactList, loadingAFileClearsTheFilter)
{
    open();
    filter(u"acme"_qs);
    open("four-contacts.vcf");
    EXPECT_EQ(named<QLineEdit>(*window, "edFilter")->text(), QString());
    EXPECT_EQ(window->ShownContacts().count(), 4);
    EXPECT_EQ(counts(), u"4 contacts · 4 shown · 4 ticked"_qs);
}

TEST_F(ContactList, countsGroupDigitsAsTheRegionalSettingsDo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"many.vcf"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 1234; ++i)
        file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person %1\r\nEND:VCARD\r\n").arg(i).toUtf8());
    file.close();

    struct Case
    {
        QLocale locale;
        const char *counts;
    };
    const Case cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates), "1,234 contacts · 1,234 shown · 1,234 ticked" },
        { QLocale(QLocale::German, QLocale::Germany), "1.234 contacts · 1.234 shown · 1.234 ticked" },
    };
    create();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        RegionalSettings::set(TFormatSettings::fromLocale(c.locale));
        window->OpenVCFFile(path);
        EXPECT_EQ(counts(), QString::fromUtf8(c.counts));
    }
}

TEST_F(ContactList, keyboard)
{
    open();
    activate();
    named<QAbstractItemView>(*window, "lvContacts")->setFocus();

    // Ctrl+F: to the filter field, its text selected.
    filter(u"acme"_qs);
    named<QAbstractItemView>(*window, "lvContacts")->setFocus();
    QTest::keyClick(named<QAbstractItemView>(*window, "lvContacts"), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(named<QLineEdit>(*window, "edFilter")->hasFocus());
    EXPECT_EQ(named<QLineEdit>(*window, "edFilter")->selectedText(), u"acme"_qs);

    // Ctrl+A in the filter field selects its text; it checks no contact.
    window->ContactList().setAllChecked(false);
    named<QLineEdit>(*window, "edFilter")->deselect();
    QTest::keyClick(named<QLineEdit>(*window, "edFilter"), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(named<QLineEdit>(*window, "edFilter")->selectedText(), u"acme"_qs);
    EXPECT_EQ(checkedNames(), QStringList());

    // Down goes on to the list; Space there toggles the current contact.
    QTest::keyClick(named<QLineEdit>(*window, "edFilter"), Qt::Key_Down);
    EXPECT_TRUE(named<QAbstractItemView>(*window, "lvContacts")->hasFocus());
    EXPECT_EQ(window->CurrentContact()->FullName(), Anna);
    QTest::keyClick(named<QAbstractItemView>(*window, "lvContacts"), Qt::Key_Space);
    EXPECT_EQ(checkedNames(), QStringList({ Anna }));
    QTest::keyClick(named<QAbstractItemView>(*window, "lvContacts"), Qt::Key_Space);
    EXPECT_EQ(checkedNames(), QStringList());

    // In the list Ctrl+A checks all, Ctrl+Shift+A unchecks all, Ctrl+I inverts.
    QTest::keyClick(named<QAbstractItemView>(*window, "lvContacts"), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->ContactList().checkedCount(), 5);
    QTest::keyClick(
        named<QAbstractItemView>(*window, "lvContacts"), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->ContactList().checkedCount(), 0);
    window->ContactList().setChecked(0, true);
    QTest::keyClick(named<QAbstractItemView>(*window, "lvContacts"), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(checkedNames(), QStringList({ Bjork, Jurgen, Soren, Zoe }));

    // Esc in the filter field empties it.
    named<QLineEdit>(*window, "edFilter")->setFocus();
    QTest::keyClick(named<QLineEdit>(*window, "edFilter"), Qt::Key_Escape);
    EXPECT_EQ(named<QLineEdit>(*window, "edFilter")->text(), QString());
    EXPECT_EQ(window->ShownContacts().count(), 5);
}

TEST_F(ContactList, convertWritesEveryCheckedContactShownOrNotAndSaysHowMany)
{
    open();
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(ClipboardOutput);
    checkOnly({ Bjork });
    filter(u"acme"_qs);
    action("CheckShown1")->trigger(); // Anna and Søren; Björk hidden

    // All shown contacts checked, one hidden: asked first, the question counts them.
    ui.askAnswers = { 2 }; // Cancel
    window->btSaveClick();
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(
        ui.questions.constFirst().startsWith(u"3 contacts are ticked, 1 of them hidden by the filter \"acme\""_qs))
        << ui.questions.constFirst().toStdString();
    EXPECT_EQ(ui.questionButtons.constFirst().constFirst(), u"Convert 3 Contacts"_qs);
    EXPECT_EQ(ui.clipboard, QString());

    ui.askAnswers = { 0 };
    window->btSaveClick();
    for (const QString &name : { Anna, Bjork, Soren })
        EXPECT_TRUE(ui.clipboard.contains(name)) << name.toStdString();
    for (const QString &name : { Jurgen, Zoe })
        EXPECT_FALSE(ui.clipboard.contains(name)) << name.toStdString();
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Copied 3 contacts to the clipboard"_qs);

    // Nothing checked is hidden: nothing to ask. A file says its name.
    filter(QString());
    QTemporaryDir dir;
    const QString target = dir.filePath(u"chosen.csv"_qs);
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(0);
    ui.answers = { target };
    const qsizetype asked = ui.questions.size();
    window->btSaveClick();
    EXPECT_EQ(ui.questions.size(), asked);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Wrote 3 contacts to chosen.csv"_qs);
}

} // namespace
