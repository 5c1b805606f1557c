// SPDX-License-Identifier: GPL-3.0-or-later
// The window's main job in sight: the toolbar (Open, the output, Convert), the labelled
// output options in a panel that keeps its height, the field check boxes under their
// heading and greyed where the choices ignore them, the empty state, and long values
// shown from their start.
#include "WindowTest.h"
#include "mainform_widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// The tests work the main window through widgets found by object name and check how others follow:
// a choice of output or layout goes in, and captions, enabled states, tips and positions are read
// back. The enum numbers the rows of both rgOutput and cbOutput, so it must keep the order of
// those choices. Every test calls create() before its first lookup, since the lookups need a
// window. File dialogs end in the recording ui object, which is how a test knows that one was
// asked for.
enum { csv = 0, xlsx = 1, xls = 2, clipboard = 3, vcard = 4 };

class MainJob : public WindowTest
{
protected:
    TRadioGroup *output() const { return named<TRadioGroup>(*window, "rgOutput"); }
    QComboBox *layout() const { return named<QComboBox>(*window, "cbLayout"); }
    // Picks a layout as a user would. Qt emits activated only for user interaction, not for
    // setCurrentIndex, so it is emitted by hand. An unknown caption gives index -1 and a failure,
    // but the assertion leaves this helper only and the calling test runs on.
    void chooseLayout(const QString &caption) const
    {
        const int index = layout()->findText(caption);
        ASSERT_GE(index, 0) << caption.toStdString();
        layout()->setCurrentIndex(index);
        emit layout()->activated(index);
    }
};

} // namespace

TEST_F(MainJob, theToolbarHoldsOpenTheOutputAndConvert)
{
    create();
    auto *bar = named<QToolBar>(*window, "tbMain");
    const QList<QAction *> actions = bar->actions();
    EXPECT_TRUE(actions.contains(window->findChild<QAction *>(u"Open1"_qs)));
    EXPECT_TRUE(actions.contains(window->findChild<QAction *>(u"Convert1"_qs)));
    auto *box = named<QComboBox>(*window, "cbOutput");
    EXPECT_TRUE(bar->isAncestorOf(box));
    EXPECT_EQ(box->count(), output()->Count());
    // Ties the enum to the real order of the rows: if a choice were inserted before the clipboard,
    // this would fail.
    EXPECT_EQ(box->itemText(clipboard), u"Clipboard"_qs);
    // The two choices follow each other.
    output()->SetItemIndex(vcard);
    // Setting the output in code is enough to move the box; in the other direction the box's
    // activated signal has to be emitted as well.
    EXPECT_EQ(box->currentIndex(), vcard);
    box->setCurrentIndex(xlsx);
    emit box->activated(xlsx);
    EXPECT_EQ(output()->ItemIndex(), xlsx);
    EXPECT_EQ(named<QLabel>(*window, "laOutput")->buddy(), box);
}

TEST_F(MainJob, theOptionsAreLabelledAndThePanelKeepsItsHeight)
{
    // Shown so that the layouts are carried out and the Convert button has a real position to
    // compare.
    create().show();
    const struct
    {
        const char *label;
        const char *box;
        QString text;
    } labels[] = { { "laLayout", "cbLayout", u"C&olumns:"_qs }, { "laEncoding", "cbEncoding", u"E&ncoding:"_qs },
        { "laVCardVersion", "cbVCardVersion", u"&Version:"_qs } };
    auto *panel = named<QWidget>(*window, "paConvertOptions");
    auto *convert = named<QPushButton>(*window, "btSave");
    // Both measures are taken with the output the window starts with, and every later choice is
    // held against them.
    const int height = panel->sizeHint().height();
    const int convertTop = convert->mapTo(window.get(), QPoint()).y();
    for (int index : { csv, xlsx, xls, clipboard, vcard }) {
        SCOPED_TRACE(index);
        output()->SetItemIndex(index);
        // Qt defers layout changes to posted events; without handling them here the positions
        // below could still be those of the previous output.
        QCoreApplication::processEvents();
        for (const auto &l : labels) {
            auto *label = named<QLabel>(*window, l.label);
            EXPECT_EQ(label->text(), l.text);
            EXPECT_EQ(label->buddy(), named<QWidget>(*window, l.box));
            // Doesn't say which options belong to which output, only that a label and its box
            // appear and disappear together.
            EXPECT_EQ(label->isVisibleTo(window.get()), named<QWidget>(*window, l.box)->isVisibleTo(window.get()));
        }
        EXPECT_EQ(panel->sizeHint().height(), height);
        // The button's place is checked besides the panel's size hint, as something else above it
        // could also push it down.
        EXPECT_EQ(convert->mapTo(window.get(), QPoint()).y(), convertTop);
    }
    window->close();
}

