// SPDX-License-Identifier: GPL-3.0-or-later
// A window's placement kept in the settings file under its own section ("fmMain"):
// FormVersion, ShowCmd, Flags, PixelsPerInch, MinMaxPos ("%d,%d,%d,%d") and NormPos
// (left, top, right, bottom of the normal bounds). No widgets here: the window turns
// its geometry into a TFormPlacement and back.
#pragma once

#include <QRect>
#include <QString>

#include <optional>

class TAppSettings;

enum TShowCmd { scNormal = 1, scMinimized = 2, scMaximized = 3 };

struct TFormPlacement
{
    int ShowCmd = scNormal;
    int Flags = 0;
    int PixelsPerInch = 96;
    QRect NormalBounds; // outer bounds of the window in its normal state
};

class TMyFormStorage
{
public:
    // Keeps the placement under section (e.g. "fmMain") of storage (not owned).
    TMyFormStorage(TAppSettings &storage, const QString &section);

    void SavePlacement(const TFormPlacement &placement);
    // The stored placement, or nothing when none (or a malformed one) is stored.
    std::optional<TFormPlacement> RestorePlacement() const;

    // "1,2,3,4" -> left 1, top 2, right 3, bottom 4; nothing when malformed.
    static std::optional<QRect> ParseBounds(const QString &text);
    static QString FormatBounds(const QRect &bounds);

private:
    QString key(const char *name) const;

    TAppSettings &m_storage;
    QString m_section;
};
