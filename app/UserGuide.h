// SPDX-License-Identifier: GPL-3.0-or-later
// The user guide that Help opens: the online guide when the settings name one (guideurl),
// else the short HTML guide installed with the program (share/cardimex/help/index.html,
// or help/index.html beside the program in the build folder), opened with the desktop's
// browser through the UI services, so that tests record what would be opened.
#pragma once

#include <QString>
#include <QStringList>

namespace UserGuide {

// The places the installed guide is looked for, in order, for a program in programFolder.
QStringList installedGuideCandidates(const QString &programFolder);
// The first of those that exists; empty when the guide is not installed.
QString installedGuide(const QString &programFolder);
// What Help opens: the online guide's address when one is set, else the installed
// guide's file URL; empty when there is neither.
QString guideAddress(const QString &onlineGuide, const QString &programFolder);
// Opens the guide for the running program (UiServices::OpenURL). Without either guide,
// or when nothing could be started, it says so in a message and returns false.
bool openGuide(const QString &onlineGuide);
bool openGuide(const QString &onlineGuide, const QString &programFolder);

} // namespace UserGuide
