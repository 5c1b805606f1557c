// SPDX-License-Identifier: GPL-3.0-or-later
// The signed update archive. It holds a small manifest, its Ed25519 signature and the
// files of one installation under the names the manifest gives them:
//
//   manifest       cardimex-update 1
//                  product cardimex
//                  version 1.2.0
//                  platform linux-x86_64
//                  program bin/cardimex
//                  file <SHA-256, 64 hex digits> <size> <644|755> <path>   (one line a file)
//   manifest.sig   64 bytes: the signature of the manifest's bytes
//   <path>         each file named in the manifest, under exactly that name
//
// Paths are relative to the installation's folder (the one holding bin/), made of plain
// names (no "..", ".", empty part, backslash or control character). Nothing in the archive
// counts before the signature is checked; a file counts only when its size and SHA-256 are
// the ones the manifest gives.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;
class TZipArchive;

namespace UpdatePackage {

inline constexpr const char *ManifestEntry = "manifest";
inline constexpr const char *SignatureEntry = "manifest.sig";
inline constexpr const char *Product = "cardimex";
// The largest file of an update, and the largest manifest.
inline constexpr qint64 MaxFileBytes = 512ll * 1024 * 1024;
inline constexpr qint64 MaxManifestBytes = 64 * 1024;

struct TFile
{
    QString Path; // relative to the installation's folder
    QByteArray Sha256; // 32 bytes
    qint64 Size = 0;
    bool Executable = false; // mode 755, else 644
};

struct TManifest
{
    QString Product;
    QString Version;
    QString Platform;
    QString Program; // the window's program among Files
    QList<TFile> Files;
};

// The platform this build runs on ("linux-x86_64").
QString BuildPlatform();
// Whether path is a plain relative path as described above.
bool IsPlainRelativePath(const QString &path);
// Reads a manifest; false (error set) for anything but the exact form above (its lines in
// that order), a repeated path, a program that is not among the files, or a file over
// MaxFileBytes. What reads back is what FormatManifest writes.
bool ParseManifest(const QByteArray &bytes, TManifest &manifest, QString *error = nullptr);
QByteArray FormatManifest(const TManifest &manifest);
// Whether signature is a valid Ed25519 signature of message by the key (64 hex digits).
bool VerifySignature(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKeyHex);
QByteArray Sha256(QByteArrayView bytes);

// An update archive opened and checked: signature, product and platform.
class TPackage
{
public:
    TPackage();
    ~TPackage();
    // False (error set) when the archive cannot be read, has no manifest or signature, the
    // signature is not by the key, the manifest is malformed, for another product or
    // another platform, or names a file the archive does not hold.
    bool Open(const QString &archivePath, const QByteArray &publicKeyHex, QString *error = nullptr);
    // The same over a device that stays the caller's (and must outlive the package).
    bool Open(QIODevice &archive, const QString &name, const QByteArray &publicKeyHex, QString *error = nullptr);
    const TManifest &Manifest() const { return m_manifest; }
    const QByteArray &ManifestBytes() const { return m_manifestBytes; }
    const QByteArray &Signature() const { return m_signature; }
    // The bytes of one file of the manifest, checked against its size and SHA-256; false
    // (error set, bytes emptied) when they differ or the entry cannot be read.
    bool ReadFile(const TFile &file, QByteArray &bytes, QString *error = nullptr) const;

private:
    std::unique_ptr<QIODevice> m_file;
    std::unique_ptr<TZipArchive> m_zip;
    TManifest m_manifest;
    QByteArray m_manifestBytes;
    QByteArray m_signature;
};

} // namespace UpdatePackage
