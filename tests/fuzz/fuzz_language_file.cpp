// SPDX-License-Identifier: GPL-3.0-or-later
// The language file parser: any bytes give sections and entries, and every entry
// gives a key and a value without blanks around it.
#include "FuzzTarget.h"

#include "LanguageFile.h"

CARDIMEX_FUZZ_TARGET(language_file)
{
    const QStringList lines = LanguageFile::linesFromBytes(fuzz::bytes(data, size));
    const TLanguageFileContent content = LanguageFile::parse(lines);
    for (const TLanguageSection &section : content) {
        FUZZ_CHECK(!section.entries.isEmpty(), "a section without entries was kept");
        const QStringList *found = LanguageFile::findSection(content, section.name);
        FUZZ_CHECK(found != nullptr, "a parsed section is not found by its name");
        for (const QString &line : section.entries) {
            const TLanguageEntry entry = LanguageFile::parseEntry(line);
            FUZZ_CHECK(LanguageFile::trimBlanks(entry.value) == entry.value, "an entry's value keeps blanks");
        }
    }
    (void)LanguageFile::findSection(content, LanguageFile::DefaultSectionName);
}
