// SPDX-License-Identifier: GPL-3.0-or-later
// Installing a newer version. See SelfUpdater.h.
#include "SelfUpdater.h"

#include "BuildConfig.h"
#include "UpdateInstaller.h"
#include "UpdatePackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FolderPrefix = QStringLiteral("cardimex-update-");
const QString ArchiveName = QStringLiteral("cardimex.zip");
const QString Pkexec = QStringLiteral("/usr/bin/pkexec");
constexpr qsizetype SendChunkBytes = 1 << 20;

// An open descriptor of folder holding an exclusive lock on it, or -1 when another update
// holds it (or the folder cannot be opened as a folder).
int lockFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The command as root: only when the installer is root's own (a file of root's that no
// one else may change), through pkexec found at its fixed place.
int runWithPkexec(const QString &program, const QStringList &arguments, const TSelfUpdater::TElevatedInput &input)
{
    if (program != Pkexec || arguments.isEmpty())
        return -1;
    struct stat installer;
    if (::lstat(QFile::encodeName(arguments.first()).constData(), &installer) != 0 || !S_ISREG(installer.st_mode)
        || installer.st_uid != 0 || (installer.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return -1;
    return TSelfUpdater::RunFeeding(program, arguments, input);
}

} // namespace

TSelfUpdater::TSelfUpdater(const TUpdateInstall &install)
    : TargetPath(RunningProgramPath())
    , TemporaryRoot(QDir::tempPath())
    , PublicKeyHex(CARDIMEX_UPDATE_PUBLIC_KEY)
    , CanWrite(&TSelfUpdater::CanWriteFolderOf)
    , RunElevated(&runWithPkexec)
    , StartProgram([](const QString &path) { return QProcess::startDetached(path, {}); })
    , Quit([] { QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit); })
    , m_install(install)
{ }

TProceedFactory TSelfUpdater::ProceedFactory()
{
    return [](const TUpdateInstall &install) -> TUpdateProceedProc {
        return [install](const TUpdateProgressProc &progress, const TUpdateCancelProc &cancel,
                   const TUpdateFailureProc &failure) {
            TSelfUpdater updater(install);
            return updater.Proceed(progress, cancel, failure);
        };
    };
}

bool TSelfUpdater::Proceed(
    const TUpdateProgressProc &progress, const TUpdateCancelProc &cancel, const TUpdateFailureProc &failure)
{
    m_progress = progress;
    m_cancel = cancel;
    m_failure = failure;
    // The package manager updates what it installed; only https addresses are fetched.
    if (IsPackageManaged(TargetPath, DpkgInfoFolder) || HttpsAddressOrEmpty(m_install.SetupURL).isEmpty()) {
        fail();
        return false;
    }
    removeLeftovers();
    QByteArray pattern = QFile::encodeName(QDir(TemporaryRoot).filePath(FolderPrefix + QStringLiteral("XXXXXX")));
    if (!mkdtemp(pattern.data())) {
        fail();
        return false;
    }
    const QString folder = QFile::decodeName(pattern);
    // Held until the folder is gone, so that a second update leaves it alone.
    const int lock = lockFolder(folder);
    const auto removeFolder = qScopeGuard([&folder, lock] {
        QDir(folder).removeRecursively();
        if (lock >= 0)
            ::close(lock);
    });
    QString archiveName = QFileInfo(m_install.SetupName).fileName();
    if (archiveName.isEmpty())
        archiveName = ArchiveName;
    const QString archivePath = QDir(folder).filePath(archiveName);
    if (lock < 0 || !download(archivePath) || !install(archivePath) || !StartProgram(TargetPath)) {
        fail();
        return false;
    }
    Quit();
    return true;
}

