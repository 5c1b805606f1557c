// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV conversion of a large vCard file, phase by phase: reading, sorting by display
// name, building the table's text lines, encoding them in the code page, and the whole
// CSV output (table, encoding, file). The whole command, load included, is timed by
// bench_convert_csv.sh, which also checks the table against the expected one.
//
//   python3 ../shared/bench/gen_vcards.py /tmp/bench100k.vcf 100000 --expected /tmp/bench100k.csv
//   CARDIMEX_BENCH_VCF=/tmp/bench100k.vcf build/bench/bench_convert_csv
#include "Conversion.h"
#include "ConversionRequest.h"
#include "vCard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString inputPath()
{
    const QString path = qEnvironmentVariable("CARDIMEX_BENCH_VCF");
    return path.isEmpty() ? QStringLiteral("/tmp/bench100k.vcf") : path;
}

// The file read once and shared by the phases after reading.
const TvCard &loadedCard()
{
    static std::unique_ptr<TvCard> card = [] {
        auto c = std::make_unique<TvCard>();
        c->LoadFromFile(inputPath());
        return c;
    }();
    return *card;
}

bool haveInput(benchmark::State &state)
{
    if (QFile::exists(inputPath()))
        return true;
    state.SkipWithError("no input: set CARDIMEX_BENCH_VCF or generate /tmp/bench100k.vcf with gen_vcards.py");
    return false;
}

void BM_Load(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    for (auto _ : state) {
        TvCard card;
        card.LoadFromFile(inputPath());
        benchmark::DoNotOptimize(card.vContacts().Count());
    }
}

void BM_SortByDisplayName(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const TvCard &card = loadedCard();
    for (auto _ : state)
        benchmark::DoNotOptimize(Conversion::contactsByDisplayName(card));
}

void BM_TableLines(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(loadedCard());
    for (auto _ : state)
        benchmark::DoNotOptimize(Conversion::tableLines(contacts, TFieldChoices::all(), u','));
}

void BM_ContactToLine(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(loadedCard());
    QStringList cells;
    for (auto _ : state) {
        for (const TvContact *contact : contacts)
            ContactToLine(cells, contact, TFieldChoices::all());
        benchmark::DoNotOptimize(cells);
    }
}

void BM_ContactToLineNoBirthDate(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(loadedCard());
    TFieldChoices choices = TFieldChoices::all();
    choices.set(fcBirthdate, false);
    QStringList cells;
    for (auto _ : state) {
        for (const TvContact *contact : contacts)
            ContactToLine(cells, contact, choices);
        benchmark::DoNotOptimize(cells);
    }
}

void BM_TableText(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(loadedCard());
    for (auto _ : state)
        benchmark::DoNotOptimize(Conversion::tableText(contacts, TFieldChoices::all(), u','));
}

void BM_CsvFileBytes(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(loadedCard());
    for (auto _ : state) {
        TCsvOptions options;
        options.codePage = 1252;
        benchmark::DoNotOptimize(Conversion::csvFile(contacts, TFieldChoices::all(), options).bytes);
    }
}

void BM_EncodeText(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const QString text
        = Conversion::tableText(Conversion::contactsByDisplayName(loadedCard()), TFieldChoices::all(), u',');
    for (auto _ : state)
        benchmark::DoNotOptimize(Conversion::encodeText(text, 1252));
}

void BM_CsvBytes(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const QStringList lines
        = Conversion::tableLines(Conversion::contactsByDisplayName(loadedCard()), TFieldChoices::all(), u',');
    for (auto _ : state)
        benchmark::DoNotOptimize(Conversion::encodeText(lines.join(u"\r\n"_qs) + u"\r\n"_qs, 1252));
}

void BM_SaveCsvFile(benchmark::State &state)
{
    if (!haveInput(state))
        return;
    const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(loadedCard());
    QTemporaryDir dir;
    TConversionRequest request;
    request.separator = u',';
    request.encoding = TCsvEncoding::Legacy;
    request.contacts = contacts;
    request.target = dir.filePath(QStringLiteral("out.csv"));
    request.overwrite = true;
    for (auto _ : state)
        Conversion::run(request);
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortByDisplayName)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TableLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContactToLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContactToLineNoBirthDate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TableText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvFileBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveCsvFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
