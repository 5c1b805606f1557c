// SPDX-License-Identifier: GPL-3.0-or-later
// A write that fails part-way, in every output format: the conversion ends with the
// cause alone, once, without the file's name (the window and the converter name it) and
// without the writers' own leads, and leaves the existing file as it was.
#include "ConversionRequest.h"
#include "ConvertTestSupport.h"
#include "vCard.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WriteFailure, everyFormatEndsWithTheCauseAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TvContact contact;
    contact.SetFullName(u"Someone With A Long Enough Name"_qs);
    contact.SetCompany(u"A Company Whose Name Fills The Cells"_qs);
    const struct
    {
        const char *name;
        TOutputFormat format;
    } formats[] = {
        { "out.csv", TOutputFormat::Csv },
        { "out.txt", TOutputFormat::Text },
        { "out.xlsx", TOutputFormat::Xlsx },
        { "out.xls", TOutputFormat::Xls },
        { "out.vcf", TOutputFormat::VCard },
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.name);
        const QString target = dir.filePath(QString::fromLatin1(f.name));
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        TConversionRequest request;
        request.format = f.format;
        request.target = target;
        request.overwrite = true;
        // Far more than the limit in every format, the workbooks' compressed parts too.
        for (int i = 0; i < 20000; ++i)
            request.contacts.append(&contact);
        QString message;
        {
            FileSizeLimit limit(4096);
            try {
                Conversion::run(request);
                ADD_FAILURE() << "no error";
            } catch (const EConversionError &e) {
                message = e.message();
            }
        }
        // The atomic writer's reason, as it gave it: no lead of a writer, no file name.
        EXPECT_TRUE(QRegularExpression(u"^only \\d+ of \\d+ bytes could be written \\(is the disk full\\?\\)$"_qs)
                        .match(message)
                        .hasMatch())
            << message.toStdString();
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), qsizetype(&f - formats + 1));
    }
}
