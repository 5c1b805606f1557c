#include "CodePage.h"
#include "SettingsPaths.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSettings>

#include <cerrno>
#include <iconv.h>

namespace {

int g_cached = 0;

int parseCodePage(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("cp"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// Converts between two iconv encodings; false when iconv cannot open the pair.
// Input it cannot convert is replaced by the replacement and skipped.
bool convert(const char *from, const char *to, const char *input, size_t length, QByteArray &output,
             const QByteArray &replacement, size_t inputUnit)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    output.clear();
    output.resize(static_cast<qsizetype>(length * 4 + 16));
    char *in = const_cast<char *>(input);
    size_t inLeft = length;
    char *out = output.data();
    size_t outLeft = static_cast<size_t>(output.size());
    while (inLeft > 0) {
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = out - output.data();
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = static_cast<size_t>(output.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
        if (outLeft < static_cast<size_t>(replacement.size())) {
            const qsizetype used = out - output.data();
            output.resize(output.size() * 2 + replacement.size());
            out = output.data() + used;
            outLeft = static_cast<size_t>(output.size() - used);
        }
        memcpy(out, replacement.constData(), static_cast<size_t>(replacement.size()));
        out += replacement.size();
        outLeft -= static_cast<size_t>(replacement.size());
        // A character outside the BMP is two UTF-16 units: one replacement, not two.
        size_t skip = std::min(inLeft, inputUnit);
        if (inputUnit == 2 && inLeft >= 4) {
            const auto *units = reinterpret_cast<const unsigned char *>(in);
            const unsigned first = units[0] | (units[1] << 8), second = units[2] | (units[3] << 8);
            if (first >= 0xD800 && first < 0xDC00 && second >= 0xDC00 && second < 0xE000)
                skip = 4;
        }
        in += skip;
        inLeft -= skip;
    }
    // Flush any shift state.
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    output.resize(out - output.data());
    iconv_close(cd);
    return true;
}

} // namespace

namespace CodePage {

int codePageForLanguage(int language)
{
    switch (static_cast<QLocale::Language>(language)) {
    case QLocale::Czech: case QLocale::Polish: case QLocale::Slovak: case QLocale::Slovenian:
    case QLocale::Hungarian: case QLocale::Croatian: case QLocale::Romanian: case QLocale::Albanian:
    case QLocale::Bosnian:
        return 1250;
    case QLocale::Russian: case QLocale::Ukrainian: case QLocale::Belarusian: case QLocale::Bulgarian:
    case QLocale::Serbian: case QLocale::Macedonian: case QLocale::Kazakh: case QLocale::Kyrgyz:
    case QLocale::Tatar: case QLocale::Mongolian:
        return 1251;
    case QLocale::Greek: return 1253;
    case QLocale::Turkish: case QLocale::Azerbaijani: case QLocale::Uzbek: return 1254;
    case QLocale::Hebrew: return 1255;
    case QLocale::Arabic: case QLocale::Persian: case QLocale::Urdu: return 1256;
    case QLocale::Estonian: case QLocale::Latvian: case QLocale::Lithuanian: return 1257;
    case QLocale::Vietnamese: return 1258;
    case QLocale::Thai: return 874;
    case QLocale::Japanese: return 932;
    case QLocale::Chinese: return 936; // refined by script in ansiCodePage()
    case QLocale::Korean: return 949;
    default: return 1252;
    }
}

int ansiCodePage()
{
    if (g_cached)
        return g_cached;
    int cp = parseCodePage(qEnvironmentVariable("CARDIMEX_CODEPAGE"));
    if (!cp) {
        QSettings ini(SettingsPaths::iniFilePath(), QSettings::IniFormat);
        cp = parseCodePage(ini.value(QStringLiteral("main/codepage")).toString());
    }
    if (!cp) {
        const QLocale locale = QLocale::system();
        cp = codePageForLanguage(locale.language());
        if (locale.language() == QLocale::Chinese
            && (locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan
                || locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macao))
            cp = 950;
    }
    if (iconvName(cp).isEmpty())
        cp = 1252;
    g_cached = cp;
    return cp;
}

void reset()
{
    g_cached = 0;
}

QByteArray iconvName(int codePage)
{
    if (codePage <= 0)
        return {};
    QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    iconv_close(cd);
    return name;
}

QString toUnicode(const QByteArray &bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    if (!codePage)
        codePage = ansiCodePage();
    QString result;
    if (codePage == 1252 || codePage == 28591) {
        // Common case without iconv: only 0x80-0x9F differ from Latin-1.
        static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                          0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
        result.resize(bytes.size());
        QChar *out = result.data();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            out[i] = (codePage == 1252 && b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
        }
        return result;
    }
    decodeCharset(bytes, iconvName(codePage), result);
    return result;
}

QByteArray fromUnicode(const QString &text, int codePage)
{
    if (text.isEmpty())
        return {};
    if (!codePage)
        codePage = ansiCodePage();
    const QByteArray name = iconvName(codePage);
    QByteArray out;
    if (name.isEmpty() || !convert("UTF-16LE", name.constData(), reinterpret_cast<const char *>(text.utf16()),
                                   static_cast<size_t>(text.size()) * 2, out, QByteArray("?"), 2))
        return text.toLatin1();
    return out;
}

bool decodeCharset(const QByteArray &bytes, const QByteArray &charset, QString &result)
{
    const QByteArray upper = charset.trimmed().toUpper();
    if (upper == "UTF-8" || upper == "UTF8") {
        result = QString::fromUtf8(bytes);
        return true;
    }
    if (upper.isEmpty())
        return false;
    QByteArray out;
    if (!convert(upper.constData(), "UTF-16LE", bytes.constData(), static_cast<size_t>(bytes.size()), out,
                 QByteArray("\xFD\xFF", 2), 1))
        return false;
    result = QString(reinterpret_cast<const QChar *>(out.constData()), out.size() / 2);
    return true;
}

} // namespace CodePage
