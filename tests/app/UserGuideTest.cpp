// SPDX-License-Identifier: GPL-3.0-or-later
// Help's guide: the online guide when the settings name one, else the guide installed
// with the program (share/cardimex/help, or help/ beside the program in the build
// folder), opened through the UI services; a message when there is neither. The shipped
// guide is a whole HTML page whose links all lead somewhere.
#include "UserGuide.h"
#include "FakeUiServices.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class UserGuideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(u"bin"_qs));
    }
    QString programFolder() const { return m_root.filePath(u"bin"_qs); }
    QString install(const QString &relative)
    {
        const QString path = m_root.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
        return QFileInfo(path).absoluteFilePath();
    }

    QTemporaryDir m_root;
    FakeUiServices m_ui;
};

TEST_F(UserGuideTest, theOnlineGuideWinsElseTheInstalledOneElseNothing)
{
    EXPECT_EQ(UserGuide::guideAddress(QString(), programFolder()), QString()) << "none installed";
    const QString beside = install(u"bin/help/index.html"_qs);
    EXPECT_EQ(UserGuide::guideAddress(QString(), programFolder()), QUrl::fromLocalFile(beside).toString());
    const QString installed = install(u"share/cardimex/help/index.html"_qs);
    EXPECT_EQ(UserGuide::installedGuide(programFolder()), installed) << "the installed place first";
    EXPECT_EQ(UserGuide::guideAddress(u"  "_qs, programFolder()), QUrl::fromLocalFile(installed).toString());
    EXPECT_EQ(UserGuide::guideAddress(u"https://guide.example/cardimex"_qs, programFolder()),
        u"https://guide.example/cardimex"_qs);
}

TEST_F(UserGuideTest, openingGoesThroughTheServicesAndSaysWhenThereIsNoGuide)
{
    EXPECT_FALSE(UserGuide::openGuide(QString(), programFolder()));
    EXPECT_TRUE(m_ui.openedUrls.isEmpty());
    ASSERT_EQ(m_ui.messages.size(), 1);
    EXPECT_TRUE(m_ui.messages.first().contains(
        QDir::toNativeSeparators(QDir::cleanPath(programFolder() + u"/../share/cardimex/help/index.html"_qs))))
        << m_ui.messages.first().toStdString();

    m_ui.messages.clear();
    const QString installed = install(u"share/cardimex/help/index.html"_qs);
    EXPECT_TRUE(UserGuide::openGuide(QString(), programFolder()));
    EXPECT_TRUE(UserGuide::openGuide(u"https://guide.example/"_qs, programFolder()));
    EXPECT_EQ(m_ui.openedUrls, (QStringList { QUrl::fromLocalFile(installed).toString(), "https://guide.example/" }));
    EXPECT_TRUE(m_ui.messages.isEmpty());
}

TEST(ShippedUserGuide, isBuiltBesideTheProgramAndEveryLinkLeadsSomewhere)
{
    const QString source = QStringLiteral(CARDIMEX_SOURCE_DIR "/docs/guide/index.html");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << source.toStdString();
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.startsWith(u"<!DOCTYPE html>"_qs));
    EXPECT_TRUE(html.contains(u"<meta charset=\"utf-8\">"_qs));
    EXPECT_TRUE(html.trimmed().endsWith(u"</html>"_qs));
    // Every in-page link names an id of the page; the page links to nothing outside it.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
    int links = 0;
    for (auto it = link.globalMatch(html); it.hasNext(); ++links) {
        const QString target = it.next().captured(1);
        ASSERT_TRUE(target.startsWith(u'#')) << target.toStdString();
        EXPECT_TRUE(html.contains(u"id=\""_qs + target.mid(1) + u'"')) << target.toStdString();
    }
    EXPECT_GT(links, 0);
    // The build copies it where the built program looks for it.
    EXPECT_EQ(UserGuide::installedGuide(QStringLiteral(CARDIMEX_BINARY_DIR "/app")),
        QStringLiteral(CARDIMEX_BINARY_DIR "/app/help/index.html"));
}

} // namespace
