// SPDX-License-Identifier: GPL-3.0-or-later
// The XML form of the e-mail, telephone and address collections: round trips, the
// Boolean and field-type texts, lenient reading of names, and errors.
#include "CardimexError.h"
#include "vCard.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

// A contact owns the collections; the tests use theirs.
struct XmlTest : ::testing::Test
{
    TvContact contact;
    TvEmailCollection &emails = contact.EmailsRef();
    TvPhoneCollection &phones = contact.PhoneNumbersRef();
    TvAddressCollection &addresses = contact.AddressesRef();
};

QString wrap(const QString &list, const QString &items, const QString &root = QStringLiteral("webdavcollection"))
{
    return QStringLiteral("<%1><%2>%3</%2></%1>").arg(root, list, items);
}

QString emailItem(const QString &fields)
{
    return QStringLiteral("<email>%1</email>").arg(fields);
}

} // namespace

TEST_F(XmlTest, emailsSurviveARoundTrip)
{
    const struct
    {
        const char *address;
        TvFieldType type;
        bool preferred;
    } cases[] = {
        { "ann@example.org", ftHome, true },
        { "bob+tag@example.com", ftWork, false },
        { "<odd> & \"quoted\" 'mail'@example.net", ftOther, true },
        { "", ftOther, false },
        { "zoë@exämple.de", ftWork, true },
    };
    for (const auto &c : cases) {
        TvEmail *email = emails.Add();
        email->EmailAddress = QString::fromUtf8(c.address);
        email->EmailType = c.type;
        email->Preferred = c.preferred;
    }
    const QString xml = emails.ToXml();
    EXPECT_TRUE(xml.endsWith(QLatin1String("\r\n")));

    TvContact other;
    other.EmailsRef().LoadFromXml(xml);
    ASSERT_EQ(other.Emails().Count(), int(std::size(cases)));
    for (int i = 0; i < other.Emails().Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(other.Emails().GetEmail(i)->EmailAddress, QString::fromUtf8(cases[i].address));
        EXPECT_EQ(other.Emails().GetEmail(i)->EmailType, cases[i].type);
        EXPECT_EQ(other.Emails().GetEmail(i)->Preferred, cases[i].preferred);
    }
}

TEST_F(XmlTest, phonesSurviveARoundTripWithEveryKindOfLine)
{
    // Every single kind, none, and all seven together.
    for (int kind = ptText; kind <= ptTextPhone; ++kind) {
        TvPhone *phone = phones.Add();
        phone->PhoneNumber = QStringLiteral("+1 555 010%1").arg(kind);
        phone->PhoneType.include(static_cast<TvPhoneType>(kind));
        phone->FieldType = static_cast<TvFieldType>(kind % 3);
        phone->Preferred = kind % 2 == 0;
    }
    phones.Add()->PhoneNumber = QStringLiteral("no kind");
    TvPhone *all = phones.Add();
    all->PhoneType = TvPhoneTypes::fromBits(0x7f);
    all->FieldType = ftWork;

    TvContact other;
    other.PhoneNumbersRef().LoadFromXml(phones.ToXml());
    ASSERT_EQ(other.PhoneNumbers().Count(), phones.Count());
    for (int i = 0; i < phones.Count(); ++i) {
        SCOPED_TRACE(i);
        const TvPhone *expected = phones.GetItem(i);
        const TvPhone *actual = other.PhoneNumbers().GetItem(i);
        EXPECT_EQ(actual->PhoneNumber, expected->PhoneNumber);
        EXPECT_EQ(actual->PhoneType.bits(), expected->PhoneType.bits());
        EXPECT_EQ(actual->FieldType, expected->FieldType);
        EXPECT_EQ(actual->Preferred, expected->Preferred);
    }
}

