// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-contact view: every property of a card that holds every kind (names, several
// telephones, e-mails and addresses with their types and labels, IM, URLs, events,
// related people, notes, categories, the card's facts and the properties kept as read),
// each labelled, in its group; the empty state; a language change relabels the rows.
#include "ContactPropertiesView.h"
#include "FakeUiServices.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using Row = TContactPropertiesView::Row;

// Checks how one contact is flattened into labelled rows and how a widget lists them. The fixture
// loads a card with a single contact and pins the date format, time format and locale, so the
// expected texts do not depend on the machine. The first two tests call the static rowsOf and
// compare whole lists without a widget. The other two give the contact to a view, check that its
// tree mirrors rows() index by index, and check what the copy action makes of a selection.
class ContactPropertiesViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card.LoadFromFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/app/every-property.vcf"));
        // A fatal failure in SetUp makes gtest skip the test's body, so contact() is not asked for
        // an element that was never loaded.
        ASSERT_EQ(m_card.vContacts().Count(), 1);
        // rowsOf formats with the settings it is given: these two patterns give "17.05.1980" for
        // the birthday and "01.03.2024 10:20" for the last change.
        m_settings.shortDateFormat = u"dd.MM.yyyy"_qs;
        m_settings.shortTimeFormat = u"HH:mm"_qs;
        m_settings.locale = QLocale::c();
    }
    const TvContact &contact() const { return *m_card.vContacts().at(0); }
    QList<Row> rows() const
    {
        return TContactPropertiesView::rowsOf(contact(), TContactPropertiesView::BuiltInTexts(), m_settings);
    }

    // Kept in the fixture so that it outlives the views, which are locals of the tests and are
    // handed a pointer to its contact.
    TvCard m_card;
    TFormatSettings m_settings;
};

// Text for failure messages only: a heading prints as "# Name", a property as "Gender = F". A
// value with line breaks runs over several lines.
QString dump(const QList<Row> &rows)
{
    QString text;
    for (const Row &row : rows)
        text += (row.heading ? u"# "_qs + row.label : row.label + u" = "_qs + row.value) + u'\n';
    return text;
}

// Row is filled by position: label, value, heading flag. A heading's value is a null string, which
// QString compares as equal to an empty one.
Row heading(const char *text)
{
    return { QString::fromUtf8(text), QString(), true };
}

Row property(const char *label, const char *value)
{
    return { QString::fromUtf8(label), QString::fromUtf8(value), false };
}

