// SPDX-License-Identifier: GPL-3.0-or-later
// The text outputs of the conversion: the table as lines (its fields quoted by the rule
// tests/platform/CsvFieldTest.cpp checks), the exact bytes of a CSV file in the legacy
// code page, the clipboard text, and writing through a temporary file so that a failed
// write leaves an existing file intact.
#include "CodePage.h"
#include "Conversion.h"
#include "ConversionRequest.h"
#include "ConvertTestSupport.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Three contacts added in an order that is not the display order; settings of a
// German-style system (";" list separator, day.month.year).
class ConvertTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.listSeparator = u';';
        m_settings.shortDateFormat = u"dd.MM.yyyy"_qs;
        m_settings.locale = QLocale::c();

        TvContact *zoe = m_card.vContacts().Add();
        zoe->SetFullName(u"Zoë Novák"_qs);
        zoe->SetBirthDay(DateTime::fromDate(QDate(1980, 5, 17)));
        addEmail(zoe, u"zoe@example.com"_qs, ftHome);
        addPhone(zoe, u"+420 601 123 456"_qs, ptCell);
        addAddress(zoe, u"Main St; 5"_qs, u"Köln, €"_qs, u"110 00"_qs, u"Česko"_qs);

        TvContact *oleg = m_card.vContacts().Add();
        oleg->SetFullName(u"Бойко Олег"_qs);
        addPhone(oleg, u"12345678901"_qs, ptCell);
        addAddress(oleg, u"Line 1\nLine 2"_qs, QString(), QString(), u"Ελλάδα"_qs);

        TvContact *anna = m_card.vContacts().Add();
        anna->SetFullName(u"anna \"Annie\" Smith"_qs);
        addEmail(anna, u"anna@work.example"_qs, ftWork); // not a chosen column
        addPhone(anna, u"004915112345678"_qs, ptCell);

        for (TFieldChoice c : { fcFullName, fcEmailHome, fcPhoneCell, fcBirthdate, fcHomeAddress })
            m_choices.set(c);
    }

    static void addEmail(TvContact *v, const QString &address, TvFieldType type)
    {
        TvEmail *email = v->EmailsRef().Add();
        email->EmailAddress = address;
        email->EmailType = type;
    }
    static void addPhone(TvContact *v, const QString &number, TvPhoneType type)
    {
        TvPhone *phone = v->PhoneNumbersRef().Add();
        phone->PhoneNumber = number;
        phone->PhoneType = TvPhoneTypes { type };
        phone->FieldType = ftOther;
    }
    static void addAddress(
        TvContact *v, const QString &street, const QString &city, const QString &postCode, const QString &country)
    {
        TvAddress *address = v->AddressesRef().Add();
        address->Street = street;
        address->City = city;
        address->PostCode = postCode;
        address->Country = country;
        address->AddressType = ftHome;
    }

    QList<const TvContact *> sortedContacts() const { return Conversion::contactsByDisplayName(m_card, m_settings); }
    // The CSV of the sorted contacts and the chosen fields, ";" between the cells.
    TConversionRequest csvRequest(TCsvEncoding encoding, int codePage) const
    {
        TConversionRequest request;
        request.choices = m_choices;
        request.separator = u';';
        request.encoding = encoding;
        request.codePage = codePage;
        request.contacts = sortedContacts();
        return request;
    }

    static QByteArray fixture(const char *name)
    {
        QFile file(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    }

    TvCard m_card;
    TFormatSettings m_settings;
    TFieldChoices m_choices;
};

TEST_F(ConvertTableTest, sortsContactsByDisplayNameIgnoringCase)
{
    QStringList names;
    for (const TvContact *v : sortedContacts())
        names << GetvCardName(*v);
    EXPECT_EQ(names, (QStringList { u"anna \"Annie\" Smith"_qs, u"Zoë Novák"_qs, u"Бойко Олег"_qs }));
}

TEST_F(ConvertTableTest, sortKeepsTheOrderOfEqualNames)
{
    TvCard card;
    const QStringList companies { u"B"_qs, u"A"_qs, u"C"_qs };
    for (const QString &company : companies) {
        TvContact *v = card.vContacts().Add();
        v->SetFullName(u"Same Name"_qs);
        v->SetCompany(company);
    }
    QStringList order;
    for (const TvContact *v : Conversion::contactsByDisplayName(card, m_settings))
        order << v->Company();
    EXPECT_EQ(order, companies);
}

TEST(ConvertSortTest, ordersByTheCollationOfTheRegionalLocale)
{
    const struct
    {
        QLocale locale;
        QStringList expected;
    } cases[] = {
        // C: case-folded code points, so accented capitals come after "z".
        { QLocale::c(), { u"anna"_qs, u"bob"_qs, u"Zoe"_qs, u"Émile"_qs } },
        { QLocale(QLocale::German, QLocale::Germany), { u"anna"_qs, u"bob"_qs, u"Émile"_qs, u"Zoe"_qs } },
    };
    for (const auto &c : cases) {
        TvCard card;
        for (const QString &name : { u"Zoe"_qs, u"bob"_qs, u"Émile"_qs, u"anna"_qs })
            card.vContacts().Add()->SetFullName(name);
        TFormatSettings settings;
        settings.locale = c.locale;
        QStringList names;
        for (const TvContact *v : Conversion::contactsByDisplayName(card, settings))
            names << v->FullName();
        EXPECT_EQ(names, c.expected) << c.locale.name().toStdString();
    }
}

