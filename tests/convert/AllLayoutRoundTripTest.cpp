// SPDX-License-Identifier: GPL-3.0-or-later
// A card written to the all layout's table (CSV and XLSX), that table read back as an
// address list, and the contacts written as vCard again give the lines the card gives
// when it is written directly: the values no cell used to show (binary data, an inline
// photo), the types an item's fields do not say (ADR;TYPE=POSTAL,PARCEL), the groups and
// parameters of lines (item2.X-ABADR, N;LANGUAGE=de), the lines of an empty value, and a
// name part that holds an escaped comma.
#include "CardimexError.h"
#include "ContactImport.h"
#include "ConversionRequest.h"
#include "CorpusCards.h"
#include "Layout.h"
#include "MissingPiece.h"
#include "TableReader.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The card lines of a vCard file, unfolded, without the product the writer names.
QStringList cardLines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n "), QString()).replace(QLatin1String("\r\n\t"), QString());
    QStringList lines;
    for (const QString &line : text.split(QLatin1String("\r\n"), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("PRODID")))
            lines << line;
    }
    return lines;
}

QByteArray written(const QList<const TvContact *> &contacts, TOutputFormat format, TLayout layout = TLayout::All)
{
    TConversionRequest request;
    request.format = format;
    request.layout = layout;
    request.encoding = TCsvEncoding::Utf8;
    request.separator = u',';
    request.contacts = contacts;
    return Conversion::run(request).bytes;
}

QList<const TvContact *> contactsOf(const TvCard &card)
{
    QList<const TvContact *> contacts;
    for (const TvContact *v : card.vContacts())
        contacts << v;
    return contacts;
}

struct Case
{
    const char *name;
    const char *card; // the lines between BEGIN:VCARD and END:VCARD, CR LF ended
    std::vector<const char *> held; // lines the written card holds (so a case that the reader
                                    // changes cannot pass by losing its point)
};

// A picture the reader decodes: a PNG of one pixel.
#define PNG_BASE64 "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="

