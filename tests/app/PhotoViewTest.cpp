// SPDX-License-Identifier: GPL-3.0-or-later
// The contact's photo in the main window and the read-only "Source" page: photos in the
// ways cards carry them, the placeholder, a photo given by a web address, and decoding
// only what is shown.
#include "PhotoView.h"
#include "WindowTest.h"
#include "vCard.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray fixtureBytes(const char *name)
{
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray base64(const QByteArray &bytes)
{
    return bytes.toBase64();
}

// One card: the name and the PHOTO line given.
QByteArray card(const QByteArray &version, const QByteArray &name, const QByteArray &photoLine)
{
    QByteArray text = "BEGIN:VCARD\r\nVERSION:" + version + "\r\nFN:" + name + "\r\n";
    const qsizetype space = name.indexOf(' ');
    text += "N:" + name.mid(space + 1) + ";" + name.left(space) + ";;;\r\n";
    if (!photoLine.isEmpty())
        text += photoLine + "\r\n";
    return text + "END:VCARD\r\n";
}

class PhotoViewTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        create();
        named<TPhotoView>(*window, "imPhoto")->resize(147, 176);
    }

    // Opens a file holding the cards and shows the contact named.
    void open(const QByteArray &cards)
    {
        const QString fileName = m_dir.filePath(QStringLiteral("photos%1.vcf").arg(++m_files));
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cards);
        file.close();
        ASSERT_EQ(window->OpenFiles({ fileName }), 1);
    }
    void select(const QString &name)
    {
        const int row = int(listedNames().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        named<QAbstractItemView>(*window, "lvContacts")
            ->setCurrentIndex(named<QAbstractItemView>(*window, "lvContacts")->model()->index(row, 0));
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST_F(PhotoViewTest, photosShowScaledWithTheirAspectOrThePlaceholder)
{
    const QByteArray jpeg = base64(encoded({ 40, 30 }, "JPEG"));
    const QByteArray png = base64(encoded({ 30, 60 }, "PNG"));
    const QByteArray gif = base64(fixtureBytes("photo-6x4.gif"));
    const QByteArray tinyGif = base64(fixtureBytes("photo-1x1.gif"));
    ASSERT_FALSE(gif.isEmpty());
    ASSERT_FALSE(tinyGif.isEmpty());
    struct Case
    {
        const char *label;
        QByteArray version;
        QByteArray photoLine;
        QSize decoded; // invalid: the placeholder shows
    };
    const Case cases[] = {
        { "inline JPEG", "3.0", "PHOTO;ENCODING=b;TYPE=JPEG:" + jpeg, { 40, 30 } },
        { "PNG whose type says JPEG", "3.0", "PHOTO;ENCODING=b;TYPE=image/jpeg:" + png, { 30, 60 } },
        { "GIF without a type", "3.0", "PHOTO;ENCODING=b:" + gif, { 6, 4 } },
        { "GIF too small for the reader to name", "2.1", "PHOTO;ENCODING=BASE64;TYPE=GIF:" + tinyGif, { 1, 1 } },
        { "4.0 data: URI", "4.0", "PHOTO:data:image/png;base64," + png, { 30, 60 } },
        { "data: URI naming another type", "4.0", "PHOTO:data:image/jpeg;base64," + gif, { 6, 4 } },
        { "JPEG start, then garbage", "3.0",
            "PHOTO;ENCODING=b;TYPE=JPEG:" + base64(QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(120, 'x')), {} },
        { "bytes of no picture", "3.0", "PHOTO;ENCODING=b;TYPE=PNG:" + base64(QByteArray(60, '\x01')), {} },
        { "no photo", "3.0", "", {} },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        open(card(k.version, "Aisha Allen", k.photoLine));
        const TPhotoView &view = *named<TPhotoView>(*window, "imPhoto");
        if (k.decoded.isValid())
            EXPECT_EQ(view.image().size(), k.decoded);
        else
            EXPECT_TRUE(view.image().isNull());
        EXPECT_TRUE(view.note().isEmpty());
        const QRect drawn = view.imageRect();
        if (!k.decoded.isValid()) {
            EXPECT_TRUE(drawn.isEmpty());
            continue;
        }
        // Fills the box in one direction, the aspect kept (within a pixel's rounding).
        const QRect area = view.pictureBox();
        EXPECT_EQ(area.size(), QSize(147, 176));
        EXPECT_TRUE(drawn.width() == area.width() || drawn.height() == area.height())
            << drawn.width() << "x" << drawn.height();
        EXPECT_TRUE(area.contains(drawn));
        EXPECT_NEAR(double(drawn.width()) / drawn.height(), double(k.decoded.width()) / k.decoded.height(),
            2.0 / std::min(drawn.width(), drawn.height()));
        named<TPhotoView>(*window, "imPhoto")->grab(); // paints without complaint
    }
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
}

TEST_F(PhotoViewTest, aPhotoGivenByAWebAddressIsNamedAndNeverFetched)
{
    open(card("3.0", "Aisha Allen", "PHOTO;VALUE=URI:https://photos.example/aisha.jpg")
        + card("4.0", "Bob Baker", "PHOTO:http://cdn.example/b.png"));
    select(QStringLiteral("Aisha Allen"));
    EXPECT_TRUE(named<TPhotoView>(*window, "imPhoto")->image().isNull());
    EXPECT_EQ(named<TPhotoView>(*window, "imPhoto")->initials(), QStringLiteral("AA"));
    EXPECT_TRUE(named<TPhotoView>(*window, "imPhoto")->note().contains(QStringLiteral("photos.example")));
    EXPECT_EQ(named<TPhotoView>(*window, "imPhoto")->toolTip(), QStringLiteral("https://photos.example/aisha.jpg"));
    select(QStringLiteral("Bob Baker"));
    EXPECT_TRUE(named<TPhotoView>(*window, "imPhoto")->note().contains(QStringLiteral("cdn.example")));
    named<TPhotoView>(*window, "imPhoto")->grab();
    EXPECT_TRUE(ui.openedUrls.isEmpty());
}

TEST_F(PhotoViewTest, placeholderLettersComeFromTheNamesOrTheDisplayName)
{
    open("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë Novák\r\nN:Novák;zoë;;;\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:mary ann smith\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:12 Monkeys\r\nEND:VCARD\r\n");
    struct Case
    {
        const char *name;
        const char *initials;
    } cases[] = { { "Zoë Novák", "ZN" }, { "mary ann smith", "MS" }, { "12 Monkeys", "M" } };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        select(QString::fromUtf8(k.name));
        EXPECT_EQ(named<TPhotoView>(*window, "imPhoto")->initials(), QString::fromUtf8(k.initials));
    }
    window->ContactList().clear();
    window->ClearContactView();
    EXPECT_TRUE(named<TPhotoView>(*window, "imPhoto")->initials().isEmpty()); // the outline, with nothing selected
    named<TPhotoView>(*window, "imPhoto")->grab();
}

TEST_F(PhotoViewTest, onlyTheShownPhotoIsDecodedAndOnlyWhenItIsShown)
{
    QByteArray cards;
    for (const char *name : { "Ann Archer", "Bea Brown", "Cy Cole", "Di Dunn" })
        cards += card("3.0", name, "PHOTO;ENCODING=b;TYPE=PNG:" + base64(encoded({ 8, 8 }, "PNG")));
    const int before = TPhotoView::decodeCount();
    open(cards);
    EXPECT_EQ(TPhotoView::decodeCount(), before) << "a load decodes no photo";
    for (const TvContact *contact : window->vCard().vContacts())
        EXPECT_FALSE(contact->Photo().isEmpty()); // carried, as encoded bytes

    EXPECT_FALSE(named<TPhotoView>(*window, "imPhoto")->image().isNull()); // the first contact, now asked for
    EXPECT_EQ(TPhotoView::decodeCount(), before + 1);
    named<TPhotoView>(*window, "imPhoto")->grab();
    EXPECT_EQ(TPhotoView::decodeCount(), before + 1) << "decoded once, painted from then on";

    select(QStringLiteral("Cy Cole"));
    select(QStringLiteral("Di Dunn"));
    EXPECT_EQ(TPhotoView::decodeCount(), before + 1) << "passing over contacts decodes nothing";
    named<TPhotoView>(*window, "imPhoto")->grab();
    EXPECT_EQ(TPhotoView::decodeCount(), before + 2);
}

TEST_F(PhotoViewTest, theSourcePageIsReadOnlyButSelectableAndCopyable)
{
    open(card("3.0", "Aisha Allen", ""));
    window->show();
    named<QTabWidget>(*window, "pcMain")->setCurrentWidget(named<QWidget>(*window, "tsSource"));
    QPlainTextEdit *source = named<QPlainTextEdit>(*window, "meSource");
    const QString text = source->toPlainText();
    ASSERT_TRUE(text.contains(QStringLiteral("FN:Aisha Allen")));
    source->setFocus();
    QTest::keyClicks(source, QStringLiteral("typed"));
    QTest::keyClick(source, Qt::Key_Return);
    QTest::keyClick(source, Qt::Key_Backspace);
    EXPECT_EQ(source->toPlainText(), text);
    EXPECT_TRUE(source->isReadOnly());

    QTest::keyClick(source, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(source->textCursor().selectedText().size(), text.size());
    QTest::keyClick(source, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

} // namespace
