// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and choosing contacts in a large list, in the real main window (offscreen):
// each keystroke of a filter word typed one letter after another, until the list is
// painted again, and the check commands over all contacts.
//
//   python3 /work/shared/bench/gen_vcards.py /tmp/bench100k.vcf 100000
//   build/bench/bench_filter [/tmp/bench100k.vcf] [repetitions] [word...]
//
// Targets: every keystroke (1 to 6 letters) at most 100 ms, Check All and Invert at most
// 100 ms. The filter's index is built with the list at each load; its time is shown too.
#include "ContactFilter.h"
#include "QuietServices.h"
#include "UiServices.h"
#include "mainform.h"
#include "mainform_contactlist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds that step takes until the list is painted again.
template <typename Step> double timed(TfmCardimex &window, Step step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    window.findChild<QAbstractItemView *>(QStringLiteral("lvContacts"))->repaint();
    return timer.nsecsElapsed() / 1e6;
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
    QStringList words;
    for (int i = 3; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    if (words.isEmpty()) // a common name, an accent folded away, a number's digits, an e-mail part
        words = { QStringLiteral("martin"), QStringLiteral("muller"), QStringLiteral("555012"),
            QStringLiteral("corp.e") };
    if (!QFileInfo(file).isFile()) {
        std::fprintf(stderr, "%s not found; make it with gen_vcards.py (see the top of this file)\n", qPrintable(file));
        return 2;
    }
    QuietServices services;
    UiServices::install(&services);

    TfmCardimex window;
    window.show();
    QCoreApplication::processEvents(); // the automatic open dialog (cancelled) and the first paint
    window.OpenVCFFile(file);
    window.findChild<QAbstractItemView *>(QStringLiteral("lvContacts"))->repaint();
    const int contacts = window.ContactList().count();
    std::printf("%s: %d contacts\n", qPrintable(file), contacts);

    double building = 1e9;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        TContactFilter index;
        for (int row = 0; row < contacts; ++row)
            index.add(window.ContactList().name(row), window.ContactList().contact(row));
        building = std::min(building, timer.nsecsElapsed() / 1e6);
    }
    std::printf("building the filter's index (part of each load): %.1f ms\n", building);

    double worstKey = 0;
    for (const QString &word : words) {
        std::vector<double> best(static_cast<size_t>(word.size()), 1e9);
        std::vector<int> shown(static_cast<size_t>(word.size()));
        double clearing = 1e9;
        for (int r = 0; r < repetitions; ++r) {
            for (qsizetype n = 1; n <= word.size(); ++n) {
                const double ms = timed(
                    window, [&] { window.findChild<QLineEdit *>(QStringLiteral("edFilter"))->setText(word.left(n)); });
                best[static_cast<size_t>(n - 1)] = std::min(best[static_cast<size_t>(n - 1)], ms);
                shown[static_cast<size_t>(n - 1)] = window.ShownContacts().count();
            }
            clearing = std::min(
                clearing, timed(window, [&] { window.findChild<QLineEdit *>(QStringLiteral("edFilter"))->clear(); }));
        }
        std::printf("\"%s\":", qPrintable(word));
        for (size_t n = 0; n < best.size(); ++n) {
            std::printf("  %zu: %.1f ms (%d shown)", n + 1, best[n], shown[n]);
            worstKey = std::max(worstKey, best[n]);
        }
        std::printf("  cleared: %.1f ms\n", clearing);
        worstKey = std::max(worstKey, clearing);
    }

    auto command = [&](const char *name, void (TfmCardimex::*handler)()) {
        double best = 1e9;
        for (int r = 0; r < repetitions; ++r)
            best = std::min(best, timed(window, [&] { (window.*handler)(); }));
        std::printf("%s: %.1f ms (%d ticked)\n", name, best, window.ContactList().checkedCount());
        return best;
    };
    double worstCommand = command("Uncheck All", &TfmCardimex::UncheckAllClick);
    worstCommand = std::max(worstCommand, command("Check All", &TfmCardimex::CheckAllClick));
    worstCommand = std::max(worstCommand, command("Invert Checks", &TfmCardimex::InvertChecksClick));
    window.findChild<QLineEdit *>(QStringLiteral("edFilter"))->setText(words.first());
    worstCommand = std::max(worstCommand, command("Check Shown", &TfmCardimex::CheckShownClick));
    worstCommand = std::max(worstCommand, command("Uncheck Shown", &TfmCardimex::UncheckShownClick));

    std::printf("slowest keystroke: %.1f ms (target <= 100 ms); slowest check command: %.1f ms (target <= 100 ms)\n",
        worstKey, worstCommand);
    UiServices::install(nullptr);
    return worstKey <= 100 && worstCommand <= 100 ? 0 : 1;
}
