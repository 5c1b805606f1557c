// SPDX-License-Identifier: GPL-3.0-or-later
// The program version text: the file version from the build, followed by "-" and the
// distribution tag of an "origin.txt" beside the program when it holds one.
#pragma once

#include <QString>

namespace VersionInfo {

// The file version the build stamps into the program (the CMake project version).
QString fileVersion();
// The distribution tag from the first line of an origin file: cut to 50 characters,
// trimmed of blanks and control characters; empty when the file is missing or unreadable.
QString originTag(const QString &originFilePath);
// fileVersion, or fileVersion "-" tag when the tag is not empty.
QString versionText(const QString &fileVersion, const QString &tag);
// The version text of the running program (origin.txt looked up beside it), read once.
QString programVersionText();

} // namespace VersionInfo
