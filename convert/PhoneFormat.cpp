// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhoneFormat.h"

#include "vCard.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <string>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace PhoneFormat {

namespace {

// The region libphonenumber takes for "none": only numbers with a country code parse.
const std::string UnknownRegion = "ZZ";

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
    if (format == TPhoneFormat::AsWritten || number.trimmed().isEmpty())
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

qsizetype formatPhones(const QList<TvContact *> &contacts, TPhoneFormat format, const QString &region)
{
    if (format == TPhoneFormat::AsWritten)
        return 0;
    qsizetype leftAsWritten = 0;
    for (TvContact *contact : contacts) {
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

} // namespace PhoneFormat
