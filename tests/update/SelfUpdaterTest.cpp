// SPDX-License-Identifier: GPL-3.0-or-later
// Installing a newer version against a loopback https server: a stand-in installation in
// a temporary folder (the window's program, the converter, a language file) is replaced
// whole and its program started (the new stand-in records its arguments), and every way
// the update can fail or be attacked leaves every file of it untouched with nothing left
// in the temporary folder. The root-side step runs as this user: a fake pkexec that runs
// the installer built with the tests' key (cardimex-update-install-testkey).
#include "SelfUpdater.h"
#include "BuildConfig.h"
#include "HttpTestServer.h"
#include "TestConfig.h"
#include "UpdateInstaller.h"
#include "UpdatePackage.h"
#include "UpdateTestKey.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<QString, QByteArray>>;
using Files = std::map<QString, QByteArray>; // path in the installation: bytes

const QString Installer = QStringLiteral(CARDIMEX_BINARY_DIR "/tests/cardimex-update-install-testkey");

QByteArray zipOf(const Entries &entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TZipArchive zip;
    zip.CreateArchive(buffer);
    for (const auto &[name, data] : entries)
        zip.CreateFile(name)->write(data);
    zip.Close();
    return buffer.data();
}

bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.setPermissions(mode);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QFileDevice::Permissions Mode755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
const QFileDevice::Permissions Mode644 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
    | QFileDevice::ReadOther | QFileDevice::ReadUser | QFileDevice::WriteUser;

bool isProgramPath(const QString &path)
{
    return path.startsWith(QLatin1String("bin/"));
}

// Every file under folder (links included, not followed) with its bytes.
Files filesUnder(const QString &folder)
{
    Files files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info(path);
        files[QDir(folder).relativeFilePath(path)]
            = info.isSymLink() ? "link to " + QFile::encodeName(info.symLinkTarget()) : readFile(path);
    }
    return files;
}

// What an archive should hold; the tests change one thing to make it bad.
struct Release
{
    QString product = QStringLiteral("cardimex");
    QString version = QStringLiteral("2.0");
    QString platform = UpdatePackage::BuildPlatform();
    QString program = QStringLiteral("bin/cardimex");
    Files files;
    std::map<QString, QByteArray> replaceEntry; // an entry's bytes other than the manifest says
    QList<QString> leaveOut; // entries named in the manifest but not in the archive
    std::map<QString, QString> renameEntry; // an entry under another name than the manifest's

    QByteArray manifest() const
    {
        UpdatePackage::TManifest m;
        m.Product = product;
        m.Version = version;
        m.Platform = platform;
        m.Program = program;
        for (const auto &[path, bytes] : files) {
            UpdatePackage::TFile file;
            file.Path = path;
            file.Size = bytes.size();
            file.Sha256 = UpdatePackage::Sha256(bytes);
            file.Executable = isProgramPath(path);
            m.Files.append(file);
        }
        return UpdatePackage::FormatManifest(m);
    }
    QByteArray archive(const TestSigningKey &key) const
    {
        const QByteArray text = manifest();
        Entries entries { { "manifest", text }, { "manifest.sig", key.sign(text) } };
        for (const auto &[path, bytes] : files) {
            if (leaveOut.contains(path))
                continue;
            const auto renamed = renameEntry.find(path);
            const auto replaced = replaceEntry.find(path);
            entries.push_back({ renamed == renameEntry.end() ? path : renamed->second,
                replaced == replaceEntry.end() ? bytes : replaced->second });
        }
        return zipOf(entries);
    }
};

// What one Proceed reported through the dialog's callbacks.
struct Outcome
{
    bool started = false;
    int failures = 0;
    QList<int> positions;
};

