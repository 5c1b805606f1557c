// SPDX-License-Identifier: GPL-3.0-or-later
// Our 3.0 and 4.0 output read by an independent parser (python3-vobject, through
// tests/vcard/vobject_check.py): the names, e-mails, telephones and addresses it finds
// must be the ones in our model. Skipped where python3 or vobject is not installed.
#include "TestConfig.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char *const python = "/usr/bin/python3";
const int vobjectMissing = 3; // vobject_check.py's exit code without the module

struct InteropCase
{
    const char *file;
    TvCardVersion version;
};

void PrintTo(const InteropCase &c, std::ostream *os)
{
    *os << c.file << " as " << (c.version == vv30 ? "3.0" : "4.0");
}

class Interop : public ::testing::TestWithParam<InteropCase>
{
};

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const auto &item : value.toArray())
        list.append(item.toString());
    return list;
}

// The formatted name as the writer makes it.
QString writtenFullName(const TvContact &c)
{
    return (c.FullName().trimmed().isEmpty() ? c.FirstName() + u' ' + c.LastName() : c.FullName()).trimmed();
}

} // namespace

TEST_P(Interop, vobjectReadsWhatTheModelHolds)
{
    if (!QFileInfo::exists(QString::fromLatin1(python)))
        GTEST_SKIP() << python << " is not installed";
    const InteropCase &c = GetParam();
    TvCard card;
    card.LoadFromFile(QString::fromUtf8(c.file));
    ASSERT_GT(card.vContacts().Count(), 0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("out.vcf"));
    QList<const TvContact *> contacts;
    for (const TvContact *contact : card.vContacts())
        contacts.append(contact);
    SaveContactsToFile(contacts, output, c.version);

    QProcess process;
    process.start(
        QString::fromLatin1(python), { QStringLiteral(CARDIMEX_SOURCE_DIR "/tests/vcard/vobject_check.py"), output });
    ASSERT_TRUE(process.waitForFinished(60000));
    if (process.exitCode() == vobjectMissing)
        GTEST_SKIP() << "python3-vobject is not installed";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonArray cards = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    ASSERT_EQ(cards.size(), contacts.size());

    for (int i = 0; i < contacts.size(); ++i) {
        const TvContact &model = *contacts[i];
        const QJsonObject facts = cards[i].toObject();
        SCOPED_TRACE(::testing::Message() << "contact " << i << ": " << model.FullName().toStdString());
        EXPECT_EQ(facts[QLatin1String("fn")].toString().trimmed(), writtenFullName(model));
        // 4.0 does not require N: a contact without a name gets none.
        const QStringList parts
            = { model.LastName(), model.FirstName(), model.MiddleName(), model.NamePrefix(), model.NameSuffix() };
        const QStringList n = strings(facts[QLatin1String("n")]);
        if (n.isEmpty() && c.version == vv40)
            EXPECT_EQ(parts.join(QString()), QString());
        else
            EXPECT_EQ(n, parts);
        QStringList emails, phones;
        for (const TvEmail *e : model.Emails())
            emails.append(e->EmailAddress);
        for (const TvPhone *p : model.PhoneNumbers())
            phones.append(p->PhoneNumber);
        EXPECT_EQ(strings(facts[QLatin1String("emails")]), emails);
        EXPECT_EQ(strings(facts[QLatin1String("tels")]), phones);
        const QJsonArray addresses = facts[QLatin1String("adrs")].toArray();
        ASSERT_EQ(addresses.size(), model.Addresses().Count());
        for (int k = 0; k < addresses.size(); ++k) {
            const TvAddress &a = *model.Addresses()[k];
            EXPECT_EQ(strings(addresses[k]),
                QStringList({ a.POBox, a.Number, a.Street, a.City, a.Region, a.PostCode, a.Country }));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Interop,
    ::testing::Values(InteropCase { CARDIMEX_SOURCE_DIR "/examples/contacts.vcf", vv30 },
        InteropCase { CARDIMEX_SOURCE_DIR "/examples/contacts.vcf", vv40 },
        InteropCase { CARDIMEX_FIXTURES_DIR "/vcard-writer/separators-and-scripts.vcf", vv30 },
        InteropCase { CARDIMEX_FIXTURES_DIR "/vcard-writer/separators-and-scripts.vcf", vv40 }));
