// SPDX-License-Identifier: GPL-3.0-or-later
// Load time of legacy vCard 2.1 files against the same contacts in UTF-8: values tagged
// CHARSET=WINDOWS-1251 (quoted-printable, or 8-bit so that the file is not UTF-8), 8-bit
// values without CHARSET read in the legacy code page (1251 here), and Shift_JIS
// quoted-printable values (a multi-byte set, decoded by iconv). Every file must give the
// contacts the UTF-8 file gives; exit status 1 when one does not.
//
//   bench_vcard_charset [contacts [runs [folder]]]     (defaults: 20000, 5, a temporary folder)
//
// With a folder the files stay there, to be timed with other programs too
// (cardimex-convert <folder>/cp1251-qp.vcf -o /tmp/x.csv --overwrite).
#include "CardimexError.h"
#include "CodePage.h"
#include "vCard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char16_t *const s_cyrillicFirst[] = { u"Иван", u"Мария", u"Алексей", u"Ольга", u"Дмитрий", u"Наталья", u"Сергей",
    u"Елена", u"Андрей", u"Татьяна", u"Юрий", u"Светлана" };
const char16_t *const s_cyrillicLast[] = { u"Иванов", u"Смирнова", u"Кузнецов", u"Попова", u"Васильев", u"Петрова",
    u"Соколов", u"Михайлова", u"Новиков", u"Фёдорова" };
const char16_t *const s_cyrillicCompany[] = { u"ООО «Ромашка»", u"АО Северсталь", u"ИП Громов", u"Завод «Прогресс»" };
const char16_t *const s_cyrillicCity[]
    = { u"Москва", u"Санкт-Петербург", u"Новосибирск", u"Екатеринбург", u"Казань", u"Нижний Новгород" };
const char16_t *const s_japaneseFirst[] = { u"太郎", u"花子", u"一郎", u"美咲", u"健太", u"由美" };
const char16_t *const s_japaneseLast[] = { u"山田", u"佐藤", u"鈴木", u"高橋", u"田中", u"伊藤", u"渡辺" };
const char16_t *const s_japaneseCompany[] = { u"株式会社山田商事", u"東京電機", u"大阪物産株式会社" };
const char16_t *const s_japaneseCity[] = { u"東京都", u"大阪市", u"名古屋市", u"札幌市", u"福岡市" };

template <size_t N> QString pick(const char16_t *const (&list)[N], int i)
{
    return QString::fromUtf16(list[static_cast<size_t>(i) % N]);
}

// The text values of one contact, by property.
struct Contact
{
    QString first, last, company, title, street, city, note;
};

Contact makeContact(int i, bool japanese)
{
    Contact c;
    if (japanese) {
        c.first = pick(s_japaneseFirst, i);
        c.last = pick(s_japaneseLast, i / 6);
        c.company = pick(s_japaneseCompany, i / 3);
        c.title = QStringLiteral(u"部長");
        c.street = QStringLiteral(u"中央区銀座%1丁目").arg(i % 9 + 1);
        c.city = pick(s_japaneseCity, i / 5);
        c.note = QStringLiteral(u"連絡先 %1: 平日の午前中にお電話ください。").arg(i);
    } else {
        c.first = pick(s_cyrillicFirst, i);
        c.last = pick(s_cyrillicLast, i / 12);
        c.company = pick(s_cyrillicCompany, i / 7);
        c.title = QStringLiteral(u"Главный инженер");
        c.street = QStringLiteral(u"ул. Ленина, д. %1").arg(i % 200 + 1);
        c.city = pick(s_cyrillicCity, i / 5);
        c.note = QStringLiteral(u"Контакт %1: звонить в будние дни до обеда, спросить отдел снабжения.").arg(i);
    }
    return c;
}

enum class Form {
    Utf8, // plain UTF-8 values, no CHARSET
    CharsetQp, // CHARSET=...;ENCODING=QUOTED-PRINTABLE
    Charset8Bit, // CHARSET=... with the code page's bytes as they are
    CodePageOnly, // the code page's bytes, no CHARSET: the legacy code page decides
};

// "=CF=F0..." with a soft line break ("=" CR LF) before 76 characters, as phones write.
// A space that would begin a line is written "=20": a line that begins with a space is
// a folded line, whose first space the reader drops.
QByteArray quotedPrintable(const QByteArray &bytes)
{
    QByteArray out;
    int column = 0;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        const bool escaped = (b < 33 && b != ' ') || b == '=' || b > 126;
        if (column + (escaped ? 3 : 1) > 73) {
            out += "=\r\n";
            column = 0;
        }
        const QByteArray piece = escaped || (b == ' ' && column == 0)
            ? "=" + QByteArray::number(b, 16).toUpper().rightJustified(2, '0')
            : QByteArray(1, byte);
        out += piece;
        column += static_cast<int>(piece.size());
    }
    return out;
}

QByteArray property(const char *name, const QString &value, Form form, int codePage, const char *charset)
{
    QByteArray line = name;
    if (form == Form::Utf8)
        return line + ":" + value.toUtf8() + "\r\n";
    const QByteArray bytes = CodePage::fromUnicode(value, codePage);
    if (form == Form::CharsetQp)
        return line + ";CHARSET=" + charset + ";ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(bytes) + "\r\n";
    if (form == Form::Charset8Bit)
        line += QByteArray(";CHARSET=") + charset;
    return line + ":" + bytes + "\r\n";
}

