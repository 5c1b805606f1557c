// SPDX-License-Identifier: GPL-3.0-or-later
// The window as desktop programs behave: the standard shortcuts, an Alt key letter in
// every menu and menu item of every language, the title with the file and the changed
// mark, the keyboard in the list at the start, and Open Recent holding only files that
// loaded, with Clear List.
#include "ProgramLanguage.h"
#include "WindowTest.h"
#include "mainform_widgets.h"
#include "translator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Searches the window's whole object tree by object name and gives null for a name that is not
// there.
QAction *action(const TfmCardimex &w, const char *name)
{
    return w.findChild<QAction *>(QLatin1String(name));
}

// The Alt key letter of a caption ("&Open..." gives 'o'); none when it has no single "&".
QChar mnemonic(const QString &text)
{
    // Stops one short of the end, so a lone "&" as the last character counts as no letter, and an
    // empty caption skips the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        // Qt draws "&&" as a plain ampersand, so both characters are stepped over. "Save &&
        // &Close" passes the pair and gives 'c'.
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        // Lower case, because Alt letters ignore case: "&Open" and "f&older" must clash.
        return text.at(i + 1).toLower();
    }
    return QChar();
}

// Each caption of the menu's entries has a letter, none shared; problems as text.
QStringList mnemonicFaults(const QString &where, const QList<QAction *> &actions)
{
    QStringList faults;
    QSet<QChar> used;
    for (const QAction *a : actions) {
        // Separators and hidden entries cannot be chosen by key, so they neither need a letter nor
        // use one up.
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QChar letter = mnemonic(a->text());
        if (letter.isNull())
            faults.append(QStringLiteral("%1: no Alt key letter in \"%2\"").arg(where, a->text()));
        else if (used.contains(letter))
            faults.append(QStringLiteral("%1: letter '%2' twice, at \"%3\"").arg(where, letter, a->text()));
        // A missing letter puts the null character in the set too, but the null test above comes
        // first, so a second caption without a letter is still reported as missing one, not as a
        // repeat.
        used.insert(letter);
    }
    return faults;
}

