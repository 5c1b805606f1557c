// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a long step (a load, a conversion) in the main window's status bar: a
// bar and a line saying what is done, painted about every 50 ms while the work runs.
// The status bar's messages show in a label of their own (TStatusMessageLabel) that takes
// the room the permanent widgets leave, cut short with "…" when they are longer.
#pragma once

#include <QLabel>
#include <QString>
#include <QtGlobal>

class QProgressBar;
class QStatusBar;

// The status bar's current message (objectName "laStatusMessage"), elided at its end to
// the width it is given, the whole text in its tooltip. Placed as the first permanent
// widget with a stretch, it leaves the status bar's own message area no room, so a long
// message can never be painted under the widgets at its right.
class TStatusMessageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TStatusMessageLabel(QStatusBar &statusBar);

    // The message as given, before any eliding.
    QString fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMessage(const QString &text);
    void elide();

    QString m_full;
};

class TProgressReport
{
public:
    // Adds the message label and its bar (objectName "pbProgress", hidden) to the status
    // bar; the label is the first permanent widget, others go after it.
    explicit TProgressReport(QStatusBar &statusBar);

    // A new step begins: its first report paints at once.
    void start();
    // Lets pending window messages run when ~50 ms passed since the last time; the bar
    // shows done of total (none while total is 0).
    void report(qint64 done, qint64 total, const QString &what);
    // The bar at its end, then hidden, and the status line cleared.
    void finish();

private:
    QStatusBar &m_statusBar;
    QProgressBar *m_bar;
    qint64 m_lastPaint = 0;
};
