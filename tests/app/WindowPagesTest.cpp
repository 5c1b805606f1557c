// SPDX-License-Identifier: GPL-3.0-or-later
// The pages beside the contact list: the whole contact (tsProperties), the preview of the
// export (tsPreview) and the Source page (tsSource), each following the selected contact
// and the choices, and the cards found in a file's text.
#include "ContactPropertiesView.h"
#include "ExportPreview.h"
#include "SourcePage.h"
#include "WindowTest.h"
#include "mainform_widgets.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class WindowPages : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        create().OpenVCFFile(fixture("four-contacts.vcf"));
    }
    TContactPropertiesView *properties() const { return named<TContactPropertiesView>(*window, "tsProperties"); }
    TExportPreview *preview() const { return named<TExportPreview>(*window, "tsPreview"); }
    // Whether the whole-contact view shows a property of that value.
    bool showsValue(const QString &value) const
    {
        for (const TContactPropertiesView::Row &row : properties()->rows())
            if (!row.heading && row.value == value)
                return true;
        return false;
    }
    QStringList previewHeader() const
    {
        return preview()->preview().rows.isEmpty() ? QStringList() : preview()->preview().rows.first();
    }
};

} // namespace

TEST_F(WindowPages, theContactsPagesStandBesideTheListInOrder)
{
    auto *pages = named<QTabWidget>(*window, "pcMain");
    ASSERT_EQ(pages->count(), 4);
    QStringList names;
    for (int i = 0; i < pages->count(); ++i)
        names.append(pages->widget(i)->objectName());
    EXPECT_EQ(names, QStringList({ "tsContacts", "tsProperties", "tsPreview", "tsSource" }));
    EXPECT_EQ(pages->tabText(1), u"All Properties"_qs);
    EXPECT_EQ(pages->tabText(2), u"Preview"_qs);
    // The list is outside the pages: it stays in sight whichever page shows.
    EXPECT_FALSE(pages->isAncestorOf(named<QWidget>(*window, "lvContacts")));
}

TEST_F(WindowPages, theWholeContactViewFollowsTheSelectionAndWhatIsTyped)
{
    showPage("tsProperties");
    ASSERT_EQ(listedNames().first(), u"Alice Archer"_qs);
    EXPECT_TRUE(showsValue(u"Archery Ltd"_qs));
    selectListed(u"bob Stone"_qs);
    EXPECT_FALSE(showsValue(u"Archery Ltd"_qs));
    EXPECT_TRUE(showsValue(u"bob@home.example"_qs));
    // Typed into the form: the view shows the new value at once.
    auto *company = named<QLineEdit>(*window, "edCompany");
    company->setFocus();
    QTest::keyClicks(company, u"Stone Works"_qs);
    EXPECT_TRUE(showsValue(u"Stone Works"_qs));
}

TEST_F(WindowPages, thePreviewShowsTheChosenLayoutAndColumnsAndFollowsTheChoices)
{
    showPage("tsPreview");
    ASSERT_TRUE(preview()->preview().isTable);
    EXPECT_EQ(preview()->preview().contactCount, 4);
    EXPECT_TRUE(previewHeader().contains(u"Company"_qs)) << previewHeader().join(u',').toStdString();
    // A field cleared: its column goes from the preview at once.
    fieldCheck(*window, fcCompany)->setChecked(false);
    EXPECT_FALSE(previewHeader().contains(u"Company"_qs)) << previewHeader().join(u',').toStdString();
    // Unticked contacts are not written, nor previewed.
    window->UncheckAllClick();
    EXPECT_EQ(preview()->preview().contactCount, 0);
    window->CheckAllClick();
    EXPECT_EQ(preview()->preview().contactCount, 4);
    // vCard output: the first cards as text.
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(4);
    EXPECT_FALSE(preview()->preview().isTable);
    EXPECT_TRUE(preview()->preview().text.contains(u"FN:Alice Archer"_qs));
    // Another layout, chosen as the user does.
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(0);
    auto *layout = named<QComboBox>(*window, "cbLayout");
    const QStringList before = previewHeader();
    const int google = layout->findText(u"Google Contacts"_qs);
    ASSERT_GE(google, 0);
    layout->setCurrentIndex(google);
    emit layout->activated(google);
    EXPECT_NE(previewHeader(), before);
    EXPECT_TRUE(ui.shownDialogs.isEmpty());
}

TEST_F(WindowPages, theSourcePageShowsTheSelectedCardInAFixedWidthFont)
{
    showPage("tsSource");
    auto *source = named<QPlainTextEdit>(*window, "meSource");
    EXPECT_EQ(source->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_TRUE(source->toPlainText().startsWith(u"BEGIN:VCARD"_qs));
    EXPECT_TRUE(source->toPlainText().contains(u"FN:Alice Archer"_qs));
    EXPECT_FALSE(source->toPlainText().contains(u"FN:Zoe Quinn"_qs));
    selectListed(u"Zoe Quinn"_qs);
    EXPECT_TRUE(source->toPlainText().contains(u"TEL;TYPE=CELL:+1 555 0199"_qs));
    EXPECT_FALSE(source->toPlainText().contains(u"Alice"_qs));
}

TEST(SourcePageCards, topLevelCardsWithCardsInsideAndTextAround)
{
    const QString text = u"junk\nBEGIN:VCARD\r\nFN:A\r\nAGENT:BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\nEND:VCARD\r\n"
                         u"between\nbegin:vcard\nFN:C\nend:vcard"_qs;
    const auto cards = TSourcePage::cardsOf(text);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(text.mid(cards[0].first, cards[0].second),
        u"BEGIN:VCARD\r\nFN:A\r\nAGENT:BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\nEND:VCARD"_qs);
    EXPECT_EQ(text.mid(cards[1].first, cards[1].second), u"begin:vcard\nFN:C\nend:vcard"_qs);
    // A card the file ends inside is no card; an END without a BEGIN ends nothing.
    EXPECT_TRUE(TSourcePage::cardsOf(u"END:VCARD\nBEGIN:VCARD\nFN:D\n"_qs).empty());
}

TEST_F(WindowPages, aShownWindowClosesWithItsContactsListed)
{
    // The table asks its contacts for the e-mail column while it is hidden on the way
    // out: the list is emptied before the contacts go (a sanitizer build catches a slip).
    window->show();
    showPage("tsSource");
    QCoreApplication::processEvents();
    const QPointer<QWidget> list = named<QWidget>(*window, "lvContacts");
    window.reset();
    EXPECT_TRUE(list.isNull());
}