class SelfUpdaterTest : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.isListening()) << "the https test server needs Qt's TLS backend";
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("tmp")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("dpkg")));
        root = folder.filePath(QStringLiteral("opt/cardimex"));
        target = root + QStringLiteral("/bin/cardimex");
        temporaryRoot = folder.filePath(QStringLiteral("tmp"));
        record = folder.filePath(QStringLiteral("started.txt"));
        oldFiles = { { "bin/cardimex", "#!/bin/sh\necho old\n" },
            { "bin/cardimex-convert", "#!/bin/sh\necho old converter\n" },
            { "share/cardimex/lng/de.lng", "[TfmSelfUpdate]\n31001=Alt\n" } };
        for (const auto &[path, bytes] : oldFiles)
            ASSERT_TRUE(writeFile(root + u'/' + path, bytes, isProgramPath(path) ? Mode755 : Mode644));
        // The new version: a program that records how it was started, a new converter, the
        // language file changed and one more.
        release.files = { { "bin/cardimex", "#!/bin/sh\necho \"$# $*\" > '" + QFile::encodeName(record) + "'\n" },
            { "bin/cardimex-convert", "#!/bin/sh\necho new converter\n" },
            { "share/cardimex/lng/de.lng", "[TfmSelfUpdate]\n31001=Neu\n" },
            { "share/cardimex/lng/fr.lng", "[TfmSelfUpdate]\n31001=Nouveau\n" } };
    }

    std::unique_ptr<TSelfUpdater> updater(const QString &offered = QStringLiteral("2.0"),
        const QString &running = QStringLiteral("1.0"), const QString &url = QString())
    {
        TUpdateInstall install;
        install.Version = offered;
        install.RunningVersion = running;
        install.SetupURL = url.isEmpty() ? server.url(QStringLiteral("/downloads/cardimex.zip")) : url;
        install.SetupName = QStringLiteral("cardimex.zip");
        auto result = std::make_unique<TSelfUpdater>(install);
        result->TargetPath = target;
        result->TemporaryRoot = temporaryRoot;
        result->PublicKeyHex = key.publicHex();
        result->DpkgInfoFolder = folder.filePath(QStringLiteral("dpkg"));
        result->ElevatedInstaller = Installer;
        result->StallTimeoutMs = 2000;
        result->Quit = [this] { ++quits; };
        return result;
    }

    // A new program that was started writes its record on its own time: wait for it, or the
    // folder's removal can run beside that write and leave the folder behind.
    void TearDown() override
    {
        if (programMayRun)
            newProgramStarted();
    }

    void serve(const QByteArray &archive)
    {
        server.route("/downloads/cardimex.zip", THttpTestReply::ok(archive, "application/zip"));
    }
    void serveRelease() { serve(release.archive(key)); }

    Outcome proceed(
        TSelfUpdater &updater, const std::function<bool()> &cancel = [] { return false; })
    {
        Outcome outcome;
        outcome.started = updater.Proceed([&outcome](int position) { outcome.positions.append(position); }, cancel,
            [&outcome] { ++outcome.failures; });
        programMayRun = programMayRun || outcome.started;
        return outcome;
    }

    // The new stand-in ran (it records its arguments: none).
    bool newProgramStarted() const
    {
        return HttpTestServer::waitUntil([this] { return readFile(record).endsWith('\n'); }, 5000);
    }

    void expectInstalled(const Files &files, const char *what)
    {
        EXPECT_EQ(filesUnder(root), files) << what;
        for (const auto &[path, bytes] : files)
            EXPECT_EQ(QFile::permissions(root + u'/' + path), isProgramPath(path) ? Mode755 : Mode644)
                << what << ' ' << path.toStdString();
    }

    void expectNothingChanged(const Outcome &outcome, const char *what)
    {
        EXPECT_FALSE(outcome.started) << what;
        EXPECT_GE(outcome.failures, 1) << what;
        expectInstalled(oldFiles, what); // every old file, nothing beside them
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/share/cardimex/lng/fr.lng"))) << what;
        EXPECT_EQ(QDir(temporaryRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << what;
        EXPECT_FALSE(QFile::exists(record)) << what;
        EXPECT_EQ(quits, 0) << what;
    }

    // A fake pkexec: runs the command it was given as this user, after before() (the
    // attacker's moment: the password prompt).
    void elevateAsThisUser(TSelfUpdater &engine, const std::function<void()> &before = {})
    {
        engine.CanWrite = [](const QString &) { return false; };
        engine.RunElevated = [this, before](const QString &program, const QStringList &arguments,
                                 const TSelfUpdater::TElevatedInput &input) {
            elevatedProgram = program;
            elevatedArguments = arguments;
            if (before)
                before();
            return TSelfUpdater::RunFeeding(arguments.first(), arguments.mid(1), input);
        };
    }

    QTemporaryDir folder;
    HttpTestServer server { HttpTestServer::Https };
    TestSigningKey key;
    QString root;
    QString target;
    QString temporaryRoot;
    QString record;
    Files oldFiles;
    Release release;
    int quits = 0;
    bool programMayRun = false;
    QString elevatedProgram;
    QStringList elevatedArguments;
};

} // namespace

