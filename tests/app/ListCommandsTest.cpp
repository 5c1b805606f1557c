// SPDX-License-Identifier: GPL-3.0-or-later
// The list's commands on several contacts: Space ticking the selected ones, Delete taking
// them off the list (not out of any file) and Undo putting them back, the question before
// a loaded file is added again, and converting only the ticked contacts the filter shows.
#include "WindowTest.h"
#include "mainform_texts.h"
#include "mainform_widgets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

class ListCommands : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        create().OpenVCFFile(fixture("four-contacts.vcf"));
        // Alice Archer, Bob Adams, bob Stone, Zoe Quinn
    }
    QAbstractItemView *view() const { return named<QAbstractItemView>(*window, "lvContacts"); }
    void showActive() const
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    // Selects the listed contacts of these names, the first of them current.
    void selectNames(const QStringList &names) const
    {
        view()->setCurrentIndex(view()->model()->index(int(listedNames().indexOf(names.first())), 0));
        QItemSelection selection;
        for (const QString &name : names) {
            const QModelIndex index = view()->model()->index(int(listedNames().indexOf(name)), 0);
            selection.select(index, index);
        }
        view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    QStringList checkedNames() const
    {
        QStringList names;
        for (int row = 0; row < window->ContactList().count(); ++row)
            if (window->ContactList().isChecked(row))
                names.append(window->ContactList().name(row));
        return names;
    }
};

} // namespace

TEST_F(ListCommands, spaceTicksOrClearsEverySelectedContact)
{
    EXPECT_EQ(view()->selectionMode(), QAbstractItemView::ExtendedSelection);
    selectNames({ u"Bob Adams"_qs, u"Zoe Quinn"_qs });
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(checkedNames(), QStringList({ "Alice Archer", "bob Stone" }));
    // The current one was cleared: the next Space ticks them all again.
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(checkedNames(), listedNames());
    // Mixed marks follow the current contact's: bob Stone is ticked, so both are cleared.
    selectNames({ u"Alice Archer"_qs });
    QTest::keyClick(view(), Qt::Key_Space);
    selectNames({ u"bob Stone"_qs, u"Alice Archer"_qs });
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(checkedNames(), QStringList({ "Bob Adams", "Zoe Quinn" }));
}

TEST_F(ListCommands, deleteTakesTheSelectedOffTheListAndUndoPutsThemBackWithTheirMarks)
{
    const QByteArray before = fileHash(fixture("four-contacts.vcf"));
    EXPECT_EQ(action("RemoveFromList1")->shortcut(), QKeySequence(QKeySequence::Delete));
    EXPECT_EQ(action("Undo1")->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_FALSE(action("Undo1")->isEnabled());
    window->ContactList().setChecked(int(listedNames().indexOf(u"Zoe Quinn"_qs)), false);
    // The key, as a user presses it in the list (shortcuts reach a shown, active window).
    showActive();
    selectNames({ u"Bob Adams"_qs, u"Zoe Quinn"_qs });
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(listedNames(), QStringList({ "Alice Archer", "bob Stone" }));
    EXPECT_EQ(named<QLabel>(*window, "laCounts")->text(), u"2 contacts \u00b7 2 shown \u00b7 2 ticked"_qs);
    EXPECT_TRUE(action("Undo1")->isEnabled());
    // The next contact is current; the file is as it was.
    EXPECT_EQ(window->CurrentContact()->FullName(), u"bob Stone"_qs);
    EXPECT_EQ(fileHash(fixture("four-contacts.vcf")), before);
    // Convert writes the list's contacts only.
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(3);
    window->btSaveClick();
    EXPECT_FALSE(ui.clipboard.contains(u"Bob Adams"_qs));
    EXPECT_TRUE(ui.clipboard.contains(u"bob Stone"_qs));

    action("Undo1")->trigger();
    EXPECT_EQ(listedNames(), QStringList({ "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" }));
    EXPECT_EQ(checkedNames(), QStringList({ "Alice Archer", "Bob Adams", "bob Stone" }));
    EXPECT_EQ(window->CurrentContact()->FullName(), u"Bob Adams"_qs);
    EXPECT_FALSE(action("Undo1")->isEnabled());
}

TEST_F(ListCommands, removedContactsStayOffWhenAFileIsAddedAndDeleteInATextBoxIsTheBoxs)
{
    selectNames({ u"Zoe Quinn"_qs });
    action("RemoveFromList1")->trigger();
    named<QCheckBox>(*window, "CheckBox1")->setChecked(false);
    window->OpenVCFFile(fixture("one-contact.vcf"));
    EXPECT_FALSE(listedNames().contains(u"Zoe Quinn"_qs));
    EXPECT_EQ(listedNames().size(), 4);
    // Reloaded with Clear before load: every contact of the file again.
    named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
    window->OpenVCFFile(fixture("four-contacts.vcf"));
    EXPECT_TRUE(listedNames().contains(u"Zoe Quinn"_qs));

    showActive();
    auto *filter = named<QLineEdit>(*window, "edFilter");
    filter->setText(u"zoe"_qs);
    filter->setFocus();
    filter->setCursorPosition(0);
    QTest::keyClick(filter, Qt::Key_Delete);
    EXPECT_EQ(filter->text(), u"oe"_qs);
    EXPECT_EQ(window->ContactList().count(), 4);
}

TEST_F(ListCommands, aFileThatIsLoadedIsAddedAgainOnlyWhenTheUserSaysSo)
{
    named<QCheckBox>(*window, "CheckBox1")->setChecked(false);
    window->OpenFiles({ fixture("four-contacts.vcf") }); // Esc: not again
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.first().contains(u"four-contacts.vcf"_qs)) << ui.questions.first().toStdString();
    EXPECT_EQ(ui.questionButtons.first(), QStringList({ "Add Again", "Cancel" }));
    EXPECT_EQ(window->ContactList().count(), 4);
    ui.askAnswers = { 0 };
    window->OpenFiles({ fixture("four-contacts.vcf") });
    EXPECT_EQ(window->ContactList().count(), 8);
    // Replacing the list is no doubling: nothing to ask.
    named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
    window->OpenFiles({ fixture("four-contacts.vcf") });
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(window->ContactList().count(), 4);
}

TEST_F(ListCommands, theHiddenTickedQuestionOffersToConvertOnlyTheShownOnes)
{
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(3);
    named<QLineEdit>(*window, "edFilter")->setText(u"bob"_qs);
    ui.askAnswers = { 1 };
    window->btSaveClick();
    ASSERT_EQ(ui.questionButtons.size(), 1);
    EXPECT_EQ(
        ui.questionButtons.first(), QStringList({ "Convert 4 Contacts", "Convert Only the Shown Ones", "Cancel" }));
    EXPECT_TRUE(ui.clipboard.contains(u"Bob Adams"_qs));
    EXPECT_TRUE(ui.clipboard.contains(u"bob Stone"_qs));
    EXPECT_FALSE(ui.clipboard.contains(u"Alice Archer"_qs));
    EXPECT_EQ(window->statusBar()->currentMessage(), u"Copied 2 contacts to the clipboard"_qs);
    // Asked again next time, and all of them when the user says so.
    ui.askAnswers = { 0 };
    window->btSaveClick();
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_TRUE(ui.clipboard.contains(u"Alice Archer"_qs));
}

TEST_F(ListCommands, theFilterTipNamesWhatItSearches)
{
    const QString tip = named<QLineEdit>(*window, "edFilter")->toolTip();
    for (const char *word : { "city", "postcode", "street", "note", "category" })
        EXPECT_TRUE(tip.contains(QLatin1String(word))) << word;
}