const Case cases[] = {
    { "binary values and inline photos",
        "VERSION:3.0\r\nFN:Bin Ary\r\n"
        "KEY;ENCODING=b;TYPE=X509:TUlJQ2FqQ0NBZE9nQXdJQkFnSUNCVTB3\r\n"
        "SOUND;ENCODING=b;TYPE=WAVE:UklGRiQAAABXQVZF\r\n"
        "LOGO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:AAECAwQFBgcICQ==\r\n",
        { "KEY;TYPE=X509;ENCODING=b:TUlJQ2FqQ0NBZE9nQXdJQkFnSUNCVTB3", "SOUND;TYPE=WAVE;ENCODING=b:UklGRiQAAABXQVZF",
            "PHOTO;ENCODING=b;TYPE=JPEG:AAECAwQFBgcICQ==" } },
    { "a decoded photo and a second one kept",
        "VERSION:4.0\r\nFN:Pic Ture\r\n"
        "PHOTO:data:image/png;base64," PNG_BASE64 "\r\n"
        "PHOTO:data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=\r\n",
        { "PHOTO:data:image/png;base64," PNG_BASE64 } },
    { "a 4.0 key as a data URI, and a photo of unknown kind",
        "VERSION:4.0\r\nFN:Four Oh\r\n"
        "KEY:data:application/pgp-keys;base64,LS0tLS1CRUdJTg==\r\n"
        "PHOTO:data:image/png;base64,AAECAwQ=\r\n",
        { "KEY:data:application/pgp-keys;base64,LS0tLS1CRUdJTg==", "PHOTO:data:image/png;base64,AAECAwQ=" } },
    { "item types and parameters the fields do not say",
        "VERSION:3.0\r\nFN:Ty Pes\r\n"
        "ADR;TYPE=WORK;TYPE=POSTAL,PARCEL:;;6544 Battleford Drive;Raleigh;NC;27613-3502;U.S.A.\r\n"
        "ADR;TYPE=dom,intl:;;1 Main St;Town;;12345;\r\n"
        "TEL;TYPE=VOICE,WORK,MSG:+1-919-676-9515\r\n"
        "EMAIL;TYPE=X400;X-COUCHDB-UUID=83a7:c=US\\;a=ATT\r\n"
        "URL;TYPE=blog:https://ty.example/blog\r\n"
        "IMPP;X-SERVICE-TYPE=Jabber:xmpp:ty@example.com\r\n"
        "X-ABDATE;TYPE=pref:2001-02-03\r\n",
        { "ADR;TYPE=WORK;TYPE=POSTAL,PARCEL:;;6544 Battleford Drive;Raleigh;NC;27613-3502;U.S.A." } },
    { "empty values",
        "VERSION:3.0\r\nFN:Em Pty\r\n"
        "TEL:\r\nTEL;TYPE=CELL:\r\nEMAIL:\r\nURL:\r\nADR;TYPE=HOME:;;;;;;\r\n"
        "IMPP:\r\nX-EVOLUTION-MANAGER:\r\nANNIVERSARY:\r\n"
        "X-FOO:\r\nX-FOO:second\r\nX-EMPTY;TYPE=x:\r\n",
        { "TEL:", "URL:", "X-FOO:", "X-FOO:second", "X-EMPTY;TYPE=x:" } },
    { "values as written: a country of one space, a birthday that is no date",
        "VERSION:3.0\r\nFN:As Written\r\nADR;TYPE=HOME:;;Main St;Ulm;;89073; \r\nBDAY:19723101\r\n",
        { "ADR;TYPE=HOME:;;Main St;Ulm;;89073; ", "BDAY:19723101" } },
    { "kept properties with groups and parameters",
        "VERSION:3.0\r\nFN:Gro Up\r\n"
        "item1.EMAIL:g@example.com\r\nitem1.X-ABLabel:Lab\r\n"
        "item2.X-ABADR:us\r\nLANG;PREF=1:fr\r\nLANG;PREF=2:en\r\nX-MS-TEL;TYPE=VOICE,CALLBACK:(111) 555-4444\r\n",
        { "item1.EMAIL;TYPE=INTERNET:g@example.com", "item2.X-ABADR:us", "X-LANG;PREF=1:fr",
            "X-MS-TEL;TYPE=VOICE,CALLBACK:(111) 555-4444" } },
    { "parameters of the properties that fill a field, a revision to the millisecond",
        "VERSION:4.0\r\nFN;LANGUAGE=de:Ralf Rastral\r\nN;LANGUAGE=de:Rastral;Ralf;;;\r\nORG;TYPE=work:Viagenie\r\n"
        "BDAY;ALTID=1:1980-05-17\r\nGEO;TYPE=work:geo:46.772673,-71.282945\r\n"
        "SOURCE;CONTEXT=VCARD:http://example.com/ralf.vcf\r\nREV:20161119T174422.057Z\r\n",
        { "N;LANGUAGE=de:Rastral;Ralf;;;", "ORG;TYPE=work:Viagenie", "REV:20161119T174422.057Z" } },
    { "an additional name that holds an escaped comma",
        "VERSION:3.0\r\nFN:John Doe\r\nN:Doe;John;Richter\\,James;Mr.;Sr.\r\n",
        { "N:Doe;John;Richter\\,James;Mr.;Sr." } },
    { "a family name with a comma and two additional names",
        "VERSION:4.0\r\nFN:Jo Doe\r\nN:Doe\\, Jr.;Jo;Ann,Bea;;\r\n", { "N:Doe\\, Jr.;Jo;Ann,Bea;;" } },
};

TEST(AllLayoutRoundTrip, cardsComeBackWholeFromCsvAndXlsx)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TvCard card;
        card.InsertFromBytes(QByteArray("BEGIN:VCARD\r\n") + c.card + "END:VCARD\r\n", QStringLiteral("in.vcf"));
        ASSERT_EQ(card.vContacts().Count(), 1);
        const QStringList direct = cardLines(written(contactsOf(card), TOutputFormat::VCard));
        for (const char *line : c.held)
            EXPECT_TRUE(direct.contains(QString::fromUtf8(line))) << line << "\n" << direct.join(u'\n').toStdString();
        for (const auto &[format, name] :
            { std::pair { TOutputFormat::Csv, "all.csv" }, std::pair { TOutputFormat::Xlsx, "all.xlsx" } }) {
            SCOPED_TRACE(name);
            const QByteArray table = written(contactsOf(card), format);
            TImportOptions options;
            options.layout = TInputLayout::All;
            TvCard back;
            const TImportResult result
                = importTable(readTable(table, QString::fromLatin1(name), options.table), options, back);
            EXPECT_TRUE(result.leftOut.isEmpty()) << result.leftOut.join(u',').toStdString();
            for (const TTableWarning &w : result.warnings)
                ADD_FAILURE() << w.message.toStdString();
            ASSERT_EQ(back.vContacts().Count(), 1);
            const QStringList again = cardLines(written(contactsOf(back), TOutputFormat::VCard));
            EXPECT_EQ(again.join(u'\n').toStdString(), direct.join(u'\n').toStdString());
        }
    }
}