TEST_F(SelfUpdaterTest, SignedUpdateReplacesEveryFileOfTheInstallationAndStartsIt)
{
    THttpTestReply reply = THttpTestReply::ok(release.archive(key), "application/zip");
    reply.chunkBytes = 100;
    reply.chunkDelayMs = 5;
    server.route("/downloads/cardimex.zip", reply);
    auto engine = updater();
    int ticks = 0; // the window's timers keep running during the download
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(2);

    const Outcome outcome = proceed(*engine);

    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.failures, 0);
    expectInstalled(release.files, "direct");
    ASSERT_TRUE(newProgramStarted());
    EXPECT_EQ(readFile(record), "0 \n");
    EXPECT_EQ(quits, 1);
    EXPECT_GT(ticks, 0);
    ASSERT_FALSE(outcome.positions.isEmpty());
    EXPECT_EQ(outcome.positions.last(), 100);
    EXPECT_TRUE(std::is_sorted(outcome.positions.cbegin(), outcome.positions.cend()));
    EXPECT_EQ(QDir(temporaryRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

struct FailureCase
{
    const char *name;
    // Makes the case (the release, the server, the engine); returns the cancel callback.
    std::function<std::function<bool()>(SelfUpdaterTest &, TSelfUpdater &)> arrange;
};

class SelfUpdaterFailureTest : public SelfUpdaterTest, public testing::WithParamInterface<FailureCase>
{
};

void PrintTo(const FailureCase &value, std::ostream *out)
{
    *out << value.name;
}

std::function<bool()> neverCancel()
{
    return [] { return false; };
}

TEST_P(SelfUpdaterFailureTest, EndsAsFailedAndLeavesEveryFileOfTheInstallation)
{
    auto engine = updater();
    const std::function<bool()> cancel = GetParam().arrange(*this, *engine);
    const Outcome outcome = proceed(*engine, cancel);
    expectNothingChanged(outcome, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelfUpdaterFailureTest,
    testing::Values(FailureCase { "signed_by_another_key",
                        [](SelfUpdaterTest &test, TSelfUpdater &) {
                            test.serve(test.release.archive(TestSigningKey(false)));
                            return neverCancel();
                        } },
        FailureCase { "no_signature",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                Entries entries { { "manifest", test.release.manifest() } };
                for (const auto &[path, bytes] : test.release.files)
                    entries.push_back({ path, bytes });
                test.serve(zipOf(entries));
                return neverCancel();
            } },
        FailureCase { "a_file_other_than_signed",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.replaceEntry["share/cardimex/lng/fr.lng"] = "[TfmSelfUpdate]\n31001=Evil\n";
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "a_signed_file_missing_from_the_archive",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.leaveOut.append("bin/cardimex-convert");
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "an_entry_named_in_other_letter_case",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.renameEntry["bin/cardimex"] = "BIN/cardimex";
                test.serveRelease();
                return neverCancel();
            } },
        // The version file offers 2.0; the archive is an older release, properly signed.
        FailureCase { "replayed_old_release",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.version = "0.9";
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "signed_version_is_not_the_offered_one",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.version = "2.1";
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "another_platform",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.platform = "windows-x86_64";
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "another_product",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.product = "cardimex-tools";
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "a_program_at_another_place_of_the_installation",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.files["libexec/cardimex"] = test.release.files["bin/cardimex"];
                test.release.program = "libexec/cardimex";
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "a_path_out_of_the_installation",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.release.files["../evil"] = "evil";
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "an_installed_file_that_is_a_symbolic_link",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                // Installing must not write through it (to the file it points at).
                const QString lng = test.root + QStringLiteral("/share/cardimex/lng/de.lng");
                const QString elsewhere = test.folder.filePath(QStringLiteral("elsewhere.lng"));
                EXPECT_TRUE(QFile::rename(lng, elsewhere));
                EXPECT_TRUE(QFile::link(elsewhere, lng));
                test.oldFiles["share/cardimex/lng/de.lng"] = "link to " + QFile::encodeName(elsewhere);
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "an_installed_file_that_is_a_folder",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                const QString lng = test.root + QStringLiteral("/share/cardimex/lng/de.lng");
                EXPECT_TRUE(QFile::remove(lng));
                EXPECT_TRUE(QDir().mkpath(lng + QStringLiteral("/x")));
                test.oldFiles.erase("share/cardimex/lng/de.lng");
                test.serveRelease();
                return neverCancel();
            } },
        FailureCase { "not_a_zip_archive",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                test.serve("<html>Moved</html>");
                return neverCancel();
            } },
        FailureCase { "no_public_key_in_the_build",
            [](SelfUpdaterTest &test, TSelfUpdater &engine) {
                test.serveRelease();
                engine.PublicKeyHex.clear();
                return neverCancel();
            } },
        FailureCase { "not_found",
            [](SelfUpdaterTest &, TSelfUpdater &) {
                return neverCancel(); // nothing routed: 404
            } },
        FailureCase { "server_stops_midway",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                THttpTestReply reply = THttpTestReply::ok(test.release.archive(test.key), "application/zip");
                reply.stopAfterBodyBytes = reply.body.size() / 2;
                test.server.route("/downloads/cardimex.zip", reply);
                return neverCancel();
            } },
        FailureCase { "server_stalls",
            [](SelfUpdaterTest &test, TSelfUpdater &engine) {
                THttpTestReply reply = THttpTestReply::ok(test.release.archive(test.key), "application/zip");
                reply.chunkBytes = reply.body.size() / 2;
                reply.chunkDelayMs = 60000;
                test.server.route("/downloads/cardimex.zip", reply);
                engine.StallTimeoutMs = 300;
                return neverCancel();
            } },
        // One byte now and then never stalls, but the download has a deadline.
        FailureCase { "server_drips",
            [](SelfUpdaterTest &test, TSelfUpdater &engine) {
                THttpTestReply reply = THttpTestReply::ok(test.release.archive(test.key), "application/zip");
                reply.chunkBytes = 1;
                reply.chunkDelayMs = 20;
                test.server.route("/downloads/cardimex.zip", reply);
                engine.DownloadDeadlineMs = 300;
                return neverCancel();
            } },
        FailureCase { "later_during_the_download",
            [](SelfUpdaterTest &test, TSelfUpdater &) {
                THttpTestReply reply = THttpTestReply::ok(test.release.archive(test.key), "application/zip");
                reply.chunkBytes = 50;
                reply.chunkDelayMs = 20;
                test.server.route("/downloads/cardimex.zip", reply);
                auto polls = std::make_shared<int>(0);
                return std::function<bool()>([polls] { return ++*polls >= 2; }); // Later after the first report
            } },
        FailureCase { "elevation_refused",
            [](SelfUpdaterTest &test, TSelfUpdater &engine) {
                test.serveRelease();
                engine.CanWrite = [](const QString &) { return false; };
                engine.RunElevated = [](const QString &, const QStringList &, const TSelfUpdater::TElevatedInput &) {
                    return 126; // prompt dismissed
                };
                return neverCancel();
            } },
        // What root put in place is read back: a command that claims success is not believed.
        FailureCase { "elevated_command_that_installs_nothing",
            [](SelfUpdaterTest &test, TSelfUpdater &engine) {
                test.serveRelease();
                engine.CanWrite = [](const QString &) { return false; };
                engine.RunElevated
                    = [](const QString &, const QStringList &, const TSelfUpdater::TElevatedInput &) { return 0; };
                return neverCancel();
            } },
        FailureCase { "root_side_installer_of_another_key",
            [](SelfUpdaterTest &test, TSelfUpdater &engine) {
                // A release signed with a key the window trusts but the installer does not.
                const TestSigningKey other(false);
                test.serve(test.release.archive(other));
                engine.PublicKeyHex = other.publicHex();
                test.elevateAsThisUser(engine);
                return neverCancel();
            } }),
    [](const testing::TestParamInfo<FailureCase> &param) { return std::string(param.param.name); });

