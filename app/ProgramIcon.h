// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, drawn from the SVG files that are also installed for the desktop
// (data/icons/cardimex.svg, and cardimex-16, -22 and -24.svg drawn on whole pixels for
// those sizes), built into the program as resources.
#pragma once

#include <QIcon>
#include <QImage>

// The icon rendered at the sizes desktops ask for (16 to 256 pixels).
QIcon ProgramIcon();
// The resource drawn for a size: the hand-drawn 16, 22 or 24 pixel icon, else the large one.
QString ProgramIconSource(int size);
// The SVG rendered to a square image of size pixels (transparent around the drawing);
// a null image when the SVG cannot be read.
QImage RenderProgramIcon(const QString &svgFileName, int size);
