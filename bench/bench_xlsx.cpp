// SPDX-License-Identifier: GPL-3.0-or-later
// XLSX save speed: a workbook of 100,000 rows x 22 columns, filled the way the converter
// fills it (SetCellFromText with names, e-mails, telephones, dates, blanks), then saved.
// The fill and the save are measured apart; the save also reports the growth of the peak
// resident memory, which stays flat because every part is streamed.
//
//   build-xlsx/bench/bench_xlsx [--benchmark_filter=Save]
#include "ExcelFile.h"
#include "RegionalSettings.h"
#include "XlsxWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int Rows = 100'000;
constexpr int Columns = 22;

long peakResidentKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The text of one cell: a mix like a real address book (about a third of the cells empty).
QString cellText(int row, int col)
{
    static const char *const given[] = { "Anna", "Jürgen", "Zoë", "Łukasz", "María", "John", "Chen", "Olga" };
    static const char *const family[] = { "Smith", "Müller", "Kowalski", "García", "Ivanova", "Nakamura" };
    switch (col) {
    case 1:
        return QString::fromUtf8(given[row % 8]);
    case 2:
        return QString::fromUtf8(family[row % 6]);
    case 3:
        return QStringLiteral("%1 %2").arg(QString::fromUtf8(given[row % 8]), QString::fromUtf8(family[row % 6]));
    case 4:
        return QStringLiteral("contact%1@example.com").arg(row);
    case 5:
        return QStringLiteral("+1555%1").arg(row, 7, 10, QChar(u'0'));
    case 6:
        return row % 3 ? QStringLiteral("+4930%1").arg(row * 7, 8, 10, QChar(u'0')) : QString();
    case 7:
        return QStringLiteral("%1 Main Street\nSpringfield").arg(row % 997);
    case 8:
        return QStringLiteral("%1/%2/19%3").arg(row % 12 + 1).arg(row % 28 + 1).arg(row % 90 + 10);
    case 9:
        return QStringLiteral("Example Corp %1").arg(row % 250);
    default:
        return (row + col) % 3 ? QStringLiteral("Note %1-%2").arg(row % 5000).arg(col) : QString();
    }
}

void fill(TXlsFile &book)
{
    book.StartNewFile();
    for (int row = 1; row <= Rows; ++row) {
        for (int col = 1; col <= Columns; ++col)
            book.SetCellFromText(row, col, cellText(row, col));
    }
}

void BM_FillWorkbook(benchmark::State &state)
{
    RegionalSettings::set(TFormatSettings());
    for (auto _ : state) {
        TXlsFile book;
        fill(book);
        benchmark::DoNotOptimize(book.Model().sst.Count());
    }
}

void BM_SaveXlsx(benchmark::State &state)
{
    RegionalSettings::set(TFormatSettings());
    TXlsFile book;
    fill(book);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xlsx"));
    const long before = peakResidentKb();
    qint64 size = 0;
    for (auto _ : state) {
        QFile::remove(path);
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        WriteXlsx(book.Model(), file, false, false);
        size = file.size();
    }
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["peak_growth_MB"] = double(peakResidentKb() - before) / 1024.0;
    state.counters["cells_per_s"]
        = benchmark::Counter(double(Rows) * Columns, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_FillWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
