// SPDX-License-Identifier: GPL-3.0-or-later
// The update check: version comparison, the version file, the schedule with its clock,
// and whole checks against a real HTTP server on the loopback address.
#include "UpdateCheck.h"
#include "HttpTestServer.h"
#include "SelfUpdater.h"
#include "UpdateFakes.h"

#include "TestConfig.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(UpdateVersions, compareNumbersPartByPart)
{
    struct Case
    {
        const char *a, *b;
        int expected;
    };
    const Case cases[] = {
        { "2.1.0.5", "2.1.0.5", 0 },
        { "1.0.10", "1.0.9", 1 },
        { "10.0", "9.5", 1 },
        { "2.1.0", "2.1", 1 },
        { "2.1", "2.1.0", -1 },
        { "3.0.0.1", "2.9.9.9", 1 },
        { "1.02", "1.2", 0 }, // leading zeros do not count
        { "1.0.99999999999999999999", "1.0.9", 1 }, // beyond any integer type
        { "1.0.beta", "1.0.5", 1 }, // a part that is no number comes after the numbered ones
        { "1.0.alpha", "1.0.beta", -1 },
        { "1.0.0.1", "1.0.0.0-tag", 1 }, // a distribution tag does not hide a newer build
        { "1.0.0.0-tag", "1.0.0.0", 1 },
        { "", "0.1", -1 }, // a version file without a version
        { "", "", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(UpdateVersions::Compare(QLatin1String(c.a), QLatin1String(c.b)), c.expected);
        EXPECT_EQ(UpdateVersions::Compare(QLatin1String(c.b), QLatin1String(c.a)), -c.expected);
    }
}

TEST(UpdateVersions, majorVersionIsTheTextBeforeTheFirstDot)
{
    EXPECT_EQ(TSelfUpdater::MajorVersion(QStringLiteral("2.1.0.5")), QStringLiteral("2"));
    EXPECT_EQ(TSelfUpdater::MajorVersion(QStringLiteral("10")), QStringLiteral("10"));
    EXPECT_EQ(TSelfUpdater::MajorVersion(QString()), QString());
}

TEST(VersionFile, namesIgnoreCaseTheFirstWinsAndValuesStayUntrimmed)
{
    struct Case
    {
        QByteArray bytes;
        const char *version;
        const char *description;
    };
    const Case cases[] = {
        { "version=2.1.0.5\r\ndescription=Faster loading of large files\r\n", "2.1.0.5",
            "Faster loading of large files" },
        { "Version=2.2\nDESCRIPTION=x", "2.2", "x" },
        { "version = 2.2\n", "", "" }, // the name is "version " with a blank
        { "version=3.0\nversion=4.0\ndescription=one\rdescription=two", "3.0", "one" },
        { "garbage\n\nversion=1.5 \n", "1.5 ", "" }, { "description=a=b\nversion=", "", "a=b" },
        { "\xEF\xBB\xBFversion=1.1\ndescription=Zo\xC3\xAB", "1.1", "Zo\u00EB" }, // UTF-8 with its mark
        { "version=1.1\ndescription=Zo\xEB", "1.1", "Zo\u00EB" }, // not UTF-8: the legacy code page (1252)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const TVersionInfo info = ParseVersionFile(c.bytes);
        EXPECT_EQ(info.Version, QString::fromUtf8(c.version));
        EXPECT_EQ(info.Description, QString::fromUtf8(c.description));
    }
}

// The clock of DateTime::now() set to a local date and time, for one test.
class ClockTest : public ::testing::Test
{
protected:
    void TearDown() override { DateTime::setClock({}); }
    static void setNow(const QDateTime &now)
    {
        DateTime::setClock([now] { return now; });
    }
};

TEST_F(ClockTest, aSilentCheckIsDueMoreThanThirtyDaysAfterTheLastOne)
{
    const QString october1 = QStringLiteral("41913"); // 1 October 2014
    struct Case
    {
        QDateTime now;
        QString lastUpdate;
        bool due;
    };
    const Case cases[] = {
        { QDateTime(QDate(2014, 10, 30), QTime(23, 59, 59)), october1, false },
        { QDateTime(QDate(2014, 10, 31), QTime(0, 0, 0)), october1, false }, // exactly 30 days
        { QDateTime(QDate(2014, 10, 31), QTime(0, 0, 1)), october1, true },
        { QDateTime(QDate(2014, 10, 1), QTime(12, 0)), QString(), true }, // absent: 31 days ago
        { QDateTime(QDate(2014, 10, 1), QTime(12, 0)), QStringLiteral("41913.5"), true }, // not whole
        { QDateTime(QDate(2014, 10, 1), QTime(12, 0)), QStringLiteral("soon"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString() + " last " + c.lastUpdate.toStdString());
        setNow(c.now);
        EXPECT_EQ(UpdateSchedule::IsDue(DateTime::now(), c.lastUpdate), c.due);
    }
}

TEST(UpdateSchedule, theTableOfSilentAtStartAndQuietly)
{
    struct Case
    {
        bool silent, atstart, quietly, goOn, ask;
    };
    const Case cases[] = {
        { false, false, false, true, true },
        { false, true, true, true, true },
        { true, true, true, true, false },
        { true, true, false, false, false },
        { true, false, false, true, true },
        { true, false, true, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            ::testing::Message() << "silent " << c.silent << " atstart " << c.atstart << " quietly " << c.quietly);
        TUpdateSettings settings;
        settings.DoQuietly = c.quietly;
        const UpdateSchedule::TStep step = UpdateSchedule::Decide(c.silent, c.atstart, settings);
        EXPECT_EQ(step.GoOn, c.goOn);
        EXPECT_EQ(step.GoOn && step.Ask, c.goOn && c.ask);
    }
}

// A whole check against the loopback server, the clock at noon on 1 December 2014.
class UpdateCheckTest : public ClockTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        setNow(QDateTime(QDate(2014, 12, 1), QTime(12, 0)));
    }

    TUpdateCheckParams params(bool silent, bool atstart) const
    {
        TUpdateCheckParams p;
        p.Silent = silent;
        p.AtStart = atstart;
        p.AppName = QStringLiteral("Cardimex");
        p.Version = QStringLiteral("2.1.0.5");
        p.VersionURL = server.url("/downloads/cardimex.inf");
        p.SetupURL = server.url("/downloads/cardimex.zip");
        p.SetupName = QStringLiteral("cardimex.zip");
        p.ProductURL = QStringLiteral("https://product.example/download");
        p.UpgradeURL = QStringLiteral("https://product.example/majorupgrade");
        p.TimeoutMs = 2000;
        return p;
    }
    void serveVersion(const QByteArray &version)
    {
        server.route(
            "/downloads/cardimex.inf", THttpTestReply::ok("version=" + version + "\r\ndescription=Faster\r\n"));
    }

    // Runs a check to its end; -1 when it stopped before fetching anything.
    int check(const TUpdateCheckParams &p)
    {
        int result = -1;
        bool finished = false;
        TSelfUpdater *checker = TSelfUpdater::CheckForUpdate(p, store, ui, proceed, &context, [&](int r) {
            result = r;
            finished = true;
        });
        if (!checker)
            return -1;
        EXPECT_TRUE(HttpTestServer::waitUntil([&] { return finished; }, 10000)) << "the check never ended";
        return result;
    }

    static constexpr const char *today = "41974"; // 1 December 2014
    HttpTestServer server { HttpTestServer::Https };
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<RecordingUpdateUi> ui = std::make_shared<RecordingUpdateUi>();
    TProceedFactory proceed;
    QObject context;
};

