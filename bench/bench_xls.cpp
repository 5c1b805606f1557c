// SPDX-License-Identifier: GPL-3.0-or-later
// XLS writer speed: a workbook of 60,000 contact rows x 22 columns (the converter's table),
// saved as XLS. Filling the cells is measured apart from the save, so the writer's own share
// is visible; "FillAndSave" is what a conversion pays after loading the vCard file.
//
//   bench_xls [--benchmark_repetitions=3]
#include "ExcelFile.h"
#include "RegionalSettings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Contacts = 60000;
constexpr int Columns = 22;

// Texts like the converter's: names in several scripts, e-mails, phone numbers kept as text,
// birth dates, postcodes, empty cells.
QString cellText(int row, int col)
{
    static const QStringList names
        = { QStringLiteral("Anna"), QStringLiteral("Jos\u00e9"), QStringLiteral("\u0416\u0430\u043d\u043d\u0430"),
              QStringLiteral("\u7530\u4e2d"), QStringLiteral("Zo\u00eb"), QStringLiteral("Li") };
    static const QStringList cities = { QStringLiteral("Berlin"), QStringLiteral("S\u00e3o Paulo"),
        QStringLiteral("Paris"), QStringLiteral("Kyiv") };
    const QString &name = names.at(row % names.size());
    switch (col) {
    case 1:
        return name + QStringLiteral(" Example %1").arg(row);
    case 2:
        return name;
    case 3:
        return QStringLiteral("Example %1").arg(row);
    case 5:
        return QStringLiteral("user%1@example.org").arg(row);
    case 7:
    case 8:
        return QStringLiteral("+1 555 %1").arg(1000000 + row * col);
    case 10:
        return QStringLiteral("Company %1").arg(row % 500);
    case 13:
        return QStringLiteral("%1/%2/19%3").arg(row % 12 + 1).arg(row % 28 + 1).arg(50 + row % 50);
    case 15:
        return cities.at(row % cities.size());
    case 16:
        return QString::number(10000 + row % 89999);
    case 17:
        return QStringLiteral("Street %1\nFloor %2").arg(row).arg(row % 9);
    default:
        return row % 3 ? QString() : QStringLiteral("note %1").arg(row % 1000);
    }
}

void fill(TXlsFile &book)
{
    book.StartNewFile();
    for (int col = 1; col <= Columns; ++col)
        book.SetCellFromText(1, col, QStringLiteral("Column %1").arg(col));
    for (int row = 2; row <= Contacts + 1; ++row) {
        for (int col = 1; col <= Columns; ++col)
            book.SetCellFromText(row, col, cellText(row, col));
    }
}

void SaveToMemory(benchmark::State &state)
{
    TXlsFile book;
    fill(book);
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        book.SaveToStream(buffer, TFileFormat::Xls);
        bytes = buffer.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void SaveToFile(benchmark::State &state)
{
    TXlsFile book;
    fill(book);
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state)
        book.SaveToFile(dir.filePath(QStringLiteral("out%1.xls").arg(n++)));
}

void FillAndSave(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        TXlsFile book;
        fill(book);
        book.SaveToFile(dir.filePath(QStringLiteral("out%1.xls").arg(n++)));
    }
}

} // namespace

BENCHMARK(SaveToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(FillAndSave)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TFormatSettings settings;
    settings.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    RegionalSettings::set(settings);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
