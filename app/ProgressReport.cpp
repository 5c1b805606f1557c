// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressReport.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStatusBar>

TStatusMessageLabel::TStatusMessageLabel(QStatusBar &statusBar)
    : QLabel(&statusBar)
{
    setObjectName(QStringLiteral("laStatusMessage"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
    connect(&statusBar, &QStatusBar::messageChanged, this, &TStatusMessageLabel::showMessage);
}

QSize TStatusMessageLabel::sizeHint() const
{
    // Any width: the message takes what the window leaves.
    return { 0, QLabel::sizeHint().height() };
}

QSize TStatusMessageLabel::minimumSizeHint() const
{
    return sizeHint();
}

void TStatusMessageLabel::showMessage(const QString &text)
{
    m_full = text;
    elide();
}

void TStatusMessageLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void TStatusMessageLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width()));
    setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

TProgressReport::TProgressReport(QStatusBar &statusBar)
    : m_statusBar(statusBar)
    , m_bar(new QProgressBar(&statusBar))
{
    m_bar->setObjectName(QStringLiteral("pbProgress"));
    m_bar->setMaximumWidth(200);
    m_bar->hide();
    statusBar.addPermanentWidget(new TStatusMessageLabel(statusBar), 1);
    statusBar.addPermanentWidget(m_bar);
}

void TProgressReport::start()
{
    m_lastPaint = 0;
}

void TProgressReport::report(qint64 done, qint64 total, const QString &what)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastPaint < 50)
        return;
    m_lastPaint = now;
    if (total > 0) {
        m_bar->setRange(0, static_cast<int>(total));
        m_bar->setValue(static_cast<int>(done));
        m_bar->show();
    }
    m_statusBar.showMessage(what);
    // Paint, but take no clicks or keys: a second load started from here would free the
    // contacts that this one is still listing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgressReport::finish()
{
    // The bar shows its end, then goes: a bar left at 94 % says the work is not done.
    if (m_bar->isVisible())
        m_bar->setValue(m_bar->maximum());
    m_bar->hide();
    m_statusBar.clearMessage();
}