// The whole list is compared at once, so a missing, extra or misplaced row fails as surely as a
// wrong text. Repeated nicknames, departments and notes get a row each, while the categories share
// one row with a line for each.
TEST_F(ContactPropertiesViewTest, everyPropertyOfTheCardIsShownLabelledInItsGroup)
{
    const QList<Row> expected {
        heading("Name"),
        property("Full name", "Dr. Zoë Marie Nováková PhD"),
        property("Name prefix", "Dr."),
        property("Given name", "Zoë"),
        property("Middle name", "Marie"),
        property("Family name", "Nováková"),
        property("Name suffix", "PhD"),
        property("Nickname", "Zo"),
        property("Nickname", "Zozo"),
        property("Sort as", "Novakova"),
        property("Gender", "F"),
        heading("Organization"),
        property("Company", "Acme, Inc."),
        property("Department", "Research"),
        property("Department", "Lab 4"),
        property("Company", "Volunteer Fire Brigade"),
        property("Job title", "Chief Scientist"),
        property("Role", "Chemist"),
        heading("Contact Information"),
        property("Phone (work, voice, preferred)", "+420 222 000 111"),
        property("Phone (mobile)", "+420 777 000 222"),
        property("Phone (home, fax)", "+420 222 000 333"),
        property("Phone (Assistant)", "+420 600 000 444"), // Apple's label, without its marks
        property("Email (work, preferred)", "zoe@acme.example"),
        property("Email (home)", "zoe.novakova@home.example"),
        property("Email", "zoe@old.example"),
        property("Instant messaging (xmpp)", "xmpp:zoe@jabber.example"),
        property("Instant messaging (Skype)", "zoe.novakova"),
        property("Website (work)", "https://www.acme.example/~zoe/a/very/long/path/that/goes/on/and/on/index.html"),
        property("Website (blog)", "https://blog.example/zoe"),
        property("Social profile (twitter)", "https://twitter.example/zoe"),
        heading("Addresses"),
        property("Address (home)", "Flat 4\nDlouhá 12\n110 00 Praha\nČesko"),
        property("Address (work)", "PO Box 9\nAcme Park 1\n602 00 Brno\nJihomoravský kraj\nCzech Republic"),
        property("Address label (work)", "Acme Park 1\n602 00 Brno"),
        property("Location", "50.087, 14.421"),
        heading("Dates and People"),
        property("Birthday", "17.05.1980"),
        property("Anniversary", "10.09.2005"),
        property("Date (Graduation)", "02.01.2010"),
        property("Related person (spouse)", "Petr Novák"),
        property("Related person (friend)", "Jana Dvořák"),
        property("Related person (Father)", "Karel"),
        heading("Notes and Categories"),
        property("Note", "First note line\nSecond line of the first note"),
        property("Note", "Another note"),
        property("Categories", "Friends\nChemistry, research\nVIP"),
        heading("Card"),
        property("Photo", "On the web: https://photos.example/zoe.jpg"),
        property("Time zone", "+01:00"),
        property("Unique ID", "urn:uuid:3f2504e0-4f89-11d3-9a0c-0305e82c3301"),
        property("Source", "https://dav.example/zoe.vcf"),
        property("Last changed", "01.03.2024 10:20"),
        property("vCard version", "3.0"),
        property("Made by", "-//Example Corp//Address Book 9.1//EN"),
        heading("Other Properties"),
        property("X-MS-OL-DESIGN",
            "<card xmlns=\"http://schemas.microsoft.com/office/outlook/12/electronicbusinesscards\"/>"),
        property("X-CUSTOM-FLAG;X-PARAM=yes", "on"),
    };
    const QList<Row> shown = rows();
    EXPECT_EQ(shown, expected) << dump(shown).toStdString();
}

// The contact is built in memory and has no name, organization or telephone, so this also shows
// that a group without rows gets no heading. The version row appears although nothing here sets a
// version.
TEST_F(ContactPropertiesViewTest, datesWithoutAYearOrAsTextAndEmbeddedDataShowWhatTheyAre)
{
    TvContact v;
    // May 1 without a year cannot fill dd.MM.yyyy, so the row shows the text as it was given.
    v.SetBirthDate(TvPartialDate(u"--0501"_qs));
    v.EventsRef().Add()->Date = TvPartialDate(u"circa 1800"_qs, true);
    // The property's name decides the label: ANNIVERSARY gives "Anniversary", not the general
    // "Date".
    v.EventsRef().at(0)->Property = u"ANNIVERSARY"_qs;
    TvProperty *key = v.OtherPropertiesRef().Add();
    key->Header = u"KEY;ENCODING=b"_qs;
    // 300 bytes make 400 Base64 characters; the row must report the decoded size, "300 B", and not
    // the length of the text.
    key->Value = QString::fromLatin1(QByteArray(300, 'k').toBase64());
    key->Base64 = true;
    v.SetPhotoStr(u"R0lGODlhAQABAAAAACw="_qs);
    v.SetPhotoType(itGIF);
    const QList<Row> expected {
        heading("Dates and People"),
        property("Birthday", "--0501"),
        property("Anniversary", "circa 1800"),
        heading("Card"),
        property("Photo", "Embedded picture (GIF)"),
        property("vCard version", "3.0"),
        heading("Other Properties"),
        property("KEY;ENCODING=b", "Binary data (300 B)"),
    };
    // Called directly because rows() is tied to the contact of the fixture's card.
    const QList<Row> shown = TContactPropertiesView::rowsOf(v, TContactPropertiesView::BuiltInTexts(), m_settings);
    EXPECT_EQ(shown, expected) << dump(shown).toStdString();
}

