// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped language files against the program's text tables: each file has exactly the
// sections and keys the program uses, every translation keeps the placeholders of its
// English text, and each count text has the forms its language's plural rule needs.
#include "AboutForm.h"
#include "ContactPropertiesView.h"
#include "ExportPreview.h"
#include "ImportMappingDialog.h"
#include "LanguageFile.h"
#include "Plural.h"
#include "ProgramMessages.h"
#include "SelfUpdateForm.h"
#include "TestConfig.h"
#include "UpdateCheckForm.h"
#include "mainform_texts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct ProgramTable
{
    QString section;
    const TTextTable *table;
    quint16 first, last; // the section's key block
};

std::vector<ProgramTable> programTables()
{
    return {
        { QStringLiteral("TfmCardimex"), &MainFormBuiltInTexts(), 11001, 11999 },
        { QStringLiteral("TfmAbout"), &TfmAbout::BuiltInTexts(), 12001, 12099 },
        { QStringLiteral("TContactPropertiesView"), &TContactPropertiesView::BuiltInTexts(), 13001, 13199 },
        { QStringLiteral("TExportPreview"), &TExportPreview::BuiltInTexts(), 13201, 13299 },
        { QStringLiteral("TProgramMessages"), &TProgramMessages::instance().table(), 20001, 20999 },
        { QStringLiteral("TfmUpdateCheck"), &TfmUpdateCheck::BuiltInTexts(), 64001, 64099 },
        { QStringLiteral("TfmSelfUpdate"), &TfmSelfUpdate::BuiltInTexts(), 31001, 31099 },
        { QStringLiteral("TImportMapping"), &TImportTexts::instance().table(), 41001, 41099 },
    };
}

// The placeholders of a text, each as often as it occurs: %1 ... %9, %s, %d.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%[1-9sd]"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    return found;
}

QSet<QString> placeholderSet(const QString &text)
{
    const QStringList list = placeholders(text);
    return QSet<QString>(list.begin(), list.end());
}

TEST(ProgramTextTables, shouldHoldEachKeyOnceInItsOwnBlock)
{
    std::set<quint16> seen;
    for (const ProgramTable &t : programTables()) {
        EXPECT_TRUE(t.table->repeatedKeys().empty()) << t.section.toStdString();
        EXPECT_FALSE(t.table->entries().empty()) << t.section.toStdString();
        for (const TTextTable::Entry &entry : t.table->entries()) {
            EXPECT_TRUE(entry.key >= t.first && entry.key <= t.last) << t.section.toStdString() << " " << entry.key;
            EXPECT_TRUE(seen.insert(entry.key).second) << entry.key << " is used by two tables";
            EXPECT_FALSE(QString::fromUtf8(entry.english).isEmpty()) << entry.key;
        }
    }
}

class ShippedLanguageKeys : public ::testing::TestWithParam<const char *>
{
protected:
    QString language() const { return QString::fromLatin1(GetParam()); }
    TLanguageFileContent content() const
    {
        QFile file(QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/") + language() + QStringLiteral(".lng"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return LanguageFile::parse(LanguageFile::linesFromBytes(file.readAll()));
    }
};

TEST_P(ShippedLanguageKeys, shouldHaveExactlyTheProgramsSectionsAndKeys)
{
    const TLanguageFileContent sections = content();
    QStringList expectedNames;
    for (const ProgramTable &t : programTables())
        expectedNames.append(t.section);
    QStringList names;
    for (const TLanguageSection &section : sections)
        names.append(section.name);
    // Each section once (a second one would be ignored), none the program does not read,
    // no entries before the first header.
    QStringList sortedNames = names, sortedExpected = expectedNames;
    sortedNames.sort();
    sortedExpected.sort();
    EXPECT_EQ(sortedNames, sortedExpected);

    for (const ProgramTable &t : programTables()) {
        const QStringList *entries = LanguageFile::findSection(sections, t.section);
        if (!entries) {
            ADD_FAILURE() << "no section " << t.section.toStdString();
            continue;
        }
        std::map<quint16, int> counts;
        for (const QString &line : *entries) {
            const TLanguageEntry entry = LanguageFile::parseEntry(line);
            EXPECT_TRUE(t.table->contains(entry.key))
                << t.section.toStdString() << ": the program has no key for \"" << line.toStdString() << "\"";
            ++counts[entry.key];
        }
        for (const TTextTable::Entry &entry : t.table->entries()) {
            EXPECT_EQ(counts[entry.key], 1)
                << t.section.toStdString() << " " << entry.key << " (" << entry.english << ") should be given once";
        }
    }
}

TEST_P(ShippedLanguageKeys, shouldKeepPlaceholdersAndPluralForms)
{
    const TLanguageFileContent sections = content();
    const qsizetype formsNeeded = Plural::categories(language()).size();
    for (const ProgramTable &t : programTables()) {
        const QStringList *entries = LanguageFile::findSection(sections, t.section);
        if (!entries)
            continue; // reported by the section test
        for (const QString &line : *entries) {
            const TLanguageEntry entry = LanguageFile::parseEntry(line);
            if (!t.table->contains(entry.key))
                continue;
            const QString english = t.table->builtIn(entry.key);
            const std::string where = t.section.toStdString() + " " + std::to_string(entry.key);
            EXPECT_FALSE(entry.value.isEmpty()) << where << " is empty";
            if (english.contains(u'|')) {
                // A count text: the forms of the language's rule, each with only the
                // English text's placeholders, together all of them.
                const QStringList forms = entry.value.split(u'|');
                EXPECT_EQ(forms.size(), formsNeeded) << where << ": " << entry.value.toStdString();
                QSet<QString> all;
                for (const QString &form : forms) {
                    EXPECT_TRUE(placeholderSet(form).subtract(placeholderSet(english)).isEmpty())
                        << where << ": " << form.toStdString();
                    all.unite(placeholderSet(form));
                }
                EXPECT_EQ(all, placeholderSet(english)) << where << ": " << entry.value.toStdString();
            } else {
                EXPECT_EQ(placeholders(entry.value), placeholders(english))
                    << where << ": \"" << entry.value.toStdString() << "\" for \"" << english.toStdString() << "\"";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguageKeys, ::testing::Values("de", "fr", "es", "it", "pt-br", "ru", "pl"),
    [](const ::testing::TestParamInfo<const char *> &param) {
        std::string name = param.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
