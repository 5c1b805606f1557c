// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdatePackage.h"

#include "CardimexError.h"
#include "ZipArchive.h"

#include <QFile>
#include <QSet>
#include <QSysInfo>

#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace UpdatePackage {

namespace {

// Stays silent when the caller passed no error string. Callers join it to false with a comma, so
// one return statement both reports and fails.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// An empty text passes, because all_of holds over an empty range, so callers must check the length
// too. The cast to uchar keeps bytes above 0x7F from reaching isxdigit as negative numbers, which
// is undefined.
bool isHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uchar(c)) != 0; });
}

} // namespace

QString BuildPlatform()
{
    // This is the architecture the build was compiled for, not that of the running kernel.
    // TPackage::Open compares the whole text exactly.
    return QStringLiteral("linux-") + QSysInfo::buildCpuArchitecture();
}

bool IsPlainRelativePath(const QString &path)
{
    // A leading slash would make the path absolute, and a trailing one would name a folder. The
    // limit of 1024 counts UTF-16 units, not bytes.
    if (path.isEmpty() || path.size() > 1024 || path.startsWith(u'/') || path.endsWith(u'/'))
        return false;
    // Format characters are invisible or change the writing direction, so they could make one path
    // look like another when shown.
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\' || c.category() == QChar::Other_Format)
            return false;
    // Whole parts are compared: "a//b" fails on its empty middle part and "a/../b" on "..", while
    // a name such as "..a" passes.
    for (const QStringView part : QStringView(path).split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

// The output is cleared first and filled as lines are read, so after a false return it may hold
// part of a manifest. Use it only after true.
bool ParseManifest(const QByteArray &bytes, TManifest &manifest, QString *error)
{
    manifest = TManifest();
    // The length test comes first and bounds the work below. The required final line break makes
    // the last piece of the split empty, so removeLast drops no content.
    if (bytes.size() > MaxManifestBytes || !bytes.endsWith('\n'))
        return setError(error, QStringLiteral("the manifest is too long or does not end with a line break")), false;
    const QString text = QString::fromUtf8(bytes);
    // Decoding puts a replacement character in place of invalid bytes, so encoding the text again
    // then gives different bytes.
    if (text.toUtf8() != bytes)
        return setError(error, QStringLiteral("the manifest is not UTF-8")), false;
    QStringList lines = text.split(u'\n');
    lines.removeLast();
    if (lines.isEmpty() || lines.first() != QLatin1String("cardimex-update 1"))
        return setError(error, QStringLiteral("the manifest does not begin with \"cardimex-update 1\"")), false;
    QSet<QString> paths;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const auto fail = [&](const QString &why) {
            setError(error, QStringLiteral("manifest line %1: %2").arg(i + 1).arg(why));
            return false;
        };
        // Zero means the line begins with a space, a negative result that it has none. Only the
        // first space separates, so later ones stay in the value.
        const qsizetype space = line.indexOf(u' ');
        if (space <= 0)
            return fail(QStringLiteral("no value"));
        const QString name = line.left(space);
        const QString value = line.mid(space + 1);
        // One form only: the four lines in this order, then the files.
        static const char *const order[] = { "product", "version", "platform", "program" };
        const QLatin1String expected(i <= 4 ? order[i - 1] : "file");
        if (name != expected)
            return fail(QStringLiteral("\"%1\" expected").arg(expected));
        if (name == QLatin1String("file")) {
            const QStringList fields = value.split(u' ');
            if (fields.size() < 4)
                return fail(QStringLiteral("a file line needs a hash, a size, a mode and a path"));
            TFile file;
            // Characters outside Latin-1 become question marks, which isHex refuses. Upper-case
            // digits are refused because FormatManifest writes lower case.
            const QByteArray hash = fields.at(0).toLatin1();
            if (hash.size() != 64 || !isHex(hash) || hash != hash.toLower())
                return fail(QStringLiteral("the hash is not 64 lower-case hex digits"));
            file.Sha256 = QByteArray::fromHex(hash);
            bool ok = false;
            file.Size = fields.at(1).toLongLong(&ok);
            // Writing the number back refuses other spellings of it: "007" parses as 7, but "7" is
            // not "007".
            if (!ok || file.Size < 0 || file.Size > MaxFileBytes || fields.at(1) != QString::number(file.Size))
                return fail(QStringLiteral("the size is not a number up to %1").arg(MaxFileBytes));
            if (fields.at(2) != QLatin1String("644") && fields.at(2) != QLatin1String("755"))
                return fail(QStringLiteral("the mode is neither 644 nor 755"));
            file.Executable = fields.at(2) == QLatin1String("755");
            // The path is everything from the fourth field on, so it may contain spaces: "<hash>
            // 12 644 a b" splits into five fields and gives the path "a b".
            file.Path = value.section(u' ', 3);
            if (!IsPlainRelativePath(file.Path))
                return fail(QStringLiteral("the path is not a plain relative path"));
            if (paths.contains(file.Path))
                return fail(QStringLiteral("the path is named twice"));
            paths.insert(file.Path);
            manifest.Files.append(file);
            continue;
        }
        if (value.isEmpty() || value.contains(u' '))
            return fail(QStringLiteral("the value is empty or holds a space"));
        if (name == QLatin1String("product"))
            manifest.Product = value;
        else if (name == QLatin1String("version"))
            manifest.Version = value;
        else if (name == QLatin1String("platform"))
            manifest.Platform = value;
        else
            manifest.Program = value;
    }
    // Catches a manifest that stops early: with only product and version after the header, the
    // loop ends without an error and Platform is still empty.
    if (manifest.Product.isEmpty() || manifest.Version.isEmpty() || manifest.Platform.isEmpty()
        || manifest.Program.isEmpty())
        return setError(error, QStringLiteral("the manifest lacks product, version, platform or program")), false;
    // This also means that an accepted manifest names at least one file.
    if (!paths.contains(manifest.Program))
        return setError(error, QStringLiteral("the program %1 is not among the files").arg(manifest.Program)), false;
    return true;
}

// Nothing is checked here: the text reads back through ParseManifest only if the fields already
// keep its rules. The order and spelling must match the parser exactly, since it accepts a single
// form.
QByteArray FormatManifest(const TManifest &manifest)
{
    QByteArray text = "cardimex-update 1\n";
    text += "product " + manifest.Product.toUtf8() + '\n';
    text += "version " + manifest.Version.toUtf8() + '\n';
    text += "platform " + manifest.Platform.toUtf8() + '\n';
    text += "program " + manifest.Program.toUtf8() + '\n';
    for (const TFile &file : manifest.Files)
        text += "file " + file.Sha256.toHex() + ' ' + QByteArray::number(file.Size) + ' '
            + (file.Executable ? "755" : "644") + ' ' + file.Path.toUtf8() + '\n';
    return text;
}

bool VerifySignature(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKeyHex)
{
    // Lets the key text carry surrounding white space, such as a final line break.
    const QByteArray hex = publicKeyHex.trimmed();
    // The lengths must be right before the call below, which takes the key and signature as bare
    // pointers and would read past a short buffer. sodium_init returns 1 when it has already run,
    // so only a negative result is a failure.
    if (!isHex(hex) || hex.size() != 2 * crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES
        || sodium_init() < 0)
        return false;
    const QByteArray key = QByteArray::fromHex(hex);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
               reinterpret_cast<const unsigned char *>(key.constData()))
        == 0;
}

