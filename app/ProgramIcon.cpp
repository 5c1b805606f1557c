// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QImage RenderProgramIcon(const QString &svgFileName, int size)
{
    QSvgRenderer renderer(svgFileName);
    if (!renderer.isValid())
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
}

// The resource lives in a static library: naming its initialiser keeps it linked in.
static void initProgramIconResource()
{
    Q_INIT_RESOURCE(cardimex);
}

QIcon ProgramIcon()
{
    initProgramIconResource();
    // Rendered here rather than left to an SVG icon plugin, which an installation may
    // not have: the program then shows its icon wherever it runs.
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addPixmap(QPixmap::fromImage(RenderProgramIcon(QStringLiteral(":/icons/cardimex.svg"), size)));
    return icon;
}
