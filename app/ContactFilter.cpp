// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContactFilter.h"

#include "vCard.h"

#include <algorithm>
#include <numeric>

namespace {

// What a telephone number is written with besides its digits.
bool isNumberPunctuation(QChar c)
{
    return c == u'+' || c == u'-' || c == u'.' || c == u'/' || c == u'(' || c == u')';
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// Case-folded letters that the decomposition leaves whole, as a person types them on a
// keyboard without them.
QStringView plainSpelling(char32_t c)
{
    switch (c) {
    case U'ø':
        return u"o";
    case U'æ':
        return u"ae";
    case U'œ':
        return u"oe";
    case U'ß':
        return u"ss";
    case U'ł':
        return u"l";
    case U'đ':
        return u"d";
    case U'ð':
        return u"d";
    case U'þ':
        return u"th";
    case U'ı':
        return u"i";
    default:
        return {};
    }
}

// The digits of a text (any script's), as ASCII digits.
void appendDigits(QByteArray &out, QStringView text)
{
    for (QChar c : text) {
        if (c.isDigit())
            out.append(char('0' + c.digitValue()));
    }
}

// Appends the folded form of a text without ASCII letters as UTF-8.
void appendFoldedRun(QByteArray &out, QStringView text)
{
    QString folded;
    const QString caseFolded = text.toString().normalized(QString::NormalizationForm_KD).toCaseFolded();
    for (qsizetype i = 0; i < caseFolded.size(); ++i) {
        char32_t c = caseFolded.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < caseFolded.size() && caseFolded.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(caseFolded.at(i), caseFolded.at(i + 1));
            ++i;
        }
        if (isMark(c))
            continue;
        const QStringView plain = plainSpelling(c);
        if (plain.isEmpty())
            folded.append(QChar::fromUcs4(c));
        else
            folded.append(plain);
    }
    out.append(folded.toUtf8());
}

// The folded UTF-8 of each character from U+0080 to below U+3400 (the alphabets, not
// the CJK ideographs), made once: Greek, Cyrillic and accented notes are most of what a
// large address book holds beyond ASCII, and decomposing each run of them anew took half
// the time of building the index.
class FoldTable
{
public:
    static constexpr char16_t first = 0x80;
    static constexpr char16_t end = 0x3400;

    static const FoldTable &instance()
    {
        static const FoldTable table;
        return table;
    }
    static bool covers(char16_t c) { return c >= first && c < end && !QChar::isSurrogate(c); }
    QByteArrayView folded(char16_t c) const
    {
        const size_t at = c - first;
        return QByteArrayView(m_bytes).sliced(m_starts[at], m_starts[at + 1] - m_starts[at]);
    }

private:
    FoldTable()
    {
        m_starts.reserve(end - first + 1);
        for (char16_t c = first; c < end; ++c) {
            m_starts.push_back(static_cast<quint32>(m_bytes.size()));
            if (!QChar::isSurrogate(c))
                appendFoldedRun(m_bytes, QStringView(&c, 1));
        }
        m_starts.push_back(static_cast<quint32>(m_bytes.size()));
    }
    QByteArray m_bytes;
    std::vector<quint32> m_starts;
};

// Appends fold(text) as UTF-8.
void appendFolded(QByteArray &out, QStringView text)
{
    // Most of an address book is ASCII, which folds by lower-casing alone; the alphabets
    // come from the table, and only the runs of other characters are decomposed. That
    // gives what folding the whole text gives: the decomposition and the case folding work
    // character by character, and the only characters whose order they change (combining
    // marks) are dropped.
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t *at = begin;
    while (at < end) {
        const char16_t *start = at;
        while (at < end && *at < 0x80)
            ++at;
        if (at > start) {
            const qsizetype used = out.size();
            out.resize(used + (at - start));
            char *to = out.data() + used;
            for (const char16_t *c = start; c < at; ++c)
                *to++ = char(*c >= u'A' && *c <= u'Z' ? *c + (u'a' - u'A') : *c);
        }
        const FoldTable &table = FoldTable::instance();
        while (at < end && FoldTable::covers(*at))
            out.append(table.folded(*at++));
        start = at;
        while (at < end && *at >= 0x80 && !FoldTable::covers(*at))
            ++at;
        if (at > start)
            appendFoldedRun(out, QStringView(start, at - start));
    }
}

} // namespace