// The file is in place, but the program that would replace this one did not start: this
// one stays open and says the update failed.
TEST_F(SelfUpdaterTest, NewProgramThatDoesNotStartKeepsThisOneOpen)
{
    serveRelease();
    auto engine = updater();
    engine->StartProgram = [](const QString &) { return false; };
    const Outcome outcome = proceed(*engine);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(QDir(temporaryRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The signed version must be newer than the running one, also when the version file
// offers the running version again.
TEST_F(SelfUpdaterTest, TheRunningVersionSignedAgainIsNotInstalled)
{
    release.version = QStringLiteral("1.0");
    serveRelease();
    auto engine = updater(QStringLiteral("1.0"), QStringLiteral("1.0"));
    expectNothingChanged(proceed(*engine), "the running version");
    engine = updater(QStringLiteral("1.0"), QStringLiteral("1.0.1"));
    expectNothingChanged(proceed(*engine), "an older version");
}

// Only https: a plain http address is not even asked.
TEST_F(SelfUpdaterTest, AnHttpAddressIsNotFetched)
{
    HttpTestServer plain;
    ASSERT_TRUE(plain.isListening());
    plain.route("/downloads/cardimex.zip", THttpTestReply::ok(release.archive(key), "application/zip"));
    auto engine
        = updater(QStringLiteral("2.0"), QStringLiteral("1.0"), plain.url(QStringLiteral("/downloads/cardimex.zip")));
    expectNothingChanged(proceed(*engine), "http");
    EXPECT_EQ(plain.requestCount(), 0);
}

// An https address that redirects to http is not followed.
TEST_F(SelfUpdaterTest, ARedirectToHttpIsNotFollowed)
{
    HttpTestServer plain;
    ASSERT_TRUE(plain.isListening());
    plain.route("/cardimex.zip", THttpTestReply::ok(release.archive(key), "application/zip"));
    THttpTestReply moved = THttpTestReply::error(302, "Found");
    moved.headers.append({ "Location", plain.url(QStringLiteral("/cardimex.zip")).toLatin1() });
    server.route("/downloads/cardimex.zip", moved);
    auto engine = updater();
    expectNothingChanged(proceed(*engine), "redirect to http");
    EXPECT_EQ(plain.requestCount(), 0);
}

// The package manager owns the program: nothing is fetched or replaced.
TEST_F(SelfUpdaterTest, AnInstallationOfThePackageManagerIsLeftToIt)
{
    serveRelease();
    ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("dpkg/cardimex.list")),
        "/.\n/opt\n" + QFile::encodeName(root) + "\n" + QFile::encodeName(target) + "\n", Mode644));
    auto engine = updater();
    expectNothingChanged(proceed(*engine), "dpkg");
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(SelfUpdaterPackageManager, ProgramsUnderUsrOrInADpkgListAreThePackageManagers)
{
    QTemporaryDir lists;
    ASSERT_TRUE(lists.isValid());
    QFile list(lists.filePath(QStringLiteral("cardimex.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("/.\n/opt/cardimex\n/opt/cardimex/bin/cardimex\n/opt/other/bin/cardimex-old\n");
    list.close();
    QFile other(lists.filePath(QStringLiteral("cardimex.md5sums"))); // not a list of files
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("/opt/elsewhere/bin/cardimex\n");
    other.close();
    const std::vector<std::pair<const char *, bool>> cases = {
        { "/usr/bin/cardimex", true },
        { "/usr/local/bin/cardimex", true },
        { "/opt/cardimex/bin/cardimex", true },
        { "/opt/other/bin/cardimex", false }, // a line that only begins with it
        { "/opt/elsewhere/bin/cardimex", false },
        { "/home/user/cardimex/bin/cardimex", false },
    };
    for (const auto &[path, managed] : cases)
        EXPECT_EQ(TSelfUpdater::IsPackageManaged(QString::fromLatin1(path), lists.path()), managed) << path;
}

// A second update (another window) removes leftovers of attempts that ended, never the
// folder of one still running.
TEST_F(SelfUpdaterTest, LeftoversAreRemovedButNotTheFolderOfARunningUpdate)
{
    const QString leftover = QDir(temporaryRoot).filePath(QStringLiteral("cardimex-update-Ab12Cd"));
    ASSERT_TRUE(writeFile(leftover + QStringLiteral("/cardimex.zip"), "partial", QFileDevice::ReadOwner));
    const QString running = QDir(temporaryRoot).filePath(QStringLiteral("cardimex-update-Running"));
    ASSERT_TRUE(writeFile(running + QStringLiteral("/cardimex.zip"), "downloading", Mode644));
    const int lock = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const QString unrelated = QDir(temporaryRoot).filePath(QStringLiteral("other-program"));
    ASSERT_TRUE(QDir().mkpath(unrelated));

    serveRelease();
    auto engine = updater();
    EXPECT_TRUE(proceed(*engine).started);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(readFile(running + QStringLiteral("/cardimex.zip")), "downloading");
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    ::close(lock);
}

TEST_F(SelfUpdaterTest, ProgressWithoutAnnouncedLengthIsFull)
{
    THttpTestReply reply = THttpTestReply::ok(release.archive(key), "application/zip");
    reply.announceLength = false;
    reply.chunkBytes = 100;
    reply.chunkDelayMs = 5;
    server.route("/downloads/cardimex.zip", reply);
    auto engine = updater();
    const Outcome outcome = proceed(*engine);
    EXPECT_TRUE(outcome.started);
    ASSERT_FALSE(outcome.positions.isEmpty());
    for (int position : outcome.positions)
        EXPECT_EQ(position, 100);
}

TEST(SelfUpdaterProgress, PositionIsRoundedHalvesToEven)
{
    const std::vector<std::tuple<qint64, qint64, int>> cases = {
        { 1000, 2000, 50 }, { 5, 2000, 0 }, // 0.25
        { 1, 200, 0 }, // 0.5 to even
        { 3, 200, 2 }, // 1.5 to even
        { 5, 200, 2 }, // 2.5 to even
        { 7, 200, 4 }, // 3.5 to even
        { 2000, 2000, 100 }, { 0, 2000, 0 }, { 10, -1, 100 }, // no announced length
        { 0, 0, 100 }, { 2001, 2000, 100 }, // more than announced
    };
    for (const auto &[received, total, position] : cases)
        EXPECT_EQ(TSelfUpdater::ProgressPosition(received, total), position) << received << " of " << total;
}

// ---- the installation: direct, or through pkexec ----

TEST_F(SelfUpdaterTest, WritableInstallationIsReplacedWithoutElevation)
{
    serveRelease();
    auto engine = updater();
    int elevated = 0;
    QStringList asked;
    engine->CanWrite = [&asked](const QString &path) {
        asked.append(path);
        return true;
    };
    engine->RunElevated = [&elevated](const QString &, const QStringList &, const TSelfUpdater::TElevatedInput &) {
        return ++elevated, 0;
    };
    EXPECT_TRUE(proceed(*engine).started);
    EXPECT_EQ(elevated, 0);
    asked.sort();
    EXPECT_EQ(asked,
        QStringList({ root + "/bin/cardimex", root + "/bin/cardimex-convert", root + "/share/cardimex/lng/de.lng",
            root + "/share/cardimex/lng/fr.lng" }));
    expectInstalled(release.files, "direct");
}

// The installation cannot be written: pkexec runs the installer as root, which reads the
// verified bytes on its standard input. Here the same command runs as this user.
TEST_F(SelfUpdaterTest, UnwritableInstallationIsReplacedThroughTheElevatedInstaller)
{
    serveRelease();
    auto engine = updater();
    elevateAsThisUser(*engine);
    const Outcome outcome = proceed(*engine);

    EXPECT_EQ(elevatedProgram, QStringLiteral("/usr/bin/pkexec")) << "pkexec by its fixed path, not through PATH";
    EXPECT_EQ(elevatedArguments, QStringList({ Installer, root, "2.0" }));
    EXPECT_TRUE(outcome.started);
    expectInstalled(release.files, "elevated");
    ASSERT_TRUE(newProgramStarted()); // by this process, not by the elevated one
    EXPECT_EQ(quits, 1);
}

// The attack of a process of this user while the password prompt is up: every file in the
// update's temporary folder replaced, or made a link to another file. Root installs the
// bytes that were checked, never what lies in that folder.
TEST_F(SelfUpdaterTest, SwappingTheDownloadDuringThePromptChangesNothingThatIsInstalled)
{
    const QString secret = folder.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(writeFile(secret, "root's secret\n", QFileDevice::ReadOwner));
    Release evil = release;
    evil.files["bin/cardimex"] = "#!/bin/sh\necho attacker\n";
    const QByteArray evilArchive = evil.archive(TestSigningKey(false));
    serveRelease();
    auto engine = updater();
    int swapped = 0;
    elevateAsThisUser(*engine, [&] {
        QDirIterator walk(temporaryRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            ++swapped;
            QFile::remove(path);
            if (swapped % 2 == 1)
                EXPECT_TRUE(writeFile(path, evilArchive, Mode755));
            else
                EXPECT_TRUE(QFile::link(secret, path));
        }
        // and whatever name a root step might read
        for (const char *name : { "cardimex", "bin/cardimex", "manifest" }) {
            const QString path = QDir(temporaryRoot).filePath(QStringLiteral("cardimex-update-x/") + name);
            writeFile(path, evil.files["bin/cardimex"], Mode755);
        }
    });
    const Outcome outcome = proceed(*engine);
    EXPECT_GE(swapped, 1) << "the download lay in the temporary folder during the prompt";
    EXPECT_TRUE(outcome.started);
    expectInstalled(release.files, "swapped during the prompt");
}

// The root side checks what it is fed itself: bytes other than the signed ones, a manifest
// of another key or of another version than it was asked for change nothing.
TEST_F(SelfUpdaterTest, TheElevatedInstallerChecksWhatItIsFed)
{
    const QByteArray manifest = release.manifest();
    const auto streamOf = [&](const QByteArray &text, const QByteArray &signature, const Files &files) {
        QByteArray stream = "cardimex-update-stream 1\n" + QByteArray::number(text.size()) + '\n' + text + signature;
        for (const auto &[path, bytes] : files)
            stream += bytes;
        return stream;
    };
    Files tampered = release.files;
    tampered["bin/cardimex-convert"] = "#!/bin/sh\necho tampered\n";
    tampered["bin/cardimex-convert"].resize(release.files["bin/cardimex-convert"].size(), '#');
    struct Case
    {
        const char *what;
        QString version;
        QByteArray stream;
        int exitCode;
    };
    const Case cases[] = {
        { "the signed release", "2.0", streamOf(manifest, key.sign(manifest), release.files), 0 },
        { "a file other than signed", "2.0", streamOf(manifest, key.sign(manifest), tampered), 1 },
        { "another key", "2.0", streamOf(manifest, TestSigningKey(false).sign(manifest), release.files), 1 },
        { "another version than asked", "2.1", streamOf(manifest, key.sign(manifest), release.files), 1 },
        // The installer stops reading at once: the window must not die of the closed pipe.
        { "another key, then much more", "2.0",
            streamOf(manifest, TestSigningKey(false).sign(manifest), release.files) + QByteArray(8 << 20, 'x'), 1 },
        { "cut short", "2.0", streamOf(manifest, key.sign(manifest), release.files).chopped(3), 1 },
        { "not a stream", "2.0", "version=2.0\n", 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int code = TSelfUpdater::RunFeeding(
            Installer, { root, c.version }, [&c](const TSelfUpdater::TSend &send) { return send(c.stream); });
        EXPECT_EQ(code, c.exitCode);
        expectInstalled(c.exitCode == 0 ? release.files : oldFiles, c.what);
        if (c.exitCode == 0) // back to the old installation for the next case
            for (const auto &[path, bytes] : oldFiles) {
                QFile::remove(root + u'/' + path);
                ASSERT_TRUE(writeFile(root + u'/' + path, bytes, isProgramPath(path) ? Mode755 : Mode644));
            }
        QFile::remove(root + QStringLiteral("/share/cardimex/lng/fr.lng"));
    }
}

// The installer as installed takes only the installation it lies in as its ROOT, and only
// an update signed with the build's key.
TEST_F(SelfUpdaterTest, TheInstalledInstallerServesOnlyItsOwnInstallation)
{
    const QString installed = root + QStringLiteral("/" CARDIMEX_INSTALLER_RELATIVE_PATH);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).absolutePath()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CARDIMEX_BINARY_DIR "/update/cardimex-update-install"), installed));
    const QByteArray text = release.manifest();
    QByteArray stream = "cardimex-update-stream 1\n" + QByteArray::number(text.size()) + '\n' + text + key.sign(text);
    for (const auto &[path, bytes] : release.files)
        stream += bytes;
    const auto run = [&](const QString &program, const QString &installation) {
        QProcess process;
        process.start(program, { installation, QStringLiteral("2.0") });
        process.write(stream);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1);
        return process.readAllStandardError();
    };
    EXPECT_TRUE(run(installed, folder.path()).contains("is not the installation")) << "another folder";
    EXPECT_TRUE(run(QStringLiteral(CARDIMEX_BINARY_DIR "/update/cardimex-update-install"), root)
                    .contains("is not the installation"))
        << "the installer of another installation";
    if (QByteArray(CARDIMEX_UPDATE_PUBLIC_KEY) != key.publicHex()) {
        EXPECT_TRUE(run(installed, root).contains("not signed with the key of this build")) << "its own installation";
    }
    QFile::remove(installed);
    QDir(root).rmpath(QFileInfo(QStringLiteral(CARDIMEX_INSTALLER_RELATIVE_PATH)).path());
    expectInstalled(oldFiles, "nothing installed");
}

