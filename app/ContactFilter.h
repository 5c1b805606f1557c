// SPDX-License-Identifier: GPL-3.0-or-later
// Finding contacts by what a person remembers of them: a part of the display name, an
// e-mail address, a telephone number, the company, a part of an address (street, city,
// postcode, region, country), of a note or a category, typed without minding letter case
// or accents ("muller" finds "Müller", "krakow" and "KRAKÓW" find "Kraków", "kraków"
// finds "Krakow"), telephone numbers also without their spaces or dashes ("5550199" finds
// "+1 555-0199").
//
// Each word typed must occur somewhere in the contact ("anna acme" finds Anna Smith of
// Acme Corp). The contacts' texts are folded once, when the index is built, so that a
// keystroke only searches.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <unordered_map>
#include <vector>

class TvContact;

class TContactFilter
{
public:
    // Text as the filter compares it: compatibility-decomposed (NFKD) without combining
    // marks, case-folded, and the letters that have no decomposition spelled with plain
    // ones ("Ø" as "o", "ß" as "ss", "Æ" as "ae").
    static QString fold(QStringView text);

    void clear();
    // Adds the next row: the contact as the list shows it under displayName.
    void add(const QString &displayName, const TvContact *contact);
    int count() const { return static_cast<int>(m_ends.size()); }
    // The row's contact was changed (any field edited): the row is found by its new texts
    // from now on.
    void replace(int row, const QString &displayName, const TvContact *contact);

    // Whether the query has anything to match (words other than blanks).
    static bool isEmptyQuery(const QString &query);
    // The rows (ascending) that the query matches: of all rows, or of those given.
    std::vector<int> match(const QString &query) const;
    std::vector<int> match(const QString &query, const std::vector<int> &rows) const;

private:
    struct Term
    {
        QByteArray text; // folded, UTF-8
        QByteArray digits; // a telephone number's digits, when the word could be one
        bool matchesAll = false; // nothing but a number's punctuation ("+", "(")
    };
    static std::vector<Term> terms(const QString &query);
    static bool matches(QByteArrayView text, const std::vector<Term> &terms);
    QByteArrayView rowText(int row) const;
    static void appendRow(QByteArray &out, const QString &displayName, const TvContact *contact);

    // Every row's folded texts in UTF-8 (half the memory of UTF-16 for the mostly Latin
    // texts of an address book), each followed by '\n' (which no word of a query
    // holds, so no match runs from one field into the next): name, e-mail addresses,
    // company, telephone numbers as written and as digits only, the parts of every
    // address, the lines of every note, every category.
    QByteArray m_text;
    std::vector<qsizetype> m_ends; // where each row's text ends in m_text
    // The texts of the rows changed since the index was built, which take the place of
    // theirs in m_text (a few rows edited by hand; rebuilding m_text would cost a load's
    // 200 ms at every keystroke of an edit).
    std::unordered_map<int, QByteArray> m_replaced;
};
