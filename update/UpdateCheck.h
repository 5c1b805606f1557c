// SPDX-License-Identifier: GPL-3.0-or-later
// The update check: when to look for a newer version (the schedule), the version file on
// the maker's site and how versions compare, and the check itself, which offers a newer
// version through the window's Auto Update dialog. The window's side (the question, the
// busy state, the dialogs, the messages) comes in through IUpdateUi, so nothing here
// needs a widget. Installing the offered version is the Update Now action, made by a
// TProceedFactory that the installer supplies.
#pragma once

#include "VersionFile.h"
#include "WebHelpers.h"

#include "DateTime.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The two preferences of the question dialog: "checkupdates" and "checkupdatesquietly".
struct TUpdateSettings
{
    bool DoChecks = true;
    bool DoQuietly = false;
};

// The Update Now action and the Auto Update dialog's callbacks it calls: progress (0 to
// 100), whether the user asked to stop, and a failure. The action answers true when the
// new version was started (the program then closes).
using TUpdateProgressProc = std::function<void(int position)>;
using TUpdateCancelProc = std::function<bool()>;
using TUpdateFailureProc = std::function<void()>;
using TUpdateProceedProc = std::function<bool(
    const TUpdateProgressProc &progress, const TUpdateCancelProc &cancel, const TUpdateFailureProc &failure)>;

// What installing an offered version needs.
struct TUpdateInstall
{
    QString Version; // the version offered
    QString RunningVersion; // the version of the running program
    QString SetupURL; // the update archive (https only)
    QString SetupName; // its file name in the temporary folder ("cardimex.zip")
};
// Makes the Update Now action for an offer.
using TProceedFactory = std::function<TUpdateProceedProc(const TUpdateInstall &install)>;
// The action used while no installer is plugged in: it reports a failure and answers false.
TUpdateProceedProc FailingProceed();

// What the Auto Update dialog shows. Upgrade: a new major version, offered as a link to
// the upgrade page instead of an installation (Action then opens that page). Package
// managed: an installation the package manager owns, offered as its download page and a
// word on the package manager instead of an installation (Action then opens that page).
struct TUpdateOffer
{
    QString Version;
    QString Description;
    QString LinkLabel;
    QString LinkTarget;
    bool IsUpgrade = false;
    bool IsPackageManaged = false;
    TUpdateProceedProc Action;
};

// Results of a check (DoUpdate).
enum TUpdateResult : quint16 {
    urUpToDate = 0, // no newer version: "The application is up to date"
    urStarted = 1, // the new version was started, the program is closing
    urFailed = 2, // downloading or installing failed: "Updates are not available at this moment"
    urNotChecked = 3, // version file unavailable, Later chosen, or the upgrade page offered
};

// Modal results of the Auto Update dialog.
enum TSelfUpdateAnswer : int { saOK = 1, saCancel = 2, saAbort = 3 };

// The window's side of a check.
class IUpdateUi
{
public:
    virtual ~IUpdateUi() = default;
    // The question dialog; true when the user chose Check. Both preferences are written
    // back on Check and Close, left as they were when the window is closed otherwise.
    virtual bool AskToCheck(TUpdateSettings &settings) = 0;
    // The busy state of a check the user is waiting for; cancel ends the check.
    virtual void BeginChecking(const std::function<void()> &cancel) = 0;
    virtual void EndChecking() = 0;
    // The Auto Update dialog; returns a TSelfUpdateAnswer (saCancel for the upgrade form).
    virtual int ShowUpdate(const TUpdateOffer &offer) = 0;
    // The result of a check the user waited for (urUpToDate or urFailed), said in an
    // information message in the words of the dialog that shows it.
    virtual void ShowResult(int result) = 0;
    // Opens a web address in the browser (the upgrade form's action).
    virtual void OpenURL(const QString &url) = 0;
};

namespace UpdateVersions {

// Compares two version texts part by part at the dots: parts that begin with digits by
// that number (then by what follows it, as text), a part without digits after every
// numbered one, as text. A version that is a proper prefix of the other is the smaller:
// 1.0.10 > 1.0.9, 10.0 > 9.5, 2.1.0 > 2.1. Returns <0, 0 or >0.
int Compare(const QString &a, const QString &b);
// The text before the first "."; a version without a dot is all major part.
QString MajorVersion(const QString &version);

} // namespace UpdateVersions

namespace UpdateSchedule {

// Whether a silent check is due: more than 30 days since the day number in lastUpdate
// (absent or not a whole number: taken as 31 days ago).
bool IsDue(TDateTime now, const QString &lastUpdate);

struct TStep
{
    bool GoOn = false;
    bool Ask = false;
};
// silent false: go on and ask; silent at start: go on, without asking, when DoQuietly;
// silent later: go on and ask when not DoQuietly.
TStep Decide(bool silent, bool atstart, const TUpdateSettings &settings);

} // namespace UpdateSchedule

// What the window passes to a check.
struct TUpdateCheckParams
{
    bool Silent = true;
    bool AtStart = true;
    QString AppName; // "Cardimex"
    QString Version; // the running version
    QString VersionURL; // the version file (https only); otherwise no check at all
    QString SetupURL; // the update archive (https only)
    QString SetupName; // "cardimex.zip"
    QString ProductURL; // the product's download page (the update form's link)
    QString UpgradeURL; // the upgrade page (the upgrade form's link)
    bool PackageManaged = false; // the package manager owns the running program
    int TimeoutMs = DefaultWebTimeoutMs;
};
