// SPDX-License-Identifier: GPL-3.0-or-later
// The work of every start, with or without a window: the first start recorded (and
// reported to the maker's site), the stored language applied, and the quiet update check;
// and the web services the Help menu's commands use. With a window, the report and the
// start-up check wait until it has shown, so that neither delays it; the quiet start (no
// window) runs them at once and waits for them.
#pragma once

#include "WebHelpers.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TAppSettings;

class TStartupWork : public QObject
{
    Q_OBJECT
public:
    // window: the main window, which the dialogs show over and the work waits for;
    // nullptr for the quiet start.
    TStartupWork(TAppSettings &storage, QWidget *window);

    // The whole start-up work in its order (the quiet start's).
    void run();
    // "installed" written at the first start, and the report sent.
    void recordFirstStart();
    // The language stored in the settings file given to the translator; a broken language
    // file leaves the program untranslated.
    void applyStoredLanguage();
    // Qt's translations, the default locale and the layout direction of a language.
    static void applyQtLanguage(const QString &language);
    // The update check (schedule in update/UpdateCheck): at start and silent, after the
    // window has shown; one at a time.
    void checkForUpdate(bool silent, bool atstart);

    // The build's addresses overridden by the settings file ([main] siteurl, producturl,
    // guideurl, webtimeout).
    TWebAddresses webAddresses() const;

private:
    void reportInstallation();
    void startUpdateCheck(bool silent, bool atstart);

    TAppSettings &m_storage;
    QPointer<QWidget> m_window;
    const bool m_quiet;
};

// Opens a web address in the default browser (nothing for an empty one).
void OpenURL(const QString &url);