QByteArray makeFile(int count, Form form, bool japanese)
{
    const int codePage = japanese ? 932 : 1251;
    const char *charset = japanese ? "SHIFT_JIS" : "WINDOWS-1251";
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const Contact c = makeContact(i, japanese);
        text += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
        text += property("N", c.last + u';' + c.first + QLatin1String(";;;"), form, codePage, charset);
        text += property("FN", c.first + u' ' + c.last, form, codePage, charset);
        text += property("ORG", c.company, form, codePage, charset);
        text += property("TITLE", c.title, form, codePage, charset);
        text += property("ADR;HOME",
            QLatin1String(";;") + c.street + u';' + c.city + QLatin1String(";;") + QString::number(100000 + i) + u';',
            form, codePage, charset);
        text += "TEL;CELL:+7 900 " + QByteArray::number(1000000 + i) + "\r\n";
        text += "EMAIL;INTERNET:contact" + QByteArray::number(i) + "@example.com\r\n";
        text += property("NOTE", c.note, form, codePage, charset);
        text += "END:VCARD\r\n";
    }
    return text;
}

// The contact's text fields, for comparing two loads.
QStringList fields(const TvContact &c)
{
    QStringList list { c.FirstName(), c.LastName(), c.FullName(), c.Company(), c.JobTitle(), c.Note().join(u'\n') };
    for (const TvAddress *a : c.Addresses())
        list << a->Street << a->City << a->PostCode;
    for (const TvPhone *p : c.PhoneNumbers())
        list << p->PhoneNumber;
    for (const TvEmail *e : c.Emails())
        list << e->EmailAddress;
    return list;
}

struct Timing
{
    double median = 0, best = 0;
};

Timing timeLoads(const QString &fileName, int runs, TvCard &card)
{
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        card.vContacts().Clear();
        QElapsedTimer timer;
        timer.start();
        card.LoadFromFile(fileName);
        seconds.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return { seconds[seconds.size() / 2], seconds.front() };
}

int differences(const TvCard &card, const TvCard &expected)
{
    if (card.vContacts().Count() != expected.vContacts().Count())
        return std::max(1, std::abs(card.vContacts().Count() - expected.vContacts().Count()));
    int count = 0;
    for (int i = 0; i < card.vContacts().Count(); ++i) {
        const QStringList got = fields(*card.vContacts()[i]), want = fields(*expected.vContacts()[i]);
        if (got != want && ++count <= 3)
            std::printf("  contact %d: \"%s\", expected \"%s\"\n", i + 1, qPrintable(got.join(u'|')),
                qPrintable(want.join(u'|')));
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    // The file without CHARSET is read in the legacy code page: make it Windows-1251.
    qputenv("CARDIMEX_CODEPAGE", "1251");
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir temporary;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temporary.path();
    QDir().mkpath(folder);

    const struct
    {
        const char *name;
        Form form;
        bool japanese;
    } files[] = {
        { "utf8.vcf", Form::Utf8, false },
        { "cp1251-qp.vcf", Form::CharsetQp, false },
        { "cp1251-8bit.vcf", Form::Charset8Bit, false },
        { "cp1251-no-charset.vcf", Form::CodePageOnly, false },
        { "utf8-japanese.vcf", Form::Utf8, true },
        { "shift_jis-qp.vcf", Form::CharsetQp, true },
    };
    std::printf("%d contacts, median of %d loads each\n", count, runs);
    int failures = 0;
    double utf8Seconds = 0;
    TvCard utf8Card;
    for (const auto &f : files) {
        const QString fileName = QDir(folder).filePath(QString::fromLatin1(f.name));
        QFile file(fileName);
        const QByteArray bytes = makeFile(count, f.form, f.japanese);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::printf("cannot write %s\n", qPrintable(fileName));
            return 1;
        }
        file.close();
        TvCard card;
        Timing timing;
        try {
            timing = timeLoads(fileName, runs, card);
        } catch (const CardimexError &error) {
            std::printf("%s: load failed: %s\n", f.name, qPrintable(error.message()));
            return 1;
        }
        if (f.form == Form::Utf8) {
            utf8Seconds = timing.median;
            utf8Card.vContacts().Clear();
            utf8Card.vContacts().TakeAll(card.vContacts());
            std::printf("%-22s %6.1f MiB  %.3f s (best %.3f s)\n", f.name, bytes.size() / 1048576.0, timing.median,
                timing.best);
            continue;
        }
        const int wrong = differences(card, utf8Card);
        failures += wrong;
        std::printf("%-22s %6.1f MiB  %.3f s (best %.3f s)  %.2f x UTF-8%s\n", f.name, bytes.size() / 1048576.0,
            timing.median, timing.best, timing.median / utf8Seconds,
            wrong ? "  CONTACTS DIFFER FROM THE UTF-8 FILE" : "");
    }
    return failures == 0 ? 0 : 1;
}
