// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-sign-release: makes the signing key pair of update archives, and the signed
// update archive of a release. Not installed; see "Releasing an update" in README.md.
//
//   cardimex-sign-release keygen SECRET-KEY-FILE
//   cardimex-sign-release pack SECRET-KEY-FILE VERSION INSTALL-FOLDER ARCHIVE.zip
//   cardimex-sign-release verify PUBLIC-KEY-HEX ARCHIVE.zip
//
// pack takes every file of a staged installation (cmake --install build --prefix FOLDER:
// bin/cardimex, the converter, the language files, ...) and writes the archive the program
// installs (UpdatePackage.h): the signed manifest of this product, VERSION and this
// build's platform, and each file under its path in the installation. verify reads an
// archive with the program's own code, so "good" means the program would install it.
#include "CardimexError.h"
#include "OutputFile.h"
#include "UpdatePackage.h"
#include "ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: cardimex-sign-release keygen SECRET-KEY-FILE\n"
               "       cardimex-sign-release pack SECRET-KEY-FILE VERSION INSTALL-FOLDER ARCHIVE.zip\n"
               "       cardimex-sign-release verify PUBLIC-KEY-HEX ARCHIVE.zip\n",
        stderr);
    return 2;
}

int failure(const QString &message)
{
    std::fprintf(stderr, "cardimex-sign-release: %s\n", qPrintable(message));
    return 1;
}

QByteArray publicKeyOf(const QByteArray &secretKey)
{
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    crypto_sign_ed25519_sk_to_pk(
        reinterpret_cast<unsigned char *>(publicKey.data()), reinterpret_cast<const unsigned char *>(secretKey.data()));
    return publicKey;
}

int keygen(const QString &secretKeyFile)
{
    if (QFileInfo::exists(secretKeyFile))
        return failure(QStringLiteral("%1 exists; a key pair is never overwritten").arg(secretKeyFile));
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_keypair(
        reinterpret_cast<unsigned char *>(publicKey.data()), reinterpret_cast<unsigned char *>(secretKey.data()));
    QFile file(secretKeyFile);
    // Only its owner may read the secret key, from the moment it exists.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(secretKey.toHex() + '\n') != 2 * secretKey.size() + 1 || !file.flush())
        return failure(QStringLiteral("cannot write %1: %2").arg(secretKeyFile, file.errorString()));
    sodium_memzero(secretKey.data(), size_t(secretKey.size()));
    std::printf("%s\n", publicKey.toHex().constData());
    return 0;
}

