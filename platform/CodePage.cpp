// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodePage.h"
#include "SettingsPaths.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

namespace {

int g_cached = 0;
int g_chosen = 0; // setAnsiCodePage's, over the environment and the settings

int parseCodePage(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("cp"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok && value > 0 ? value : 0;
}

const iconv_t NoDescriptor = reinterpret_cast<iconv_t>(-1);

// Converts with an open iconv descriptor, from its initial state. Input it cannot
// convert is replaced by the replacement and skipped.
void convertWith(
    iconv_t cd, const char *input, size_t length, QByteArray &output, const QByteArray &replacement, size_t inputUnit)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    output.clear();
    output.resize(static_cast<qsizetype>(length) * 4 + 16);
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
}

// Converts between two iconv encodings; false when iconv cannot open the pair.
bool convert(const char *from, const char *to, const char *input, size_t length, QByteArray &output,
    const QByteArray &replacement, size_t inputUnit)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == NoDescriptor)
        return false;
    convertWith(cd, input, length, output, replacement, inputUnit);
    iconv_close(cd);
    return true;
}

// A character set's name as the cache keys it: trimmed, upper case.
QByteArray charsetKey(QByteArrayView charset)
{
    return charset.trimmed().toByteArray().toUpper();
}

bool isUtf8(const QByteArray &key)
{
    return key == "UTF-8" || key == "UTF8";
}

// iconv's name for a code page: "CP" and the number, but for the ISO 8859 parts, which
// Windows numbers 28591 to 28606 and iconv knows only by their ISO names ("ISO-8859-5").
QByteArray charsetName(int codePage)
{
    const int part = codePage - 28590;
    if (part >= 1 && part <= 16 && part != 12) // ISO 8859-12 was never published
        return "ISO-8859-" + QByteArray::number(part);
    return "CP" + QByteArray::number(codePage);
}

} // namespace

namespace CodePage {

// A character set iconv knows and, when it is single-byte, its table.
struct CharsetEntry
{
    // Opens the set in iconv; known is false when iconv does not know it.
    explicit CharsetEntry(const QByteArray &key)
    {
        iconv_t cd = key.isEmpty() ? NoDescriptor : iconv_open("UTF-16LE", key.constData());
        if (cd == NoDescriptor)
            return;
        known = true;
        auto single = std::make_unique<SingleByteTable>();
        if (single->load(cd))
            table = std::move(single);
        iconv_close(cd);
    }

