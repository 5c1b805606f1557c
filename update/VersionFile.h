// SPDX-License-Identifier: GPL-3.0-or-later
// The version file on the maker's site: name=value lines, names without regard to letter
// case, the first of a name winning, values untrimmed. What it says is only an offer: the
// update installs the version its signed manifest names.
#pragma once

#include <QByteArray>
#include <QString>

struct TVersionInfo
{
    QString Version; // "version"; empty when missing
    QString Description; // "description"
};
// UTF-8 (a byte-order mark skipped); the legacy code page only when the bytes are not UTF-8.
QString DecodeVersionFile(const QByteArray &bytes);
TVersionInfo ParseVersionFile(const QByteArray &bytes);
