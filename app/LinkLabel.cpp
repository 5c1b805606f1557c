// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

TLinkLabel::TLinkLabel(THoverStyle hoverStyle, QWidget *parent)
    : QLabel(parent)
    , m_hoverStyle(hoverStyle)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable with the keyboard too: Tab to it, Space or Enter opens it.
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText);
}

QString TLinkLabel::Target() const
{
    return toolTip().isEmpty() ? text() : toolTip();
}

void TLinkLabel::setActive(bool active)
{
    m_active = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
}

void TLinkLabel::setHovered(bool hovered)
{
    if (!m_active)
        return;
    QFont f = font();
    if (m_hoverStyle == hsUnderline)
        f.setUnderline(hovered);
    else
        f.setBold(hovered);
    setFont(f);
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    setHovered(true);
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setHovered(false);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (m_active && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TLinkLabel::keyPressEvent(QKeyEvent *event)
{
    if (m_active
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}
