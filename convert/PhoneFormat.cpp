// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhoneFormat.h"

#include "vCard.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace PhoneFormat {

namespace {

// The region libphonenumber takes for "none": only numbers with a country code parse.
const std::string UnknownRegion = "ZZ";

// Whether the text is a telephone number and nothing else: digits with the characters
// people group them with, an optional "tel:" before and an optional extension after
// ("ext. 12", "x12", "#12", ";ext=12"). libphonenumber itself drops text around the
// digits ("Mom: 030 1234567", "030 1234567 (evenings)"), which would lose it; and it
// turns letters into digits (1-800-FLOWERS), which would lose the word.
bool isPlainNumber(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u"tel:", Qt::CaseInsensitive))
        text = text.mid(4);
    qsizetype digits = 0;
    qsizetype at = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.isDigit())
            ++digits;
        else if (!c.isSpace() && !QStringView(u"+-()./[]").contains(c))
            break;
    }
    if (digits == 0)
        return false;
    if (at == text.size())
        return true;
    QStringView tail = text.mid(at);
    bool marked = false;
    for (QStringView marker : { QStringView(u";ext="), QStringView(u"extension"), QStringView(u"ext."),
             QStringView(u"ext"), QStringView(u"x"), QStringView(u"#") }) {
        if (tail.startsWith(marker, Qt::CaseInsensitive)) {
            tail = tail.mid(marker.size()).trimmed();
            marked = true;
            break;
        }
    }
    if (!marked || tail.isEmpty())
        return false;
    for (QChar c : tail) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

QString name(TPhoneFormat format)
{
    switch (format) {
    case TPhoneFormat::AsWritten:
        return QStringLiteral("as-written");
    case TPhoneFormat::International:
        return QStringLiteral("international");
    case TPhoneFormat::E164:
        return QStringLiteral("e164");
    }
    return QString();
}

std::optional<TPhoneFormat> byName(const QString &text)
{
    for (TPhoneFormat format : { TPhoneFormat::AsWritten, TPhoneFormat::International, TPhoneFormat::E164 }) {
        if (text.compare(name(format), Qt::CaseInsensitive) == 0)
            return format;
    }
    if (text.compare(QLatin1String("e.164"), Qt::CaseInsensitive) == 0)
        return TPhoneFormat::E164;
    return std::nullopt;
}

QString regionOfLocale(const QLocale &locale)
{
    if (locale.territory() == QLocale::AnyTerritory)
        return QString();
    return regionByCode(QLocale::territoryToCode(locale.territory())).value_or(QString());
}

std::optional<QString> regionByCode(const QString &code)
{
    const QString upper = code.trimmed().toUpper();
    if (upper.size() != 2 || !upper[0].isLetter() || !upper[1].isLetter())
        return std::nullopt;
    // 0 is libphonenumber's answer for a region it has no numbering plan of.
    if (PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(upper.toStdString()) == 0)
        return std::nullopt;
    return upper;
}

QString formatPhone(const QString &number, TPhoneFormat format, const QString &region, bool *parsed)
{
    if (parsed)
        *parsed = false;
    if (format == TPhoneFormat::AsWritten || !isPlainNumber(number))
        return number;
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance(); // thread-safe singleton
    PhoneNumber phone;
    const std::string regionCode = region.isEmpty() ? UnknownRegion : region.toStdString();
    if (util->Parse(number.toStdString(), regionCode, &phone) != PhoneNumberUtil::NO_PARSING_ERROR
        || !util->IsValidNumber(phone))
        return number;
    std::string text;
    if (format == TPhoneFormat::International) {
        util->Format(phone, PhoneNumberUtil::INTERNATIONAL, &text);
    } else {
        util->Format(phone, PhoneNumberUtil::E164, &text);
        if (phone.has_extension() && !phone.extension().empty())
            text += " ext. " + phone.extension(); // E.164 has no room for it: kept as in international form
    }
    if (parsed)
        *parsed = true;
    return QString::fromStdString(text);
}

namespace {

// The numbers of contacts[begin, end) rewritten; returns how many were left as written.
qsizetype formatRange(
    const QList<TvContact *> &contacts, qsizetype begin, qsizetype end, TPhoneFormat format, const QString &region)
{
    qsizetype leftAsWritten = 0;
    for (qsizetype k = begin; k < end; ++k) {
        TvContact *contact = contacts[k];
        if (!contact || contact->PhoneNumbers().Count() == 0)
            continue;
        TvPhoneCollection &phones = contact->PhoneNumbersRef();
        for (int i = 0; i < phones.Count(); ++i) {
            TvPhone *phone = phones.GetItem(i);
            if (phone->PhoneNumber.trimmed().isEmpty())
                continue;
            bool parsed = false;
            QString text = formatPhone(phone->PhoneNumber, format, region, &parsed);
            if (parsed)
                phone->PhoneNumber = std::move(text);
            else
                ++leftAsWritten;
        }
    }
    return leftAsWritten;
}

} // namespace

qsizetype formatPhones(const QList<TvContact *> &contacts, TPhoneFormat format, const QString &region)
{
    if (format == TPhoneFormat::AsWritten)
        return 0;
    // libphonenumber's reading costs some 15 microseconds a number: a large file is shared
    // among threads, each on its own contacts (the library's one instance is thread-safe).
    constexpr qsizetype contactsPerThread = 4096;
    const qsizetype threadCount = std::clamp<qsizetype>(
        contacts.size() / contactsPerThread, 1, std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 8));
    if (threadCount == 1)
        return formatRange(contacts, 0, contacts.size(), format, region);
    PhoneNumberUtil::GetInstance(); // made once before the threads start
    std::vector<qsizetype> counts(size_t(threadCount), 0);
    std::vector<std::thread> threads;
    threads.reserve(size_t(threadCount));
    const qsizetype share = (contacts.size() + threadCount - 1) / threadCount;
    for (qsizetype t = 0; t < threadCount; ++t) {
        const qsizetype begin = std::min(contacts.size(), t * share);
        const qsizetype end = std::min(contacts.size(), begin + share);
        threads.emplace_back([&contacts, &counts, &region, t, begin, end, format] {
            counts[size_t(t)] = formatRange(contacts, begin, end, format, region);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return std::accumulate(counts.begin(), counts.end(), qsizetype(0));
}

} // namespace PhoneFormat