TEST(ConvertSortTest, largeListsSortedInHalvesGiveTheOneStableOrder)
{
    // Thousands of contacts are sorted in two halves on two threads and merged: the order
    // must be that of one stable sort, equal names (case aside) in their original order.
    const QStringList names { u"Émile"_qs, u"anna"_qs, u"Anna"_qs, u"bob"_qs, u"Zoe"_qs, u"zoe"_qs, u"Łukasz"_qs };
    TvCard card;
    for (int i = 0; i < 5001; ++i) {
        TvContact *v = card.vContacts().Add();
        v->SetFullName(names.at((i * 7 + i / 3) % names.size()));
        v->SetCompany(QString::number(i));
    }
    for (const QLocale &locale : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
        SCOPED_TRACE(locale.name().toStdString());
        TFormatSettings settings;
        settings.locale = locale;
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        auto less = [&](const TvContact *a, const TvContact *b) {
            return locale.language() == QLocale::C ? a->FullName().toCaseFolded() < b->FullName().toCaseFolded()
                                                   : collator.compare(a->FullName(), b->FullName()) < 0;
        };
        QList<const TvContact *> expected;
        for (const TvContact *v : card.vContacts())
            expected.append(v);
        std::stable_sort(expected.begin(), expected.end(), less);
        const QList<const TvContact *> got = Conversion::contactsByDisplayName(card, settings);
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            ASSERT_EQ(got.at(i), expected.at(i)) << "place " << i << ": " << got.at(i)->FullName().toStdString() << " "
                                                 << got.at(i)->Company().toStdString();
    }
}

// The table's lines joined as the clipboard and the CSV file hold them.
QString joined(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + u"\r\n"_qs;
    return text;
}

TEST_F(ConvertTableTest, csvBytesAreTheTableInTheCodePageWithCrLf)
{
    const QStringList lines = Conversion::tableLines(sortedContacts(), m_choices, u';', m_settings);
    const QString text = Conversion::tableText(sortedContacts(), m_choices, u';', m_settings);
    EXPECT_EQ(text, joined(lines));
    TConversionRequest request = csvRequest(TCsvEncoding::Legacy, 1252);
    EXPECT_EQ(Conversion::run(request, {}, m_settings).bytes, fixture("small-1252-semicolon.csv"));
    // The file's bytes are the table's text in the code page as the code-page layer writes it.
    for (int codePage : { 1252, 1251, 932 }) {
        request.codePage = codePage;
        EXPECT_EQ(Conversion::run(request, {}, m_settings).bytes, CodePage::fromUnicode(text, codePage))
            << "code page " << codePage;
    }
}

TEST_F(ConvertTableTest, clipboardTextKeepsEveryLetter)
{
    TConversionRequest request = csvRequest(TCsvEncoding::Legacy, 1252);
    request.format = TOutputFormat::Clipboard;
    EXPECT_EQ(Conversion::run(request, {}, m_settings).text,
        u"Full Name;Personal Email;Cell Phone;Birth Date;Home Street;Home City;Home PostCode;Home Country\r\n"
        "\"anna \"\"Annie\"\" Smith\";;\"004915112345678\";;;;;\r\n"
        "Zoë Novák;zoe@example.com;+420 601 123 456;17.05.1980;\"Main St; 5\";Köln, €;110 00;Česko\r\n"
        "Бойко Олег;;12345678901;;\"Line 1\nLine 2\";;;Ελλάδα\r\n"_qs);
}

TEST_F(ConvertTableTest, noContactAndNoFieldGiveOneEmptyLine)
{
    const QStringList lines = Conversion::tableLines({}, TFieldChoices::none(), u',', m_settings);
    EXPECT_EQ(lines, QStringList { QString() });
    EXPECT_EQ(Conversion::tableText({}, TFieldChoices::none(), u',', m_settings), u"\r\n"_qs);
    TConversionRequest request = csvRequest(TCsvEncoding::Legacy, 1252);
    request.contacts.clear();
    request.choices = TFieldChoices::none();
    EXPECT_EQ(Conversion::run(request, {}, m_settings).bytes, QByteArray("\r\n"));
}

TEST_F(ConvertTableTest, noContactGivesTheHeaderAlone)
{
    EXPECT_EQ(Conversion::tableText({}, TFieldChoices::fromBits(1u << fcHomeAddress), u',', m_settings),
        u"Home Street,Home City,Home PostCode,Home Country\r\n"_qs);
}

TEST_F(ConvertTableTest, savedCsvFileHoldsTheSameBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TConversionRequest request = csvRequest(TCsvEncoding::Legacy, 1252);
    request.target = dir.filePath(u"out.csv"_qs);
    Conversion::run(request, {}, m_settings);
    QFile file(request.target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), fixture("small-1252-semicolon.csv"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { u"out.csv"_qs });
}

