// Services of the update subsystem that the main window calls: the installation
// report and the browser opener. Until that subsystem is built they do nothing.
#pragma once

#include <QString>

// Posts the first-start report; never reports a failure.
void ReportInstallation(const QString &url, const QString &appName, const QString &version);
// Opens a web address in the default browser.
void OpenURL(const QString &url);