TEST_F(UpdateCheckTest, defaultSettingsAtStartFetchNothingAndWriteNothingHoweverOld)
{
    store->values.insert("lastupdate", "100");
    serveVersion("9.0");
    EXPECT_EQ(check(params(true, true)), -1);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(store->values.value("lastupdate"), QStringLiteral("100"));
    EXPECT_EQ(store->values.size(), 1);
    EXPECT_EQ(ui->questions, 0);
}

TEST_F(UpdateCheckTest, quietlyAtStartFetchesWithoutAQuestionAndOffersANewerVersion)
{
    store->values.insert("checkupdatesquietly", "TRUE");
    serveVersion("2.1.0.10");
    EXPECT_EQ(check(params(true, true)), urNotChecked); // the offer declined with Later
    EXPECT_EQ(ui->questions, 0);
    EXPECT_EQ(ui->busyShown, 0) << "nobody waits for a quiet check";
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().constFirst().target, QByteArray("/downloads/cardimex.inf"));
    ASSERT_EQ(ui->offers.size(), 1);
    const TUpdateOffer &offer = ui->offers.constFirst();
    EXPECT_EQ(offer.Version, QStringLiteral("2.1.0.10"));
    EXPECT_EQ(offer.Description, QStringLiteral("Faster"));
    EXPECT_FALSE(offer.IsUpgrade);
    EXPECT_EQ(offer.LinkTarget, QStringLiteral("https://product.example/download"));
    EXPECT_EQ(store->values.value("lastupdate"), QLatin1String(today));
    EXPECT_TRUE(ui->results.isEmpty());
}

