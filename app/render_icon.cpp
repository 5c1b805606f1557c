// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: renders the program's SVG icon to the PNG sizes installed for desktops
// that do not take the scalable one.
//   cardimex-render-icon ICON.svg SIZE OUTPUT.png
#include "ProgramIcon.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: cardimex-render-icon ICON.svg SIZE OUTPUT.png\n", stderr);
        return 2;
    }
    const int size = QByteArray(argv[2]).toInt();
    const QImage image = RenderProgramIcon(QString::fromLocal8Bit(argv[1]), size);
    if (size <= 0 || image.isNull() || !image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cardimex-render-icon: cannot render %s at %s pixels to %s\n", argv[1], argv[2], argv[3]);
        return 1;
    }
    return 0;
}
