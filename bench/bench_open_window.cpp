// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a large vCard file in the real main window (offscreen) until the filled list
// shows: wall time, and the memory the open adds against the file's size.
//
//   python3 /work/shared/bench/gen_vcards.py /tmp/bench100k.vcf 100000
//   build/bench/bench_open_window [/tmp/bench100k.vcf] [repetitions]
//
// Targets: at most 3 s, memory added under 4 times the file size.
#include "QuietServices.h"
#include "UiServices.h"
#include "mainform.h"
#include "mainform_contactlist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QTemporaryDir>
#include <QTextStream>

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
        window.findChild<QListView *>(QStringLiteral("lvContacts"))->repaint(); // the filled list on screen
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
    const double fileMb = info.size() / 1048576.0;
    const double addedMb = (peak - rssBefore) / 1024.0;
    std::printf("file %s: %.1f MB, %d contacts\n", qPrintable(file), fileMb, contacts);
    std::printf("best open until the list shows: %.3f s (target <= 3 s)\n", best);
    std::printf("memory added at peak: %.1f MB = %.2f x file size (target < 4x); peak RSS %.1f MB\n", addedMb,
        addedMb / fileMb, peak / 1024.0);
    UiServices::install(nullptr);
    return 0;
}
