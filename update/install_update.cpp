// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-update-install ROOT VERSION: the command pkexec runs as root when the user may
// not write the installation's folder. It trusts nothing it is given: it reads the update
// from its standard input, checks the manifest's signature with the key it was built with,
// that the manifest is this product's and platform's and of exactly VERSION, and that ROOT
// holds the manifest's program; then it installs the files as they arrive, each checked
// against the manifest, every one or none (TInstallTransaction). Nothing is read from a
// file another user could change. Standard input:
//
//   "cardimex-update-stream 1\n", the manifest's length in decimal and "\n", the manifest,
//   its 64-byte signature, then the bytes of each file in the manifest's order.
//
// ROOT must be the installation the command itself lies in (the tests' build of it, made
// with their own key, takes any ROOT). Exit code 0 when everything is in place, 1 (with a
// line on standard error) otherwise.
#include "BuildConfig.h"
#include "UpdateInstaller.h"
#include "UpdatePackage.h"

#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CARDIMEX_INSTALLER_PUBLIC_KEY
#define CARDIMEX_INSTALLER_PUBLIC_KEY CARDIMEX_UPDATE_PUBLIC_KEY
#endif

namespace {

int failure(const QString &message)
{
    std::fprintf(stderr, "cardimex-update-install: %s\n", qPrintable(message));
    return 1;
}

qint64 readSome(char *buffer, qint64 n)
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size_t(n));
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

bool readExactly(char *buffer, qint64 n)
{
    while (n > 0) {
        const qint64 got = readSome(buffer, n);
        if (got <= 0)
            return false;
        buffer += got;
        n -= got;
    }
    return true;
}

bool readLine(QByteArray &line, int limit)
{
    line.clear();
    char c = 0;
    while (line.size() < limit) {
        if (!readExactly(&c, 1))
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return failure(QStringLiteral("usage: cardimex-update-install ROOT VERSION"));
    if (sodium_init() < 0)
        return failure(QStringLiteral("libsodium cannot start"));
    const QString root = QFile::decodeName(argv[1]);
    const QString version = QFile::decodeName(argv[2]);
    if (!root.startsWith(u'/'))
        return failure(QStringLiteral("%1 is not an absolute path").arg(root));
#ifdef CARDIMEX_INSTALLER_RELATIVE_PATH
    // Only the installation this command belongs to: the folder it lies in, below its path there.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString own = QStringLiteral("/" CARDIMEX_INSTALLER_RELATIVE_PATH);
    if (!self.endsWith(own) || self.chopped(own.size()) != root)
        return failure(QStringLiteral("%1 is not the installation of %2").arg(root, self));
#endif

    QByteArray line;
    if (!readLine(line, 64) || line != "cardimex-update-stream 1")
        return failure(QStringLiteral("the input is not an update stream"));
    bool ok = false;
    if (!readLine(line, 16))
        return failure(QStringLiteral("the input ends early"));
    const qint64 manifestSize = line.toLongLong(&ok);
    if (!ok || manifestSize <= 0 || manifestSize > UpdatePackage::MaxManifestBytes)
        return failure(QStringLiteral("the manifest's length is wrong"));
    QByteArray manifestBytes(manifestSize, Qt::Uninitialized);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    if (!readExactly(manifestBytes.data(), manifestSize) || !readExactly(signature.data(), signature.size()))
        return failure(QStringLiteral("the input ends early"));
    if (!UpdatePackage::VerifySignature(manifestBytes, signature, QByteArrayLiteral(CARDIMEX_INSTALLER_PUBLIC_KEY)))
        return failure(QStringLiteral("the manifest is not signed with the key of this build"));
    UpdatePackage::TManifest manifest;
    QString error;
    if (!UpdatePackage::ParseManifest(manifestBytes, manifest, &error))
        return failure(error);
    if (manifest.Product != QLatin1String(UpdatePackage::Product)
        || manifest.Platform != UpdatePackage::BuildPlatform())
        return failure(QStringLiteral("the update is not for this product and platform"));
    if (manifest.Version != version)
        return failure(QStringLiteral("the update is version %1, not %2").arg(manifest.Version, version));
    struct stat program;
    const QByteArray programPath = QFile::encodeName(root + u'/' + manifest.Program);
    if (::lstat(programPath.constData(), &program) != 0 || !S_ISREG(program.st_mode))
        return failure(QStringLiteral("%1 holds no %2").arg(root, manifest.Program));

    TInstallTransaction transaction(root);
    for (const UpdatePackage::TFile &file : std::as_const(manifest.Files))
        if (!transaction.Stage(file, &readSome))
            return failure(transaction.Error());
    if (!transaction.Commit())
        return failure(transaction.Error());
    return 0;
}