TEST_F(UpdateCheckTest, quietlyWithinThirtyDaysDoesNothing)
{
    store->values.insert("checkupdatesquietly", "TRUE");
    store->values.insert("lastupdate", "41950"); // 24 days ago
    serveVersion("3.0");
    EXPECT_EQ(check(params(true, true)), -1);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(store->values.value("lastupdate"), QStringLiteral("41950"));
}

TEST_F(UpdateCheckTest, anUnavailableVersionFileGivesThreeSilentlyAndStillMovesLastUpdate)
{
    store->values.insert("checkupdatesquietly", "TRUE");
    // 404, a server error, a body cut short, a server that never answers (ended by the
    // time-out), and no server at all.
    server.enqueue(THttpTestReply::notFound());
    server.enqueue(THttpTestReply::error(503, "Service Unavailable"));
    THttpTestReply cut = THttpTestReply::ok("version=9.9\r\ndescription=" + QByteArray(500, 'x'));
    cut.stopAfterBodyBytes = 12;
    server.enqueue(cut);
    server.enqueue(THttpTestReply::silent());
    TUpdateCheckParams p = params(true, true);
    p.TimeoutMs = 300;
    for (int i = 0; i < 4; ++i) {
        store->values.remove("lastupdate");
        EXPECT_EQ(check(p), urNotChecked) << i;
        EXPECT_EQ(store->values.value("lastupdate"), QLatin1String(today)) << i;
    }
    server.stop();
    store->values.remove("lastupdate");
    EXPECT_EQ(check(p), urNotChecked);
    EXPECT_EQ(store->values.value("lastupdate"), QLatin1String(today));
    EXPECT_TRUE(ui->offers.isEmpty());
    EXPECT_TRUE(ui->results.isEmpty());
}

TEST_F(UpdateCheckTest, aCommandAsksThenReportsUpToDateOrAFailedDownload)
{
    serveVersion("2.1.0.5");
    EXPECT_EQ(check(params(false, false)), urUpToDate);
    EXPECT_EQ(ui->questions, 1);
    EXPECT_EQ(ui->busyShown, 1);
    EXPECT_EQ(ui->busyEnded, 1);
    EXPECT_EQ(ui->results, QList<int> { urUpToDate });

    // Newer: Update Now with no installer plugged in fails, which the check reports.
    serveVersion("2.1.1");
    ui->runAction = true;
    EXPECT_EQ(check(params(false, false)), urFailed);
    EXPECT_EQ(ui->results.value(1), urFailed);
}

TEST_F(UpdateCheckTest, updateNowRunsTheInstallerMadeForTheOffer)
{
    serveVersion("2.2");
    TUpdateInstall seen;
    proceed = [&seen](const TUpdateInstall &install) -> TUpdateProceedProc {
        seen = install;
        return [](const TUpdateProgressProc &progress, const TUpdateCancelProc &, const TUpdateFailureProc &) {
            progress(100);
            return true;
        };
    };
    ui->runAction = true;
    store->values.insert("checkupdatesquietly", "TRUE");
    EXPECT_EQ(check(params(true, true)), urStarted);
    EXPECT_EQ(seen.Version, QStringLiteral("2.2"));
    EXPECT_EQ(seen.SetupURL, server.url("/downloads/cardimex.zip"));
    EXPECT_EQ(seen.SetupName, QStringLiteral("cardimex.zip"));
    EXPECT_EQ(seen.RunningVersion, QStringLiteral("2.1.0.5")) << "the installer checks the signed version against it";
    EXPECT_TRUE(ui->results.isEmpty());
}

