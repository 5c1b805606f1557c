// SPDX-License-Identifier: GPL-3.0-or-later
// File > Reopen with Encoding: an 8-bit file without a CHARSET read again in the code page
// the user names, the list, the form and the Source page showing its letters, and the
// code page given back when another file is opened.
#include "CodePage.h"
#include "WindowTest.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReopenEncoding : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_codePage = CodePage::ansiCodePage();
        // "שלום כהן" in Windows-1255, no CHARSET: the system's code page (1252) misreads it.
        m_hebrew = write("hebrew.vcf",
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\xeb\xe4\xef;\xf9\xec\xe5\xed\r\nFN:\xf9\xec\xe5\xed "
            "\xeb\xe4\xef\r\nEND:VCARD\r\n");
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        CodePage::setAnsiCodePage(0);
        CodePage::reset();
    }
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }

    QString m_hebrew;
    int m_codePage = 0;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ReopenEncoding, theMenuListsTheCodePagesAndWaitsForAFile)
{
    create();
    auto *menu = named<QMenu>(*window, "ReopenEncoding1");
    EXPECT_EQ(menu->title(), u"Reopen with &Encoding"_qs);
    EXPECT_FALSE(menu->isEnabled()) << "nothing to reopen yet";
    ASSERT_TRUE(action("ReopenCP1255"));
    ASSERT_TRUE(action("ReopenCP1251"));
    EXPECT_EQ(QString(action("ReopenCP1255")->text()).remove(u'&'), u"Hebrew (Windows-1255)"_qs);
    EXPECT_EQ(QString(action("ReopenCP1251")->text()).remove(u'&'), u"Cyrillic (Windows-1251)"_qs);
    ASSERT_TRUE(action("ReopenCP28595"));
    EXPECT_EQ(QString(action("ReopenCP28595")->text()).remove(u'&'), u"Cyrillic (ISO-8859-5)"_qs);
    window->OpenVCFFile(m_hebrew);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(action("ReopenAutomatic1")->isChecked());
}

TEST_F(ReopenEncoding, reopeningReadsTheTextInTheCodePageChosenUntilAnotherFileIsOpened)
{
    ASSERT_EQ(m_codePage, 1252) << "the tests' code page";
    create().OpenFiles({ m_hebrew });
    EXPECT_NE(listedNames(), QStringList({ "\u05e9\u05dc\u05d5\u05dd \u05db\u05d4\u05df" }));
    // The garbled names are noticed, and the way out named.
    const QString note = window->statusBar()->currentMessage();
    EXPECT_TRUE(note.contains(u"hebrew.vcf"_qs) && note.contains(u"Windows-1252"_qs)
        && note.contains(u"Reopen with Encoding"_qs))
        << note.toStdString();

    action("ReopenCP1255")->trigger();
    EXPECT_EQ(listedNames(), QStringList({ "\u05e9\u05dc\u05d5\u05dd \u05db\u05d4\u05df" }));
    EXPECT_EQ(named<QLineEdit>(*window, "edLastName")->text(), u"\u05db\u05d4\u05df"_qs);
    EXPECT_TRUE(action("ReopenCP1255")->isChecked());
    showPage("tsSource");
    EXPECT_TRUE(named<QPlainTextEdit>(*window, "meSource")->toPlainText().contains(u"FN:\u05e9\u05dc\u05d5\u05dd"_qs));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();

    // Another file: read as every file is; a file in plain letters has no note.
    window->statusBar()->clearMessage();
    window->OpenFiles({ fixture("four-contacts.vcf") });
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty()) << window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(CodePage::ansiCodePage(), 1252);
    EXPECT_TRUE(action("ReopenAutomatic1")->isChecked());
    // Automatic reads the file as at first.
    window->OpenFiles({ m_hebrew });
    action("ReopenCP1255")->trigger();
    action("ReopenAutomatic1")->trigger();
    EXPECT_NE(listedNames(), QStringList({ "\u05e9\u05dc\u05d5\u05dd \u05db\u05d4\u05df" }));
    EXPECT_EQ(CodePage::ansiCodePage(), 1252);
}

TEST_F(ReopenEncoding, unwrittenChangesAreAskedAboutFirst)
{
    create().OpenVCFFile(m_hebrew);
    auto *company = named<QLineEdit>(*window, "edCompany");
    company->setText(u"Typed"_qs);
    emit company->textEdited(company->text());
    ASSERT_EQ(window->EditedCount(), 1);
    action("ReopenCP1255")->trigger(); // Esc: keep the changes
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(window->EditedCount(), 1);
    EXPECT_EQ(CodePage::ansiCodePage(), 1252);
    EXPECT_TRUE(action("ReopenAutomatic1")->isChecked());
}

TEST_F(ReopenEncoding, aWesternFileInTheSystemsCodePageHasNoNote)
{
    // "Jürgen Müller" and "Françoise Lefèvre" in Windows-1252: single accented letters.
    const QString western = write("western.vcf",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:J\xfcrgen M\xfcller\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Fran\xe7oise Lef\xe8vre\r\nEND:VCARD\r\n");
    create().OpenFiles({ western });
    EXPECT_EQ(listedNames(), QStringList({ "Fran\u00e7oise Lef\u00e8vre", "J\u00fcrgen M\u00fcller" }));
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty()) << window->statusBar()->currentMessage().toStdString();
}