TEST_F(XmlTest, addressesSurviveARoundTripWithLabelAndPostOfficeBox)
{
    TvAddress *a = addresses.Add();
    a->POBox = QStringLiteral("PO Box 12");
    a->Number = QStringLiteral("Suite 4 & 5");
    a->Street = QStringLiteral("1 Main St; rear <entrance>");
    a->City = QStringLiteral("Springfield");
    a->Region = QStringLiteral("IL");
    a->PostCode = QStringLiteral("62701");
    a->Country = QStringLiteral("Україна");
    a->AddressType = ftWork;
    a->MailingLabel = { QStringLiteral("1 Main St"), QStringLiteral(""), QStringLiteral("Springfield IL") };
    a->Preferred = true;
    TvAddress *b = addresses.Add();
    b->City = QStringLiteral("Town");
    b->AddressType = ftOther;

    TvContact other;
    other.AddressesRef().LoadFromXml(addresses.ToXml());
    ASSERT_EQ(other.Addresses().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TvAddress *expected = addresses.GetItem(i);
        const TvAddress *actual = other.Addresses().GetItem(i);
        EXPECT_EQ(actual->POBox, expected->POBox);
        EXPECT_EQ(actual->Number, expected->Number);
        EXPECT_EQ(actual->Street, expected->Street);
        EXPECT_EQ(actual->City, expected->City);
        EXPECT_EQ(actual->Region, expected->Region);
        EXPECT_EQ(actual->PostCode, expected->PostCode);
        EXPECT_EQ(actual->Country, expected->Country);
        EXPECT_EQ(actual->AddressType, expected->AddressType);
        EXPECT_EQ(actual->MailingLabel, expected->MailingLabel);
        EXPECT_EQ(actual->Preferred, expected->Preferred);
    }
}

TEST_F(XmlTest, writesTheFieldElementsInTheirOrderWithTheirTexts)
{
    TvPhone *phone = phones.Add();
    phone->PhoneNumber = QStringLiteral("123");
    phone->PhoneType = { ptVoice, ptCell };
    phone->FieldType = ftOther;
    phone->Preferred = true;

    QDomDocument document;
    ASSERT_TRUE(document.setContent(phones.ToXml()));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("webdavcollection"));
    const QDomElement item = root.firstChildElement(QStringLiteral("phones")).firstChildElement();
    EXPECT_EQ(item.tagName(), QStringLiteral("phone"));
    QStringList fields;
    for (QDomElement e = item.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        fields << e.tagName() + u'=' + e.text();
    EXPECT_EQ(fields,
        QStringList({ "phonenumber=123", "preferred=-1", "fieldtype=OTHER", "istext=0", "isvoice=-1", "isfax=0",
            "iscell=-1", "isvideo=0", "ispager=0", "istextphone=0" }));
}

TEST_F(XmlTest, anEmptyCollectionGivesARootWithOneEmptyList)
{
    const struct
    {
        QString xml;
        const char *list;
    } cases[] = {
        { emails.ToXml(), "emails" },
        { phones.ToXml(), "phones" },
        { addresses.ToXml(), "addresses" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(c.xml));
        const QDomElement root = document.documentElement();
        EXPECT_EQ(root.tagName(), QStringLiteral("webdavcollection"));
        ASSERT_EQ(root.childNodes().count(), 1);
        EXPECT_EQ(root.firstChildElement().tagName(), QString::fromLatin1(c.list));
        EXPECT_FALSE(root.firstChildElement().hasChildNodes());
    }
}