TEST_F(UpdateCheckTest, aNewMajorVersionIsOfferedAsTheUpgradePage)
{
    serveVersion("3.0.0.1");
    ui->runAction = true;
    EXPECT_EQ(check(params(false, false)), urNotChecked);
    ASSERT_EQ(ui->offers.size(), 1);
    EXPECT_TRUE(ui->offers.constFirst().IsUpgrade);
    EXPECT_EQ(ui->offers.constFirst().LinkTarget, QStringLiteral("https://product.example/majorupgrade"));
    EXPECT_EQ(ui->openedUrls, QStringList { QStringLiteral("https://product.example/majorupgrade") });
    EXPECT_TRUE(ui->results.isEmpty());
}

TEST_F(UpdateCheckTest, aDeclinedQuestionWritesThePreferencesAndLastUpdateAndFetchesNothing)
{
    serveVersion("9.0");
    ui->answerCheck = false;
    ui->answerSettings = TUpdateSettings { false, true };
    store->values.insert("lastupdate", "41000");
    EXPECT_EQ(check(params(true, false)), -1); // silent, not at start, not quietly: asks
    EXPECT_EQ(ui->questions, 1);
    EXPECT_TRUE(ui->askedWith.DoChecks);
    EXPECT_FALSE(ui->askedWith.DoQuietly);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(store->values.value("checkupdates"), QStringLiteral("FALSE"));
    EXPECT_EQ(store->values.value("checkupdatesquietly"), QStringLiteral("TRUE"));
    EXPECT_EQ(store->values.value("lastupdate"), QLatin1String(today));
}

TEST_F(UpdateCheckTest, cancellingTheBusyStateEndsTheCheckSilently)
{
    server.enqueue(THttpTestReply::silent());
    TUpdateCheckParams p = params(false, false);
    p.TimeoutMs = 60000;
    int result = -1;
    TSelfUpdater::CheckForUpdate(p, store, ui, proceed, &context, [&](int r) { result = r; });
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(ui->cancelCheck);
    ui->cancelCheck();
    EXPECT_TRUE(HttpTestServer::waitUntil([&] { return result >= 0; }, 2000));
    EXPECT_EQ(result, urNotChecked);
    EXPECT_EQ(ui->busyEnded, 1);
    EXPECT_TRUE(ui->results.isEmpty());
}

TEST_F(UpdateCheckTest, withoutAnHttpsVersionFileAddressNothingHappens)
{
    HttpTestServer plain;
    ASSERT_TRUE(plain.isListening());
    plain.route("/downloads/cardimex.inf", THttpTestReply::ok("version=9.0\r\n"));
    for (const QString &address :
        { QString(), plain.url("/downloads/cardimex.inf"), QStringLiteral("ftp://127.0.0.1/v") }) {
        SCOPED_TRACE(address.toStdString());
        TUpdateCheckParams p = params(false, false);
        p.VersionURL = address;
        EXPECT_EQ(check(p), -1);
        EXPECT_EQ(ui->questions, 0) << "no question about a check that cannot be made";
        EXPECT_TRUE(store->values.isEmpty());
    }
    EXPECT_EQ(plain.requestCount(), 0);
}

// The package manager owns this installation: the dialog offers its download page and
// says to use the package manager; nothing is installed.
TEST_F(UpdateCheckTest, aPackageManagedInstallationIsOfferedTheDownloadPageOnly)
{
    serveVersion("2.2");
    int installers = 0;
    proceed = [&installers](const TUpdateInstall &) -> TUpdateProceedProc {
        ++installers;
        return FailingProceed();
    };
    ui->runAction = true;
    TUpdateCheckParams p = params(false, false);
    p.PackageManaged = true;
    EXPECT_EQ(check(p), urNotChecked);
    ASSERT_EQ(ui->offers.size(), 1);
    EXPECT_TRUE(ui->offers.constFirst().IsPackageManaged);
    EXPECT_FALSE(ui->offers.constFirst().IsUpgrade);
    EXPECT_EQ(ui->offers.constFirst().LinkTarget, QStringLiteral("https://product.example/download"));
    EXPECT_EQ(ui->openedUrls, QStringList { QStringLiteral("https://product.example/download") });
    EXPECT_EQ(installers, 0);
    EXPECT_TRUE(ui->results.isEmpty()) << "no failure message";
}
