// SPDX-License-Identifier: GPL-3.0-or-later
// The window's list and the converter put the contacts in one order: the same file opened
// in the real window and read as cardimex-convert reads it, under locales whose
// collations differ (accents, letter case, equal names that keep the file's order).
#include "ContactOrder.h"
#include "ColumnModel.h"
#include "FakeUiServices.h"
#include "MissingPiece.h"
#include "RegionalSettings.h"
#include "TestConfig.h"
#include "mainform.h"
#include "mainform_contactlist.h"
#include "vCard.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char *const Locales[] = { "C", "de_DE", "sv_SE" };

// The generated 10,000-contact file, made once for every test here; the reason it could
// not be made, when it could not.
struct GeneratedFile
{
    QString path;
    QString skipReason;
};

const GeneratedFile &generatedFile()
{
    static QTemporaryDir dir;
    static const GeneratedFile file = [] {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        const QString generator = QStringLiteral(CARDIMEX_SHARED_DIR "/bench/gen_vcards.py");
        if (python.isEmpty())
            return GeneratedFile { QString(), QStringLiteral("python3 is not installed") };
        if (!QFile::exists(generator))
            return GeneratedFile { QString(),
                generator + u" is not there (../shared/bench, the benchmark generator)"_qs };
        const QString path = dir.filePath(QStringLiteral("contacts-10k.vcf"));
        QProcess process;
        process.start(python, { generator, path, QStringLiteral("10000") });
        const bool made = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        EXPECT_TRUE(made) << process.readAllStandardError().toStdString();
        return GeneratedFile { made ? path : QString(), made ? QString() : QStringLiteral("not generated") };
    }();
    return file;
}

// Contacts with names alike but for case and accents, several of each, told apart by
// their company: the order of equal names shows.
QByteArray craftedFile()
{
    const char *const names[] = { "émile", "Zoë", "Emile", "Östberg", "anna", "Ångström", "Ostberg", "ZOE", "Anna",
        "angstrom", "Émile", "zoe", "ostberg", "ANNA", "Zoë" };
    QByteArray bytes;
    int company = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char *name : names)
            bytes += QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:") + name + "\r\nORG:" + QByteArray::number(company++)
                + "\r\nEND:VCARD\r\n";
    }
    return bytes;
}

// Each contact's place in its card, which holds them in the file's order.
QHash<const TvContact *, int> filePlaces(const TvCard &card)
{
    QHash<const TvContact *, int> places;
    int place = 0;
    for (const TvContact *contact : card.vContacts())
        places.insert(contact, place++);
    return places;
}

class ContactOrderAgreement : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        m_locale = QLocale(QString::fromLatin1(GetParam()));
        RegionalSettings::set(TFormatSettings::fromLocale(m_locale));
    }
    void TearDown() override
    {
        // A window's locale change reloads the regional settings after the events of its
        // burst: let that happen now, not inside the next test, whose settings it would undo.
        QCoreApplication::processEvents();
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        RegionalSettings::reload();
    }

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("crafted.vcf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // Opens the file in the window and converts it as cardimex-convert does; the two
    // orders must be one, and the one asked for: names ascending by the locale's
    // collation ignoring case, equal names in the file's order.
    void expectOneOrder(const QString &path, int contacts)
    {
        FakeUiServices ui;
        TfmCardimex window;
        window.OpenVCFFile(path);
        TvCard card;
        card.InsertFromFile(path);
        const QList<const TvContact *> converted = Conversion::contactsByDisplayName(card);

        const TContactListModel &list = window.ContactList();
        ASSERT_EQ(list.count(), contacts);
        ASSERT_EQ(converted.size(), contacts);
        const QHash<const TvContact *, int> listPlaces = filePlaces(window.vCard());
        const QHash<const TvContact *, int> convertedPlaces = filePlaces(card);
        QCollator collator(m_locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (int row = 0; row < contacts; ++row) {
            const int place = listPlaces.value(list.contact(row), -1);
            ASSERT_EQ(place, convertedPlaces.value(converted.at(row), -2))
                << "row " << row << ": the window lists " << list.name(row).toStdString() << ", the converter "
                << GetvCardName(*converted.at(row)).toStdString();
            if (row == 0)
                continue;
            const QString before = list.name(row - 1);
            const QString name = list.name(row);
            const int order = m_locale.language() == QLocale::C
                ? QString::compare(before.toCaseFolded(), name.toCaseFolded())
                : collator.compare(before, name);
            ASSERT_LE(order, 0) << "row " << row << ": " << before.toStdString() << " before " << name.toStdString();
            if (order == 0) {
                ASSERT_LT(listPlaces.value(list.contact(row - 1)), place)
                    << "row " << row << ": " << name.toStdString();
            }
        }
    }

    QLocale m_locale;

private:
    QTemporaryDir m_dir;
    QByteArray m_savedConfigHome;
};

TEST_P(ContactOrderAgreement, onTheGeneratedFile)
{
    const GeneratedFile &file = generatedFile();
    if (file.path.isEmpty())
        CARDIMEX_SKIP_MISSING(file.skipReason.toStdString());
    expectOneOrder(file.path, 10000);
}

TEST_P(ContactOrderAgreement, onNamesAlikeButForCaseAndAccents)
{
    expectOneOrder(write(craftedFile()), 45);
}

INSTANTIATE_TEST_SUITE_P(App, ContactOrderAgreement, ::testing::ValuesIn(Locales),
    [](const ::testing::TestParamInfo<const char *> &locale) { return std::string(locale.param); });

// The locales above are worth trying one by one: each orders the generated file its own way.
TEST(ContactOrder, theLocalesTriedOrderTheGeneratedFileDifferently)
{
    const GeneratedFile &file = generatedFile();
    if (file.path.isEmpty())
        CARDIMEX_SKIP_MISSING(file.skipReason.toStdString());
    TvCard card;
    card.InsertFromFile(file.path);
    QList<QList<const TvContact *>> orders;
    for (const char *locale : Locales) {
        TFormatSettings settings;
        settings.locale = QLocale(QString::fromLatin1(locale));
        orders.append(Conversion::contactsByDisplayName(card, settings));
    }
    for (qsizetype a = 0; a < orders.size(); ++a) {
        for (qsizetype b = a + 1; b < orders.size(); ++b)
            EXPECT_NE(orders.at(a), orders.at(b)) << Locales[a] << " and " << Locales[b];
    }
}

} // namespace
