// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a long step (a load, a conversion) in the main window's status bar: a
// bar and a line saying what is done, painted about every 50 ms while the work runs.
#pragma once

#include <QString>
#include <QtGlobal>

class QProgressBar;
class QStatusBar;

class TProgressReport
{
public:
    // Adds its bar (objectName "pbProgress", hidden) to the status bar.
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