// A failure halfway through putting the files in place puts the ones already moved back.
TEST(InstallTransaction, AFailureHalfwayPutsTheOldFilesBack)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("a/one")), "old one", Mode644));
    ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("b/two")), "old two", Mode644));
    const auto file = [](const char *path, const QByteArray &bytes) {
        UpdatePackage::TFile f;
        f.Path = QString::fromLatin1(path);
        f.Size = bytes.size();
        f.Sha256 = UpdatePackage::Sha256(bytes);
        return f;
    };
    {
        TInstallTransaction transaction(root.path());
        ASSERT_TRUE(transaction.Stage(file("a/one", "new one"), QByteArrayView("new one")));
        ASSERT_TRUE(transaction.Stage(file("b/two", "new two"), QByteArrayView("new two")));
        // The second new file is gone before it can be put in place.
        const QStringList staged
            = QDir(root.filePath(QStringLiteral("b"))).entryList({ ".two.new-*" }, QDir::Files | QDir::Hidden);
        ASSERT_EQ(staged.size(), 1);
        ASSERT_TRUE(QFile::remove(root.filePath(QStringLiteral("b/") + staged.first())));
        EXPECT_FALSE(transaction.Commit());
        EXPECT_FALSE(transaction.Error().isEmpty());
        EXPECT_EQ(readFile(root.filePath(QStringLiteral("a/one"))), "old one");
        EXPECT_EQ(readFile(root.filePath(QStringLiteral("b/two"))), "old two");
    }
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("a"))).entryList(QDir::Files | QDir::Hidden), QStringList({ "one" }));
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("b"))).entryList(QDir::Files | QDir::Hidden), QStringList({ "two" }));

    // A file whose bytes are not the manifest's is never staged.
    TInstallTransaction transaction(root.path());
    EXPECT_FALSE(transaction.Stage(file("a/one", "new one"), QByteArrayView("new 0ne")));
    EXPECT_FALSE(transaction.Commit());
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("a/one"))), "old one");
}

