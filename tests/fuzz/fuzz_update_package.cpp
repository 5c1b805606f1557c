// SPDX-License-Identifier: GPL-3.0-or-later
// The update archive as the updater reads it, signed with the tests' fixed key (the seed
// corpus holds an archive of the release tool): any bytes open or are refused with a
// reason; an archive that opens has a manifest of the exact form, this product and
// platform, and each of its files reads back with the manifest's size and SHA-256 or is
// refused with a reason. Whatever the files, installing them into an empty folder puts
// every one in place as read, or leaves the folder empty. The same bytes read as a
// manifest are refused or written back byte for byte.
#include "FuzzTarget.h"

#include "UpdateInstaller.h"
#include "UpdatePackage.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The public key of the tests' fixed signing key (tests/update/UpdateTestKey.h).
const QByteArray FuzzKey = "dde3bccec7f3a66a1115f45d720f4dc135c3ae7c4e22dca38fdb1efd6a495ff8";

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator walk(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(QDir(folder).relativeFilePath(walk.next()));
    files.sort();
    return files;
}

} // namespace

CARDIMEX_FUZZ_TARGET(update_package)
{
    QByteArray bytes = fuzz::bytes(data, size);

    UpdatePackage::TManifest parsed;
    if (UpdatePackage::ParseManifest(bytes, parsed))
        FUZZ_CHECK(UpdatePackage::FormatManifest(parsed) == bytes, "a manifest read does not write back as it was");

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    UpdatePackage::TPackage package;
    QString error;
    if (!package.Open(buffer, QStringLiteral("fuzz.zip"), FuzzKey, &error)) {
        FUZZ_CHECK(!error.isEmpty(), "a refused archive gives no reason");
        return;
    }
    const UpdatePackage::TManifest &manifest = package.Manifest();
    FUZZ_CHECK(
        UpdatePackage::FormatManifest(manifest) == package.ManifestBytes(), "the manifest is not the signed one");
    FUZZ_CHECK(manifest.Product == QLatin1String(UpdatePackage::Product), "another product opens");
    FUZZ_CHECK(manifest.Platform == UpdatePackage::BuildPlatform(), "another platform opens");

    QList<QByteArray> contents;
    bool allRead = true;
    for (const UpdatePackage::TFile &file : manifest.Files) {
        FUZZ_CHECK(UpdatePackage::IsPlainRelativePath(file.Path), "a path that is not plain opens");
        QByteArray content;
        error.clear();
        if (package.ReadFile(file, content, &error)) {
            FUZZ_CHECK(content.size() == file.Size && UpdatePackage::Sha256(content) == file.Sha256,
                "a file read is not the signed one");
        } else {
            FUZZ_CHECK(!error.isEmpty() && content.isEmpty(), "a refused file gives no reason or some bytes");
            allRead = false;
        }
        contents.append(content);
    }
    if (!allRead)
        return;

    QTemporaryDir root;
    if (!root.isValid())
        return;
    bool installed = false;
    {
        TInstallTransaction transaction(root.path());
        bool staged = true;
        for (qsizetype i = 0; i < manifest.Files.size() && staged; ++i)
            staged = transaction.Stage(manifest.Files.at(i), contents.at(i));
        installed = staged && transaction.Commit();
        FUZZ_CHECK(installed || !transaction.Error().isEmpty(), "a failed installation gives no reason");
    }
    if (!installed) {
        FUZZ_CHECK(filesUnder(root.path()).isEmpty(), "a failed installation leaves something behind");
        return;
    }
    for (qsizetype i = 0; i < manifest.Files.size(); ++i) {
        QFile file(root.filePath(manifest.Files.at(i).Path));
        FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == contents.at(i),
            "an installed file is not the one read");
    }
}
