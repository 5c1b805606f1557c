// SPDX-License-Identifier: GPL-3.0-or-later
// Setting the cells of a large conversion: 100,000 contacts x 22 columns of contact-like
// texts (names in several scripts, e-mail addresses, telephone numbers, streets, postcodes,
// birth dates in the regional short form) through SetCellFromText. Target: at most 1 s.
//
// The texts of each block of rows are built outside the timed part, so only the cell
// setting (detection, shared strings, formats, rows) is measured. The time reported is the
// thread's CPU time of those parts (the figure that does not depend on what else runs on a
// shared machine); wallSeconds gives the elapsed time of the same parts.
//
//   bench_set_cells [--benchmark_repetitions=3]
#include "ExcelFile.h"
#include "RegionalSettings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace {

constexpr int contactCount = 100000;
constexpr int columnCount = 22;
constexpr int blockRows = 1000;

const char16_t *firstNames[] = { u"James", u"Mary", u"José", u"Zoë", u"Jürgen", u"Иван", u"Мария", u"Γιώργος", u"伟",
    u"太郎", u"민준", u"Aisha", u"Priya", u"Liam", u"Olivia", u"Søren" };
const char16_t *lastNames[] = { u"Smith", u"O'Brien", u"Müller", u"Dvořák", u"Иванов", u"Παπαδόπουλος", u"王", u"山田",
    u"김", u"Van der Berg", u"Patel", u"Nguyen", u"García", u"Jäger" };
const char16_t *companies[] = { u"Acme Corp", u"Globex", u"Müller & Söhne GmbH", u"ООО Ромашка", u"株式会社サンプル",
    u"Soylent, Inc.", u"Tyrell; Corp", u"Initech" };
const char16_t *titles[] = { u"Engineer", u"Manager", u"Director of Sales", u"Инженер", u"部長", u"VP, Marketing" };
const char16_t *streets[] = { u"Main St", u"Baker Street", u"Leopoldstraße", u"Rue de Rivoli", u"Тверская улица",
    u"Οδός Ερμού", u"长安街", u"Calle Mayor" };
const char16_t *cities[]
    = { u"Springfield", u"London", u"München", u"Paris", u"Москва", u"Αθήνα", u"北京", u"Sevilla" };
const char16_t *postcodes[]
    = { u"62701", u"NW1 6XE", u"80331", u"75001", u"125009", u"105 63", u"100-0005", u"1100-048" };
const char16_t *countries[]
    = { u"USA", u"United Kingdom", u"Deutschland", u"France", u"Россия", u"Ελλάδα", u"中国", u"España" };

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <size_t N> QString pick(const char16_t *(&pool)[N], quint64 n)
{
    return QString::fromUtf16(pool[n % N]);
}

// A small deterministic generator, so every run sets the same texts.
quint64 nextRandom(quint64 &state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

QString phone(quint64 &state)
{
    return QStringLiteral("+1 (%1) %2-%3")
        .arg(200 + nextRandom(state) % 800)
        .arg(100 + nextRandom(state) % 900)
        .arg(nextRandom(state) % 10000, 4, 10, QChar(u'0'));
}

// One contact's 22 cells, in the converter's column order.
void contactRow(int index, quint64 &state, std::vector<QString> &row)
{
    const QString first = pick(firstNames, nextRandom(state));
    const QString last = pick(lastNames, nextRandom(state));
    const QString user = QStringLiteral("user%1").arg(index);
    const quint64 place = nextRandom(state);
    const bool hasBirthday = nextRandom(state) % 3 != 0;
    row = {
        first + u' ' + last,
        first,
        last,
        nextRandom(state) % 4 == 0 ? QStringLiteral("Bob") : QString(),
        user + QStringLiteral("@example.com"),
        QStringLiteral("%1.%2@corp.example").arg(first).arg(index),
        phone(state),
        phone(state),
        phone(state),
        pick(companies, nextRandom(state)),
        pick(titles, nextRandom(state)),
        QStringLiteral("Software Developer"),
        hasBirthday ? QStringLiteral("%1/%2/%3")
                          .arg(1 + nextRandom(state) % 12, 2, 10, QChar(u'0'))
                          .arg(1 + nextRandom(state) % 28, 2, 10, QChar(u'0'))
                          .arg(1940 + nextRandom(state) % 70)
                    : QString(),
        QStringLiteral("https://www.example.com/~%1").arg(user),
        QStringLiteral("%1 %2").arg(1 + nextRandom(state) % 999).arg(pick(streets, place)),
        pick(cities, place),
        pick(postcodes, place),
        pick(countries, place),
        QStringLiteral("%1 %2\nSuite %3").arg(1 + nextRandom(state) % 99).arg(pick(streets, place + 1)).arg(index % 50),
        pick(cities, place + 1),
        pick(postcodes, place + 1),
        pick(countries, place + 1),
    };
}

void setCellsFromText(benchmark::State &state)
{
    TFormatSettings settings;
    settings.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    RegionalSettings::set(settings);
    std::vector<std::vector<QString>> block(blockRows);
    for (auto _ : state) {
        TXlsFile book;
        book.StartNewFile();
        quint64 random = 0x9E3779B97F4A7C15ull;
        double seconds = 0;
        double wallSeconds = 0;
        for (int base = 0; base < contactCount; base += blockRows) {
            for (int i = 0; i < blockRows; ++i)
                contactRow(base + i, random, block[size_t(i)]);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadSeconds();
            for (int i = 0; i < blockRows; ++i) {
                const std::vector<QString> &row = block[size_t(i)];
                for (int col = 0; col < columnCount; ++col)
                    book.SetCellFromText(base + i + 2, col + 1, row[size_t(col)]);
            }
            seconds += threadSeconds() - cpuStart;
            wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.SetIterationTime(seconds);
        state.counters["wallSeconds"] = wallSeconds;
        state.counters["uniqueStrings"] = book.Model().sst.Count();
        state.counters["cellFormats"] = double(book.Model().cellFormats.size());
    }
    state.SetItemsProcessed(state.iterations() * contactCount * columnCount);
}

BENCHMARK(setCellsFromText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