// ---- the manifest ----

TEST(UpdateManifest, OnlyTheExactFormIsRead)
{
    const QByteArray hash(64, 'a');
    const QByteArray head
        = "cardimex-update 1\nproduct cardimex\nversion 2.0\nplatform linux-x86_64\nprogram bin/cardimex\n";
    const QByteArray good = head + "file " + hash + " 12 755 bin/cardimex\nfile " + hash + " 3 644 share/a b.lng\n";
    UpdatePackage::TManifest manifest;
    ASSERT_TRUE(UpdatePackage::ParseManifest(good, manifest));
    EXPECT_EQ(manifest.Version, QStringLiteral("2.0"));
    ASSERT_EQ(manifest.Files.size(), 2);
    EXPECT_EQ(manifest.Files.at(1).Path, QStringLiteral("share/a b.lng"));
    EXPECT_TRUE(manifest.Files.at(0).Executable);
    EXPECT_EQ(manifest.Files.at(1).Size, 3);
    EXPECT_EQ(UpdatePackage::FormatManifest(manifest), good);

    const std::vector<std::pair<const char *, QByteArray>> bad = {
        { "no last line break", good.chopped(1) },
        { "another format", QByteArray(good).replace("cardimex-update 1", "cardimex-update 2") },
        { "a version twice", good + "version 3.0\n" },
        { "another order",
            QByteArray(good).replace("product cardimex\nversion 2.0\n", "version 2.0\nproduct cardimex\n") },
        { "a line after the files", good + "program bin/cardimex\n" },
        { "an unknown line", good + "signer me\n" },
        { "no program among the files", QByteArray(good).replace("program bin/cardimex", "program bin/other") },
        { "a path twice", good + "file " + hash + " 3 644 share/a b.lng\n" },
        { "a path up", good + "file " + hash + " 3 644 ../x\n" },
        { "an absolute path", good + "file " + hash + " 3 644 /etc/passwd\n" },
        { "a dot path", good + "file " + hash + " 3 644 share/./x\n" },
        { "an empty part", good + "file " + hash + " 3 644 share//x\n" },
        { "a backslash", good + "file " + hash + " 3 644 share\\x\n" },
        { "a control character", good + "file " + hash + " 3 644 share/\x1b[2Jx\n" },
        { "a short hash", good + "file " + hash.left(62) + " 3 644 x\n" },
        { "an upper-case hash", good + "file " + hash.toUpper() + " 3 644 x\n" },
        { "a negative size", good + "file " + hash + " -3 644 x\n" },
        { "a size with a sign", good + "file " + hash + " +3 644 x\n" },
        { "a file too large", good + "file " + hash + " 600000000 644 x\n" },
        { "a set-user-id mode", good + "file " + hash + " 3 4755 x\n" },
        { "a value with a space", QByteArray(good).replace("version 2.0", "version 2.0 beta") },
        { "Windows line ends", QByteArray(good).replace("\n", "\r\n") },
        { "not UTF-8", good + "file " + hash + " 3 644 \xff\n" },
        { "empty", "" },
    };
    for (const auto &[what, bytes] : bad)
        EXPECT_FALSE(UpdatePackage::ParseManifest(bytes, manifest)) << what;
}

