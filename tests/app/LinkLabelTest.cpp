// SPDX-License-Identifier: GPL-3.0-or-later
// The About box's links: a click or a key opens an active link only; an inactive one is
// plain text.
#include "LinkLabel.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LinkLabel, opensByMouseOrKeyOnlyWhenActive)
{
    for (const bool active : { true, false }) {
        TLinkLabel link(TLinkLabel::hsUnderline);
        link.setText(QStringLiteral("https://www.cardimex.example"));
        link.resize(200, 20);
        link.setActive(active);
        QSignalSpy clicked(&link, &TLinkLabel::clicked);
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter })
            QTest::keyClick(&link, key);
        QTest::keyClick(&link, Qt::Key_A);
        EXPECT_EQ(clicked.count(), active ? 4 : 0) << (active ? "active" : "inactive");
    }
}

} // namespace
