// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, drawn from the one SVG that is also installed for the desktop
// (data/icons/cardimex.svg), built into the program as a resource.
#pragma once

#include <QIcon>
#include <QImage>

// The icon rendered at the sizes desktops ask for (16 to 256 pixels).
QIcon ProgramIcon();
// The SVG rendered to a square image of size pixels (transparent around the drawing);
// a null image when the SVG cannot be read.
QImage RenderProgramIcon(const QString &svgFileName, int size);
