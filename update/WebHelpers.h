// SPDX-License-Identifier: GPL-3.0-or-later
// Talking to the web: an ordered form-field list, an HTTP exchange with a time-out that
// never blocks the window (its answer comes back through the event loop), the form post,
// the installation report, and the web addresses of the build with their overrides from
// the settings file. No widget header: the window's side (the browser, message boxes)
// lives in app/.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

// The settings the web code reads and writes: the window passes its settings file.
class IUpdateStore
{
public:
    virtual ~IUpdateStore() = default;
    virtual QString ReadString(const QString &key, const QString &defaultValue = QString()) const = 0;
    virtual void WriteString(const QString &key, const QString &value) = 0;
    virtual bool ReadBoolean(const QString &key, bool defaultValue) const = 0;
    virtual void WriteBoolean(const QString &key, bool value) = 0;
    virtual bool ValueExists(const QString &key) const = 0;
    virtual void Flush() = 0;
};

// Every request gives up when nothing arrives for this long (connecting included).
inline constexpr int DefaultWebTimeoutMs = 15000;

// The addresses the program talks to, from the build (CARDIMEX_SITE_URL,
// CARDIMEX_PRODUCT_SITE_URL, CARDIMEX_GUIDE_URL) unless the settings file names others in
// [main] "siteurl", "producturl", "guideurl" (an empty value there turns one off).
// Only http and https addresses count; anything else is taken as none.
struct TWebAddresses
{
    QString SiteURL; // the maker's site: /installed, /downloads/cardimex.inf, /downloads/cardimex.zip
    QString ProductURL; // the product's site: /download, /majorupgrade, the About link
    QString GuideURL; // the online guide
    int TimeoutMs = DefaultWebTimeoutMs; // [main] "webtimeout" in milliseconds

    static TWebAddresses FromBuild();
    static TWebAddresses FromSettings(const IUpdateStore &store);

    // The address of path on the maker's or the product's site; empty when there is no site.
    QString Site(const QString &path) const { return join(SiteURL, path); }
    QString Product(const QString &path) const { return join(ProductURL, path); }

private:
    static QString join(const QString &base, const QString &path);
};

// An http or https address as given, else the empty text.
QString WebAddressOrEmpty(const QString &address);
// An https address as given, else the empty text (what the update fetches from).
QString HttpsAddressOrEmpty(const QString &address);

// Ordered name/value pairs: setting a present name replaces its value in place, setting
// a name to the empty text removes it; the order is the order names were first set.
class TFieldList
{
public:
    void Set(const QString &name, const QString &value);
    QString Value(const QString &name) const;
    const QList<std::pair<QString, QString>> &Pairs() const { return m_pairs; }
    // application/x-www-form-urlencoded, UTF-8: name=value& per pair, both percent-encoded.
    QByteArray FormBody() const;

private:
    QList<std::pair<QString, QString>> m_pairs;
};

// One HTTP exchange with a network access manager of its own. It answers once through
// done (ok, body): ok only for a 2xx reply received whole. Time-out: the exchange fails
// when no byte moves for timeoutMs (connecting included). A reply longer than maxBytes
// fails. Certificate errors fail the exchange (never ignored). Deleting context (or the
// exchange) aborts it without an answer.
class THttpExchange : public QObject
{
    Q_OBJECT
public:
    using TDone = std::function<void(bool ok, const QByteArray &body)>;

    static THttpExchange *Get(const QString &url, int timeoutMs, qint64 maxBytes, QObject *context, TDone done);
    static THttpExchange *PostForm(
        const QString &url, const TFieldList &fields, int timeoutMs, QObject *context, TDone done);
    ~THttpExchange() override;

    // Ends the exchange now; it answers false.
    void Abort();

private:
    THttpExchange(QObject *context, qint64 maxBytes, TDone done);
    void start(QNetworkReply *reply);
    void finish(bool ok);

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    TDone m_done;
    bool m_finished = false;
};

// Runs the caller's event loop until the exchange started by start has answered; the
// window keeps painting meanwhile. For the start-up work when no window is shown, and tests.
bool WaitForExchange(const std::function<THttpExchange *(QObject *context, THttpExchange::TDone done)> &start,
    QByteArray *body = nullptr);

// Posts the fields as a form and waits for the answer (through WaitForExchange); true when
// the exchange succeeded, reply then holding the body as UTF-8. On failure reply is emptied.
bool PostForm(
    const QString &url, const TFieldList &fields, QString *reply = nullptr, int timeoutMs = DefaultWebTimeoutMs);

// The installation report's fields: app, version, os ("linux").
TFieldList InstallationFields(const QString &appName, const QString &version);

// Posts the installation report to url without waiting: the answer is ignored and a
// failure is silent. An empty url sends nothing. The exchange is aborted with context.
// Returns the exchange (nullptr when nothing was sent) for callers that wait for it.
THttpExchange *ReportInstallation(
    const QString &url, const QString &appName, const QString &version, int timeoutMs, QObject *context);
