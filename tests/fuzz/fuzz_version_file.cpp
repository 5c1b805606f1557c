// SPDX-License-Identifier: GPL-3.0-or-later
// The version file as the update check reads it: any bytes decode, and the version and the
// description found are single lines of the decoded text, each found after a name.
#include "FuzzTarget.h"

#include "VersionFile.h"

CARDIMEX_FUZZ_TARGET(version_file)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString text = DecodeVersionFile(bytes);
    const TVersionInfo info = ParseVersionFile(bytes);
    for (const QString *value : { &info.Version, &info.Description }) {
        FUZZ_CHECK(!value->contains(u'\r') && !value->contains(u'\n'), "a value spans lines");
        FUZZ_CHECK(text.contains(*value), "a value is not in the decoded text");
    }
    if (!info.Version.isEmpty())
        FUZZ_CHECK(text.contains(QStringLiteral("=") + info.Version, Qt::CaseSensitive), "the version follows no name");
}