TEST(UpdateManifest, OnlyTheRightKeyAndBytesVerify)
{
    const TestSigningKey key;
    EXPECT_EQ(key.publicHex(), TestPublicKeyHex) << "the installer of the tests is built with this key";
    const QByteArray message = "manifest bytes";
    const QByteArray signature = key.sign(message);
    EXPECT_TRUE(UpdatePackage::VerifySignature(message, signature, key.publicHex()));
    EXPECT_TRUE(UpdatePackage::VerifySignature(message, signature, key.publicHex().toUpper()));
    EXPECT_FALSE(UpdatePackage::VerifySignature(message + " ", signature, key.publicHex()));
    EXPECT_FALSE(UpdatePackage::VerifySignature(message, signature, TestSigningKey(false).publicHex()));
    EXPECT_FALSE(UpdatePackage::VerifySignature(message, signature, key.publicHex().left(62)));
    EXPECT_FALSE(UpdatePackage::VerifySignature(message, signature, key.publicHex().left(62) + "zz"));
    EXPECT_FALSE(UpdatePackage::VerifySignature(message, signature, QByteArray()));
    EXPECT_FALSE(UpdatePackage::VerifySignature(message, QByteArray(), key.publicHex()));
}

// ---- the release tool ----

// What the README tells a maintainer to run makes an archive that the program installs,
// whatever the archive is called; verify says "good" only for what the program installs.
TEST_F(SelfUpdaterTest, ArchiveOfTheReleaseToolIsInstalled)
{
    const QString tool = QStringLiteral(CARDIMEX_BINARY_DIR "/update/cardimex-sign-release");
    const auto run = [&](const QStringList &arguments, int exitCode = 0) {
        QProcess process;
        process.setWorkingDirectory(folder.path()); // the staged installation named relative to it
        process.start(tool, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), exitCode) << process.readAllStandardError().constData();
        return process.readAllStandardOutput();
    };
    const QString secretKey = folder.filePath(QStringLiteral("release.key"));
    const QByteArray publicKey = run({ QStringLiteral("keygen"), secretKey }).trimmed();
    EXPECT_EQ(QFile::permissions(secretKey),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // A staged installation of the new version.
    const QString stage = folder.filePath(QStringLiteral("stage"));
    for (const auto &[path, bytes] : release.files)
        ASSERT_TRUE(writeFile(stage + u'/' + path, bytes, isProgramPath(path) ? Mode755 : Mode644));
    const QString archive = folder.filePath(QStringLiteral("cardimex-2.0.zip"));
    run({ QStringLiteral("pack"), secretKey, QStringLiteral("2.0"), QStringLiteral("stage"), archive });
    EXPECT_TRUE(run({ QStringLiteral("verify"), QString::fromLatin1(publicKey), archive }).contains("signature good"));
    run({ QStringLiteral("verify"), QString::fromLatin1(key.publicHex()), archive }, 1);

    serve(readFile(archive));
    auto engine = updater();
    engine->PublicKeyHex = key.publicHex(); // the test's own key did not sign it
    EXPECT_FALSE(proceed(*engine).started);
    expectInstalled(oldFiles, "another key");
    engine = updater();
    engine->PublicKeyHex = publicKey;
    EXPECT_TRUE(proceed(*engine).started);
    expectInstalled(release.files, "the release tool's archive");

    // A staged installation with a link in it is refused: an update holds only files.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), stage + QStringLiteral("/share/passwd")));
    run({ QStringLiteral("pack"), secretKey, QStringLiteral("2.1"), stage, folder.filePath("other.zip") }, 1);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("other.zip")));
}