class DesktopConventions : public LanguageWindowTest
{
protected:
    void SetUp() override
    {
        LanguageWindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    // The file object closes on return, so the bytes are on disk before the caller opens the path.
    // The folder and what is in it go with the fixture.
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // An entry for a file carries its path as data. Entries without data, such as the separator
    // and Clear List, are left out, and the order is the menu's.
    QStringList recentEntries() const
    {
        QStringList files;
        for (QAction *a : named<QMenu>(*window, "Recent1")->actions())
            if (!a->data().toString().isEmpty())
                files.append(a->data().toString());
        return files;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DesktopConventions, theCommandsHaveTheStandardShortcuts)
{
    create();
    // A standard key resolves to the platform's own binding, so these comparisons hold on each
    // desktop without naming the keys.
    EXPECT_EQ(action(*window, "Open1")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(action(*window, "Exit1")->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_EQ(action(*window, "Exit1")->text(), u"&Quit"_qs);
    EXPECT_EQ(action(*window, "OnlineGuide1")->shortcut(), QKeySequence(QKeySequence::HelpContents));
    EXPECT_EQ(action(*window, "Convert1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(action(*window, "About1")->text(), u"&About Cardimex"_qs);
}

TEST_F(DesktopConventions, convertSaysItAsksWhereTheOutputIsAFile)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    auto *output = named<TRadioGroup>(*window, "rgOutput");
    auto *button = named<QPushButton>(*window, "btSave");
    // Three dots promise a question before anything happens. Outputs 0 and 4 carry them, output 3
    // does not, and button and menu command must agree each time.
    for (const auto &[index, buttonText, commandText] : { std::tuple { 0, "Convert...", "&Convert..." },
             { 3, "Convert", "&Convert" }, { 4, "Convert...", "&Convert..." } }) {
        output->SetItemIndex(index);
        EXPECT_EQ(button->text(), QLatin1String(buttonText)) << index;
        EXPECT_EQ(action(*window, "Convert1")->text(), QLatin1String(commandText)) << index;
    }
}

TEST_F(DesktopConventions, everyMenuAndMenuItemHasItsOwnAltKeyLetterInEveryLanguage)
{
    create().OpenVCFFile(fixture("four-contacts.vcf")); // Open Recent holds an entry
    QStringList languages { ProgramLanguage::english() };
    for (const char *language : { "de", "es", "fr", "it", "pl", "pt-br", "ru" })
        languages.append(QLatin1String(language));
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        // Switches the language of the open window, so the captions are checked as a running
        // program shows them.
        window->SetProgramLanguage(language);
        // Letters need to differ only within one menu. Each call starts an empty set, so File and
        // Help may both use the same one.
        QStringList faults = mnemonicFaults(u"menu bar"_qs, window->menuBar()->actions());
        for (QAction *bar : window->menuBar()->actions()) {
            faults += mnemonicFaults(bar->menu()->title(), bar->menu()->actions());
            // Goes one level down, to submenus such as Open Recent, whose file entries need
            // letters as well.
            for (QAction *item : bar->menu()->actions())
                if (item->menu())
                    faults += mnemonicFaults(item->menu()->title(), item->menu()->actions());
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}

TEST_F(DesktopConventions, theTitleNamesTheFileAndMarksUnwrittenChanges)
{
    create();
    EXPECT_EQ(window->windowTitle(), u"Cardimex"_qs);
    window->OpenVCFFile(fixture("four-contacts.vcf"));
    // "[*]" is Qt's placeholder: windowTitle() returns it as it stands, and the mark is drawn
    // there only while isWindowModified() is true. That is why the flag is checked apart from the
    // text.
    EXPECT_EQ(window->windowTitle(), u"four-contacts.vcf[*] \u2014 Cardimex"_qs);
    EXPECT_FALSE(window->isWindowModified());
    auto *company = named<QLineEdit>(*window, "edCompany");
    company->setFocus();
    // Typed keys make the line edit report an edit by the user; setText() would not emit
    // textEdited().
    QTest::keyClicks(company, u" Group"_qs);
    EXPECT_TRUE(window->isWindowModified());
    window->RevertContactClick();
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(DesktopConventions, theKeyboardStartsInTheList)
{
    // Nothing loaded: the empty list's Open button; once contacts are in, the list.
    create().show();
    // The window's own focusWidget() answers even when the window is not the active one, as in a
    // test run without a window manager.
    EXPECT_EQ(window->focusWidget(), named<QWidget>(*window, "btEmptyOpen"));
    window->OpenVCFFile(fixture("four-contacts.vcf"));
    EXPECT_EQ(window->focusWidget(), named<QWidget>(*window, "lvContacts"));
    window.reset();
    // Started with a file: the list at once.
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    window->show();
    EXPECT_EQ(window->focusWidget(), named<QWidget>(*window, "lvContacts"));
    window->close();
}

TEST_F(DesktopConventions, openRecentHoldsOnlyFilesThatLoadAndClearListEmptiesIt)
{
    create();
    const QString good = write("good.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good\r\nEND:VCARD\r\n");
    const QString gone = write("gone.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Gone\r\nEND:VCARD\r\n");
    window->OpenFiles({ good, gone });
    // The files open in the order given and each goes to the top, so the last one opened comes
    // first.
    EXPECT_EQ(recentEntries(), QStringList({ gone, good }));
    // Gone since: chosen again, it is reported and comes off the list.
    QFile::remove(gone);
    // Entry 0 is the newest, here the deleted file.
    named<QMenu>(*window, "Recent1")->actions().at(0)->trigger();
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(recentEntries(), QStringList({ good }));
    EXPECT_EQ(window->RecentFiles(), QStringList({ good }));
    // A file that is refused does not come on it.
    const QString broken = write("empty.vcf", QByteArray());
    window->OpenFiles({ broken });
    // The messages add up over the test: one for the deleted file, one for the empty one.
    EXPECT_EQ(ui.messages.size(), 2);
    EXPECT_FALSE(window->RecentFiles().contains(broken));

    QAction *clear = action(*window, "ClearRecent1");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(), u"&Clear List"_qs);
    // Being a child of the window is not enough: the action must stand in the menu itself.
    EXPECT_TRUE(named<QMenu>(*window, "Recent1")->actions().contains(clear));
    clear->trigger();
    EXPECT_TRUE(window->RecentFiles().isEmpty());
    EXPECT_TRUE(recentEntries().isEmpty());
    EXPECT_FALSE(named<QMenu>(*window, "Recent1")->isEnabled());
}