int pack(const QString &secretKeyFile, const QString &version, const QString &installFolder, const QString &archiveFile)
{
    QFile keyFile(secretKeyFile);
    if (!keyFile.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1: %2").arg(secretKeyFile, keyFile.errorString()));
    QByteArray secretKey = QByteArray::fromHex(keyFile.readAll().trimmed());
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return failure(QStringLiteral("%1 holds no secret key").arg(secretKeyFile));
    const auto wipeKey = [&secretKey] { sodium_memzero(secretKey.data(), size_t(secretKey.size())); };

    UpdatePackage::TManifest manifest;
    manifest.Product = QString::fromLatin1(UpdatePackage::Product);
    manifest.Version = version;
    manifest.Platform = UpdatePackage::BuildPlatform();
    manifest.Program = QStringLiteral("bin/cardimex");
    const QDir root(QFileInfo(installFolder).absoluteFilePath());
    QStringList paths;
    QDirIterator walk(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo info(walk.next());
        if (info.isDir() && !info.isSymLink())
            continue;
        const QString path = root.relativeFilePath(info.absoluteFilePath());
        if (info.isSymLink() || !info.isFile())
            return (
                wipeKey(), failure(QStringLiteral("%1 is not a regular file; an update holds only files").arg(path)));
        if (!UpdatePackage::IsPlainRelativePath(path))
            return (wipeKey(), failure(QStringLiteral("%1: the name cannot be installed").arg(path)));
        paths.append(path);
    }
    paths.sort();
    if (!paths.contains(manifest.Program))
        return (wipeKey(), failure(QStringLiteral("%1 holds no %2").arg(installFolder, manifest.Program)));
    for (const QString &path : std::as_const(paths)) {
        QFile file(root.filePath(path));
        if (!file.open(QIODevice::ReadOnly) || file.size() > UpdatePackage::MaxFileBytes)
            return (
                wipeKey(), failure(QStringLiteral("cannot read %1, or it is larger than an update may be").arg(path)));
        UpdatePackage::TFile entry;
        entry.Path = path;
        entry.Size = file.size();
        entry.Sha256 = UpdatePackage::Sha256(file.readAll());
        entry.Executable = (file.permissions() & QFileDevice::ExeOwner) != 0;
        manifest.Files.append(entry);
    }
    const QByteArray manifestBytes = UpdatePackage::FormatManifest(manifest);
    UpdatePackage::TManifest check;
    QString why;
    if (!UpdatePackage::ParseManifest(manifestBytes, check, &why))
        return (wipeKey(), failure(why));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char *>(manifestBytes.constData()), quint64(manifestBytes.size()),
        reinterpret_cast<const unsigned char *>(secretKey.constData()));
    const QByteArray publicKey = publicKeyOf(secretKey);
    wipeKey();

    OutputFile::writeAtomically(archiveFile, true, [&](QIODevice &device) {
        TZipArchive zip;
        zip.CreateArchive(device);
        zip.CreateFile(QString::fromLatin1(UpdatePackage::ManifestEntry))->write(manifestBytes);
        zip.CreateFile(QString::fromLatin1(UpdatePackage::SignatureEntry))->write(signature);
        for (const UpdatePackage::TFile &file : std::as_const(manifest.Files)) {
            QFile source(root.filePath(file.Path));
            if (!source.open(QIODevice::ReadOnly))
                throw CardimexError(QStringLiteral("cannot read %1: %2").arg(file.Path, source.errorString()));
            const QByteArray bytes = source.readAll();
            if (UpdatePackage::Sha256(bytes) != file.Sha256)
                throw CardimexError(QStringLiteral("%1 changed while it was packed").arg(file.Path));
            zip.CreateFile(file.Path)->write(bytes);
        }
        zip.Close();
    });
    std::printf("%s: %s %s for %s, %lld files, signed by %s\n", qPrintable(archiveFile), UpdatePackage::Product,
        qPrintable(version), qPrintable(manifest.Platform), static_cast<long long>(manifest.Files.size()),
        publicKey.toHex().constData());
    return 0;
}

int verify(const QByteArray &publicKeyHex, const QString &archiveFile)
{
    UpdatePackage::TPackage package;
    QString error;
    if (!package.Open(archiveFile, publicKeyHex, &error))
        return failure(error);
    for (const UpdatePackage::TFile &file : package.Manifest().Files) {
        QByteArray bytes;
        if (!package.ReadFile(file, bytes, &error))
            return failure(QStringLiteral("%1: %2").arg(archiveFile, error));
    }
    std::printf("%s: %s %s for %s, %lld files, signature good\n", qPrintable(archiveFile), UpdatePackage::Product,
        qPrintable(package.Manifest().Version), qPrintable(package.Manifest().Platform),
        static_cast<long long>(package.Manifest().Files.size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (sodium_init() < 0)
        return failure(QStringLiteral("libsodium cannot start"));
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QFile::decodeName(argv[i]);
        return list;
    }();
    try {
        if (arguments.size() == 2 && arguments.at(0) == QLatin1String("keygen"))
            return keygen(arguments.at(1));
        if (arguments.size() == 5 && arguments.at(0) == QLatin1String("pack"))
            return pack(arguments.at(1), arguments.at(2), arguments.at(3), arguments.at(4));
        if (arguments.size() == 3 && arguments.at(0) == QLatin1String("verify"))
            return verify(arguments.at(1).toLatin1(), arguments.at(2));
    } catch (const CardimexError &error) {
        return failure(error.message());
    }
    return usage();
}
