// SPDX-License-Identifier: GPL-3.0-or-later
// The contact's photo in the main window's right panel: the inline picture scaled to fit
// with its aspect kept, a neutral placeholder (the contact's initials in a circle, or the
// outline of a person) when there is none or it does not decode, and a note when the
// card only gives a web address (which is never fetched).
//
// The bytes are decoded when the view paints or is asked for its image, never when a
// contact is handed to it: opening a file with many photos decodes at most the one shown.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class TvContact;

class TPhotoView : public QWidget
{
    Q_OBJECT
public:
    explicit TPhotoView(QWidget *parent = nullptr);

    // Shows the contact's photo (nullptr: nothing selected). Keeps the encoded bytes only.
    void showContact(const TvContact *contact);

    // The decoded photo; a null image when there is none or it does not decode.
    QImage image() const;
    // The box at the top of the view that the photo or the placeholder fills.
    QRect pictureBox() const;
    // Where the photo is drawn in the box (empty when the placeholder shows).
    QRect imageRect() const;
    // The placeholder's letters ("AA" for Aisha Allen); empty for the outline.
    QString initials() const { return m_initials; }
    // The text under the placeholder: the web address a photo is given by, if any.
    QString note() const;
    // The note as it shows under the placeholder: wrapped to the box's width (a word
    // wider than the box broken where it must), and cut with "…" on its last line when
    // the box is too low for it all (the whole note then in the tooltip).
    QStringList noteLines() const;
    // Where noteLines() are drawn: across the bottom of the picture box; empty: no note.
    QRect noteRect() const;
    // The note's text with %1 for the web site ("Photo on the web (%1), not downloaded"),
    // in the owner's language: none until the owner gives it.
    void setWebNoteFormat(const QString &format);

    // The placeholder's letters for a contact: the first letters of the given and the
    // family name in the order the name is written ("ZN" for Zoë Novák, "박서" for 박서연),
    // else of the first and the last word of the display name.
    static QString initialsOf(const TvContact &contact);

    // How many times any photo view decoded a photo (tests: nothing decodes during a load).
    static int decodeCount();

    // The view may be given more height than its picture box takes: the box stays at the
    // top, at most its size hint high, and shrinks when the view is lower than that.
    void setPreferredHeight(int height);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void decode() const;
    void showTip();
    void paintPlaceholder(QPainter &painter, const QRect &area) const;

    QByteArray m_bytes; // encoded, as the card carries them
    QString m_initials;
    QString m_noteSite; // the web site of a photo given by address; empty when none
    QString m_noteFormat;
    QString m_photoUrl; // the address of a photo given by one
    int m_preferredHeight = 0;
    mutable bool m_decoded = true;
    mutable QImage m_image;
    mutable QPixmap m_scaled; // m_image at the size shown, made again after a resize
};
