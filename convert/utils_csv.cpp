// CSV quoting and joining. See utils_csv.h.
#include "utils_csv.h"

#include "RegionalSettings.h"

namespace {

// Whether the cell needs quotes, and how many double quotes it holds.
bool needsQuotes(const QString &s, QChar separator, qsizetype &quoteCount)
{
    bool special = false;
    bool allDigits = true;
    quoteCount = 0;
    for (QChar c : s) {
        if (c == u'"')
            ++quoteCount;
        if (IsCSVSpecial(c.unicode(), separator.unicode()))
            special = true;
        if (c < u'0' || c > u'9')
            allDigits = false;
    }
    return special || (allDigits && s.size() > MaxBareCSVDigits);
}

void appendQuoted(QString &out, const QString &s, bool quote)
{
    if (quote)
        out.append(u'"');
    for (QChar c : s) {
        out.append(c);
        if (c == u'"')
            out.append(u'"');
    }
    if (quote)
        out.append(u'"');
}

} // namespace

bool CSVFieldNeedsQuotes(const QString &s, QChar separator)
{
    qsizetype quoteCount = 0;
    return needsQuotes(s, separator, quoteCount);
}

QString QuoteCSVField(const QString &s, QChar separator)
{
    qsizetype quoteCount = 0;
    if (!needsQuotes(s, separator, quoteCount))
        return s; // shares the text: most cells need nothing
    QString out;
    out.reserve(s.size() + quoteCount + 2);
    appendQuoted(out, s, true);
    return out;
}

QString QuoteCSVField(const QString &s)
{
    return QuoteCSVField(s, RegionalSettings::current().listSeparator);
}

void AppendCSVField(QString &out, const QString &s, QChar separator)
{
    qsizetype quoteCount = 0;
    if (!needsQuotes(s, separator, quoteCount))
        out.append(s);
    else
        appendQuoted(out, s, true);
}

QString JoinCSVFields(const QString &separator, const QStringList &cells, const TCSVFieldRoutine &routine)
{
    QString out;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(routine ? routine(cells.at(i)) : cells.at(i));
    }
    return out;
}
