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

class WindowFit : public LanguageWindowTest
{
protected:
    void SetUp() override
    {
        LanguageWindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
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
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private:
    QTemporaryDir m_dir;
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

TEST_F(WindowFit, theWebPhotoNoteWrapsInsideThePhotoBoxAndIsCutWithTheWholeTextAsTooltip)
{
    const QString file = path("web-photos.vcf");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Aisha Allen\r\nN:Allen;Aisha;;;\r\n"
                  "PHOTO;VALUE=URI:https://photos.example/aisha.jpg\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Baker\r\nN:Baker;Bob;;;\r\n"
                  "PHOTO;VALUE=URI:https://bilder.niederlassung-sued.vertrieb.grosshandel-beispiel.example/b.jpg\r\n"
                  "END:VCARD\r\n");
    }
    create().OpenVCFFile(file);
    window->SetProgramLanguage(u"de"_qs);
    showAtMinimumSize();
    auto *photo = named<TPhotoView>(*window, "imPhoto");
    struct Case
    {
        const char *name;
        const char *url;
    };
    for (const Case &c : { Case { "Aisha Allen", "https://photos.example/aisha.jpg" },
             Case { "Bob Baker", "https://bilder.niederlassung-sued.vertrieb.grosshandel-beispiel.example/b.jpg" } }) {
        SCOPED_TRACE(c.name);
        selectListed(QString::fromUtf8(c.name));
        const QStringList lines = photo->noteLines();
        const QRect area = photo->noteRect();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(photo->pictureBox().contains(area)) << area.y() << "+" << area.height();
        EXPECT_GE(area.height(), int(lines.size()) * photo->fontMetrics().lineSpacing());
        for (const QString &line : lines)
            EXPECT_LE(photo->fontMetrics().horizontalAdvance(line), area.width()) << line.toStdString();
        const QString whole = photo->note().simplified();
        if (lines.join(u' ') == whole) {
            EXPECT_EQ(photo->toolTip(), QString::fromUtf8(c.url));
        } else {
            EXPECT_TRUE(lines.constLast().endsWith(QChar(0x2026))) << lines.join(u'|').toStdString();
            EXPECT_EQ(photo->toolTip(), whole + u'\n' + QString::fromUtf8(c.url));
        }
        photo->grab(); // paints without complaint
    }
    // With the room of a large window the short site shows whole; the long one stays cut.
    window->resize(1920, 1080);
    QApplication::processEvents();
    window->layout()->activate();
    selectListed(u"Aisha Allen"_qs);
    EXPECT_EQ(photo->noteLines().join(u' '), photo->note().simplified());
    EXPECT_GT(photo->noteLines().size(), 1); // wrapped, not cut
    EXPECT_EQ(photo->toolTip(), u"https://photos.example/aisha.jpg"_qs);
    selectListed(u"Bob Baker"_qs);
    EXPECT_NE(photo->noteLines().join(u' '), photo->note().simplified());
    EXPECT_TRUE(photo->toolTip().startsWith(photo->note().simplified()));
}
