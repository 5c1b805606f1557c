// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a large vCard file in the real main window (offscreen) until the filled list
// shows: wall time, and the memory the open adds against the file's size.
//
//   python3 /work/shared/bench/gen_vcards.py /tmp/bench100k.vcf 100000
//   build/bench/bench_open_window [/tmp/bench100k.vcf] [repetitions]
//
// Then, with the list shown, each answer the window gives on it: sorting by each order
// (View > Sort By) until the list is painted, the whole-contact view and the export
// preview each from their tab until painted.
//
// Targets: at most 3 s, memory added under 4 times the file size; each answer on the
// shown list under 100 ms.
#include "QuietServices.h"
#include "UiServices.h"
#include "mainform.h"
#include "mainform_contactlist.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config; // keep the user's cardimex.ini out of it
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/bench100k.vcf");
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QFileInfo info(file);
    if (!info.isFile()) {
        std::fprintf(stderr, "%s not found; make it with gen_vcards.py (see the top of this file)\n", qPrintable(file));
        return 2;
    }
    QuietServices services;
    UiServices::install(&services);

    TfmCardimex window;
    window.show();
    QCoreApplication::processEvents(); // the automatic open dialog (cancelled) and the first paint
    const long rssBefore = statusKb("VmRSS");

    double best = 1e9;
    int contacts = 0;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.OpenVCFFile(file);
        window.findChild<QAbstractItemView *>(QStringLiteral("lvContacts"))->repaint(); // the filled list on screen
        const double seconds = timer.nsecsElapsed() / 1e9;
        best = std::min(best, seconds);
        contacts = window.ContactList().count();
        std::printf("open %d: %.3f s\n", i + 1, seconds);
    }
    const long peak = statusKb("VmHWM");
    QElapsedTimer listTimer;
    listTimer.start();
    window.RefreshView();
    std::printf("of which building the list alone (RefreshView): %.3f s\n", listTimer.nsecsElapsed() / 1e9);
    // The answers on the shown list, each the fastest of the repetitions.
    auto fastest = [repetitions](auto step) {
        double ms = 1e9;
        for (int i = 0; i < repetitions; ++i) {
            QElapsedTimer timer;
            timer.start();
            step();
            ms = std::min(ms, timer.nsecsElapsed() / 1e6);
        }
        return ms;
    };
    QWidget *list = window.findChild<QAbstractItemView *>(QStringLiteral("lvContacts"));
    static const char *const sorts[]
        = { "SortByFamilyName1", "SortByGivenName1", "SortByEmail1", "SortByPhone1", "SortByCompany1", "SortByName1" };
    for (const char *sort : sorts) {
        QAction *action = window.findChild<QAction *>(QLatin1String(sort));
        double ms = 1e9;
        for (int i = 0; i < repetitions; ++i) {
            // From another order each time.
            window.findChild<QAction *>(QLatin1String(sort == sorts[0] ? sorts[1] : sorts[0]))->trigger();
            list->repaint();
            QElapsedTimer timer;
            timer.start();
            action->trigger();
            list->repaint();
            ms = std::min(ms, timer.nsecsElapsed() / 1e6);
        }
        std::printf("sort %-18s %.1f ms until painted (target < 100 ms)\n", sort, ms);
    }
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("pcMain"));
    for (const char *page : { "tsProperties", "tsPreview" }) {
        QWidget *shown = window.findChild<QWidget *>(QLatin1String(page));
        const double ms = fastest([&] {
            pages->setCurrentIndex(0);
            QCoreApplication::processEvents();
            pages->setCurrentWidget(shown);
            shown->repaint();
        });
        std::printf("page %-12s %.1f ms from the tab until painted (target < 100 ms)\n", page, ms);
    }
    const double fileMb = info.size() / 1048576.0;
    const double addedMb = (peak - rssBefore) / 1024.0;
    std::printf("file %s: %.1f MB, %d contacts\n", qPrintable(file), fileMb, contacts);
    std::printf("best open until the list shows: %.3f s (target <= 3 s)\n", best);
    std::printf("memory added at peak: %.1f MB = %.2f x file size (target < 4x); peak RSS %.1f MB\n", addedMb,
        addedMb / fileMb, peak / 1024.0);
    UiServices::install(nullptr);
    return 0;
}
