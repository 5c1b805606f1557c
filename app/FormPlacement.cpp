// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormPlacement.h"

#include "AppSettings.h"

#include <QStringList>

TMyFormStorage::TMyFormStorage(TAppSettings &storage, const QString &section)
    : m_storage(storage)
    , m_section(section)
{ }

QString TMyFormStorage::key(const char *name) const
{
    return m_section + u'\\' + QLatin1String(name);
}

void TMyFormStorage::SavePlacement(const TFormPlacement &placement)
{
    m_storage.WriteString(key("FormVersion"), QStringLiteral("0"));
    m_storage.WriteString(key("ShowCmd"), QString::number(placement.ShowCmd));
    m_storage.WriteString(key("Flags"), QString::number(placement.Flags));
    m_storage.WriteString(key("PixelsPerInch"), QString::number(placement.PixelsPerInch));
    m_storage.WriteString(key("MinMaxPos"), QStringLiteral("-1,-1,-1,-1"));
    m_storage.WriteString(key("NormPos"), FormatBounds(placement.NormalBounds));
}

std::optional<TFormPlacement> TMyFormStorage::RestorePlacement() const
{
    const std::optional<QRect> bounds = ParseBounds(m_storage.ReadString(key("NormPos")));
    if (!bounds)
        return std::nullopt;
    TFormPlacement placement;
    placement.NormalBounds = *bounds;
    bool ok = false;
    const int showCmd = m_storage.ReadString(key("ShowCmd")).toInt(&ok);
    placement.ShowCmd = ok && showCmd >= scNormal && showCmd <= scMaximized ? showCmd : scNormal;
    placement.Flags = m_storage.ReadString(key("Flags")).toInt();
    const int ppi = m_storage.ReadString(key("PixelsPerInch")).toInt(&ok);
    placement.PixelsPerInch = ok && ppi > 0 ? ppi : 96;
    return placement;
}

std::optional<QRect> TMyFormStorage::ParseBounds(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Stored as left, top, right, bottom with right and bottom exclusive.
    if (values[2] <= values[0] || values[3] <= values[1])
        return std::nullopt;
    return QRect(QPoint(values[0], values[1]), QPoint(values[2] - 1, values[3] - 1));
}

QString TMyFormStorage::FormatBounds(const QRect &bounds)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(bounds.left())
        .arg(bounds.top())
        .arg(bounds.left() + bounds.width())
        .arg(bounds.top() + bounds.height());
}
