// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-contact view and the export preview follow a language change while shown:
// the rows, headings and captions take the new language's texts, and English comes back
// when it is chosen again.
#include "ContactPropertiesView.h"
#include "ExportPreview.h"
#include "TestConfig.h"
#include "translator.h"
#include "vCard.h"

#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds the whole-contact view and the export preview without a main window, fills each once from
// the same contact and then changes only the Translator's language. Neither is filled again, so
// new texts can come only from their own reaction to the change. The Translator is shared, so its
// paths and language are saved before each test and put back after it.
class WindowPiecesLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_language = Translator().Language();
        m_paths = Translator().PathList();
        Translator().PathList() = { QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/") };
        Translator().SetLanguage(QStringLiteral("default"));
        m_card.LoadFromFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/app/every-property.vcf"));
    }
    void TearDown() override
    {
        Translator().PathList() = m_paths;
        Translator().SetLanguage(m_language);
    }

    QString m_language;
    QStringList m_paths;
    TvCard m_card;
};

TEST_F(WindowPiecesLanguage, theShownRowsAndCaptionsTakeTheChosenLanguage)
{
    // Row 0 is a heading-like first entry and row 1 the full name; the English texts are asserted
    // first so that the later checks prove a change.
    TContactPropertiesView view;
    view.showContact(m_card.vContacts().at(0));
    TExportPreview preview;
    TConversionRequest request;
    request.contacts = { m_card.vContacts().at(0) };
    preview.showPreview(request);
    ASSERT_EQ(view.rows().at(1).label, u"Full name"_qs);
    ASSERT_EQ(preview.caption()->text(), u"Contacts shown: 1 of 1 \u00B7 Columns: 22"_qs);

    Translator().SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(view.rows().at(0).label, u"Name"_qs);
    EXPECT_EQ(view.rows().at(1).label, u"Vollständiger Name"_qs);
    // The tree is checked beside rows() because the new words must reach the items on screen, not
    // just the data behind them.
    EXPECT_EQ(view.tree()->topLevelItem(1)->text(0), u"Vollständiger Name"_qs);
    EXPECT_EQ(view.tree()->headerItem()->text(1), u"Wert"_qs);
    // Searched for by label, so the check does not depend on where the phone number stands among
    // the rows.
    EXPECT_TRUE(std::any_of(view.rows().begin(), view.rows().end(),
        [](const TContactPropertiesView::Row &row) { return row.label == u"Telefon (mobil)"_qs; }));
    // The numbers 1, 1 and 22 stay as they were and only the words around them change.
    EXPECT_EQ(preview.caption()->text(), u"Angezeigte Kontakte: 1 von 1 \u00B7 Spalten: 22"_qs);

    Translator().SetLanguage(QStringLiteral("default"));
    EXPECT_EQ(view.rows().at(1).label, u"Full name"_qs);
    EXPECT_EQ(preview.caption()->text(), u"Contacts shown: 1 of 1 \u00B7 Columns: 22"_qs);
}

} // namespace
