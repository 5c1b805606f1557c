// SPDX-License-Identifier: GPL-3.0-or-later
// The icon the window shows in its title bar and task switcher: at 16, 22 and 24 pixels
// the drawings made for those sizes (every edge on a whole pixel), the large drawing at
// the other sizes.
#include "ProgramIcon.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(ProgramIcon, smallSizesShowTheirOwnDrawingsAndLargerOnesTheLargeDrawing)
{
    const QIcon icon = ProgramIcon();
    const QString large = QStringLiteral(":/icons/cardimex.svg");
    for (int size : { 16, 22, 24 }) {
        SCOPED_TRACE(size);
        const QImage shown = argb(icon.pixmap(size, size).toImage());
        ASSERT_EQ(shown.size(), QSize(size, size));
        const QImage drawing = argb(RenderProgramIcon(ProgramIconSource(size), size));
        ASSERT_FALSE(drawing.isNull()) << ProgramIconSource(size).toStdString();
        EXPECT_NE(ProgramIconSource(size), large);
        EXPECT_TRUE(shown == drawing) << "the hand-drawn icon";
        EXPECT_FALSE(shown == argb(RenderProgramIcon(large, size))) << "not the large drawing scaled down";
    }
    for (int size : { 32, 48, 256 }) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ProgramIconSource(size), large);
        EXPECT_TRUE(argb(icon.pixmap(size, size).toImage()) == argb(RenderProgramIcon(large, size)));
    }
}

} // namespace
