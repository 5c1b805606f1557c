// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhotoView.h"

#include "ColumnModel.h"
#include "vCard.h"
#include "vCardBase64.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

namespace {

int s_decodeCount = 0;

// Photos larger than this are decoded at a smaller size: the view is a few hundred pixels
// wide, and a 6000 by 4000 camera picture would take 96 MB as pixels.
constexpr int s_largestDecodedSide = 1024;

// The box the photo or the placeholder is drawn in, at the top of the view.
constexpr QSize s_pictureBox(147, 176);

// Whether a letter is of a script whose names are written family name first, without a
// space: Chinese, Japanese, Korean.
bool isFamilyFirstScript(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hangul:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

bool hasFamilyFirstScript(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isFamilyFirstScript);
}

QString firstLetter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLetter())
            return text.mid(i, text.at(i).isHighSurrogate() ? 2 : 1).toUpper();
    }
    return QString();
}

// Whether the contact's name is written family name first: its display name begins with
// the family name ("박서연" for 박 and 서연, "Nagy Péter" for Nagy and Péter) but for a
// sorted "Smith, John"; without a display name, a name in a script that writes the family
// name first.
bool isFamilyFirst(const TvContact &contact)
{
    const QString &family = contact.LastName();
    const QString &given = contact.FirstName();
    if (family.isEmpty() || given.isEmpty())
        return false;
    const QString shown = contact.FullName().trimmed();
    if (shown.isEmpty())
        return hasFamilyFirstScript(family) || hasFamilyFirstScript(given);
    if (!shown.startsWith(family, Qt::CaseInsensitive) || shown.startsWith(given, Qt::CaseInsensitive))
        return false;
    return shown.size() == family.size() || shown.at(family.size()) != u',';
}

} // namespace

// The first letter of the given, then of the family name, in the order the name is
// written (family name first where the display name puts it first); else the first
// letters of the first and the last word of the display name.
QString TPhotoView::initialsOf(const TvContact &contact)
{
    const QString given = firstLetter(contact.FirstName());
    const QString family = firstLetter(contact.LastName());
    QString letters = isFamilyFirst(contact) ? family + given : given + family;
    if (!letters.isEmpty())
        return letters;
    const QStringList words = GetvCardName(contact).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    letters = firstLetter(words.constFirst());
    if (words.size() > 1)
        letters += firstLetter(words.constLast());
    return letters;
}

TPhotoView::TPhotoView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("imPhoto"));
    // Smaller than its size hint when the window is too low for the panel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMinimumHeight(48);
}

QSize TPhotoView::sizeHint() const
{
    return { s_pictureBox.width(), std::max(m_preferredHeight, s_pictureBox.height()) };
}

void TPhotoView::setPreferredHeight(int height)
{
    m_preferredHeight = height;
    updateGeometry();
}

QRect TPhotoView::pictureBox() const
{
    QRect box = contentsRect();
    box.setHeight(std::min(box.height(), s_pictureBox.height()));
    return box;
}

int TPhotoView::decodeCount()
{
    return s_decodeCount;
}

void TPhotoView::showContact(const TvContact *contact)
{
    m_bytes.clear();
    m_initials.clear();
    m_noteSite.clear();
    m_photoUrl.clear();
    m_image = QImage();
    m_scaled = QPixmap();
    m_decoded = true;
    setToolTip(QString());
    if (contact) {
        m_initials = initialsOf(*contact);
        if (!contact->Photo().isEmpty()) {
            m_bytes = contact->Photo().data(); // shared, not copied
        } else if (!contact->PhotoStr().isEmpty()) {
            // Bytes the reader did not recognise as a picture are kept as base64 text; an
            // image format it does not know may still be one Qt reads.
            m_bytes = Base64Decode(QStringView(contact->PhotoStr()));
        } else if (contact->PhotoEncoding() == feExternalURL && !contact->PhotoURL().isEmpty()) {
            const QUrl url(contact->PhotoURL());
            const QString where = url.host().isEmpty() ? contact->PhotoURL() : url.host();
            m_noteSite = where;
            m_photoUrl = contact->PhotoURL();
        }
        m_decoded = m_bytes.isEmpty();
    }
    showTip();
    update();
}

QString TPhotoView::note() const
{
    return m_noteSite.isEmpty() ? QString() : QString(m_noteFormat).replace(QLatin1String("%1"), m_noteSite);
}

void TPhotoView::setWebNoteFormat(const QString &format)
{
    m_noteFormat = format;
    showTip();
    update();
}

