// SPDX-License-Identifier: GPL-3.0-or-later
// Installing a newer version. See SelfUpdater.h.
#include "SelfUpdater.h"

#include "BuildConfig.h"
#include "OutputFile.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <stdlib.h>
#include <unistd.h>

namespace {

const QString FolderPrefix = QStringLiteral("cardimex-update-");
const QString SignatureSuffix = QStringLiteral(".sig");

// Run by pkexec as root with the verified program ($1) and the installed one ($2): a copy
// beside the target, with its owner and mode, flushed, then renamed over it, so the old
// program keeps working until the rename and nothing else runs as root.
const QString ElevatedCopyScript = QStringLiteral(R"(set -eu
tmp=$(mktemp "${2%/*}/.cardimex-update.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
cat -- "$1" > "$tmp"
chown --reference="$2" -- "$tmp"
chmod --reference="$2" -- "$tmp"
sync -- "$tmp"
mv -f -- "$tmp" "$2"
trap - EXIT
)");

QString runningProgramPath()
{
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

QByteArray readWhole(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    return file.readAll();
}

// The existing target replaced by bytes through a new file beside it, renamed over it;
// QSaveFile gives the new file the old one's mode.
bool replaceFile(const QString &target, const QByteArray &bytes)
{
    try {
        OutputFile::writeAtomically(target, true, [&bytes](QIODevice &file) {
            if (file.write(bytes) != bytes.size())
                throw CardimexError(file.errorString());
        });
    } catch (const CardimexError &) {
        return false;
    }
    return true;
}

void extractEntry(const TZipArchive &zip, const QString &name, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw CardimexError(file.errorString());
    zip.ExtractFile(name, file);
    if (!file.flush())
        throw CardimexError(file.errorString());
}

int runWithPkexec(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    // The password prompt may stay up a while: the window keeps painting meanwhile.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit
        || process.error() == QProcess::FailedToStart)
        return -1;
    return process.exitCode();
}

} // namespace

TSelfUpdater::TSelfUpdater(const TUpdateInstall &install)
    : TargetPath(runningProgramPath())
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
    removeLeftovers();
    QByteArray pattern = QFile::encodeName(QDir(TemporaryRoot).filePath(FolderPrefix + QStringLiteral("XXXXXX")));
    if (!mkdtemp(pattern.data())) {
        fail();
        return false;
    }
    const QString folder = QFile::decodeName(pattern);
    const auto removeFolder = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });

    QString archiveName = QFileInfo(m_install.SetupName).fileName();
    if (archiveName.isEmpty())
        archiveName = QStringLiteral("cardimex.zip");
    const QString archivePath = QDir(folder).filePath(archiveName);
    if (!download(archivePath)) {
        fail();
        return false;
    }
    const QString programPath = UnzipProgram(archivePath);
    const QByteArray program = programPath.isEmpty() ? QByteArray() : readWhole(programPath, MaxProgramBytes);
    const QByteArray signature = programPath.isEmpty() ? QByteArray() : readWhole(programPath + SignatureSuffix, 64);
    if (program.isEmpty() || !VerifySignature(program, signature, PublicKeyHex) || !install(programPath, program)
        || !StartProgram(TargetPath)) {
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
    QNetworkReply *reply = manager.get(request);
    bool goOn = true;
    bool writeFailed = false;
    bool finished = false;
    qint64 received = 0;
    const auto store = [&] {
        const QByteArray bytes = reply->readAll();
        received += bytes.size();
        if (received > MaxProgramBytes || file.write(bytes) != bytes.size()) {
            writeFailed = true;
            reply->abort();
        }
    };
    QEventLoop loop;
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
    const bool ok = goOn && !writeFailed && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    return file.flush() && ok;
}

QString TSelfUpdater::UnzipProgram(const QString &archivePath)
{
    const QFileInfo archive(archivePath);
    const QString name = archive.completeBaseName();
    const QString programPath = archive.dir().filePath(name);
    try {
        TZipArchive zip;
        zip.OpenArchive(archivePath);
        zip.SetMaxUncompressedSize(quint64(MaxProgramBytes));
        extractEntry(zip, name, programPath);
        if (zip.Exists(name + SignatureSuffix)) {
            zip.SetMaxUncompressedSize(crypto_sign_BYTES);
            extractEntry(zip, name + SignatureSuffix, programPath + SignatureSuffix);
        }
    } catch (const CardimexError &) {
        QFile::remove(programPath);
        QFile::remove(programPath + SignatureSuffix);
        return QString();
    }
    return programPath;
}

bool TSelfUpdater::VerifySignature(
    const QByteArray &program, const QByteArray &signature, const QByteArray &publicKeyHex)
{
    const QByteArray hex = publicKeyHex.trimmed();
    const bool isHex = std::all_of(hex.cbegin(), hex.cend(), [](char c) { return std::isxdigit(uchar(c)) != 0; });
    if (!isHex || hex.size() != 2 * crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES
        || sodium_init() < 0)
        return false;
    const QByteArray key = QByteArray::fromHex(hex);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(program.constData()), quint64(program.size()),
               reinterpret_cast<const unsigned char *>(key.constData()))
        == 0;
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

QStringList TSelfUpdater::ElevatedCopyCommand(const QString &source, const QString &target)
{
    return { QStringLiteral("pkexec"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), ElevatedCopyScript,
        QStringLiteral("sh"), source, target };
}

bool TSelfUpdater::CanWriteFolderOf(const QString &path)
{
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
}

bool TSelfUpdater::install(const QString &programPath, const QByteArray &program)
{
    if (!QFileInfo(TargetPath).isFile())
        return false;
    if (CanWrite(TargetPath))
        return replaceFile(TargetPath, program);
    const QStringList command = ElevatedCopyCommand(programPath, TargetPath);
    if (RunElevated(command.first(), command.mid(1)) != 0)
        return false;
    // What root put in place must be what was verified.
    return readWhole(TargetPath, MaxProgramBytes) == program;
}

void TSelfUpdater::removeLeftovers() const
{
    // Folders of attempts that ended without cleaning up (a crash, a power cut).
    const QFileInfoList found = QDir(TemporaryRoot)
                                    .entryInfoList({ FolderPrefix + QLatin1Char('*') },
                                        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : found) {
        if (!info.isSymLink() && info.ownerId() == ::getuid())
            QDir(info.absoluteFilePath()).removeRecursively();
    }
}

void TSelfUpdater::fail()
{
    if (m_failure)
        m_failure();
}

bool TSelfUpdater::CopyMe(const QString &source, const QString &target)
{
    // Only a program is replaced: "cardimex setup ~/.profile" must not overwrite a file
    // that happens to be writable.
    const QFileInfo info(target);
    if (!info.isFile() || !info.isExecutable() || !CanWriteFolderOf(target))
        return false;
    const QByteArray program = readWhole(source, MaxProgramBytes);
    return !program.isEmpty() && replaceFile(target, program);
}

bool TSelfUpdater::StartMe(const QString &path)
{
    const bool rootForAnotherUser
        = ::geteuid() == 0 && (qEnvironmentVariableIsSet("PKEXEC_UID") || qEnvironmentVariableIsSet("SUDO_UID"));
    if (rootForAnotherUser)
        return true;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() && QProcess::startDetached(info.absoluteFilePath(), {});
}
