// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pieces on a large address book: the whole-contact view showing one
// contact, the export preview of every contact in each layout, until painted, and the
// clipboard's table flavours of every contact.
//
//   python3 /work/shared/bench/gen_vcards.py /tmp/bench100k.vcf 100000
//   build/bench/bench_window_pieces [/tmp/bench100k.vcf] [repetitions]
//
// Targets: the view and the preview each at most 100 ms for 100,000 contacts.
#include "ClipboardData.h"
#include "ContactPropertiesView.h"
#include "ExportPreview.h"
#include "vCard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The fastest of repetitions runs of step, in milliseconds.
template <typename Step> double fastest(int repetitions, Step step)
{
    // A start value far above any expected time, so the first run replaces it.
    double best = 1e9;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        step();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The contact with the most properties to show.
const TvContact *richest(const TvCard &card)
{
    const TvContact *best = nullptr;
    // Starts below zero so that even a contact with nothing to count is chosen; null is returned
    // only for an empty card. On a tie the earlier contact stays, because the test below is
    // strict.
    qsizetype most = -1;
    for (const TvContact *contact : card.vContacts()) {
        const qsizetype count = contact->Emails().Count() + contact->PhoneNumbers().Count()
            + contact->Addresses().Count() + contact->Notes().size() + contact->CategoryCount()
            + contact->OtherProperties().Count() + contact->Websites().Count() + contact->Impps().Count();
        if (count > most) {
            most = count;
            best = contact;
        }
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept, so the run can also be watched on a real
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/bench100k.vcf");
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!QFileInfo(file).isFile()) {
        std::fprintf(stderr, "%s not found; make it with gen_vcards.py (see the top of this file)\n", qPrintable(file));
        return 2;
    }
    TvCard card;
    card.LoadFromFile(file);
    // Holds pointers to the card's own contacts, in file order; the card must outlive this list
    // and the requests that carry it.
    QList<const TvContact *> contacts;
    for (const TvContact *contact : card.vContacts())
        contacts.append(contact);
    std::printf("%s: %lld contacts\n", qPrintable(file), static_cast<long long>(contacts.size()));

    TContactPropertiesView view;
    view.resize(520, 720);
    // repaint() does nothing on a hidden widget, so without show() the painting would be missing
    // from the times.
    view.show();
    double slowestView = 0;
    for (const auto &[what, contact] :
        { std::pair { "first", contacts.constFirst() }, std::pair { "middle", contacts.at(contacts.size() / 2) },
            std::pair { "last", contacts.constLast() }, std::pair { "richest", richest(card) } }) {
        // The init capture is needed because C++17 does not let a lambda capture a structured
        // binding by name.
        const double ms = fastest(repetitions, [&, c = contact] {
            // Emptying the view first makes each repetition start from the same state instead of
            // asking for the contact already shown. The cost of emptying is part of the time.
            view.showContact(nullptr);
            view.showContact(c);
            // repaint() paints before it returns. update() would only queue the painting, and no
            // event loop runs here to carry it out.
            view.tree()->repaint();
        });
        std::printf("whole-contact view, %s contact (%lld rows): %.1f ms\n", what,
            static_cast<long long>(view.rows().size()), ms);
        slowestView = std::max(slowestView, ms);
    }

    TExportPreview preview;
    preview.resize(900, 600);
    preview.show();
    double slowestPreview = 0;
    for (TLayout layout : Layouts()) {
        TConversionRequest request;
        request.layout = layout;
        request.contacts = contacts;
        // As with the view, each repetition starts from a cleared preview and ends with a
        // synchronous paint; the slowest layout's best time is the one set against the target.
        const double ms = fastest(repetitions, [&] {
            preview.clear();
            preview.showPreview(request);
            preview.table()->repaint();
        });
        std::printf("export preview, %s layout (%d columns): %.1f ms\n", qPrintable(LayoutName(layout)),
            preview.model()->columnCount(), ms);
        slowestPreview = std::max(slowestPreview, ms);
    }

    TConversionRequest clipboard;
    clipboard.format = TOutputFormat::Clipboard;
    clipboard.contacts = contacts;
    // The conversion to text runs once, outside the timing: the clipboard figure covers only
    // building the flavours from it and reading the HTML back.
    const QString text = Conversion::run(clipboard).text;
    qsizetype htmlSize = 0;
    const double clipboardMs = fastest(std::min(repetitions, 3), [&] {
        // The data is never handed to the clipboard, which would take ownership, so each
        // repetition frees its own.
        const std::unique_ptr<QMimeData> data(ClipboardData::make(clipboard, text));
        htmlSize = data->html().size();
    });
    // A QString holds UTF-16 units of two bytes, hence the doubling: 5,000,000 units are shown as
    // 10.0 MB.
    std::printf("clipboard flavours of every contact (HTML %.1f MB): %.1f ms\n", htmlSize * 2 / 1e6, clipboardMs);
    std::printf("slowest view: %.1f ms, slowest preview: %.1f ms (targets <= 100 ms)\n", slowestView, slowestPreview);
    // The targets are only printed; a run that misses them still exits with 0.
    return 0;
}
