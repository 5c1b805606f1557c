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

QString ProgramIconSource(int size)
{
    switch (size) {
    case 16:
        return QStringLiteral(":/icons/cardimex-16.svg");
    case 22:
        return QStringLiteral(":/icons/cardimex-22.svg");
    case 24:
        return QStringLiteral(":/icons/cardimex-24.svg");
    default:
        return QStringLiteral(":/icons/cardimex.svg");
    }
}

QIcon ProgramIcon()
{
    initProgramIconResource();
    // Rendered here rather than left to an SVG icon plugin, which an installation may
    // not have: the program then shows its icon wherever it runs. The small sizes have
    // drawings of their own, as the installed icons do: the large one blurs that small.
    QIcon icon;
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        icon.addPixmap(QPixmap::fromImage(RenderProgramIcon(ProgramIconSource(size), size)));
    return icon;
}