bool TSelfUpdater::download(const QString &archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QNetworkAccessManager manager;
    QNetworkRequest request { QUrl(m_install.SetupURL) };
    request.setTransferTimeout(StallTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = manager.get(request);
    bool goOn = true;
    bool writeFailed = false;
    bool finished = false;
    bool lateOrRedirected = false;
    qint64 received = 0;
    const auto store = [&] {
        const QByteArray bytes = reply->readAll();
        received += bytes.size();
        if (received > MaxArchiveBytes || file.write(bytes) != bytes.size()) {
            writeFailed = true;
            reply->abort();
        }
    };
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        lateOrRedirected = true;
        reply->abort();
    });
    deadline.start(DownloadDeadlineMs);
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl &url) {
        // Never away from https, whatever the redirect policy allows.
        if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            lateOrRedirected = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, store);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 bytes, qint64 total) {
        if (!goOn || finished)
            return;
        if (m_progress)
            m_progress(ProgressPosition(bytes, total));
        if (m_cancel && m_cancel()) {
            goOn = false;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    if (!reply->isFinished() && !finished)
        loop.exec();
    if (!writeFailed && reply->error() == QNetworkReply::NoError)
        store();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = goOn && !writeFailed && !lateOrRedirected && reply->error() == QNetworkReply::NoError
        && status >= 200 && status < 300;
    return file.flush() && ok;
}

bool TSelfUpdater::install(const QString &archivePath)
{
    UpdatePackage::TPackage package;
    if (!package.Open(archivePath, PublicKeyHex))
        return false;
    const UpdatePackage::TManifest &manifest = package.Manifest();
    // The signed version decides, not the version file: exactly the one offered, and newer
    // than this one (an old release, signed once, is never installed again).
    if (manifest.Version != m_install.Version
        || UpdateVersions::Compare(manifest.Version, m_install.RunningVersion) <= 0)
        return false;
    // The installation this program belongs to: the folder its manifest path starts from.
    const QString suffix = u'/' + manifest.Program;
    if (!TargetPath.endsWith(suffix) || !QFileInfo(TargetPath).isFile())
        return false;
    const QString root = TargetPath.chopped(suffix.size());
    if (root.isEmpty())
        return false;

    bool writable = true;
    for (const UpdatePackage::TFile &file : manifest.Files)
        writable = writable && CanWrite(root + u'/' + file.Path);
    if (writable) {
        // Each file is held in memory once, while it is checked and written.
        TInstallTransaction transaction(root);
        for (const UpdatePackage::TFile &file : manifest.Files) {
            QByteArray bytes;
            if (!package.ReadFile(file, bytes) || !transaction.Stage(file, bytes))
                return false;
        }
        return transaction.Commit();
    }

    const QString installer
        = ElevatedInstaller.isEmpty() ? root + QStringLiteral("/" CARDIMEX_INSTALLER_RELATIVE_PATH) : ElevatedInstaller;
    const TElevatedInput input = [&package, &manifest](const TSend &send) {
        if (!send("cardimex-update-stream 1\n" + QByteArray::number(package.ManifestBytes().size()) + '\n')
            || !send(package.ManifestBytes()) || !send(package.Signature()))
            return false;
        for (const UpdatePackage::TFile &file : manifest.Files) {
            QByteArray bytes;
            if (!package.ReadFile(file, bytes))
                return false;
            for (qsizetype offset = 0; offset < bytes.size(); offset += SendChunkBytes)
                if (!send(QByteArrayView(bytes).sliced(offset, std::min(SendChunkBytes, bytes.size() - offset))))
                    return false;
        }
        return true;
    };
    if (RunElevated(Pkexec, { installer, root, manifest.Version }, input) != 0)
        return false;
    // What root put in place must be what was checked.
    for (const UpdatePackage::TFile &file : manifest.Files) {
        QFile installed(root + u'/' + file.Path);
        if (!installed.open(QIODevice::ReadOnly) || installed.size() != file.Size
            || UpdatePackage::Sha256(installed.readAll()) != file.Sha256)
            return false;
    }
    return true;
}

int TSelfUpdater::RunFeeding(const QString &program, const QStringList &arguments, const TElevatedInput &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::bytesWritten, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&process] { process.readAll(); });
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return -1;
    // The password prompt may stay up a while: the window keeps painting meanwhile, and
    // at most one piece waits in the pipe.
    const TSend send = [&](QByteArrayView bytes) {
        if (process.state() != QProcess::Running)
            return false;
        process.write(bytes.data(), bytes.size());
        while (process.bytesToWrite() > 0 && process.state() == QProcess::Running)
            loop.exec();
        return process.bytesToWrite() == 0;
    };
    input(send);
    process.closeWriteChannel();
    while (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.exitStatus() != QProcess::NormalExit || process.error() == QProcess::FailedToStart)
        return -1;
    return process.exitCode();
}

QString TSelfUpdater::RunningProgramPath()
{
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

bool TSelfUpdater::IsPackageManaged(const QString &path, const QString &dpkgInfoFolder)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString &name : { QFileInfo(path).absoluteFilePath(), canonical }) {
        if (name.isEmpty())
            continue;
        if (name.startsWith(QLatin1String("/usr/")))
            return true;
    }
    // dpkg's lists of installed files, one path a line.
    QDirIterator lists(dpkgInfoFolder, { QStringLiteral("*.list") }, QDir::Files);
    const QByteArray absolute = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray resolved = QFile::encodeName(canonical);
    while (lists.hasNext()) {
        QFile list(lists.next());
        if (!list.open(QIODevice::ReadOnly))
            continue;
        while (!list.atEnd()) {
            QByteArray line = list.readLine();
            if (line.endsWith('\n'))
                line.chop(1);
            if (line == absolute || (!resolved.isEmpty() && line == resolved))
                return true;
        }
    }
    return false;
}

int TSelfUpdater::ProgressPosition(qint64 received, qint64 total)
{
    if (total <= 0 || total < received)
        return 100;
    // received × 100 / total, halves to even.
    qint64 position = received * 100 / total;
    const qint64 twiceRest = 2 * (received * 100 % total);
    if (twiceRest > total || (twiceRest == total && position % 2 == 1))
        ++position;
    return int(position);
}

bool TSelfUpdater::CanWriteFolderOf(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(folder) && folder != QLatin1String("/"))
        folder = QFileInfo(folder).absolutePath();
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

void TSelfUpdater::removeLeftovers() const
{
    // Folders of attempts that ended without cleaning up (a crash, a power cut); the folder
    // of an update still running is locked and stays.
    const QFileInfoList found = QDir(TemporaryRoot)
                                    .entryInfoList({ FolderPrefix + QLatin1Char('*') },
                                        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : found) {
        if (info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        const int lock = lockFolder(info.absoluteFilePath());
        if (lock < 0)
            continue;
        QDir(info.absoluteFilePath()).removeRecursively();
        ::close(lock);
    }
}

void TSelfUpdater::fail()
{
    if (m_failure)
        m_failure();
}