    bool known = false;
    std::unique_ptr<SingleByteTable> table;
};

namespace {

// The character sets iconv knew, kept for the process: a table is made once, and asking
// again costs a look-up instead of an iconv_open. Null for a set iconv does not know.
// Names come from files, so the sets kept are capped: one past the cap is not decoded.
const CharsetEntry *charsetEntry(const QByteArray &key)
{
    static constexpr size_t s_maxEntries = 512;
    static QMutex mutex;
    static std::map<QByteArray, CharsetEntry> entries;
    QMutexLocker lock(&mutex);
    const auto found = entries.find(key);
    if (found != entries.end())
        return &found->second;
    if (entries.size() >= s_maxEntries)
        return nullptr;
    CharsetEntry entry(key);
    if (!entry.known)
        return nullptr;
    return &entries.emplace(key, std::move(entry)).first->second;
}

const SingleByteTable *tableOf(const QByteArray &key)
{
    const CharsetEntry *entry = charsetEntry(key);
    return entry ? entry->table.get() : nullptr;
}

} // namespace

int codePageForLanguage(int language)
{
    switch (static_cast<QLocale::Language>(language)) {
    case QLocale::Czech:
    case QLocale::Polish:
    case QLocale::Slovak:
    case QLocale::Slovenian:
    case QLocale::Hungarian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
        return 1250;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Serbian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Mongolian:
        return 1251;
    case QLocale::Greek:
        return 1253;
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
    case QLocale::Uzbek:
        return 1254;
    case QLocale::Hebrew:
        return 1255;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Vietnamese:
        return 1258;
    case QLocale::Thai:
        return 874;
    case QLocale::Japanese:
        return 932;
    case QLocale::Chinese:
        return 936; // refined by script in ansiCodePage()
    case QLocale::Korean:
        return 949;
    default:
        return 1252;
    }
}

int chosenCodePage()
{
    const int cp = parseCodePage(qEnvironmentVariable("CARDIMEX_CODEPAGE"));
    if (cp)
        return cp;
    QSettings ini(SettingsPaths::iniFilePath(), QSettings::IniFormat);
    return parseCodePage(ini.value(QStringLiteral("main/codepage")).toString());
}

QByteArray localeCharset()
{
    // The first of these that is set decides, as it does for the C library.
    for (const char *variable : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        const qsizetype dot = value.indexOf('.');
        if (dot < 0)
            return {};
        QByteArray charset = value.mid(dot + 1);
        const qsizetype at = charset.indexOf('@');
        if (at >= 0)
            charset.truncate(at);
        return charset.toUpper();
    }
    return {};
}

bool localeIsUtf8()
{
    const QByteArray charset = localeCharset();
    return charset == "UTF-8" || charset == "UTF8";
}

bool systemIsUtf8()
{
    return !chosenCodePage() && localeIsUtf8();
}

int ansiCodePage()
{
    if (g_cached)
        return g_cached;
    if (g_chosen) {
        g_cached = g_chosen;
        return g_cached;
    }
    int cp = chosenCodePage();
    if (!cp) {
        // A legacy locale that names a Windows code page ("ru_RU.CP1251") keeps it.
        const QByteArray charset = localeCharset();
        if (charset.startsWith("CP"))
            cp = parseCodePage(QString::fromLatin1(charset));
        else if (charset.startsWith("WINDOWS-"))
            cp = parseCodePage(QString::fromLatin1(charset.mid(8)));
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

bool setAnsiCodePage(int codePage)
{
    if (codePage != 0 && iconvName(codePage).isEmpty())
        return false;
    g_chosen = codePage;
    g_cached = 0;
    return true;
}

QByteArray iconvName(int codePage)
{
    if (codePage <= 0)
        return {};
    QByteArray name = charsetName(codePage);
    return charsetEntry(name) ? name : QByteArray();
}

QString toUnicode(const QByteArray &bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    return Decoder::forCodePage(codePage).decode(bytes);
}

QByteArray fromUnicode(const QString &text, int codePage)
{
    if (text.isEmpty())
        return {};
    if (!codePage)
        codePage = ansiCodePage();
    const QByteArray name = iconvName(codePage);
    QByteArray out;
    if (name.isEmpty()
        || !convert("UTF-16LE", name.constData(), reinterpret_cast<const char *>(text.utf16()),
            static_cast<size_t>(text.size()) * 2, out, QByteArray("?"), 2))
        return text.toLatin1();
    return out;
}

bool decodeCharset(const QByteArray &bytes, const QByteArray &charset, QString &result)
{
    Decoder decoder(charset);
    if (!decoder.isValid())
        return false;
    result = decoder.decode(bytes);
    return true;
}

// ---------------------------------------------------------------------------------------
// SingleByteTable

const SingleByteTable *SingleByteTable::forCharset(QByteArrayView charset)
{
    return tableOf(charsetKey(charset));
}

const SingleByteTable *SingleByteTable::forCodePage(int codePage)
{
    return codePage > 0 ? tableOf(charsetName(codePage)) : nullptr;
}

// Byte by byte, each from the initial state and without the flush: a set where one byte
// alone gives no character (a lead byte, a shift, a letter iconv holds back to join with
// a mark) or more than one is not single-byte.
bool SingleByteTable::load(void *iconvDescriptor)
{
    const auto cd = static_cast<iconv_t>(iconvDescriptor);
    for (int byte = 0; byte < 256; ++byte) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char input = static_cast<char>(byte);
        char16_t output[4];
        char *in = &input;
        char *out = reinterpret_cast<char *>(output);
        size_t inLeft = 1, outLeft = sizeof output;
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
            if (errno != EILSEQ)
                return false;
            m_chars[static_cast<size_t>(byte)] = 0xFFFD;
            continue;
        }
        if (inLeft != 0 || outLeft != sizeof output - sizeof(char16_t))
            return false;
        // UTF-16LE, as asked for, whatever the machine's byte order.
        const auto *units = reinterpret_cast<const unsigned char *>(output);
        const auto c = static_cast<char16_t>(units[0] | (units[1] << 8));
        if (c >= 0xD800 && c < 0xE000)
            return false; // half a character: not single-byte
        m_chars[static_cast<size_t>(byte)] = c;
    }
    return true;
}

QString SingleByteTable::decode(QByteArrayView bytes) const
{
    if (bytes.isEmpty())
        return {};
    QString result(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (const char byte : bytes)
        *out++ = m_chars[static_cast<unsigned char>(byte)];
    return result;
}

// ---------------------------------------------------------------------------------------
// Decoder

Decoder::Decoder(QByteArrayView charset)
{
    const QByteArray key = charsetKey(charset);
    if (isUtf8(key)) {
        m_utf8 = true;
        return;
    }
    const CharsetEntry *entry = charsetEntry(key);
    if (entry && entry->table) {
        m_table = entry->table.get();
    } else if (entry) {
        iconv_t cd = iconv_open("UTF-16LE", key.constData());
        if (cd != NoDescriptor)
            m_iconv = cd;
    }
}

Decoder Decoder::forCodePage(int codePage)
{
    if (!codePage)
        codePage = ansiCodePage();
    return codePage > 0 ? Decoder(charsetName(codePage)) : Decoder();
}

Decoder::~Decoder()
{
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

Decoder::Decoder(Decoder &&other) noexcept
    : m_utf8(other.m_utf8)
    , m_table(other.m_table)
    , m_iconv(std::exchange(other.m_iconv, nullptr))
{ }

Decoder &Decoder::operator=(Decoder &&other) noexcept
{
    if (this != &other) {
        if (m_iconv)
            iconv_close(static_cast<iconv_t>(m_iconv));
        m_utf8 = other.m_utf8;
        m_table = other.m_table;
        m_iconv = std::exchange(other.m_iconv, nullptr);
    }
    return *this;
}

QString Decoder::decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    if (m_utf8)
        return QString::fromUtf8(bytes);
    if (m_table)
        return m_table->decode(bytes);
    if (!m_iconv)
        return {};
    QByteArray out;
    convertWith(static_cast<iconv_t>(m_iconv), bytes.data(), static_cast<size_t>(bytes.size()), out,
        QByteArray("\xFD\xFF", 2), 1);
    return QString(reinterpret_cast<const QChar *>(out.constData()), out.size() / 2);
}

void Decoder::appendUtf8(QByteArrayView bytes, QByteArray &out)
{
    if (m_utf8) {
        out.append(bytes);
        return;
    }
    if (!m_table) {
        out.append(decode(bytes).toUtf8());
        return;
    }
    // A table's characters are all in the BMP and none a surrogate: at most 3 bytes each.
    const qsizetype start = out.size();
    out.resize(start + bytes.size() * 3);
    char *to = out.data() + start;
    for (const char byte : bytes) {
        const char16_t c = (*m_table)[static_cast<unsigned char>(byte)];
        if (c < 0x80) {
            *to++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *to++ = static_cast<char>(0xC0 | (c >> 6));
            *to++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *to++ = static_cast<char>(0xE0 | (c >> 12));
            *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *to++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.truncate(to - out.constData());
}

} // namespace CodePage
