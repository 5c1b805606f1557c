// SPDX-License-Identifier: GPL-3.0-or-later
// Installing a newer version over the running program (the Auto Update dialog's Update
// Now), and the "setup" hand-off of the program entry.
//
// Proceed, step by step; any failure reports through the dialog's failure callback and
// leaves the installed program as it was:
//   1. a fresh folder only this user may enter (mkdtemp, mode 0700) under the temporary
//      folder, removed at the end whatever happens (and leftovers of earlier attempts);
//   2. the archive downloaded into it, the window kept alive, with progress and cancel
//      through the dialog and a stall time-out (no byte for 30 s);
//   3. UnzipProgram: the entry named like the archive without its extension ("cardimex")
//      and its detached Ed25519 signature ("cardimex.sig", 64 bytes over the program's
//      bytes), checked against the public key of the build (none: no update);
//   4. the program file replaced: directly when this user may write its folder (a new file
//      beside it, the old file's mode, renamed over it), else through pkexec running a
//      command that only does that copy, as root, and ends;
//   5. the new program started as this user; only then does the running one close.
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
    static TSelfUpdater *CheckForUpdate(const TUpdateCheckParams &params, std::shared_ptr<IUpdateStore> store,
        std::shared_ptr<IUpdateUi> ui, TProceedFactory proceed, QObject *context, TFinished finished = {});

    // Fetches the version file and, when a newer version is there, shows the Auto Update
    // dialog; answers a TUpdateResult through done.
    void DoUpdate(const TUpdateCheckParams &params, std::function<void(int result)> done);
    // Ends the fetch now (the busy state's Cancel); the check answers urNotChecked.
    void Cancel();

    static QString MajorVersion(const QString &version) { return UpdateVersions::MajorVersion(version); }

    // --- The installation -----------------------------------------------------------------

    // How long a download may go without a byte before it fails.
    static constexpr int DefaultStallTimeoutMs = 30000;
    // The largest program file and archive accepted.
    static constexpr qint64 MaxProgramBytes = 512ll * 1024 * 1024;

    explicit TSelfUpdater(const TUpdateInstall &install);

    // The Update Now action of an offer (for the update check).
    static TProceedFactory ProceedFactory();

    // Downloads, checks and installs the offered version; true when the new program was
    // started (the running one then closes once the current handlers have returned).
    bool Proceed(
        const TUpdateProgressProc &progress, const TUpdateCancelProc &cancel, const TUpdateFailureProc &failure);

    // The setup hand-off (program entry: "setup" and a path). CopyMe replaces target, an
    // existing program file, with the program file source as step 4 does without pkexec;
    // false when there is no such program or the user may not write its folder. StartMe starts the program at path; a
    // process that runs as root on behalf of another user (pkexec, sudo) starts nothing and answers true, so that no
    // window ever runs as root.
    static bool CopyMe(const QString &source, const QString &target);
    static bool StartMe(const QString &path);

    // Unpacks the program entry (named like the archive without its extension) and its
    // signature entry ("<name>.sig") into the archive's folder; the program's path, or the
    // empty text when the archive cannot be opened, the entry is missing or damaged.
    static QString UnzipProgram(const QString &archivePath);
    // Whether signature is a valid Ed25519 signature of program by the key (64 hex digits).
    static bool VerifySignature(const QByteArray &program, const QByteArray &signature, const QByteArray &publicKeyHex);
    // The progress bar's position after received of total bytes (total < 0: not announced).
    static int ProgressPosition(qint64 received, qint64 total);
    // The command pkexec runs to put source in place of target: copy beside it, the old
    // file's owner and mode, flush, rename over it (program and arguments).
    static QStringList ElevatedCopyCommand(const QString &source, const QString &target);
    // Whether this user may create files in the folder of path.
    static bool CanWriteFolderOf(const QString &path);

    // Settings, each with the running program's default; tests replace them.
    QString TargetPath; // the program file to replace (the running program's file)
    QString TemporaryRoot; // where the private folder is made (the temporary folder)
    QByteArray PublicKeyHex; // the build's CARDIMEX_UPDATE_PUBLIC_KEY
    int StallTimeoutMs = DefaultStallTimeoutMs;
    std::function<bool(const QString &path)> CanWrite; // CanWriteFolderOf
    // Runs a command as root and waits (the window kept alive); its exit code, -1 when it
    // did not run. Default: pkexec.
    std::function<int(const QString &program, const QStringList &arguments)> RunElevated;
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
    bool install(const QString &programPath, const QByteArray &program);
    void removeLeftovers() const;
    void fail();

    TUpdateInstall m_install;
    TUpdateProgressProc m_progress;
    TUpdateCancelProc m_cancel;
    TUpdateFailureProc m_failure;
};