QString TContactFilter::fold(QStringView text)
{
    QByteArray folded;
    appendFolded(folded, text);
    return QString::fromUtf8(folded);
}

void TContactFilter::clear()
{
    m_text.clear();
    m_ends.clear();
    m_replaced.clear();
}

void TContactFilter::appendRow(QByteArray &out, const QString &displayName, const TvContact *contact)
{
    auto append = [&out](QStringView field) {
        if (field.isEmpty())
            return;
        appendFolded(out, field);
        out.append('\n');
    };
    append(displayName);
    if (contact) {
        for (const TvEmail *email : contact->Emails())
            append(email->EmailAddress);
        append(contact->Company());
        for (const TvPhone *phone : contact->PhoneNumbers()) {
            append(phone->PhoneNumber);
            // Its digits too, unless that is how it is written.
            const qsizetype digits = out.size();
            appendDigits(out, phone->PhoneNumber);
            if (digits == out.size() || QLatin1StringView(out).sliced(digits) == phone->PhoneNumber)
                out.truncate(digits);
            else
                out.append('\n');
        }
        for (const TvAddress *address : contact->Addresses()) {
            for (const QString *part : { &address->POBox, &address->Number, &address->Street, &address->City,
                     &address->Region, &address->PostCode, &address->Country })
                append(*part);
        }
        for (const QStringList &note : contact->Notes()) {
            for (const QString &line : note)
                append(line);
        }
        for (qsizetype i = 0, count = contact->CategoryCount(); i < count; ++i)
            append(contact->Category(i));
    }
}

void TContactFilter::add(const QString &displayName, const TvContact *contact)
{
    appendRow(m_text, displayName, contact);
    m_ends.push_back(m_text.size());
}

void TContactFilter::replace(int row, const QString &displayName, const TvContact *contact)
{
    QByteArray text;
    appendRow(text, displayName, contact);
    m_replaced[row] = std::move(text);
}

QByteArrayView TContactFilter::rowText(int row) const
{
    if (!m_replaced.empty()) {
        const auto replaced = m_replaced.find(row);
        if (replaced != m_replaced.end())
            return replaced->second;
    }
    const size_t at = static_cast<size_t>(row);
    const qsizetype start = at == 0 ? 0 : m_ends[at - 1];
    return QByteArrayView(m_text).sliced(start, m_ends[at] - start);
}

std::vector<TContactFilter::Term> TContactFilter::terms(const QString &query)
{
    std::vector<Term> result;
    const QString folded = fold(query);
    qsizetype start = 0;
    while (start < folded.size()) {
        qsizetype end = start;
        while (end < folded.size() && !folded.at(end).isSpace())
            ++end;
        if (end > start) {
            const QStringView word = QStringView(folded).sliced(start, end - start);
            Term term;
            term.text = word.toUtf8();
            const bool number
                = std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit() || isNumberPunctuation(c); });
            if (number) {
                appendDigits(term.digits, word);
                // "+" or "(" only begins a number: it must not hide every contact until
                // the first digit comes (the digits then find the number however it is
                // written).
                term.matchesAll = term.digits.isEmpty();
                if (term.digits == term.text)
                    term.digits.clear();
            }
            result.push_back(std::move(term));
        }
        start = end + 1;
    }
    return result;
}

bool TContactFilter::matches(QByteArrayView text, const std::vector<Term> &terms)
{
    return std::all_of(terms.begin(), terms.end(), [text](const Term &term) {
        return term.matchesAll || text.contains(term.text) || (!term.digits.isEmpty() && text.contains(term.digits));
    });
}

bool TContactFilter::isEmptyQuery(const QString &query)
{
    return query.trimmed().isEmpty();
}

std::vector<int> TContactFilter::match(const QString &query) const
{
    std::vector<int> rows(m_ends.size());
    std::iota(rows.begin(), rows.end(), 0);
    return match(query, rows);
}

std::vector<int> TContactFilter::match(const QString &query, const std::vector<int> &rows) const
{
    const std::vector<Term> words = terms(query);
    if (words.empty())
        return rows;
    std::vector<int> result;
    for (int row : rows) {
        if (matches(rowText(row), words))
            result.push_back(row);
    }
    return result;
}
