// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-sign-release: makes the signing key pair of update archives, and the signed
// update archive of a release. Not installed; see "Releasing an update" in README.md.
//
//   cardimex-sign-release keygen SECRET-KEY-FILE
//   cardimex-sign-release pack SECRET-KEY-FILE PROGRAM ARCHIVE.zip
//   cardimex-sign-release verify PUBLIC-KEY-HEX ARCHIVE.zip
//
// The archive holds the program under the archive's name without its extension
// ("cardimex.zip" holds "cardimex") and the program's Ed25519 signature, 64 bytes, as
// "cardimex.sig"; the program checks it with the public key it was built with
// (CARDIMEX_UPDATE_PUBLIC_KEY) before it installs anything.
#include "CardimexError.h"
#include "OutputFile.h"
#include "SelfUpdater.h"
#include "ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: cardimex-sign-release keygen SECRET-KEY-FILE\n"
               "       cardimex-sign-release pack SECRET-KEY-FILE PROGRAM ARCHIVE.zip\n"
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

int pack(const QString &secretKeyFile, const QString &programFile, const QString &archiveFile)
{
    QFile keyFile(secretKeyFile);
    if (!keyFile.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1: %2").arg(secretKeyFile, keyFile.errorString()));
    QByteArray secretKey = QByteArray::fromHex(keyFile.readAll().trimmed());
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return failure(QStringLiteral("%1 holds no secret key").arg(secretKeyFile));
    QFile program(programFile);
    if (!program.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1: %2").arg(programFile, program.errorString()));
    const QByteArray bytes = program.readAll();
    if (bytes.isEmpty() || bytes.size() > TSelfUpdater::MaxProgramBytes)
        return failure(QStringLiteral("%1 is empty or larger than an update may be").arg(programFile));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char *>(bytes.constData()), quint64(bytes.size()),
        reinterpret_cast<const unsigned char *>(secretKey.constData()));
    const QByteArray publicKey = publicKeyOf(secretKey);
    sodium_memzero(secretKey.data(), size_t(secretKey.size()));

    const QString name = QFileInfo(archiveFile).completeBaseName();
    OutputFile::writeAtomically(archiveFile, true, [&](QIODevice &device) {
        TZipArchive zip;
        zip.CreateArchive(device);
        zip.CreateFile(name)->write(bytes);
        zip.CreateFile(name + QStringLiteral(".sig"))->write(signature);
        zip.Close();
    });
    std::printf("%s: %s and %s.sig, signed by %s\n", qPrintable(archiveFile), qPrintable(name), qPrintable(name),
        publicKey.toHex().constData());
    return 0;
}

int verify(const QByteArray &publicKeyHex, const QString &archiveFile)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QFileInfo(archiveFile).fileName());
    if (!folder.isValid() || !QFile::copy(archiveFile, copy))
        return failure(QStringLiteral("cannot read %1").arg(archiveFile));
    const QString programPath = TSelfUpdater::UnzipProgram(copy);
    if (programPath.isEmpty())
        return failure(
            QStringLiteral("%1 holds no program named %2").arg(archiveFile, QFileInfo(copy).completeBaseName()));
    QFile program(programPath);
    QFile signature(programPath + QStringLiteral(".sig"));
    program.open(QIODevice::ReadOnly);
    signature.open(QIODevice::ReadOnly);
    if (!TSelfUpdater::VerifySignature(program.readAll(), signature.readAll(), publicKeyHex))
        return failure(QStringLiteral("%1: the signature is missing or not made with this key").arg(archiveFile));
    std::printf("%s: signature good\n", qPrintable(archiveFile));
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
        if (arguments.size() == 4 && arguments.at(0) == QLatin1String("pack"))
            return pack(arguments.at(1), arguments.at(2), arguments.at(3));
        if (arguments.size() == 3 && arguments.at(0) == QLatin1String("verify"))
            return verify(arguments.at(1).toLatin1(), arguments.at(2));
    } catch (const CardimexError &error) {
        return failure(error.message());
    }
    return usage();
}
