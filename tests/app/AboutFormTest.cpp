// SPDX-License-Identifier: GPL-3.0-or-later
// The About box on its own: "About Cardimex", what the program does in one line, its
// version and the Qt it runs with, the copyright, the licence with its identifier and the
// libraries it is built with, beside the controls it always had.
#include "AboutForm.h"
#include "LinkLabel.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(AboutForm, namesDescribesAndCreditsTheProgram)
{
    TfmAbout about(QStringLiteral("Cardimex"), QStringLiteral("2.1"), QStringLiteral("https://product.example/"),
        QStringLiteral("https://maker.example"), 2014);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Cardimex"));
    EXPECT_EQ(about.laProductName->text(), QStringLiteral("Cardimex"));
    EXPECT_EQ(about.laDescription->text(),
        QStringLiteral("Converts vCard address books into CSV files, Excel workbooks and other vCard versions"));
    EXPECT_EQ(about.laVersion->text(), QStringLiteral("Version 2.1"));
    EXPECT_EQ(about.laQtVersion->text(), QStringLiteral("Using Qt ") + QString::fromLatin1(qVersion()));
    EXPECT_TRUE(about.laCopyright->text().startsWith(QStringLiteral("Copyright \u00A9 2014")));
    EXPECT_EQ(
        about.laLicense->text(), QStringLiteral("Licensed under the GNU General Public License, version 3 or later"));
    EXPECT_EQ(about.laLicense->toolTip(), QStringLiteral("GPL-3.0-or-later"));
    EXPECT_TRUE(about.laCredits->text().startsWith(QStringLiteral("Built with Qt, ")));
    EXPECT_TRUE(about.laCredits->text().contains(QStringLiteral("libphonenumber")));
    EXPECT_EQ(about.OKButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(about.OKButton->isDefault());
    // Every line shows, in the box's fixed size.
    about.show();
    for (QLabel *label : { about.laDescription, about.laQtVersion, about.laCredits }) {
        EXPECT_TRUE(label->isVisible()) << label->objectName().toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
    }
    EXPECT_FALSE(about.grab().isNull());
}

} // namespace