// The lines of each card in a comparable form: a date in the one form the table writes
// (20091010 is 2009-10-10, --0203 is --02-03).
QList<QStringList> comparableCards(const QStringList &lines)
{
    static const QRegularExpression basicDate(QStringLiteral(":([0-9]{4})([0-9]{2})([0-9]{2})$"));
    static const QRegularExpression noYear(QStringLiteral(":--([0-9]{2})([0-9]{2})$"));
    QList<QStringList> cards;
    for (QString line : lines) {
        if (line == u"BEGIN:VCARD") {
            cards.append(QStringList());
            continue;
        }
        if (line == u"END:VCARD")
            continue;
        line.replace(basicDate, QStringLiteral(":\\1-\\2-\\3")).replace(noYear, QStringLiteral(":--\\1-\\2"));
        cards.back() << line;
    }
    return cards;
}

// The corpus through the all layout's CSV and XLSX and back: every card gives the lines it
// gives written directly in 4.0 (whose data: URIs carry binary data; the other versions'
// forms are the other tests' business), each as often, groups and all; only the order of
// unrelated lines is free (kept lines of several names come back grouped by name). An
// XLSX that is said to leave out a photo longer than a cell holds is not compared.
TEST(AllLayoutRoundTrip, corpusCardsComeBackWholeFromCsvAndXlsx)
{
    const QString corpus = QStringLiteral(CARDIMEX_SHARED_DIR "/corpus/vcards");
    if (!QDir(corpus).exists())
        CARDIMEX_SKIP_MISSING("no " << corpus.toStdString() << " (../shared/corpus)");
    int files = 0, tooLong = 0;
    QStringList differences;
    for (const CorpusCard &loaded : corpusCards(corpus)) {
        const QString &path = loaded.path;
        TvCard &card = *loaded.card;
        if (card.vContacts().Count() == 0)
            continue;
        ++files;
        const auto vCards = [](const QList<const TvContact *> &contacts) {
            TConversionRequest request;
            request.format = TOutputFormat::VCard;
            request.vCardVersion = vv40;
            request.contacts = contacts;
            return comparableCards(cardLines(Conversion::run(request).bytes));
        };
        const QList<QStringList> direct = vCards(contactsOf(card));
        const QString name = QDir(corpus).relativeFilePath(path);
        for (const auto &[format, table] :
            { std::pair { TOutputFormat::Csv, "all.csv" }, std::pair { TOutputFormat::Xlsx, "all.xlsx" } }) {
            TConversionRequest request;
            request.format = format;
            request.layout = TLayout::All;
            request.encoding = TCsvEncoding::Utf8;
            request.contacts = contactsOf(card);
            const TConversionResult result = Conversion::run(request);
            if (result.tooLong.values > 0) {
                ++tooLong; // a photo over a workbook cell's 32,767 characters, left out and said
                continue;
            }
            TImportOptions options;
            options.layout = TInputLayout::All;
            options.table.header = TTableHeader::Present;
            TvCard back;
            importTable(readTable(result.bytes, QLatin1String(table), options.table), options, back);
            const QList<QStringList> again = vCards(contactsOf(back));
            const QString where = name + u' ' + QLatin1String(table);
            if (again.size() != direct.size()) {
                differences
                    << QStringLiteral("%1: %2 cards came back as %3").arg(where).arg(direct.size()).arg(again.size());
                continue;
            }
            for (qsizetype i = 0; i < direct.size(); ++i) {
                // Each line as often as the card gives it.
                QHash<QString, int> count;
                for (const QString &line : direct[i])
                    ++count[line];
                for (const QString &line : again[i])
                    --count[line];
                for (auto c = count.cbegin(); c != count.cend(); ++c) {
                    if (c.value() != 0)
                        differences << QStringLiteral("%1: card %2 %3 %4 %5")
                                           .arg(where)
                                           .arg(i + 1)
                                           .arg(c.value() > 0 ? u"lost"_qs : u"gained"_qs)
                                           .arg(std::abs(c.value()))
                                           .arg(c.key().left(100));
                }
            }
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_LT(tooLong, files / 4); // the workbooks of most files are compared too
    EXPECT_EQ(differences.join(u'\n').toStdString(), std::string());
}

// The columns of what only some cards hold come only with them: a card of a name and a
// number makes the table it always made.
TEST(AllLayoutRoundTrip, theFurtherColumnsComeOnlyWithTheCardsThatNeedThem)
{
    TvCard plain;
    plain.InsertFromBytes(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:One;Ann;;;\r\nTEL;TYPE=HOME:1\r\nX-FOO:bar\r\nEND:VCARD\r\n");
    QStringList header;
    TTableColumns::forContacts(TLayout::All, contactsOf(plain)).headerLine(header);
    for (const QString &column : header) {
        EXPECT_FALSE(column.endsWith(u" Parameters") || column.endsWith(u" Property") || column == u"Name As Written"
            || column == u"Photo Data" || column == u"Field Parameters")
            << column.toStdString();
    }
    TvCard further;
    further.InsertFromBytes(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN;LANGUAGE=en:One\\,Two;Ann;;;\r\nTEL;TYPE=HOME,MSG:1\r\n"
        "X-FOO;TYPE=a:bar\r\nPHOTO;ENCODING=b;TYPE=PNG:" PNG_BASE64 "\r\nEND:VCARD\r\n");
    TTableColumns::forContacts(TLayout::All, contactsOf(further)).headerLine(header);
    for (const char *column :
        { "Name As Written", "Phone 1 Parameters", "X-FOO Property", "Photo Data", "Field Parameters" })
        EXPECT_TRUE(header.contains(QLatin1String(column))) << column;
    QStringList line;
    TTableColumns::forContacts(TLayout::All, contactsOf(further))
        .contactLine(line, *further.vContacts().at(0), TFormatSettings());
    const auto cell = [&](const char *column) { return line.value(header.indexOf(QLatin1String(column))); };
    EXPECT_EQ(cell("Name As Written"), u"One\\,Two;Ann;;;"_qs);
    EXPECT_EQ(cell("Phone 1 Parameters"), u"TYPE=MSG"_qs);
    EXPECT_EQ(cell("X-FOO Property"), u"X-FOO;TYPE=a"_qs);
    EXPECT_EQ(cell("Photo Data"), u"data:image/png;base64," PNG_BASE64 ""_qs);
    EXPECT_EQ(cell("Field Parameters"), u"N;LANGUAGE=en"_qs);
}

// A workbook cell holds 32,767 characters: a photo's data longer than that leaves its cell
// empty and is counted for the user, the rest of the card comes back; CSV holds it whole.
TEST(AllLayoutRoundTrip, aTextLongerThanAWorkbookCellIsCountedAndTheRestComesBack)
{
    const QByteArray data = QByteArray(30000, 'A').toBase64(); // 40,000 characters of base64
    TvCard card;
    card.InsertFromBytes("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big Photo\r\nTEL:1\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + data
        + "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big Note\r\nNOTE:" + QByteArray(32768, 'n')
        + "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Small\r\nNOTE:" + QByteArray(32767, 'n')
        + "\r\nEND:VCARD\r\n");
    ASSERT_EQ(card.vContacts().Count(), 3);
    for (TOutputFormat format : { TOutputFormat::Xlsx, TOutputFormat::Xls, TOutputFormat::Csv }) {
        SCOPED_TRACE(int(format));
        TConversionRequest request;
        request.format = format;
        request.layout = TLayout::All;
        request.contacts = contactsOf(card);
        const TConversionResult result = Conversion::run(request);
        const bool csv = format == TOutputFormat::Csv;
        EXPECT_EQ(result.tooLong.values, csv ? 0 : 2);
        EXPECT_EQ(result.tooLong.contacts, csv ? 0 : 2);
        EXPECT_FALSE(result.bytes.isEmpty());
        // libfreexl, which reads XLS, finds no workbook in a sheet that holds a text of
        // 32,767 characters (LibreOffice reads it): the XLS file is not read back here.
        if (format == TOutputFormat::Xls)
            continue;
        TImportOptions options;
        options.layout = TInputLayout::All;
        TvCard back;
        importTable(readTable(result.bytes, csv ? u"all.csv"_qs : u"all.xlsx"_qs, options.table), options, back);
        ASSERT_EQ(back.vContacts().Count(), 3);
        const TvContact &photo = *back.vContacts().at(0);
        EXPECT_EQ(photo.FullName(), u"Big Photo"_qs);
        EXPECT_EQ(photo.PhoneNumbers().Count(), 1);
        EXPECT_EQ(photo.PhotoStr(), csv ? QString::fromLatin1(data) : QString());
        EXPECT_EQ(back.vContacts().at(1)->Note().join(QString()).size(), csv ? 32768 : 0);
        EXPECT_EQ(back.vContacts().at(2)->Note().join(QString()).size(), 32767); // the longest a cell holds
    }
}

// The further columns are recognised by their headers; a kept property's head column is
// the all layout's alone, and one of our groups' own ("IM 1 Property") stays theirs.
TEST(AllLayoutRoundTrip, theFurtherHeadersAreRecognised)
{
    using F = TImportField;
    const struct
    {
        const char *header;
        TInputLayout layout;
        F field;
        int group;
    } headers[] = {
        { "X-FOO Property", TInputLayout::All, F::KeptHead, 1 },
        { "X-FOO 3 Property", TInputLayout::All, F::KeptHead, 3 },
        { "KEY Property", TInputLayout::All, F::KeptHead, 1 },
        { "X-FOO Property", TInputLayout::Generic, F::NotImported, 0 },
        { "X-FOO Property", TInputLayout::Google, F::NotImported, 0 },
        { "IM 1 Property", TInputLayout::All, F::ImProperty, 1 },
        { "Address 2 Parameters", TInputLayout::All, F::AddressParameters, 2 },
        { "Phone 1 Group", TInputLayout::All, F::PhoneGroup, 1 },
        { "Related 4 Parameters", TInputLayout::All, F::RelatedParameters, 4 },
        { "Name As Written", TInputLayout::All, F::NameAsWritten, 1 },
        { "Photo Data", TInputLayout::All, F::PhotoData, 1 },
        { "Field Parameters", TInputLayout::All, F::FieldParameters, 1 },
        { "Photo", TInputLayout::Google, F::PhotoUrl, 1 },
    };
    for (const auto &c : headers) {
        const TImportColumn column = TImportMapping::fromHeader({ QString::fromUtf8(c.header) }, 1, c.layout).column(0);
        EXPECT_EQ(column.field, c.field) << c.header << " " << InputLayoutName(c.layout).toStdString();
        if (c.field != F::NotImported) {
            EXPECT_EQ(column.group, c.group) << c.header;
        }
    }
}

// The head of a kept property that names another one is no head of it: the value stays,
// under its column's name, and the user is told.
TEST(AllLayoutRoundTrip, aHeadOfAnotherPropertyIsToldAndLeftOut)
{
    TImportOptions options;
    options.layout = TInputLayout::All;
    options.table.header = TTableHeader::Present;
    const TTable table = readTable(QByteArray("Full Name,X-FOO,X-FOO Property\nAnn,bar,X-OTHER;TYPE=a\n"),
        QStringLiteral("list.csv"), options.table);
    TvCard card;
    const TImportResult result = importTable(table, options, card);
    ASSERT_EQ(card.vContacts().Count(), 1);
    const TvPropertyCollection &kept = card.vContacts().at(0)->OtherProperties();
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_EQ(kept.at(0)->Header, u"X-FOO"_qs);
    EXPECT_EQ(kept.at(0)->Value, u"bar"_qs);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_TRUE(result.warnings[0].message.contains(u"X-OTHER;TYPE=a")) << result.warnings[0].message.toStdString();
}

} // namespace
