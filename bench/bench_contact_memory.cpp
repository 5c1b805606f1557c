// SPDX-License-Identifier: GPL-3.0-or-later
// What a contact costs in memory: the size of an empty TvContact object, the heap an empty
// contact takes (measured by adding 100,000 to a card), the heap of a contact with every
// field given (its texts shared with one model contact, so that only the contact's own
// storage counts), and the peak memory of loading each file named.
//
//   bench_contact_memory [file.vcf ...]
//
// Peak memory is the growth of the process's maximum resident set over its size before
// the load (the peak is reset by /proc/self/clear_refs), with the file's size beside it.
#include "vCard.h"

#include <QFileInfo>

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

static long long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return -1;
}

static void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

int main(int argc, char **argv)
{
    std::printf("sizeof: TvContact %zu (its blocks: texts %zu, items %zu, rare fields %zu), TvEmail %zu, TvPhone %zu, "
                "TvAddress %zu, TPicture %zu, QString %zu, QStringList %zu, TvEmailCollection %zu\n",
        sizeof(TvContact), sizeof(TvContactTexts), sizeof(TvContactItems), sizeof(TvContactRare), sizeof(TvEmail),
        sizeof(TvPhone), sizeof(TvAddress), sizeof(TPicture), sizeof(QString), sizeof(QStringList),
        sizeof(TvEmailCollection));
    {
        constexpr int count = 100000;
        TvCard card;
        card.vContacts().Add(); // the collection's first growth out of the figure
        const size_t before = mallinfo2().uordblks;
        for (int i = 1; i < count; ++i)
            card.vContacts().Add();
        const size_t after = mallinfo2().uordblks;
        std::printf("heap per empty contact (object and the collection's pointer included): %.1f bytes\n",
            double(after - before) / (count - 1));
    }
    {
        constexpr int count = 10000;
        const QString text = QStringLiteral("text");
        TvContact model;
        for (void (TvContact::*set)(QString) : { &TvContact::SetID, &TvContact::SetFirstName, &TvContact::SetLastName,
                 &TvContact::SetMiddleName, &TvContact::SetNamePrefix, &TvContact::SetNameSuffix,
                 &TvContact::SetFullName, &TvContact::SetNickName, &TvContact::SetCompany, &TvContact::SetDepartment,
                 &TvContact::SetJobTitle, &TvContact::SetProfession, &TvContact::SetWebsiteURL, &TvContact::SetSource,
                 &TvContact::SetPhotoURL, &TvContact::SetProdID, &TvContact::SetSortString, &TvContact::SetTimeZone })
            (model.*set)(text);
        model.SetCategories({ text });
        model.SetNote({ text });
        model.SetBirthDay(1);
        model.SetUpdated(1);
        model.GeoLocationRef().Latitude = 1;
        const TPicture photo(QByteArray("\x89PNG"), TGraphicKind::Png);
        model.SetPhoto(&photo);
        TvCard card;
        card.vContacts().reserve(count);
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < count; ++i)
            card.vContacts().Add()->Assign(&model);
        const size_t after = mallinfo2().uordblks;
        std::printf("heap per contact with every field given (item collections empty, texts shared): %.1f bytes\n",
            double(after - before) / count);
    }
    for (int i = 1; i < argc; ++i) {
        malloc_trim(0);
        resetPeak();
        const long long before = statusKiB("VmRSS");
        // The heap's blocks and those large enough to be mapped on their own (a list of a
        // million contacts' pointers), both in use.
        const size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
        TvCard card;
        card.LoadFromFile(QString::fromLocal8Bit(argv[i]));
        const long long peak = statusKiB("VmHWM") - before;
        // The heap the contacts hold once loaded: unlike the peak, the same in every run.
        const double held = (double(mallinfo2().uordblks + mallinfo2().hblkhd) - double(heapBefore)) / 1048576.0;
        const double input = QFileInfo(QString::fromLocal8Bit(argv[i])).size() / 1048576.0;
        std::printf("%s: %d contacts, input %.1f MiB, peak +%.1f MiB (%.2fx the input), %.0f bytes per contact; "
                    "heap held %.1f MiB (%.2fx)\n",
            argv[i], card.vContacts().Count(), input, peak / 1024.0, peak / 1024.0 / input,
            peak * 1024.0 / std::max(1, card.vContacts().Count()), held, held / input);
    }
    return 0;
}
