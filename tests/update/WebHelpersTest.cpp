// SPDX-License-Identifier: GPL-3.0-or-later
// The form post and the installation report as a real HTTP server on the loopback
// address receives them, time-outs, and the addresses from the build and the settings.
#include "WebHelpers.h"
#include "HttpTestServer.h"
#include "UpdateFakes.h"

#include <QElapsedTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

TEST(FieldList, setReplacesInPlaceRemovesOnEmptyAndKeepsFirstSetOrder)
{
    TFieldList fields;
    fields.Set(QStringLiteral("a"), QStringLiteral("1"));
    fields.Set(QStringLiteral("b"), QStringLiteral("2"));
    fields.Set(QStringLiteral("c"), QStringLiteral("3"));
    fields.Set(QStringLiteral("a"), QStringLiteral("one")); // stays first
    fields.Set(QStringLiteral("b"), QString()); // removed
    fields.Set(QStringLiteral("d"), QString()); // never added
    EXPECT_EQ(fields.FormBody(), QByteArray("a=one&c=3&"));
}

TEST(PostForm, theServerReceivesEveryValueIntactInOrderWithoutEmptyOnes)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    server.route("/form", THttpTestReply::ok("thanks"));

    struct Field
    {
        QString name, value;
    };
    const Field sent[] = {
        { "plain", "Cardimex" },
        { "amp", "Tom & Jerry" },
        { "eq", "a=b" },
        { "empty", "" },
        { "plus", "1+1 %20" },
        { "name with space", "Zoë Łukasz 日本" },
        { "last", "x" },
    };
    TFieldList fields;
    for (const Field &f : sent)
        fields.Set(f.name, f.value);

    QString reply;
    ASSERT_TRUE(PostForm(server.url("/form"), fields, &reply));
    EXPECT_EQ(reply, QStringLiteral("thanks"));

    ASSERT_EQ(server.requestCount(), 1);
    const THttpTestRequest request = server.requests().constFirst();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
    EXPECT_EQ(request.header("Accept-Charset"), QByteArray("UTF-8"));
    // Decoded as any form parser decodes it: the same pairs, in order, the empty one left out.
    QStringList names;
    for (const QByteArray &pair : request.body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        ASSERT_GT(eq, 0) << pair.constData();
        const QString name = QUrl::fromPercentEncoding(pair.left(eq));
        names.append(name);
        EXPECT_EQ(QUrl::fromPercentEncoding(pair.mid(eq + 1)), fields.Value(name)) << name.toStdString();
    }
    EXPECT_EQ(names, QStringList({ "plain", "amp", "eq", "plus", "name with space", "last" }));
}

TEST(PostForm, anErrorStatusOrAnUnreachableServerGivesFalseAndAnEmptyReply)
{
    HttpTestServer server;
    THttpTestReply error = THttpTestReply::error(500, "Internal Server Error");
    error.body = "details of the failure";
    server.enqueue(error);
    server.enqueue(THttpTestReply::notFound());
    TFieldList fields;
    fields.Set(QStringLiteral("a"), QStringLiteral("1"));

    QString reply = QStringLiteral("left over");
    EXPECT_FALSE(PostForm(server.url("/installed"), fields, &reply));
    EXPECT_TRUE(reply.isEmpty());
    reply = QStringLiteral("left over");
    EXPECT_FALSE(PostForm(server.url("/installed"), fields, &reply));
    EXPECT_TRUE(reply.isEmpty());

    const QString gone = server.url("/installed");
    server.stop();
    reply = QStringLiteral("left over");
    EXPECT_FALSE(PostForm(gone, fields, &reply));
    EXPECT_TRUE(reply.isEmpty());
}

TEST(PostForm, aServerThatNeverAnswersOrStopsMidBodyEndsTheExchange)
{
    HttpTestServer server;
    server.enqueue(THttpTestReply::silent());
    THttpTestReply cut = THttpTestReply::ok(QByteArray(1000, 'x'));
    cut.stopAfterBodyBytes = 10;
    server.enqueue(cut);
    TFieldList fields;
    fields.Set(QStringLiteral("a"), QStringLiteral("1"));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(PostForm(server.url("/"), fields, nullptr, 300));
    EXPECT_GE(clock.elapsed(), 250); // it waited for the time-out, not for something else
    EXPECT_FALSE(PostForm(server.url("/"), fields, nullptr, 5000));
}

