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

// The digits of a text (any script's, as ASCII digits).
QString digitsOf(QStringView text)
{
    QString digits;
    for (QChar c : text) {
        if (c.isDigit())
            digits.append(QChar(u'0' + c.digitValue()));
    }
    return digits;
}

} // namespace

QString TContactFilter::fold(QStringView text)
{
    // Most of an address book is ASCII, which folds by lower-casing alone; the
    // decomposition is what makes building the index slow.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString folded(text.size(), Qt::Uninitialized);
        std::transform(text.begin(), text.end(), folded.begin(),
            [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c; });
        return folded;
    }
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString folded;
    folded.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t c = decomposed.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(++i));
        if (isMark(c))
            continue;
        const QStringView plain = plainSpelling(c);
        if (plain.isEmpty())
            folded.append(QChar::fromUcs4(c));
        else
            folded.append(plain);
    }
    return folded;
}

void TContactFilter::clear()
{
    m_text.clear();
    m_ends.clear();
}

void TContactFilter::add(const QString &displayName, const TvContact *contact)
{
    auto append = [this](QStringView field) {
        if (field.isEmpty())
            return;
        m_text.append(fold(field));
        m_text.append(u'\n');
    };
    append(displayName);
    if (contact) {
        for (const TvEmail *email : contact->Emails())
            append(email->EmailAddress);
        append(contact->Company);
        for (const TvPhone *phone : contact->PhoneNumbers()) {
            append(phone->PhoneNumber);
            const QString digits = digitsOf(phone->PhoneNumber);
            if (digits != phone->PhoneNumber)
                append(digits);
        }
    }
    m_ends.push_back(m_text.size());
}

QStringView TContactFilter::rowText(int row) const
{
    const size_t at = static_cast<size_t>(row);
    const qsizetype start = at == 0 ? 0 : m_ends[at - 1];
    return QStringView(m_text).sliced(start, m_ends[at] - start);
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
            Term term;
            term.text = folded.sliced(start, end - start);
            const bool number = std::all_of(
                term.text.cbegin(), term.text.cend(), [](QChar c) { return c.isDigit() || isNumberPunctuation(c); });
            if (number) {
                term.digits = digitsOf(term.text);
                // "+" or "(" only begins a number: it must not hide every contact
                // until the first digit comes (and the digits then find the number
                // however it is written).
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

bool TContactFilter::matches(QStringView text, const std::vector<Term> &terms)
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

bool TContactFilter::narrows(const QString &previous, const QString &query)
{
    // Typing on keeps every earlier word inside a word of the new query (the last one
    // grown, or new words added), and a word's matches only shrink as it grows: a
    // longer text or more digits. A word of punctuation only matches everything.
    return fold(query).startsWith(fold(previous));
}