TEST_F(ContactPropertiesViewTest, theViewListsTheRowsAndSaysWhenNoContactIsSelected)
{
    TContactPropertiesView view;
    view.resize(480, 640);
    auto *empty = view.findChild<QLabel *>(u"laNoContact"_qs);
    ASSERT_NE(empty, nullptr);
    // The view is never shown, so isVisible() would be false for every child. isVisibleTo tells
    // whether the child would show if the view did.
    EXPECT_TRUE(empty->isVisibleTo(&view));
    EXPECT_EQ(empty->text(), u"No contact selected"_qs);
    EXPECT_FALSE(view.tree()->isVisibleTo(&view));

    view.showContact(&contact());
    EXPECT_TRUE(view.tree()->isVisibleTo(&view));
    EXPECT_FALSE(empty->isVisibleTo(&view));
    QTreeWidget *tree = view.tree();
    // Fatal, because the loop uses one index for both the tree and the rows, and unequal counts
    // would run past the end of the shorter one.
    ASSERT_EQ(tree->topLevelItemCount(), view.rows().size());
    EXPECT_EQ(tree->headerItem()->text(0), u"Property"_qs);
    EXPECT_EQ(tree->headerItem()->text(1), u"Value"_qs);
    // The tree is flat: a heading is a top-level item beside its properties, not their parent,
    // which is why item i belongs to row i.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        const Row &row = view.rows().at(i);
        EXPECT_EQ(item->text(0), row.label);
        EXPECT_EQ(item->text(1), row.value);
        EXPECT_EQ(item->isFirstColumnSpanned(), row.heading) << i;
        EXPECT_EQ(item->font(0).bold(), row.heading) << i;
        EXPECT_FALSE(item->flags() & Qt::ItemIsEditable) << "read-only";
        if (!row.heading) {
            EXPECT_EQ(item->toolTip(1), row.value) << "the whole value in the tooltip";
        }
    }
    // A long value is cut at its end, so that its start shows.
    EXPECT_EQ(tree->textElideMode(), Qt::ElideRight);
    // Painting into a pixmap runs the layout and drawing of the filled tree without a window on
    // the screen; the picture itself is not compared.
    view.grab();

    // Null is a valid argument and means that no contact is selected: rows and tree must both be
    // emptied, or values of the previous contact would stay behind.
    view.showContact(nullptr);
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(empty->isVisibleTo(&view));
}

TEST_F(ContactPropertiesViewTest, copyPutsTheSelectedValueOrTheSelectedLinesOnTheClipboard)
{
    // Nothing passes this object to the view; its mere existence is what brings the copied text
    // into ui.clipboard. It is declared first so that it outlives the view.
    FakeUiServices ui;
    TContactPropertiesView view;
    view.showContact(&contact());
    QTreeWidget *tree = view.tree();
    // Gives the index of the first row with this label, so it suits labels that occur once;
    // "Nickname" would find "Zo" and never "Zozo". An unknown label records a failure and returns
    // 0, which lets the test go on.
    const auto rowOf = [&](const QString &label) {
        for (int i = 0; i < view.rows().size(); ++i) {
            if (view.rows().at(i).label == label)
                return i;
        }
        ADD_FAILURE() << label.toStdString();
        return 0;
    };
    auto *copy = view.findChild<QAction *>(u"acCopyProperties"_qs);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(copy->text(), u"&Copy"_qs);
    EXPECT_TRUE(tree->actions().contains(copy)) << "in the context menu";

    copy->trigger();
    EXPECT_TRUE(ui.clipboard.isEmpty()) << "nothing selected, nothing copied";

    // Selections add up: this row is still selected at the last copy below, which therefore
    // expects it again.
    tree->topLevelItem(rowOf(u"Email (home)"_qs))->setSelected(true);
    copy->trigger();
    EXPECT_EQ(ui.clipboard, u"zoe.novakova@home.example"_qs) << "one value alone";

    tree->topLevelItem(rowOf(u"Name"_qs))->setSelected(true); // a heading: left out
    tree->topLevelItem(rowOf(u"Given name"_qs))->setSelected(true);
    tree->topLevelItem(rowOf(u"Address label (work)"_qs))->setSelected(true);
    copy->trigger();
    // Several rows are written as label, tab, value, in the table's order and not in the order of
    // selecting: "Given name" precedes the e-mail that was selected before it. The heading leaves
    // no blank line, and the break inside the address stays.
    EXPECT_EQ(ui.clipboard,
        u"Given name\tZoë\nEmail (home)\tzoe.novakova@home.example\nAddress label (work)\tAcme Park 1\n602 00 Brno"_qs);
}

} // namespace