QByteArray Sha256(QByteArrayView bytes)
{
    // The buffer needs no clearing because the hash call fills all 32 bytes.
    QByteArray hash(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char *>(hash.data()),
        reinterpret_cast<const unsigned char *>(bytes.data()), quint64(bytes.size()));
    return hash;
}

// Both are defined here because the header only declares TZipArchive, and destroying the
// unique_ptr needs the complete type.
TPackage::TPackage() = default;
TPackage::~TPackage() = default;

bool TPackage::Open(const QString &archivePath, const QByteArray &publicKeyHex, QString *error)
{
    // The old archive goes before its device is replaced below, so it never outlives the file it
    // was opened on.
    m_zip.reset();
    auto file = std::make_unique<QFile>(archivePath);
    if (!file->open(QIODevice::ReadOnly))
        return setError(error, QStringLiteral("cannot read %1: %2").arg(archivePath, file->errorString())), false;
    m_file = std::move(file);
    return Open(*m_file, archivePath, publicKeyHex, error);
}

// The order matters: the signature is checked over the raw manifest bytes before they are parsed,
// and the members that ReadFile and Manifest() rely on are set only after the last check.
bool TPackage::Open(QIODevice &archive, const QString &archivePath, const QByteArray &publicKeyHex, QString *error)
{
    m_zip.reset();
    m_manifest = TManifest();
    m_manifestBytes.clear();
    m_signature.clear();
    auto zip = std::make_unique<TZipArchive>();
    try {
        zip->OpenArchive(archive);
        // The limit is set before each read: 64 KiB for the manifest, then 64 bytes for the
        // signature.
        zip->SetMaxUncompressedSize(quint64(MaxManifestBytes));
        const QString manifestName = QString::fromLatin1(ManifestEntry);
        const QString signatureName = QString::fromLatin1(SignatureEntry);
        if (!zip->Exists(manifestName) || !zip->Exists(signatureName))
            return setError(error, QStringLiteral("%1 holds no manifest and signature").arg(archivePath)), false;
        // The raw bytes and the signature are stored before they are verified, so they can remain
        // set after a false return, while Manifest() is then empty.
        m_manifestBytes = zip->ReadFile(manifestName);
        zip->SetMaxUncompressedSize(crypto_sign_BYTES);
        m_signature = zip->ReadFile(signatureName);
    } catch (const CardimexError &failure) {
        return setError(error, QStringLiteral("%1: %2").arg(archivePath, failure.message())), false;
    }
    if (!VerifySignature(m_manifestBytes, m_signature, publicKeyHex))
        return setError(
                   error, QStringLiteral("%1: the signature is missing or not made with this key").arg(archivePath)),
               false;
    TManifest manifest;
    QString why;
    if (!ParseManifest(m_manifestBytes, manifest, &why))
        return setError(error, QStringLiteral("%1: %2").arg(archivePath, why)), false;
    if (manifest.Product != QLatin1String(Product))
        return setError(error, QStringLiteral("%1 is an update of %2").arg(archivePath, manifest.Product)), false;
    if (manifest.Platform != BuildPlatform())
        return setError(error,
                   QStringLiteral("%1 is made for %2, not %3").arg(archivePath, manifest.Platform, BuildPlatform())),
               false;
    // Only presence is checked here; contents are compared when ReadFile runs. Entries that the
    // manifest does not name are ignored.
    for (const TFile &file : manifest.Files) {
        const TZipEntry *entry = zip->ZipEntries().GetEntryByName(file.Path);
        // The lookup ignores ASCII letter case: the entry must carry exactly the path.
        if (!entry || entry->FileName() != file.Path || entry->IsFolder())
            return setError(error, QStringLiteral("%1 holds no file %2").arg(archivePath, file.Path)), false;
    }
    m_manifest = manifest;
    // A non-null m_zip tells ReadFile that all the checks passed. On an earlier return the local
    // archive is simply destroyed.
    m_zip = std::move(zip);
    return true;
}

bool TPackage::ReadFile(const TFile &file, QByteArray &bytes, QString *error) const
{
    bytes.clear();
    if (!m_zip)
        return setError(error, QStringLiteral("no archive is open")), false;
    try {
        // The limit is this file's size from the manifest. It changes the shared archive object
        // even though the method is const, so each read must set its own.
        m_zip->SetMaxUncompressedSize(quint64(file.Size));
        bytes = m_zip->ReadFile(file.Path);
    } catch (const CardimexError &failure) {
        return setError(error, QStringLiteral("%1: %2").arg(file.Path, failure.message())), false;
    }
    // Size is compared first, so bytes of the wrong length are refused without hashing them.
    if (bytes.size() != file.Size || Sha256(bytes) != file.Sha256) {
        bytes.clear();
        return setError(error, QStringLiteral("%1 is not the file the manifest names").arg(file.Path)), false;
    }
    return true;
}

} // namespace UpdatePackage
