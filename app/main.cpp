// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: --help and --version answer before any window system is needed;
// the start mode and the window live in CardimexMain.
#include "VersionInfo.h"
#include "mainform_uiservices.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

const char s_helpText[] = "Usage: cardimex [FILE...]\n"
                          "\n"
                          "Opens vCard files (2.1, 3.0, 4.0) and address lists (CSV, tab-separated text,\n"
                          "XLSX, ODS, XLS) in a window that lists their contacts and converts the ticked\n"
                          "contacts and fields to CSV, XLSX, XLS, vCard or the clipboard.\n"
                          "Every FILE given is loaded: with \"Clear before load\" ticked the first one\n"
                          "replaces the contacts shown and the others are added; without a FILE the Open\n"
                          "dialog is shown at start.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     show this text\n"
                          "  --version      show the program version\n"
                          "  --             the arguments after it are files\n"
                          "\n"
                          "Exit status: 0 the window was closed; 2 an unknown option.\n"
                          "The converter without a window is cardimex-convert (see cardimex-convert --help).\n";

} // namespace

int main(int argc, char **argv)
{
    // Options come before the files; "--" ends them (a file may begin with a dash).
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--") == 0 || argument[0] != '-')
            break;
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            std::fputs(s_helpText, stdout);
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            QCoreApplication app(argc, argv); // the version text looks beside the program
            std::printf("cardimex %s\n", VersionInfo::programVersionText().toUtf8().constData());
            return 0;
        }
        std::fprintf(stderr, "cardimex: unknown option \"%s\" (see --help)\n", argument);
        return 2;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Cardimex"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.constFirst() == QLatin1String("--"))
        arguments.removeFirst();
    return CardimexMain(arguments);
}