// The CSV encoder maps single-byte code pages through a table; it must give the bytes
// the code-page layer gives, replacement characters included.
TEST(ConvertCsvBytesTest, tableEncodingMatchesTheCodePageLayer)
{
    QString text;
    for (char16_t c = 0x20; c < 0x2200; ++c)
        text.append(QChar(c));
    text += u"€‰™‹›•–—"_qs;
    const QString line = text + u"\r\n"_qs;
    for (int codePage : { 874, 1250, 1251, 1252, 1253, 1254, 1256, 1257 }) {
        const QByteArray expected = CodePage::fromUnicode(line, codePage);
        EXPECT_EQ(Conversion::encodeText(line, codePage), expected) << "code page " << codePage;
    }
}

TEST(ConvertCsvBytesTest, otherCodePagesKeepWhatTheyCanWrite)
{
    const struct
    {
        int codePage;
        QString text;
        QByteArray expected;
    } cases[] = {
        { 932, u"山田 太郎"_qs, QByteArray("\x8e\x52\x93\x63 \x91\xbe\x98\x59\r\n") },
        { 1258, u"Đ"_qs, QByteArray("\xd0\r\n") },
        { 1251, u"Ωmega"_qs, QByteArray("?mega\r\n") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Conversion::encodeText(c.text + u"\r\n"_qs, c.codePage), c.expected) << c.codePage;
    // Vietnamese letters with a tone mark are a base letter and a combining mark in 1258.
    const QByteArray vietnamese = Conversion::encodeText(u"ấ\r\n"_qs, 1258);
    EXPECT_EQ(vietnamese.size(), 4);
    EXPECT_FALSE(vietnamese.contains('?'));
}

// Only the birth date is a date column; every other cell is stored as its text.
TEST(ConvertDateColumnsTest, marksTheBirthDateOnly)
{
    QList<bool> all(MaxColumnCount, false);
    all[12] = true;
    EXPECT_EQ(Conversion::dateColumns(TFieldChoices::all()), all);
    EXPECT_EQ(Conversion::dateColumns(TFieldChoices::fromBits((1u << fcWorkAddress) | (1u << fcBirthdate))),
        (QList<bool> { true, false, false, false, false }));
    EXPECT_TRUE(Conversion::dateColumns(TFieldChoices::none()).isEmpty());
}

class ConvertWriteFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_target = m_dir.filePath(u"contacts.csv"_qs);
        QFile file(m_target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m_old);
    }

    QByteArray targetBytes() const
    {
        QFile file(m_target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList filesInFolder() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    TConversionRequest request_()
    {
        m_new.SetFullName(u"new"_qs);
        TConversionRequest request;
        request.choices = TFieldChoices::fromBits(1u << fcFullName);
        request.encoding = TCsvEncoding::Utf8;
        request.contacts = { &m_new };
        request.target = m_target;
        return request;
    }

    QTemporaryDir m_dir;
    QString m_target;
    TvContact m_new;
    const QByteArray m_old = "old content\r\n";
};

// The file through the conversion entry: a CSV of the one contact "new".
TEST_F(ConvertWriteFileTest, replacesAnExistingFileOnlyWhenAllowed)
{
    TConversionRequest request = request_();
    EXPECT_THROW(Conversion::run(request), EConversionError);
    EXPECT_EQ(targetBytes(), m_old);
    request.overwrite = true;
    Conversion::run(request);
    EXPECT_EQ(targetBytes(), QByteArray("Full Name\r\nnew\r\n"));
    EXPECT_EQ(filesInFolder(), QStringList { u"contacts.csv"_qs });
}

TEST_F(ConvertWriteFileTest, failedWriteLeavesTheExistingFileAndNoTemporaryFile)
{
    TConversionRequest request = request_();
    request.overwrite = true;
    QList<const TvContact *> many(4096, request.contacts.first());
    request.contacts = many;
    QString message;
    {
        FileSizeLimit limit(4096);
        try {
            Conversion::run(request);
        } catch (const EConversionError &e) {
            message = e.message();
        }
    }
    // The cause alone; the window and the converter name the file.
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.contains(QDir::toNativeSeparators(m_target))) << message.toStdString();
    EXPECT_EQ(targetBytes(), m_old);
    EXPECT_EQ(filesInFolder(), QStringList { u"contacts.csv"_qs });
}

TEST_F(ConvertWriteFileTest, failsOnAMissingFolderOrAFolderName)
{
    TConversionRequest request = request_();
    request.overwrite = true;
    for (const QString &target : { m_dir.filePath(u"no-such-folder/out.csv"_qs), m_dir.path() }) {
        request.target = target;
        try {
            Conversion::run(request);
            ADD_FAILURE() << "no error for " << target.toStdString();
        } catch (const EConversionError &e) {
            EXPECT_FALSE(e.message().isEmpty()) << target.toStdString();
        }
    }
    EXPECT_EQ(targetBytes(), m_old);
}

} // namespace
