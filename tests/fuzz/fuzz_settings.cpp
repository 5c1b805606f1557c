// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file cardimex.ini as the program reads it at start: any bytes give
// values or defaults, a stored window placement is sound or refused, and a value written
// through the store reads back as written, whatever else the file held.
#include "FuzzTarget.h"

#include "AppSettings.h"
#include "FormPlacement.h"

#include <QFile>
#include <QTemporaryDir>

CARDIMEX_FUZZ_TARGET(settings)
{
    static QTemporaryDir dir;
    static int serial = 0;
    // A new name for every input: the settings of a file name are cached by its time stamp.
    const QString fileName = dir.filePath(QStringLiteral("cardimex-%1.ini").arg(++serial));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    {
        TAppSettings settings(fileName);
        for (const char *key : { "installed", "lastupdate", "language", "codepage", "OpenDir", "SaveDir",
                 "recent\\file0", "recent\\file1", "fmMain\\NormPos" })
            (void)settings.ReadString(QLatin1String(key));
        (void)settings.ReadBoolean(QStringLiteral("checkupdates"), true);
        const std::optional<TFormPlacement> placement
            = TMyFormStorage(settings, QStringLiteral("fmMain")).RestorePlacement();
        if (placement) {
            FUZZ_CHECK(placement->NormalBounds.isValid(), "a stored placement gave empty bounds");
            FUZZ_CHECK(
                placement->ShowCmd >= scNormal && placement->ShowCmd <= scMaximized, "a show state out of range");
            FUZZ_CHECK(placement->PixelsPerInch > 0, "no pixels per inch");
        }
        settings.WriteString(QStringLiteral("language"), QStringLiteral("de-at"));
    }
    {
        TAppSettings settings(fileName);
        FUZZ_CHECK(settings.ReadString(QStringLiteral("language")) == QStringLiteral("de-at"),
            "a value written did not read back: " + settings.ReadString(QStringLiteral("language")).toStdString());
    }
    QFile::remove(fileName);
}
