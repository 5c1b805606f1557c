// SPDX-License-Identifier: GPL-3.0-or-later
// Installing a newer version against the loopback server: a stand-in program file in a
// temporary folder is replaced and started (the new stand-in records its arguments), and
// every way the update can fail leaves it untouched with nothing left in the temporary
// folder.
#include "SelfUpdater.h"
#include "HttpTestServer.h"
#include "TestConfig.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<QString, QByteArray>>;

const QByteArray OldProgram = "#!/bin/sh\necho old\n";

struct KeyPair
{
    KeyPair()
    {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey, secretKey);
    }
    QByteArray publicHex() const
    {
        return QByteArray(reinterpret_cast<const char *>(publicKey), crypto_sign_PUBLICKEYBYTES).toHex();
    }
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()), secretKey);
        return signature;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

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
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.setPermissions(mode);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QFileDevice::Permissions OwnerRwxGroupRx = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadUser
    | QFileDevice::WriteUser | QFileDevice::ExeUser;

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
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("tmp")));
        target = folder.filePath(QStringLiteral("bin/cardimex"));
        temporaryRoot = folder.filePath(QStringLiteral("tmp"));
        record = folder.filePath(QStringLiteral("started.txt"));
        ASSERT_TRUE(writeFile(target, OldProgram, OwnerRwxGroupRx));
        // The new version: a stand-in that records how it was started.
        newProgram = "#!/bin/sh\necho \"$# $*\" > '" + QFile::encodeName(record) + "'\n";
    }

    QByteArray goodArchive() const
    {
        return zipOf(
            { { QStringLiteral("cardimex"), newProgram }, { QStringLiteral("cardimex.sig"), key.sign(newProgram) } });
    }

    std::unique_ptr<TSelfUpdater> updater()
    {
        TUpdateInstall install;
        install.Version = QStringLiteral("2.0");
        install.SetupURL = server.url(QStringLiteral("/downloads/cardimex.zip"));
        install.SetupName = QStringLiteral("cardimex.zip");
        auto result = std::make_unique<TSelfUpdater>(install);
        result->TargetPath = target;
        result->TemporaryRoot = temporaryRoot;
        result->PublicKeyHex = key.publicHex();
        result->StallTimeoutMs = 2000;
        result->Quit = [this] { ++quits; };
        return result;
    }

    Outcome proceed(
        TSelfUpdater &updater, std::function<bool()> cancel = [] { return false; })
    {
        Outcome outcome;
        outcome.started = updater.Proceed([&outcome](int position) { outcome.positions.append(position); }, cancel,
            [&outcome] { ++outcome.failures; });
        return outcome;
    }

    // The new stand-in ran (it records its arguments: none).
    bool newProgramStarted() const
    {
        return HttpTestServer::waitUntil([this] { return readFile(record).endsWith('\n'); }, 5000);
    }

    void expectNothingChanged(const Outcome &outcome, const char *what)
    {
        EXPECT_FALSE(outcome.started) << what;
        EXPECT_GE(outcome.failures, 1) << what;
        EXPECT_EQ(readFile(target), OldProgram) << what;
        EXPECT_EQ(QFile::permissions(target), OwnerRwxGroupRx) << what;
        EXPECT_EQ(QDir(temporaryRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << what;
        EXPECT_FALSE(QFile::exists(record)) << what;
        EXPECT_EQ(quits, 0) << what;
        EXPECT_EQ(QDir(folder.filePath(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "cardimex" }))
            << what;
    }

    QTemporaryDir folder;
    HttpTestServer server;
    KeyPair key;
    QString target;
    QString temporaryRoot;
    QString record;
    QByteArray newProgram;
    int quits = 0;
};

struct FailureCase
{
    const char *name;
    // Sets up the server (and the engine) for the case; returns the cancel callback.
    std::function<std::function<bool()>(
        SelfUpdaterTest &, HttpTestServer &, TSelfUpdater &, const KeyPair &, const QByteArray &program)>
        arrange;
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

void serve(HttpTestServer &server, const QByteArray &body)
{
    server.route("/downloads/cardimex.zip", THttpTestReply::ok(body, "application/zip"));
}

} // namespace

TEST_F(SelfUpdaterTest, SignedArchiveReplacesTheProgramKeepsItsModeAndStartsIt)
{
    THttpTestReply reply = THttpTestReply::ok(goodArchive(), "application/zip");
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
    EXPECT_EQ(readFile(target), newProgram);
    EXPECT_EQ(QFile::permissions(target), OwnerRwxGroupRx);
    ASSERT_TRUE(newProgramStarted());
    EXPECT_EQ(readFile(record), "0 \n");
    EXPECT_EQ(quits, 1);
    EXPECT_GT(ticks, 0);
    ASSERT_FALSE(outcome.positions.isEmpty());
    EXPECT_EQ(outcome.positions.last(), 100);
    EXPECT_TRUE(std::is_sorted(outcome.positions.cbegin(), outcome.positions.cend()));
    EXPECT_EQ(QDir(temporaryRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_P(SelfUpdaterFailureTest, EndsAsFailedAndLeavesTheProgramAndNoFile)
{
    auto engine = updater();
    const std::function<bool()> cancel = GetParam().arrange(*this, server, *engine, key, newProgram);
    const Outcome outcome = proceed(*engine, cancel);
    expectNothingChanged(outcome, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelfUpdaterFailureTest,
    testing::Values(
        FailureCase { "wrong_signature",
            [](SelfUpdaterTest &, HttpTestServer &server, TSelfUpdater &, const KeyPair &, const QByteArray &program) {
                const KeyPair other;
                serve(server, zipOf({ { "cardimex", program }, { "cardimex.sig", other.sign(program) } }));
                return neverCancel();
            } },
        FailureCase { "missing_signature",
            [](SelfUpdaterTest &, HttpTestServer &server, TSelfUpdater &, const KeyPair &, const QByteArray &program) {
                serve(server, zipOf({ { "cardimex", program } }));
                return neverCancel();
            } },
        FailureCase { "short_signature",
            [](SelfUpdaterTest &, HttpTestServer &server, TSelfUpdater &, const KeyPair &key,
                const QByteArray &program) {
                serve(server, zipOf({ { "cardimex", program }, { "cardimex.sig", key.sign(program).left(63) } }));
                return neverCancel();
            } },
        FailureCase { "tampered_program",
            [](SelfUpdaterTest &, HttpTestServer &server, TSelfUpdater &, const KeyPair &key,
                const QByteArray &program) {
                serve(server, zipOf({ { "cardimex", program + "rm -rf ~\n" }, { "cardimex.sig", key.sign(program) } }));
                return neverCancel();
            } },
        FailureCase { "missing_program_entry",
            [](SelfUpdaterTest &, HttpTestServer &server, TSelfUpdater &, const KeyPair &key,
                const QByteArray &program) {
                serve(server, zipOf({ { "cardimex-2.0", program }, { "cardimex.sig", key.sign(program) } }));
                return neverCancel();
            } },
        FailureCase { "not_a_zip_archive",
            [](SelfUpdaterTest &, HttpTestServer &server, TSelfUpdater &, const KeyPair &, const QByteArray &) {
                serve(server, "<html>Moved</html>");
                return neverCancel();
            } },
        FailureCase { "no_public_key_in_the_build",
            [](SelfUpdaterTest &test, HttpTestServer &server, TSelfUpdater &engine, const KeyPair &,
                const QByteArray &) {
                serve(server, test.goodArchive());
                engine.PublicKeyHex.clear();
                return neverCancel();
            } },
        FailureCase { "not_found",
            [](SelfUpdaterTest &, HttpTestServer &, TSelfUpdater &, const KeyPair &, const QByteArray &) {
                return neverCancel(); // nothing routed: 404
            } },
        FailureCase { "server_stops_midway",
            [](SelfUpdaterTest &test, HttpTestServer &server, TSelfUpdater &, const KeyPair &, const QByteArray &) {
                THttpTestReply reply = THttpTestReply::ok(test.goodArchive(), "application/zip");
                reply.stopAfterBodyBytes = reply.body.size() / 2;
                server.route("/downloads/cardimex.zip", reply);
                return neverCancel();
            } },
        FailureCase { "server_stalls",
            [](SelfUpdaterTest &test, HttpTestServer &server, TSelfUpdater &engine, const KeyPair &,
                const QByteArray &) {
                THttpTestReply reply = THttpTestReply::ok(test.goodArchive(), "application/zip");
                reply.chunkBytes = reply.body.size() / 2;
                reply.chunkDelayMs = 60000;
                server.route("/downloads/cardimex.zip", reply);
                engine.StallTimeoutMs = 300;
                return neverCancel();
            } },
        FailureCase { "later_during_the_download",
            [](SelfUpdaterTest &test, HttpTestServer &server, TSelfUpdater &, const KeyPair &, const QByteArray &) {
                THttpTestReply reply = THttpTestReply::ok(test.goodArchive(), "application/zip");
                reply.chunkBytes = 50;
                reply.chunkDelayMs = 20;
                server.route("/downloads/cardimex.zip", reply);
                auto polls = std::make_shared<int>(0);
                return std::function<bool()>([polls] { return ++*polls >= 2; }); // Later after the first report
            } },
        FailureCase { "elevation_refused",
            [](SelfUpdaterTest &test, HttpTestServer &server, TSelfUpdater &engine, const KeyPair &,
                const QByteArray &) {
                serve(server, test.goodArchive());
                engine.CanWrite = [](const QString &) { return false; };
                engine.RunElevated = [](const QString &, const QStringList &) { return 126; }; // prompt dismissed
                return neverCancel();
            } }),
    [](const testing::TestParamInfo<FailureCase> &param) { return std::string(param.param.name); });

// The file is in place, but the program that would replace this one did not start: this
// one stays open and says the update failed.
TEST_F(SelfUpdaterTest, NewProgramThatDoesNotStartKeepsThisOneOpen)
{
    serve(server, goodArchive());
    auto engine = updater();
    engine->StartProgram = [](const QString &) { return false; };
    const Outcome outcome = proceed(*engine);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(QDir(temporaryRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(SelfUpdaterTest, LeftoversOfEarlierAttemptsAreRemoved)
{
    const QString leftover = QDir(temporaryRoot).filePath(QStringLiteral("cardimex-update-Ab12Cd"));
    ASSERT_TRUE(QDir().mkpath(leftover));
    ASSERT_TRUE(writeFile(leftover + QStringLiteral("/cardimex.zip"), "partial", QFileDevice::ReadOwner));
    const QString unrelated = QDir(temporaryRoot).filePath(QStringLiteral("other-program"));
    ASSERT_TRUE(QDir().mkpath(unrelated));
    serve(server, goodArchive());
    auto engine = updater();
    EXPECT_TRUE(proceed(*engine).started);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
}

TEST_F(SelfUpdaterTest, ProgressWithoutAnnouncedLengthIsFull)
{
    THttpTestReply reply = THttpTestReply::ok(goodArchive(), "application/zip");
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

// ---- the copy: direct, or through pkexec ----

TEST_F(SelfUpdaterTest, WritableFolderIsReplacedWithoutElevation)
{
    serve(server, goodArchive());
    auto engine = updater();
    int elevated = 0;
    engine->CanWrite = [this](const QString &path) {
        EXPECT_EQ(path, target);
        return true;
    };
    engine->RunElevated = [&elevated](const QString &, const QStringList &) { return ++elevated, 0; };
    EXPECT_TRUE(proceed(*engine).started);
    EXPECT_EQ(elevated, 0);
    EXPECT_EQ(readFile(target), newProgram);
}

// The folder cannot be written: pkexec would run the copy command as root. Here the same
// command runs without pkexec, as this user, to show what it does.
TEST_F(SelfUpdaterTest, UnwritableFolderIsReplacedByTheElevatedCopyOnly)
{
    serve(server, goodArchive());
    auto engine = updater();
    engine->CanWrite = [](const QString &) { return false; };
    QString program;
    QStringList arguments;
    engine->RunElevated = [&](const QString &elevator, const QStringList &command) {
        program = elevator;
        arguments = command;
        QProcess copy;
        copy.start(command.first(), command.mid(1));
        return copy.waitForFinished(10000) && copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
    };
    const Outcome outcome = proceed(*engine);

    EXPECT_EQ(program, QStringLiteral("pkexec"));
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments.mid(0, 2), QStringList({ "/bin/sh", "-c" }));
    EXPECT_EQ(arguments.at(3), QStringLiteral("sh"));
    const QString source = arguments.at(4);
    EXPECT_TRUE(source.startsWith(temporaryRoot + QStringLiteral("/cardimex-update-"))) << source.toStdString();
    EXPECT_TRUE(source.endsWith(QStringLiteral("/cardimex")));
    EXPECT_EQ(arguments.at(5), target);
    EXPECT_EQ(TSelfUpdater::ElevatedCopyCommand(source, target), QStringList({ "pkexec" }) + arguments);

    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(readFile(target), newProgram);
    EXPECT_EQ(QFile::permissions(target), OwnerRwxGroupRx);
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden),
        QStringList({ "cardimex" }));
    ASSERT_TRUE(newProgramStarted()); // by this process, not by the elevated one
    EXPECT_EQ(quits, 1);
}

TEST_F(SelfUpdaterTest, ElevatedCopyThatPutsOtherBytesInPlaceFails)
{
    serve(server, goodArchive());
    auto engine = updater();
    engine->CanWrite = [](const QString &) { return false; };
    engine->RunElevated = [](const QString &, const QStringList &) { return 0; }; // claims success, copies nothing
    const Outcome outcome = proceed(*engine);
    expectNothingChanged(outcome, "elevated copy without effect");
}

TEST_F(SelfUpdaterTest, FolderOfARootOwnedProgramIsNotWritableForAUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    const QString locked = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(TSelfUpdater::CanWriteFolderOf(locked + QStringLiteral("/cardimex")));
    EXPECT_TRUE(TSelfUpdater::CanWriteFolderOf(target));
    EXPECT_FALSE(TSelfUpdater::CopyMe(target, locked + QStringLiteral("/cardimex")));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ---- the pieces ----

TEST_F(SelfUpdaterTest, UnzipProgramTakesTheEntryNamedLikeTheArchiveInAnyAsciiCase)
{
    const QString archivePath = folder.filePath(QStringLiteral("cardimex.zip"));
    ASSERT_TRUE(writeFile(archivePath,
        zipOf({ { "readme.txt", "read me" }, { "CardiMex", newProgram }, { "CARDIMEX.SIG", key.sign(newProgram) } }),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString program = TSelfUpdater::UnzipProgram(archivePath);
    EXPECT_EQ(program, folder.filePath(QStringLiteral("cardimex")));
    EXPECT_EQ(readFile(program), newProgram);
    EXPECT_TRUE(TSelfUpdater::VerifySignature(readFile(program), readFile(program + ".sig"), key.publicHex()));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("readme.txt"))));

    ASSERT_TRUE(
        writeFile(archivePath, zipOf({ { "other", newProgram } }), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(TSelfUpdater::UnzipProgram(archivePath), QString());
    ASSERT_TRUE(writeFile(archivePath, "not a zip", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(TSelfUpdater::UnzipProgram(archivePath), QString());
}

TEST(SelfUpdaterSignature, OnlyTheRightKeyAndBytesVerify)
{
    const KeyPair key;
    const QByteArray program = "program bytes";
    const QByteArray signature = key.sign(program);
    EXPECT_TRUE(TSelfUpdater::VerifySignature(program, signature, key.publicHex()));
    EXPECT_TRUE(TSelfUpdater::VerifySignature(program, signature, key.publicHex().toUpper()));
    EXPECT_FALSE(TSelfUpdater::VerifySignature(program + " ", signature, key.publicHex()));
    EXPECT_FALSE(TSelfUpdater::VerifySignature(program, signature, KeyPair().publicHex()));
    EXPECT_FALSE(TSelfUpdater::VerifySignature(program, signature, key.publicHex().left(62)));
    EXPECT_FALSE(TSelfUpdater::VerifySignature(program, signature, key.publicHex().left(62) + "zz"));
    EXPECT_FALSE(TSelfUpdater::VerifySignature(program, signature, QByteArray()));
    EXPECT_FALSE(TSelfUpdater::VerifySignature(program, QByteArray(), key.publicHex()));
}

// ---- the release tool ----

// What the README tells a maintainer to run makes an archive that the program installs.
TEST_F(SelfUpdaterTest, ArchiveOfTheReleaseToolIsInstalled)
{
    const QString tool = QStringLiteral(CARDIMEX_BINARY_DIR "/update/cardimex-sign-release");
    const auto run = [&tool](const QStringList &arguments) {
        QProcess process;
        process.start(tool, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return process.readAllStandardOutput();
    };
    const QString secretKey = folder.filePath(QStringLiteral("release.key"));
    const QByteArray publicKey = run({ QStringLiteral("keygen"), secretKey }).trimmed();
    EXPECT_EQ(QFile::permissions(secretKey),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    const QString program = folder.filePath(QStringLiteral("new-cardimex"));
    ASSERT_TRUE(writeFile(program, newProgram, OwnerRwxGroupRx));
    const QString archive = folder.filePath(QStringLiteral("cardimex.zip"));
    run({ QStringLiteral("pack"), secretKey, program, archive });
    run({ QStringLiteral("verify"), QString::fromLatin1(publicKey), archive });

    serve(server, readFile(archive));
    auto engine = updater();
    engine->PublicKeyHex = publicKey;
    EXPECT_TRUE(proceed(*engine).started);
    EXPECT_EQ(readFile(target), newProgram);
    engine = updater(); // the test's own key did not sign it
    EXPECT_FALSE(proceed(*engine).started);
}

// ---- the "setup" hand-off ----

TEST_F(SelfUpdaterTest, CopyMeReplacesTheTargetKeepingItsMode)
{
    const QString source = folder.filePath(QStringLiteral("new-cardimex"));
    ASSERT_TRUE(writeFile(source, newProgram, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(TSelfUpdater::CopyMe(source, target));
    EXPECT_EQ(readFile(target), newProgram);
    EXPECT_EQ(QFile::permissions(target), OwnerRwxGroupRx);
    EXPECT_FALSE(TSelfUpdater::CopyMe(folder.filePath(QStringLiteral("missing")), target));
    EXPECT_EQ(readFile(target), newProgram);

    // Only a program is replaced: not a missing file, not a plain file.
    EXPECT_FALSE(TSelfUpdater::CopyMe(source, folder.filePath(QStringLiteral("bin/none"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("bin/none"))));
    const QString profile = folder.filePath(QStringLiteral("profile"));
    ASSERT_TRUE(writeFile(profile, "PATH=/bin\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(TSelfUpdater::CopyMe(source, profile));
    EXPECT_EQ(readFile(profile), "PATH=/bin\n");
}

TEST_F(SelfUpdaterTest, StartMeStartsTheProgramWithoutArguments)
{
    ASSERT_TRUE(writeFile(target, newProgram, OwnerRwxGroupRx));
    EXPECT_FALSE(TSelfUpdater::StartMe(folder.filePath(QStringLiteral("missing"))));
    if (::geteuid() == 0 && (qEnvironmentVariableIsSet("PKEXEC_UID") || qEnvironmentVariableIsSet("SUDO_UID")))
        GTEST_SKIP() << "runs as root for another user: starts nothing";
    EXPECT_TRUE(TSelfUpdater::StartMe(target));
    ASSERT_TRUE(newProgramStarted());
    EXPECT_EQ(readFile(record), "0 \n");
}

TEST_F(SelfUpdaterTest, StartMeAsRootForAnotherUserStartsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ASSERT_TRUE(writeFile(target, newProgram, OwnerRwxGroupRx));
    const QByteArray before = qgetenv("PKEXEC_UID");
    qputenv("PKEXEC_UID", "1000");
    EXPECT_TRUE(TSelfUpdater::StartMe(target));
    if (before.isNull())
        qunsetenv("PKEXEC_UID");
    else
        qputenv("PKEXEC_UID", before);
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(record));
}