QStringList TPhotoView::noteLines() const
{
    const QString text = note();
    const QRect box = pictureBox();
    const int width = box.width() - 12;
    if (text.isEmpty() || width <= 0)
        return {};
    const QFontMetrics metrics = fontMetrics();
    // At most four lines, and at most half of the box.
    const int maxLines = std::clamp(box.height() / 2 / metrics.lineSpacing(), 1, 4);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines) {
            // The last line there is room for holds the rest, cut short if it is longer.
            lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QRect TPhotoView::noteRect() const
{
    const qsizetype lines = noteLines().size();
    if (lines == 0)
        return QRect();
    const QRect box = pictureBox();
    const int height = int(lines) * fontMetrics().lineSpacing() + 4;
    return QRect(box.left() + 6, box.bottom() + 1 - height, box.width() - 12, height - 4);
}

void TPhotoView::showTip()
{
    // The web address; the whole note above it when the box shows only part of it.
    const QString shown = noteLines().join(u' ');
    const QString whole = note().simplified();
    setToolTip(m_photoUrl.isEmpty() || shown == whole ? m_photoUrl : whole + u'\n' + m_photoUrl);
}

void TPhotoView::decode() const
{
    if (m_decoded)
        return;
    m_decoded = true;
    ++s_decodeCount;
    QBuffer buffer;
    buffer.setData(m_bytes);
    buffer.open(QIODevice::ReadOnly);
    // The bytes tell the format: a TYPE parameter may name another one or none.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > s_largestDecodedSide)
        reader.setScaledSize(size.scaled(s_largestDecodedSide, s_largestDecodedSide, Qt::KeepAspectRatio));
    m_image = reader.read(); // a null image when the bytes are not a picture Qt reads
}

QImage TPhotoView::image() const
{
    decode();
    return m_image;
}

QRect TPhotoView::imageRect() const
{
    decode();
    if (m_image.isNull())
        return QRect();
    const QRect area = pictureBox();
    const QSize size = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
        size.width(), size.height());
}

void TPhotoView::resizeEvent(QResizeEvent *event)
{
    m_scaled = QPixmap();
    QWidget::resizeEvent(event);
    showTip();
}

void TPhotoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect target = imageRect();
    if (target.isEmpty()) {
        paintPlaceholder(painter, pictureBox());
        return;
    }
    if (m_scaled.size() != target.size() * devicePixelRatio()) {
        m_scaled = QPixmap::fromImage(
            m_image.scaled(target.size() * devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(devicePixelRatio());
    }
    painter.drawPixmap(target.topLeft(), m_scaled);
}

void TPhotoView::paintPlaceholder(QPainter &painter, const QRect &area) const
{
    const QPalette &colours = palette();
    painter.setPen(QPen(colours.color(QPalette::Mid), 1));
    painter.setBrush(colours.color(QPalette::AlternateBase));
    painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    const QStringList noteText = noteLines();
    const QRect noteArea = noteRect();
    const QRect picture = noteText.isEmpty() ? area : area.adjusted(0, 0, 0, noteArea.top() - area.bottom() - 1);
    const int diameter = std::min(picture.width(), picture.height()) * 3 / 5;
    const QRectF circle(
        picture.center().x() - diameter / 2.0, picture.center().y() - diameter / 2.0, diameter, diameter);
    const QColor ink = colours.color(QPalette::Mid);
    if (!m_initials.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.color(QPalette::Midlight));
        painter.drawEllipse(circle);
        QFont font = painter.font();
        font.setPixelSize(diameter * 2 / 5);
        painter.setFont(font);
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawText(circle, Qt::AlignCenter, m_initials);
    } else {
        // The outline of a head and shoulders.
        painter.setPen(QPen(ink, 2));
        painter.setBrush(Qt::NoBrush);
        const double r = diameter / 5.0;
        const QPointF head(circle.center().x(), circle.top() + r * 1.6);
        painter.drawEllipse(head, r, r);
        QPainterPath shoulders;
        shoulders.moveTo(circle.left() + diameter * 0.15, circle.bottom() - diameter * 0.1);
        shoulders.cubicTo(circle.left() + diameter * 0.2, head.y() + r * 1.3, circle.right() - diameter * 0.2,
            head.y() + r * 1.3, circle.right() - diameter * 0.15, circle.bottom() - diameter * 0.1);
        painter.drawPath(shoulders);
    }
    if (!noteText.isEmpty()) {
        painter.setFont(font());
        painter.setPen(colours.color(QPalette::PlaceholderText));
        const int lineHeight = fontMetrics().lineSpacing();
        for (qsizetype i = 0; i < noteText.size(); ++i)
            painter.drawText(QRect(noteArea.left(), noteArea.top() + int(i) * lineHeight, noteArea.width(), lineHeight),
                Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, noteText.at(i));
    }
}
