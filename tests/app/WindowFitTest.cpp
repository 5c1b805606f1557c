// SPDX-License-Identifier: GPL-3.0-or-later
// Texts that must fit where the window shows them: a long status message beside the
// contact counts, and the note of a photo given by a web address in the photo's box.
#include "PhotoView.h"
#include "ProgramLanguage.h"
#include "ProgressReport.h"
#include "WindowTest.h"
#include "mainform_widgets.h"
#include "translator.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WindowFit : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_language = Translator().Language();
        m_paths = Translator().PathList();
        Translator().PathList() = { QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/") };
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        Translator().PathList() = m_paths;
        Translator().SetLanguage(m_language);
        ProgramLanguage::apply(ProgramLanguage::english());
        QLocale::setDefault(QLocale::c());
    }
    // Shows the window at its smallest, laid out.
    void showAtMinimumSize()
    {
        window->show();
        window->resize(window->minimumSizeHint());
        QApplication::processEvents();
        window->layout()->activate();
        window->statusBar()->layout()->activate();
        QApplication::processEvents();
    }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private:
    QTemporaryDir m_dir;
    QString m_language;
    QStringList m_paths;
};

} // namespace

TEST_F(WindowFit, aLongGermanStatusMessageEndsBeforeTheCountsAtTheMinimumSize)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    window->SetProgramLanguage(u"de"_qs);
    showAtMinimumSize();
    // A real message of the window: what Convert wrote, with a long file name.
    named<TRadioGroup>(*window, "rgOutput")->SetItemIndex(0);
    ui.answers = QStringList { path("Adressbuch-Export-Vertrieb-Niederlassung-Süd-und-Südwest-2027.csv") };
    window->btSaveClick();
    QApplication::processEvents();

    auto *message = named<TStatusMessageLabel>(*window, "laStatusMessage");
    auto *counts = named<QLabel>(*window, "laCounts");
    const QString full = window->statusBar()->currentMessage();
    ASSERT_TRUE(full.contains(u"Adressbuch-Export"_qs)) << full.toStdString();
    ASSERT_FALSE(counts->text().isEmpty());
    EXPECT_EQ(message->fullText(), full);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(counts->isVisible());
    // Side by side, not over each other, and each text inside its own box.
    EXPECT_FALSE(message->geometry().intersects(counts->geometry()))
        << message->geometry().x() << "+" << message->geometry().width() << " vs " << counts->geometry().x();
    EXPECT_LE(message->geometry().right(), counts->geometry().left());
    EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->contentsRect().width());
    EXPECT_GE(counts->width(), counts->fontMetrics().horizontalAdvance(counts->text()));
    // Too long for the room left: cut with an ellipsis, the whole text in the tooltip.
    EXPECT_NE(message->text(), full);
    EXPECT_TRUE(message->text().endsWith(QChar(0x2026))) << message->text().toStdString();
    EXPECT_EQ(message->toolTip(), full);

    // Room enough: the whole message, no tooltip; a cleared message leaves nothing.
    window->resize(1920, 1080);
    QApplication::processEvents();
    window->statusBar()->layout()->activate();
    QApplication::processEvents();
    EXPECT_EQ(message->text(), full);
    EXPECT_TRUE(message->toolTip().isEmpty());
    window->statusBar()->clearMessage();
    EXPECT_TRUE(message->text().isEmpty());
}
