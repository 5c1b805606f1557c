// SPDX-License-Identifier: GPL-3.0-or-later
// A label that acts as a web link: hand cursor, a tooltip holding the address it opens
// (the hint), a style change while the mouse is over it, and a clicked signal.
#pragma once

#include <QLabel>

class TLinkLabel : public QLabel
{
    Q_OBJECT
public:
    enum THoverStyle { hsUnderline, hsBold };

    explicit TLinkLabel(THoverStyle hoverStyle, QWidget *parent = nullptr);

    // The hint, or the caption when there is no hint: what a click opens.
    QString Target() const;
    // An inactive label is plain text: no hand cursor, no hover style, no click.
    void setActive(bool active);
    bool isActive() const { return m_active; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setHovered(bool hovered);

    THoverStyle m_hoverStyle;
    bool m_active = true;
};
