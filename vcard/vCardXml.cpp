// SPDX-License-Identifier: GPL-3.0-or-later
// The XML form of the e-mail, telephone and address collections. One shape for all three:
//
//   <webdavcollection>            root (its name is not checked when reading)
//     <emails>                    list element: emails | phones | addresses
//       <email>                   one element per item: email | phone | address
//         <emailaddress>..</emailaddress>   one element per field, value as text
//         ...
//
// Reading compares local names exactly (a namespace prefix such as "d:" is dropped), skips
// what it does not know and lets a repeated field element win over the earlier one.
#include "CardimexError.h"
#include "StringListText.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QDomDocument>

#include <cmath>
#include <functional>
#include <span>

namespace {

const QString rootName = QStringLiteral("webdavcollection");

// A field element's name and how its text sets the field of a new item.
template <typename Item> struct FieldReader
{
    const char *name;
    std::function<void(Item &, const QString &)> set;
};

} // namespace

// The element's name without a namespace prefix: "d:email" is read as "email".
static QString localName(const QDomNode &node)
{
    const QString name = node.nodeName();
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// A number is false when 0 and true otherwise; else "True"/"False" in any case.
static bool textToBool(const QString &text)
{
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber && std::isfinite(number))
        return number != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw EvCardError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

static QString boolToText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// "HOME" anywhere gives ftHome, else "WORK" gives ftWork, else ftOther; case is ignored.
static TvFieldType textToFieldType(const QString &text)
{
    if (text.contains(QLatin1String("HOME"), Qt::CaseInsensitive))
        return ftHome;
    if (text.contains(QLatin1String("WORK"), Qt::CaseInsensitive))
        return ftWork;
    return ftOther;
}

static QString fieldTypeToText(TvFieldType type)
{
    return GetTypeParam(type, vvNone);
}

// A new document holding the root and the (empty) list element, which it returns.
static QDomElement startDocument(QDomDocument &document, const QString &listName)
{
    document.appendChild(
        document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    QDomElement root = document.createElement(rootName);
    document.appendChild(root);
    QDomElement list = document.createElement(listName);
    root.appendChild(list);
    return list;
}

static void appendField(QDomDocument &document, QDomElement &item, const char *name, const QString &value)
{
    QDomElement field = document.createElement(QString::fromLatin1(name));
    if (!value.isEmpty())
        field.appendChild(document.createTextNode(value));
    item.appendChild(field);
}

// The serialised document with CR LF line ends, ending in CR LF.
static QString documentText(const QDomDocument &document)
{
    QString text = document.toString(1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (!text.endsWith(QLatin1String("\r\n")))
        text += QLatin1String("\r\n");
    return text;
}

static QDomDocument parseDocument(const QString &xmlData)
{
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(xmlData, false, &message, &line, &column))
        throw EvCardError(QStringLiteral("The XML data is not well-formed (line %1, column %2): %3")
                              .arg(line)
                              .arg(column)
                              .arg(message));
    return document;
}

// Appends one item per <itemName> inside each <listName> under the root and sets its fields
// from the child elements the table names. A conversion error stops the reading; what was
// read before it stays.
template <typename Collection, typename Item>
static void readItems(Collection &collection, const QString &xmlData, const char *listName, const char *itemName,
    std::span<const FieldReader<Item>> fields)
{
    collection.Clear();
    if (xmlData.isEmpty())
        return;
    const QDomDocument document = parseDocument(xmlData);
    const QString listTag = QString::fromLatin1(listName);
    const QString itemTag = QString::fromLatin1(itemName);
    for (QDomNode list = document.documentElement().firstChild(); !list.isNull(); list = list.nextSibling()) {
        if (!list.isElement() || localName(list) != listTag)
            continue;
        for (QDomNode node = list.firstChild(); !node.isNull(); node = node.nextSibling()) {
            if (!node.isElement() || localName(node) != itemTag)
                continue;
            Item &item = *collection.Add();
            for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
                if (!child.isElement())
                    continue;
                const QString name = localName(child);
                for (const FieldReader<Item> &field : fields) {
                    if (name == QLatin1String(field.name)) {
                        field.set(item, child.toElement().text());
                        break;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// E-mails

static const FieldReader<TvEmail> emailFields[] = {
    { "emailaddress", [](TvEmail &e, const QString &v) { e.EmailAddress = v; } },
    { "emailtype", [](TvEmail &e, const QString &v) { e.EmailType = textToFieldType(v); } },
    { "preferred", [](TvEmail &e, const QString &v) { e.Preferred = textToBool(v); } },
};

QString TvEmailCollection::ToXml() const
{
    QDomDocument document;
    QDomElement list = startDocument(document, QStringLiteral("emails"));
    for (const TvEmail *email : *this) {
        QDomElement item = document.createElement(QStringLiteral("email"));
        appendField(document, item, "emailaddress", email->EmailAddress);
        appendField(document, item, "emailtype", fieldTypeToText(email->EmailType));
        appendField(document, item, "preferred", boolToText(email->Preferred));
        list.appendChild(item);
    }
    return documentText(document);
}

void TvEmailCollection::LoadFromXml(const QString &xmlData)
{
    readItems<TvEmailCollection, TvEmail>(*this, xmlData, "emails", "email", emailFields);
}

// ---------------------------------------------------------------------------------------
// Telephones

// The kind-of-line elements, in the order of TvPhoneType (ptText first).
static const char *const phoneKindNames[]
    = { "istext", "isvoice", "isfax", "iscell", "isvideo", "ispager", "istextphone" };

static void setPhoneKind(TvPhone &phone, TvPhoneType kind, const QString &value)
{
    if (textToBool(value))
        phone.PhoneType.include(kind);
    else
        phone.PhoneType.exclude(kind);
}

static const FieldReader<TvPhone> phoneFields[] = {
    { "phonenumber", [](TvPhone &p, const QString &v) { p.PhoneNumber = v; } },
    { "preferred", [](TvPhone &p, const QString &v) { p.Preferred = textToBool(v); } },
    { "fieldtype", [](TvPhone &p, const QString &v) { p.FieldType = textToFieldType(v); } },
    { "istext", [](TvPhone &p, const QString &v) { setPhoneKind(p, ptText, v); } },
    { "isvoice", [](TvPhone &p, const QString &v) { setPhoneKind(p, ptVoice, v); } },
    { "isfax", [](TvPhone &p, const QString &v) { setPhoneKind(p, ptFax, v); } },
    { "iscell", [](TvPhone &p, const QString &v) { setPhoneKind(p, ptCell, v); } },
    { "isvideo", [](TvPhone &p, const QString &v) { setPhoneKind(p, ptVideo, v); } },
    { "ispager", [](TvPhone &p, const QString &v) { setPhoneKind(p, ptPager, v); } },
    { "istextphone", [](TvPhone &p, const QString &v) { setPhoneKind(p, ptTextPhone, v); } },
};

QString TvPhoneCollection::ToXml() const
{
    QDomDocument document;
    QDomElement list = startDocument(document, QStringLiteral("phones"));
    for (const TvPhone *phone : *this) {
        QDomElement item = document.createElement(QStringLiteral("phone"));
        appendField(document, item, "phonenumber", phone->PhoneNumber);
        appendField(document, item, "preferred", boolToText(phone->Preferred));
        appendField(document, item, "fieldtype", fieldTypeToText(phone->FieldType));
        for (int kind = ptText; kind <= ptTextPhone; ++kind)
            appendField(document, item, phoneKindNames[kind],
                boolToText(phone->PhoneType.contains(static_cast<TvPhoneType>(kind))));
        list.appendChild(item);
    }
    return documentText(document);
}

void TvPhoneCollection::LoadFromXml(const QString &xmlData)
{
    readItems<TvPhoneCollection, TvPhone>(*this, xmlData, "phones", "phone", phoneFields);
}

// ---------------------------------------------------------------------------------------
// Addresses

static const FieldReader<TvAddress> addressFields[] = {
    { "street", [](TvAddress &a, const QString &v) { a.Street = v; } },
    { "country", [](TvAddress &a, const QString &v) { a.Country = v; } },
    { "number", [](TvAddress &a, const QString &v) { a.Number = v; } },
    { "postcode", [](TvAddress &a, const QString &v) { a.PostCode = v; } },
    { "city", [](TvAddress &a, const QString &v) { a.City = v; } },
    { "pobox", [](TvAddress &a, const QString &v) { a.POBox = v; } },
    { "region", [](TvAddress &a, const QString &v) { a.Region = v; } },
    { "addresstype", [](TvAddress &a, const QString &v) { a.AddressType = textToFieldType(v); } },
    { "mailinglabel", [](TvAddress &a, const QString &v) { a.MailingLabel = StringListText::fromText(v); } },
    { "preferred", [](TvAddress &a, const QString &v) { a.Preferred = textToBool(v); } },
};

QString TvAddressCollection::ToXml() const
{
    QDomDocument document;
    QDomElement list = startDocument(document, QStringLiteral("addresses"));
    for (const TvAddress *address : *this) {
        QDomElement item = document.createElement(QStringLiteral("address"));
        appendField(document, item, "street", address->Street);
        appendField(document, item, "country", address->Country);
        appendField(document, item, "number", address->Number);
        appendField(document, item, "postcode", address->PostCode);
        appendField(document, item, "city", address->City);
        appendField(document, item, "pobox", address->POBox);
        appendField(document, item, "region", address->Region);
        appendField(document, item, "addresstype", fieldTypeToText(address->AddressType));
        appendField(document, item, "mailinglabel", StringListText::text(address->MailingLabel));
        appendField(document, item, "preferred", boolToText(address->Preferred));
        list.appendChild(item);
    }
    return documentText(document);
}

void TvAddressCollection::LoadFromXml(const QString &xmlData)
{
    readItems<TvAddressCollection, TvAddress>(*this, xmlData, "addresses", "address", addressFields);
}
