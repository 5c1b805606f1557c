// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's web services: the addresses in force, the installation report, the
// browser. The report and the start-up update check wait until the window has shown, so
// that neither delays it; in the quiet start (no window) they run at once and are waited for.
#pragma once

#include "WebHelpers.h"

#include <QString>

class TAppSettings;
class TfmCardimex;

// The build's addresses overridden by the settings file ([main] siteurl, producturl,
// guideurl, webtimeout).
TWebAddresses WebAddresses(TAppSettings &storage);
// Posts the first-start report to "/installed" on the maker's site (nothing without one);
// never reports a failure.
void ReportInstallation(TfmCardimex &window, const QString &appName, const QString &version);
// Opens a web address in the default browser.
void OpenURL(const QString &url);