TEST_F(XmlTest, readsPreferredAsANumberOrTrueOrFalse)
{
    const struct
    {
        const char *text;
        bool expected;
    } cases[] = {
        { "1", true },
        { "-1", true },
        { "2.5", true },
        { "True", true },
        { "TRUE", true },
        { "true", true },
        { "0", false },
        { "False", false },
        { "fAlSe", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        emails.LoadFromXml(wrap("emails", emailItem(QStringLiteral("<preferred>%1</preferred>").arg(c.text))));
        ASSERT_EQ(emails.Count(), 1);
        EXPECT_EQ(emails.GetEmail(0)->Preferred, c.expected);
    }
}

TEST_F(XmlTest, rejectsABooleanThatIsNeither)
{
    for (const char *text : { "yes", "no", "", "on", "1x" }) {
        SCOPED_TRACE(text);
        try {
            emails.LoadFromXml(wrap("emails", emailItem(QStringLiteral("<preferred>%1</preferred>").arg(text))));
            FAIL() << "no error";
        } catch (const EvCardError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid boolean value").arg(text));
        }
    }
}

TEST_F(XmlTest, aBadBooleanKeepsWhatWasReadBeforeItAndStops)
{
    const QString xml = wrap("phones",
        "<phone><phonenumber>1</phonenumber><iscell>-1</iscell></phone>"
        "<phone><phonenumber>2</phonenumber><isfax>1</isfax><iscell>maybe</iscell>"
        "<isvoice>1</isvoice></phone>"
        "<phone><phonenumber>3</phonenumber></phone>");
    EXPECT_THROW(phones.LoadFromXml(xml), EvCardError);
    ASSERT_EQ(phones.Count(), 2);
    EXPECT_EQ(phones.GetItem(0)->PhoneType, TvPhoneTypes({ ptCell }));
    EXPECT_EQ(phones.GetItem(1)->PhoneNumber, QStringLiteral("2"));
    EXPECT_EQ(phones.GetItem(1)->PhoneType, TvPhoneTypes({ ptFax }));
}

TEST_F(XmlTest, readsTheFieldTypeFromHomeOrWorkAnywhereInAnyCase)
{
    const struct
    {
        const char *text;
        TvFieldType expected;
    } cases[] = {
        { "work", ftWork },
        { "HOME", ftHome },
        { "Home", ftHome },
        { "private", ftOther },
        { "OTHER", ftOther },
        { "", ftOther },
        { "homework", ftHome },
        { "x-WORKplace", ftWork },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        emails.LoadFromXml(wrap("emails", emailItem(QStringLiteral("<emailtype>%1</emailtype>").arg(c.text))));
        ASSERT_EQ(emails.Count(), 1);
        EXPECT_EQ(emails.GetEmail(0)->EmailType, c.expected);
    }
}

TEST_F(XmlTest, namesAreComparedExactlyOnTheLocalName)
{
    const struct
    {
        const char *name;
        QString xml;
        int count;
        const char *address;
    } cases[] = {
        { "other case of the item", wrap("emails", "<Email><emailaddress>a@x</emailaddress></Email>"), 0, "" },
        { "other case of the list", wrap("Emails", emailItem("<emailaddress>a@x</emailaddress>")), 0, "" },
        { "other case of a field", wrap("emails", emailItem("<EmailAddress>a@x</EmailAddress>")), 1, "" },
        { "another root", wrap("emails", emailItem("<emailaddress>a@x</emailaddress>"), "addressbook"), 1, "a@x" },
        { "namespace prefixes",
            "<d:webdavcollection xmlns:d=\"urn:x\"><d:emails><d:email><d:emailaddress>a@x</d:emailaddress>"
            "</d:email></d:emails></d:webdavcollection>",
            1, "a@x" },
        { "unknown elements and text between",
            wrap("emails", "text<note/>" + emailItem("<x>1</x><emailaddress>a@x</emailaddress>") + "<phone/>"), 1,
            "a@x" },
        { "a repeated field: the later wins",
            wrap("emails", emailItem("<emailaddress>a@x</emailaddress><emailaddress>b@x</emailaddress>")), 1, "b@x" },
        { "two lists",
            wrap("emails", emailItem(""))
                .replace("</webdavcollection>", "<emails><email/></emails></webdavcollection>"),
            2, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        emails.LoadFromXml(c.xml);
        ASSERT_EQ(emails.Count(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(emails.GetEmail(0)->EmailAddress, QString::fromLatin1(c.address));
        }
    }
}

TEST_F(XmlTest, aMissingFieldKeepsTheValueOfANewItem)
{
    addresses.LoadFromXml(wrap("addresses", "<address><city>Oslo</city></address>"));
    ASSERT_EQ(addresses.Count(), 1);
    const TvAddress *a = addresses.GetItem(0);
    EXPECT_EQ(a->City, QStringLiteral("Oslo"));
    EXPECT_TRUE(a->Street.isEmpty());
    EXPECT_EQ(a->AddressType, ftHome);
    EXPECT_FALSE(a->Preferred);
    EXPECT_TRUE(a->MailingLabel.isEmpty());
}

TEST_F(XmlTest, loadingClearsTheCollectionFirst)
{
    emails.Add()->EmailAddress = QStringLiteral("old@x");
    emails.LoadFromXml(QString());
    EXPECT_EQ(emails.Count(), 0);

    emails.Add()->EmailAddress = QStringLiteral("old@x");
    emails.LoadFromXml(wrap("emails", emailItem("<emailaddress>new@x</emailaddress>")));
    ASSERT_EQ(emails.Count(), 1);
    EXPECT_EQ(emails.GetEmail(0)->EmailAddress, QStringLiteral("new@x"));
}

TEST_F(XmlTest, malformedXmlRaisesAndLeavesTheCollectionEmpty)
{
    for (const char *xml : { "<webdavcollection><emails>", "not xml at all", "<a><b></a></b>", "<a/><b/>" }) {
        SCOPED_TRACE(xml);
        addresses.Add()->City = QStringLiteral("before");
        EXPECT_THROW(addresses.LoadFromXml(QString::fromLatin1(xml)), EvCardError);
        EXPECT_EQ(addresses.Count(), 0);
    }
}
