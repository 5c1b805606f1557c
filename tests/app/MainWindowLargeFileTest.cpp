// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with files written by the test: the "Source" page of a file kept in
// memory and of one too large to keep, reopening, and the list's order in the C locale.
#include "RegionalSettings.h"
#include "WindowTest.h"
#include "vCard.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray card(const QByteArray &fullName)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + fullName + "\r\nEND:VCARD\r\n";
}

class MainWindowFiles : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        create();
    }

    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    void showSource() { named<QTabWidget>(*window, "pcMain")->setCurrentWidget(named<QWidget>(*window, "tsSource")); }

    // One card, then lines without a property (the reader passes over them) until the
    // file is larger than a file whose bytes the window keeps.
    static QByteArray largeFile(const QByteArray &fullName)
    {
        QByteArray bytes = card(fullName);
        // Long lines: few blocks for the page's text to build.
        const QByteArray filler = QByteArray(4000, 'x') + "\r\n";
        bytes.reserve(17 << 20);
        while (bytes.size() < (17 << 20))
            bytes += filler;
        return bytes + card("Last Of The Large File");
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(MainWindowFiles, sourcePageOfASmallFileShowsItAsItWasOpened)
{
    const QString path = write("small.vcf", card("As Opened"));
    window->OpenVCFFile(path);
    write("small.vcf", card("Written Later"));
    showSource();
    EXPECT_TRUE(named<QPlainTextEdit>(*window, "meSource")->toPlainText().contains(QStringLiteral("As Opened")));
    EXPECT_FALSE(named<QPlainTextEdit>(*window, "meSource")->toPlainText().contains(QStringLiteral("Written Later")));
}

TEST_F(MainWindowFiles, sourcePageOfALargeFileIsReadWhenShownAndShowsTheSelectedCard)
{
    const QString path = write("large.vcf", largeFile("Large File"));
    window->OpenVCFFile(path);
    EXPECT_EQ(listedNames(), QStringList({ "Large File", "Last Of The Large File" }));
    EXPECT_TRUE(ui.messages.isEmpty());
    showSource();
    auto *source = named<QPlainTextEdit>(*window, "meSource");
    // The current contact's card alone, not the 17 MB around it.
    EXPECT_EQ(source->toPlainText(), QString::fromLatin1(card("Large File")).trimmed().replace(u"\r\n"_qs, u"\n"_qs));
    selectListed(QStringLiteral("Last Of The Large File"));
    EXPECT_EQ(source->toPlainText(),
        QString::fromLatin1(card("Last Of The Large File")).trimmed().replace(u"\r\n"_qs, u"\n"_qs));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(MainWindowFiles, sourcePageShowsTheCardOfAContactFromAnEarlierFileWithTheCardsItHolds)
{
    named<QCheckBox>(*window, "CheckBox1")->setChecked(false);
    window->OpenVCFFile(write("first.vcf", card("Alpha") + card("Beta")));
    // A card inside a card (2.1's AGENT) stays in its card: two cards, two contacts.
    window->OpenVCFFile(write("agent.vcf",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Gamma\r\nAGENT:BEGIN:VCARD\r\nFN:Helper\r\nEND:VCARD\r\nEND:VCARD\r\n"
            + card("Delta")));
    showSource();
    auto *source = named<QPlainTextEdit>(*window, "meSource");
    selectListed(QStringLiteral("Beta"));
    EXPECT_EQ(source->toPlainText(), u"BEGIN:VCARD\nVERSION:3.0\nFN:Beta\nEND:VCARD"_qs);
    selectListed(QStringLiteral("Gamma"));
    EXPECT_TRUE(source->toPlainText().contains(u"FN:Helper"_qs));
    EXPECT_FALSE(source->toPlainText().contains(u"Delta"_qs));
    selectListed(QStringLiteral("Delta"));
    EXPECT_EQ(source->toPlainText(), u"BEGIN:VCARD\nVERSION:3.0\nFN:Delta\nEND:VCARD"_qs);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
}

TEST_F(MainWindowFiles, largeFileGoneBeforeTheSourcePageIsShownIsReportedAndKeepsTheContacts)
{
    const QString path = write("gone.vcf", largeFile("Gone Later"));
    window->OpenVCFFile(path);
    ASSERT_TRUE(QFile::remove(path));
    showSource();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("gone.vcf"))) << ui.messages.first().toStdString();
    EXPECT_TRUE(named<QPlainTextEdit>(*window, "meSource")->toPlainText().isEmpty());
    EXPECT_EQ(window->ContactList().count(), 2);
    EXPECT_EQ(window->ContactList().contact(0)->FullName(), QStringLiteral("Gone Later"));
}

TEST_F(MainWindowFiles, reopeningReplacesOrAddsAndTheListOnlyHoldsLiveContacts)
{
    // With the Source page showing, so that both the file's text and the contacts are
    // replaced on every open; each list item must refer to a contact the card still owns.
    showSource();
    const QString first = write("first.vcf", card("First A") + card("First B"));
    const QString second = write("second.vcf", card("Second"));
    for (const bool clear : { true, false }) {
        SCOPED_TRACE(clear ? "clear before load" : "add to the list");
        named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
        window->OpenVCFFile(first);
        named<QCheckBox>(*window, "CheckBox1")->setChecked(clear);
        window->OpenVCFFile(second);
        // The current contact's card: the first listed.
        const QString firstCard = clear ? u"FN:Second"_qs : u"FN:First A"_qs;
        EXPECT_TRUE(named<QPlainTextEdit>(*window, "meSource")->toPlainText().contains(firstCard));
        const QStringList expected = clear ? QStringList { "Second" } : QStringList { "First A", "First B", "Second" };
        EXPECT_EQ(listedNames(), expected);
        for (int i = 0; i < window->ContactList().count(); ++i) {
            const TvContact *contact = window->ContactList().contact(i);
            bool owned = false;
            for (const TvContact *c : window->vCard().vContacts())
                owned = owned || c == contact;
            EXPECT_TRUE(owned) << i;
            EXPECT_EQ(contact->FullName(), window->ContactList().name(i));
        }
    }
}

TEST_F(MainWindowFiles, cLocaleOrderIgnoresCaseAndComparesBeyondTheFirstLetters)
{
    RegionalSettings::set(TFormatSettings::fromLocale(QLocale::c()));
    // Names alike in their first eight letters, differing in case only, and one that is
    // a beginning of another; equal names keep the file's order.
    const QByteArray names[] = { "Catherine Zeta", "catherine adams", "CATHERINE", "Catherine Adams", "Zoe", "bob",
        "Catherine b", "catherine" };
    QByteArray bytes;
    for (const QByteArray &name : names)
        bytes += card(name);
    window->OpenVCFFile(write("order.vcf", bytes));
    EXPECT_EQ(listedNames(),
        QStringList({ "bob", "CATHERINE", "catherine", "catherine adams", "Catherine Adams", "Catherine b",
            "Catherine Zeta", "Zoe" }));
}
