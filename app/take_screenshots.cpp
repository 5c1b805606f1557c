// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of the main window, offscreen: the window on a vCard file in a language at
// a size, the empty window, and the All Properties and Preview pages. The README's
// picture (docs/screenshot.png) is the English window on the sample at 1280 x 800:
//
//   build/app/cardimex-screenshots examples/contacts.vcf /tmp/shots
//
// Writes <language>-<width>x<height>.png (the minimum size as "min"), empty.png,
// properties.png and preview.png into the folder. Nothing is shown and no dialog waits:
// every question is answered as Esc would.
#include "ProgramLanguage.h"
#include "QuietServices.h"
#include "UiServices.h"
#include "mainform.h"
#include "translator.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

bool save(QWidget &window, const QString &path)
{
    settle();
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config; // the user's settings are neither read nor changed
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s file.vcf output-folder [language ...]\n", argv[0]);
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    QStringList languages;
    for (int i = 3; i < argc; ++i)
        languages.append(QString::fromLocal8Bit(argv[i]));
    if (languages.isEmpty())
        languages = { ProgramLanguage::english(), QStringLiteral("de"), QStringLiteral("ru") };
    QuietServices services;
    UiServices::install(&services);
    bool ok = true;
    {
        TfmCardimex empty;
        empty.show();
        empty.resize(1280, 800);
        ok = save(empty, out.filePath(QStringLiteral("empty.png"))) && ok;
    }
    for (const QString &language : languages) {
        TfmCardimex window;
        window.SetProgramLanguage(language);
        window.show();
        window.OpenVCFFile(file);
        const QString name = language == ProgramLanguage::english() ? QStringLiteral("en") : language;
        window.resize(window.minimumSizeHint());
        settle();
        ok = save(window,
                 out.filePath(QStringLiteral("%1-min-%2x%3.png").arg(name).arg(window.width()).arg(window.height())))
            && ok;
        for (const QSize size : { QSize(1280, 800), QSize(1920, 1080) }) {
            window.resize(size);
            ok = save(window,
                     out.filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())))
                && ok;
        }
        if (language == ProgramLanguage::english()) {
            auto *pages = window.findChild<QTabWidget *>(QStringLiteral("pcMain"));
            window.resize(1280, 800);
            pages->setCurrentWidget(window.findChild<QWidget *>(QStringLiteral("tsProperties")));
            ok = save(window, out.filePath(QStringLiteral("properties.png"))) && ok;
            pages->setCurrentWidget(window.findChild<QWidget *>(QStringLiteral("tsPreview")));
            ok = save(window, out.filePath(QStringLiteral("preview.png"))) && ok;
            pages->setCurrentWidget(window.findChild<QWidget *>(QStringLiteral("tsSource")));
            ok = save(window, out.filePath(QStringLiteral("source.png"))) && ok;
        }
        window.SetProgramLanguage(ProgramLanguage::english());
    }
    UiServices::install(nullptr);
    return ok ? 0 : 1;
}