TEST(HttpExchange, aGetAnswersThroughTheEventLoopAndALongReplyFails)
{
    HttpTestServer server;
    server.route("/small", THttpTestReply::ok("version=1"));
    server.route("/big", THttpTestReply::ok(QByteArray(100000, 'x')));
    const auto get = [&](const char *path, QByteArray *body) {
        return WaitForExchange(
            [&](QObject *context, THttpExchange::TDone done) {
                return THttpExchange::Get(server.url(QLatin1String(path)), 5000, 1000, context, std::move(done));
            },
            body);
    };
    QByteArray body;
    EXPECT_TRUE(get("/small", &body));
    EXPECT_EQ(body, QByteArray("version=1"));
    EXPECT_FALSE(get("/big", &body));
    EXPECT_TRUE(body.isEmpty());
}

TEST(HttpExchange, deletingTheContextAbortsWithoutAnAnswer)
{
    HttpTestServer server;
    server.enqueue(THttpTestReply::silent());
    bool answered = false;
    auto context = std::make_unique<QObject>();
    THttpExchange::Get(server.url("/"), 5000, -1, context.get(), [&](bool, const QByteArray &) { answered = true; });
    ASSERT_TRUE(server.waitForRequests(1));
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

TEST(ReportInstallation, postsAppVersionAndOsInThatOrder)
{
    HttpTestServer server;
    server.route("/installed", THttpTestReply::ok("ok"));
    QObject context;
    THttpExchange *exchange = ReportInstallation(
        server.url("/installed"), QStringLiteral("Cardimex"), QStringLiteral("2.1.0.5"), 5000, &context);
    ASSERT_NE(exchange, nullptr);
    ASSERT_TRUE(server.waitForRequests(1));
    const THttpTestRequest request = server.requests().constFirst();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/installed"));
    EXPECT_EQ(request.body, QByteArray("app=Cardimex&version=2.1.0.5&os=linux&"));
}

TEST(ReportInstallation, withoutAnHttpAddressSendsNothing)
{
    QObject context;
    for (const QString &url : { QString(), QStringLiteral("file:///etc/passwd"), QStringLiteral("not an address") })
        EXPECT_EQ(ReportInstallation(url, QStringLiteral("Cardimex"), QStringLiteral("1.0"), 5000, &context), nullptr)
            << url.toStdString();
}

TEST(WebAddresses, theSettingsFileOverridesTheBuildAndCanTurnAnAddressOff)
{
    MemoryStore store;
    const TWebAddresses build = TWebAddresses::FromSettings(store);
    EXPECT_EQ(build.SiteURL, TWebAddresses::FromBuild().SiteURL);
    EXPECT_EQ(build.TimeoutMs, DefaultWebTimeoutMs);

    store.values.insert("siteurl", "http://127.0.0.1:8080/mirror/");
    store.values.insert("producturl", "https://product.example");
    store.values.insert("guideurl", "");
    store.values.insert("webtimeout", "250");
    const TWebAddresses set = TWebAddresses::FromSettings(store);
    EXPECT_EQ(
        set.Site("/downloads/cardimex.inf"), QStringLiteral("http://127.0.0.1:8080/mirror/downloads/cardimex.inf"));
    EXPECT_EQ(set.Product("/download"), QStringLiteral("https://product.example/download"));
    EXPECT_TRUE(set.GuideURL.isEmpty());
    EXPECT_EQ(set.TimeoutMs, 250);

    store.values.insert("siteurl", "ftp://mirror.example");
    store.values.insert("webtimeout", "-5");
    const TWebAddresses bad = TWebAddresses::FromSettings(store);
    EXPECT_TRUE(bad.SiteURL.isEmpty());
    EXPECT_TRUE(bad.Site("/installed").isEmpty()) << "no site, no address below it";
    EXPECT_EQ(bad.TimeoutMs, DefaultWebTimeoutMs);
}
