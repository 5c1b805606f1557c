// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocaleFacts.h"

namespace LocaleFacts {

namespace {

struct LocaleIdName
{
    int id;
    const char *name;
};

// The identifiers an installer writes for its languages, with their locale names. The
// languages of every shipped language file come with their common countries.
constexpr LocaleIdName s_localeIds[] = {
    { 0x0401, "ar_SA" },
    { 0x0402, "bg_BG" },
    { 0x0403, "ca_ES" },
    { 0x0404, "zh_TW" },
    { 0x0405, "cs_CZ" },
    { 0x0406, "da_DK" },
    { 0x0407, "de_DE" },
    { 0x0408, "el_GR" },
    { 0x0409, "en_US" },
    { 0x040A, "es_ES" },
    { 0x040B, "fi_FI" },
    { 0x040C, "fr_FR" },
    { 0x040D, "he_IL" },
    { 0x040E, "hu_HU" },
    { 0x040F, "is_IS" },
    { 0x0410, "it_IT" },
    { 0x0411, "ja_JP" },
    { 0x0412, "ko_KR" },
    { 0x0413, "nl_NL" },
    { 0x0414, "nb_NO" },
    { 0x0415, "pl_PL" },
    { 0x0416, "pt_BR" },
    { 0x0418, "ro_RO" },
    { 0x0419, "ru_RU" },
    { 0x041A, "hr_HR" },
    { 0x041B, "sk_SK" },
    { 0x041C, "sq_AL" },
    { 0x041D, "sv_SE" },
    { 0x041E, "th_TH" },
    { 0x041F, "tr_TR" },
    { 0x0420, "ur_PK" },
    { 0x0421, "id_ID" },
    { 0x0422, "uk_UA" },
    { 0x0423, "be_BY" },
    { 0x0424, "sl_SI" },
    { 0x0425, "et_EE" },
    { 0x0426, "lv_LV" },
    { 0x0427, "lt_LT" },
    { 0x0429, "fa_IR" },
    { 0x042A, "vi_VN" },
    { 0x042B, "hy_AM" },
    { 0x042D, "eu_ES" },
    { 0x042F, "mk_MK" },
    { 0x0436, "af_ZA" },
    { 0x0437, "ka_GE" },
    { 0x0438, "fo_FO" },
    { 0x0439, "hi_IN" },
    { 0x043E, "ms_MY" },
    { 0x043F, "kk_KZ" },
    { 0x0441, "sw_KE" },
    { 0x0456, "gl_ES" },
    { 0x0804, "zh_CN" },
    { 0x0807, "de_CH" },
    { 0x0809, "en_GB" },
    { 0x080A, "es_MX" },
    { 0x080C, "fr_BE" },
    { 0x0810, "it_CH" },
    { 0x0813, "nl_BE" },
    { 0x0814, "nn_NO" },
    { 0x0816, "pt_PT" },
    { 0x0819, "ru_MD" },
    { 0x0C04, "zh_HK" },
    { 0x0C07, "de_AT" },
    { 0x0C09, "en_AU" },
    { 0x0C0A, "es_ES" },
    { 0x0C0C, "fr_CA" },
    { 0x1004, "zh_SG" },
    { 0x1007, "de_LU" },
    { 0x1009, "en_CA" },
    { 0x100C, "fr_CH" },
    { 0x1407, "de_LI" },
    { 0x1409, "en_NZ" },
    { 0x140C, "fr_LU" },
    { 0x1809, "en_IE" },
    { 0x1C09, "en_ZA" },
    { 0x200A, "es_VE" },
    { 0x240A, "es_CO" },
    { 0x280A, "es_PE" },
    { 0x2C0A, "es_AR" },
    { 0x340A, "es_CL" },
    { 0x3C0A, "es_PY" },
    { 0x400A, "es_BO" },
    { 0x4009, "en_IN" },
    { 0x540A, "es_US" },
};

std::optional<QLocale> &userLocaleOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

bool isKnownLanguage(const QLocale &locale)
{
    return locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage;
}

QString isoLanguage(const QLocale &locale)
{
    if (!isKnownLanguage(locale))
        return {};
    return QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
}

QString isoCountry(const QLocale &locale)
{
    if (locale.territory() == QLocale::AnyTerritory)
        return {};
    return QLocale::territoryToCode(locale.territory());
}

} // namespace

std::optional<QLocale> localeForId(int localeId)
{
    if (localeId == LocaleUserDefault || localeId == LocaleSystemDefault)
        return userDefaultLocale();
    for (const LocaleIdName &entry : s_localeIds) {
        if (entry.id == localeId)
            return QLocale(QLatin1String(entry.name));
    }
    return std::nullopt;
}

std::optional<int> idForLocaleName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // QLocale reads "de", "de-DE" and "de_DE" alike and gives a bare language its main country.
    const QLocale locale(trimmed);
    if (!isKnownLanguage(locale))
        return std::nullopt;
    const QString canonical = locale.name();
    for (const LocaleIdName &entry : s_localeIds) {
        if (canonical == QLatin1String(entry.name))
            return entry.id;
    }
    return std::nullopt;
}

QString localeString(int localeId, int infoType)
{
    const std::optional<QLocale> locale = localeForId(localeId);
    if (!locale || !isKnownLanguage(*locale))
        return {};
    switch (infoType) {
    case LOCALE_SNATIVELANGNAME:
        return locale->nativeLanguageName();
    case LOCALE_SNATIVECTRYNAME:
        return locale->nativeTerritoryName();
    case LOCALE_SENGLANGUAGE:
        return QLocale::languageToString(locale->language());
    case LOCALE_SENGCOUNTRY:
        return locale->territory() == QLocale::AnyTerritory ? QString()
                                                            : QLocale::territoryToString(locale->territory());
    case LOCALE_SISO639LANGNAME:
        return isoLanguage(*locale);
    case LOCALE_SISO3166CTRYNAME:
        return isoCountry(*locale);
    case LOCALE_SNAME: {
        const QString country = isoCountry(*locale);
        return country.isEmpty() ? isoLanguage(*locale) : isoLanguage(*locale) + u'-' + country;
    }
    default:
        return {};
    }
}

QLocale userDefaultLocale()
{
    return userLocaleOverride().value_or(QLocale::system());
}

void setUserDefaultLocale(const std::optional<QLocale> &locale)
{
    userLocaleOverride() = locale;
}

} // namespace LocaleFacts
