// SPDX-License-Identifier: GPL-3.0-or-later
// Load time and peak memory of the vCard reader on a large file, and a check of every
// contact read against the table that shared/bench/gen_vcards.py --expected writes.
//
//   python3 shared/bench/gen_vcards.py /tmp/bench100k.vcf 100000 --expected /tmp/bench100k.csv
//   bench_vcard_load [/tmp/bench100k.vcf [/tmp/bench100k.csv [runs]]]
//
// The file may also be named by CARDIMEX_BENCH_VCF (the table defaults to the same name
// with .csv). Peak memory is the process's maximum resident set after the first load.
// Exit status 1 when a contact disagrees with the table or the file cannot be read.
#include "CardimexError.h"
#include "vCard.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

static double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

static long peakRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One RFC 4180 record per row: fields separated by ",", quoted fields may hold "," and
// doubled quotes.
static std::vector<QStringList> readCsv(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += u'"', ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field), field.clear();
        } else if (c == u'\n') {
            row.append(field), field.clear();
            rows.push_back(row), row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        row.append(field), rows.push_back(row);
    return rows;
}

// The benchmark table's rules: the first item of a kind wins.
static QString firstEmail(const TvContact &c, TvFieldType type)
{
    for (const TvEmail *e : c.Emails())
        if (e->EmailType == type)
            return e->EmailAddress;
    return {};
}

static QString firstPhone(const TvContact &c, TvFieldType type, bool cell)
{
    for (const TvPhone *p : c.PhoneNumbers())
        if (cell ? p->PhoneType.contains(ptCell) : p->FieldType == type)
            return p->PhoneNumber;
    return {};
}

static const TvAddress *firstAddress(const TvContact &c, TvFieldType type)
{
    for (const TvAddress *a : c.Addresses())
        if (a->AddressType == type)
            return a;
    return nullptr;
}

// The birthday as the table writes it (the BDAY text): a date without a year is none.
static QDate expectedBirthDay(const QString &text)
{
    QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? date : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

static QStringList contactRow(const TvContact &c)
{
    const TvAddress *home = firstAddress(c, ftHome);
    const TvAddress *work = firstAddress(c, ftWork);
    auto part = [](const TvAddress *a, const QString TvAddress::*field) { return a ? a->*field : QString(); };
    const QString birthDay = c.BirthDay() != 0 ? DateTime::toDate(c.BirthDay()).toString(Qt::ISODate) : QString();
    return { c.FullName(), c.FirstName(), c.LastName(), c.NickName(), firstEmail(c, ftHome), firstEmail(c, ftWork),
        firstPhone(c, ftHome, false), firstPhone(c, ftHome, true), firstPhone(c, ftWork, false), c.Company(),
        c.JobTitle(), c.Profession(), birthDay, c.WebsiteURL(), part(home, &TvAddress::Street),
        part(home, &TvAddress::City), part(home, &TvAddress::PostCode), part(home, &TvAddress::Country),
        part(work, &TvAddress::Street), part(work, &TvAddress::City), part(work, &TvAddress::PostCode),
        part(work, &TvAddress::Country) };
}

static int compareWithTable(const TvCard &card, const QString &tableName)
{
    const std::vector<QStringList> rows = readCsv(tableName);
    if (rows.empty()) {
        std::printf("no expected table %s: contacts not checked\n", qPrintable(tableName));
        return 0;
    }
    const int expectedCount = static_cast<int>(rows.size()) - 1;
    int mismatches = 0;
    if (card.vContacts().Count() != expectedCount) {
        std::printf("MISMATCH: %d contacts read, the table has %d\n", card.vContacts().Count(), expectedCount);
        ++mismatches;
    }
    const QStringList &header = rows.front();
    for (int i = 0; i < std::min(expectedCount, card.vContacts().Count()); ++i) {
        QStringList expected = rows[static_cast<size_t>(i) + 1];
        const QDate day = expectedBirthDay(expected.value(12));
        expected[12] = day.isValid() ? day.toString(Qt::ISODate) : QString();
        const QStringList got = contactRow(*card.vContacts().at(i));
        for (qsizetype col = 0; col < header.size(); ++col) {
            if (got.value(col) == expected.value(col))
                continue;
            if (++mismatches <= 20)
                std::printf("MISMATCH contact %d, %s: read \"%s\", expected \"%s\"\n", i + 1, qPrintable(header[col]),
                    qPrintable(got.value(col)), qPrintable(expected.value(col)));
        }
    }
    std::printf("checked %d contacts x %lld columns against %s: %d mismatches\n", expectedCount,
        static_cast<long long>(header.size()), qPrintable(tableName), mismatches);
    return mismatches == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString fileName = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("CARDIMEX_BENCH_VCF");
    if (fileName.isEmpty())
        fileName = QStringLiteral("/tmp/bench100k.vcf");
    QString tableName = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (tableName.isEmpty())
        tableName = fileName.left(fileName.size() - QFileInfo(fileName).suffix().size()) + QStringLiteral("csv");
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    const double fileMiB = QFileInfo(fileName).size() / 1048576.0;
    if (fileMiB <= 0) {
        std::printf("cannot read %s; make it with: python3 shared/bench/gen_vcards.py %s 100000 --expected %s\n",
            qPrintable(fileName), qPrintable(fileName), qPrintable(tableName));
        return 1;
    }

    const long baseKiB = peakRssKiB();
    std::vector<double> seconds, cpu;
    TvCard card;
    long loadPeakKiB = 0;
    for (int run = 0; run < runs; ++run) {
        card.vContacts().Clear();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuSeconds();
        try {
            card.LoadFromFile(fileName);
        } catch (const CardimexError &error) {
            std::printf("load failed: %s\n", qPrintable(error.message()));
            return 1;
        }
        seconds.push_back(timer.nsecsElapsed() / 1e9);
        cpu.push_back(cpuSeconds() - cpuStart);
        if (run == 0)
            loadPeakKiB = peakRssKiB();
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("%s: %.1f MiB, %d contacts\n", qPrintable(fileName), fileMiB, card.vContacts().Count());
    std::printf("load time: median %.3f s of %d runs (best %.3f s), %.0f MiB/s\n", median, runs, seconds.front(),
        fileMiB / median);
    std::printf("CPU time (user + system): median %.3f s, best %.3f s\n", cpu[cpu.size() / 2], cpu.front());
    std::printf("peak RSS after first load: %.1f MiB (%.2f x file size; process before loading: %.1f MiB)\n",
        loadPeakKiB / 1024.0, loadPeakKiB / 1024.0 / fileMiB, baseKiB / 1024.0);
    return compareWithTable(card, tableName);
}