TEST_F(MainJob, theFieldBoxesStandUnderTheirHeadingAndGreyWhereTheChoicesIgnoreThem)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    EXPECT_EQ(named<QLabel>(*window, "laColumnsHeading")->text(), u"Columns to Write"_qs);
    QCheckBox *company = fieldCheck(*window, fcCompany);
    EXPECT_TRUE(company->isEnabled());
    EXPECT_TRUE(company->toolTip().isEmpty());

    chooseLayout(u"Google Contacts"_qs);
    EXPECT_FALSE(company->isEnabled());
    EXPECT_TRUE(company->toolTip().contains(u"Google Contacts"_qs)) << company->toolTip().toStdString();
    // Back to the program's own columns first, so that the vCard output is the only reason for the
    // greying checked next.
    chooseLayout(u"Cardimex columns"_qs);
    EXPECT_TRUE(company->isEnabled());

    output()->SetItemIndex(vcard);
    EXPECT_FALSE(company->isEnabled());
    EXPECT_TRUE(company->toolTip().contains(u"vCard"_qs)) << company->toolTip().toStdString();
    // The tip must go along with the greying, or an enabled box would still explain why it is
    // ignored.
    output()->SetItemIndex(clipboard);
    EXPECT_TRUE(company->isEnabled());
    EXPECT_TRUE(company->toolTip().isEmpty());
    // Greyed boxes keep their ticks.
    EXPECT_TRUE(company->isChecked());
}

TEST_F(MainJob, withNothingLoadedTheWindowSaysWhatToDo)
{
    create();
    auto *empty = named<QWidget>(*window, "paEmpty");
    // The window is never shown in this test, so isVisible would be false for all its widgets.
    // isVisibleTo tells whether they would appear if it were.
    EXPECT_TRUE(empty->isVisibleTo(window.get()));
    EXPECT_EQ(named<QLabel>(*window, "laEmpty")->text(), u"Open a vCard file or drop it here"_qs);
    EXPECT_FALSE(named<QWidget>(*window, "lvContacts")->isVisibleTo(window.get()));
    EXPECT_FALSE(named<QLineEdit>(*window, "edFullName")->isEnabled());
    EXPECT_FALSE(named<QPushButton>(*window, "btSave")->isEnabled());
    EXPECT_FALSE(window->findChild<QAction *>(u"Convert1"_qs)->isEnabled());
    // Its button opens the open dialog.
    named<QPushButton>(*window, "btEmptyOpen")->click();
    // No answer is queued, so the dialog counts as cancelled and the window is still empty for the
    // next step.
    EXPECT_EQ(ui.shownDialogs.size(), 1);

    window->OpenVCFFile(fixture("four-contacts.vcf"));
    EXPECT_FALSE(empty->isVisibleTo(window.get()));
    EXPECT_TRUE(named<QWidget>(*window, "lvContacts")->isVisibleTo(window.get()));
    EXPECT_TRUE(named<QLineEdit>(*window, "edFullName")->isEnabled());
    EXPECT_TRUE(named<QPushButton>(*window, "btSave")->isEnabled());
    // A file without contacts brings the empty state back.
    window->OpenVCFFile(fixture("no-contacts.vcf"));
    EXPECT_TRUE(empty->isVisibleTo(window.get()));
    EXPECT_FALSE(named<QLineEdit>(*window, "edFullName")->isEnabled());
}

TEST_F(MainJob, longValuesShowFromTheirStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"long.vcf"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The address comes to 165 characters: 32 before the filler, 120 of filler and 13 after it.
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Aisha Clark\r\nURL:https://www.corp.example/people/"
        + QByteArray(120, 'x') + "/~aisha.clark\r\nEND:VCARD\r\n");
    // Closing writes out the buffered bytes before the window reads the file by its path.
    file.close();
    create().OpenVCFFile(path);
    auto *website = named<QLineEdit>(*window, "edWebsite");
    // Checked first because an empty box would have its cursor at 0 too.
    ASSERT_TRUE(website->text().startsWith(u"https://www.corp.example/"_qs));
    // QLineEdit leaves the cursor at the end after setText and scrolls to it, so a long address
    // would show its tail unless the cursor is moved back.
    EXPECT_EQ(website->cursorPosition(), 0);
}
