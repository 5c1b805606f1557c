// SPDX-License-Identifier: GPL-3.0-or-later
// Installing a newer version over the running program's installation (the Auto Update
// dialog's Update Now).
//
// Proceed, step by step; any failure reports through the dialog's failure callback and
// leaves the installation as it was:
//   1. nothing for an installation the package manager owns (IsPackageManaged), nor from
//      an address that is not https;
//   2. a fresh folder only this user may enter (mkdtemp, mode 0700) under the temporary
//      folder, locked while this update runs and removed at the end whatever happens;
//      leftovers of earlier attempts are removed unless another update holds their lock;
//   3. the archive downloaded into it, the window kept alive, with progress and cancel
//      through the dialog, a stall time-out (no byte for 30 s) and an overall deadline;
//   4. the archive's manifest checked (UpdatePackage): signed with the build's public key
//      (none: no update), this product and platform, of exactly the version offered and
//      newer than the running one, its program at the running program's place in the
//      installation (the folder the manifest's paths start from);
//   5. every file of the manifest installed, or none (TInstallTransaction): directly when
//      this user may write each file's folder, else through /usr/bin/pkexec running
//      cardimex-update-install as root, which is fed the verified bytes from memory on its
//      standard input and checks the signature and every file itself;
//   6. the new program started as this user; only then does the running one close.
//
// The same class is the checking half too: one instance per check, created by
// CheckForUpdate, which fetches the version file (DoUpdate) and, when a newer version is
// there, offers it in the Auto Update dialog with Proceed as the Update Now action.
#pragma once
#include "UpdateCheck.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class TSelfUpdater : public QObject
{
    Q_OBJECT
public:
    // --- The check ------------------------------------------------------------------------

    using TFinished = std::function<void(int result)>;

    // The schedule. Stops at once (returns nullptr, nothing fetched, shown or written) when
    // there is no version file address, when a silent check is not due, or when the
    // preferences say not to go on; a declined question writes "lastupdate" and stops too.
    // Otherwise the version file is fetched without blocking the caller and the returned
    // check answers through finished (a TUpdateResult) when it is over, after writing
    // "lastupdate" and, when the user is waiting for it, showing the result message.
    static TSelfUpdater *CheckForUpdate(const TUpdateCheckParams &params, const std::shared_ptr<IUpdateStore> &store,
        const std::shared_ptr<IUpdateUi> &ui, TProceedFactory proceed, QObject *context,
        const TFinished &finished = {});

    // Fetches the version file and, when a newer version is there, shows the Auto Update
    // dialog; answers a TUpdateResult through done.
    void DoUpdate(const TUpdateCheckParams &params, std::function<void(int result)> done);
    // Ends the fetch now (the busy state's Cancel); the check answers urNotChecked.
    void Cancel();

    static QString MajorVersion(const QString &version) { return UpdateVersions::MajorVersion(version); }

    // --- The installation -----------------------------------------------------------------

    // How long a download may go without a byte before it fails, and how long it may take.
    static constexpr int DefaultStallTimeoutMs = 30000;
    static constexpr int DefaultDownloadDeadlineMs = 30 * 60 * 1000;
    // The largest archive accepted.
    static constexpr qint64 MaxArchiveBytes = 1024ll * 1024 * 1024;

    explicit TSelfUpdater(const TUpdateInstall &install);

    // The Update Now action of an offer (for the update check).
    static TProceedFactory ProceedFactory();

    // Downloads, checks and installs the offered version; true when the new program was
    // started (the running one then closes once the current handlers have returned).
    bool Proceed(
        const TUpdateProgressProc &progress, const TUpdateCancelProc &cancel, const TUpdateFailureProc &failure);

    // The running program's file (/proc/self/exe).
    static QString RunningProgramPath();
    // Whether the package manager owns the program at path: it lies under /usr, or a list
    // of installed files in dpkgInfoFolder (/var/lib/dpkg/info/*.list) names it.
    static bool IsPackageManaged(
        const QString &path, const QString &dpkgInfoFolder = QStringLiteral("/var/lib/dpkg/info"));
    // The progress bar's position after received of total bytes (total < 0: not announced).
    static int ProgressPosition(qint64 received, qint64 total);
    // Whether this user may create files in the folder of path (or, when it is missing, in
    // its nearest existing folder).
    static bool CanWriteFolderOf(const QString &path);

    // What the command run as root reads on its standard input, handed over piece by piece
    // through send (false: stop); true when everything was sent.
    using TSend = std::function<bool(QByteArrayView bytes)>;
    using TElevatedInput = std::function<bool(const TSend &send)>;
    // Runs program with the arguments, feeds it input on its standard input (the window
    // kept alive) and waits; its exit code, -1 when it did not run or did not end normally.
    static int RunFeeding(const QString &program, const QStringList &arguments, const TElevatedInput &input);

    // Settings, each with the running program's default; tests replace them.
    QString TargetPath; // the program file to replace (the running program's file)
    QString TemporaryRoot; // where the private folder is made (the temporary folder)
    QByteArray PublicKeyHex; // the build's CARDIMEX_UPDATE_PUBLIC_KEY
    QString DpkgInfoFolder = QStringLiteral("/var/lib/dpkg/info");
    // The command pkexec runs; empty: cardimex-update-install of the installation.
    QString ElevatedInstaller;
    int StallTimeoutMs = DefaultStallTimeoutMs;
    int DownloadDeadlineMs = DefaultDownloadDeadlineMs;
    std::function<bool(const QString &path)> CanWrite; // CanWriteFolderOf
    // Runs a command as root, feeding it input, and waits (the window kept alive); its exit
    // code, -1 when it did not run. Default: /usr/bin/pkexec through RunFeeding.
    std::function<int(const QString &program, const QStringList &arguments, const TElevatedInput &input)> RunElevated;
    // Starts the program detached as this user; true when it started.
    std::function<bool(const QString &path)> StartProgram;
    // Asks the application to close.
    std::function<void()> Quit;

private:
    TSelfUpdater(std::shared_ptr<IUpdateUi> ui, TProceedFactory proceed, QObject *context);
    int offer(const TUpdateCheckParams &params, const TVersionInfo &info);

    std::shared_ptr<IUpdateUi> m_ui;
    TProceedFactory m_proceed;
    QPointer<THttpExchange> m_exchange;
    std::function<void()> m_fetched; // runs when the version file is in (or failed)

    bool download(const QString &archivePath);
    bool install(const QString &archivePath);
    void removeLeftovers() const;
    void fail();

    TUpdateInstall m_install;
    TUpdateProgressProc m_progress;
    TUpdateCancelProc m_cancel;
    TUpdateFailureProc m_failure;
};
