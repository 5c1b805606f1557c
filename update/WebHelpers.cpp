// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebHelpers.h"

#include "BuildConfig.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

// ---------------------------------------------------------------------------------------
// Addresses

QString WebAddressOrEmpty(const QString &address)
{
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    return trimmed;
}

QString HttpsAddressOrEmpty(const QString &address)
{
    const QString web = WebAddressOrEmpty(address);
    return QUrl(web).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? web : QString();
}

TWebAddresses TWebAddresses::FromBuild()
{
    TWebAddresses addresses;
    addresses.SiteURL = WebAddressOrEmpty(QStringLiteral(CARDIMEX_SITE_URL));
    addresses.ProductURL = WebAddressOrEmpty(QStringLiteral(CARDIMEX_PRODUCT_SITE_URL));
    addresses.GuideURL = WebAddressOrEmpty(QStringLiteral(CARDIMEX_GUIDE_URL));
    return addresses;
}

TWebAddresses TWebAddresses::FromSettings(const IUpdateStore &store)
{
    TWebAddresses addresses = FromBuild();
    const auto override = [&store](const char *key, QString &address) {
        if (store.ValueExists(QLatin1String(key)))
            address = WebAddressOrEmpty(store.ReadString(QLatin1String(key)));
    };
    override("siteurl", addresses.SiteURL);
    override("producturl", addresses.ProductURL);
    override("guideurl", addresses.GuideURL);
    bool ok = false;
    const int timeout = store.ReadString(QStringLiteral("webtimeout")).toInt(&ok);
    if (ok && timeout > 0)
        addresses.TimeoutMs = timeout;
    return addresses;
}

QString TWebAddresses::join(const QString &base, const QString &path)
{
    if (base.isEmpty())
        return QString();
    QString joined = base;
    while (joined.endsWith(u'/'))
        joined.chop(1);
    return joined + path;
}

// ---------------------------------------------------------------------------------------
// Form fields

void TFieldList::Set(const QString &name, const QString &value)
{
    for (qsizetype i = 0; i < m_pairs.size(); ++i) {
        if (m_pairs[i].first != name)
            continue;
        if (value.isEmpty())
            m_pairs.removeAt(i);
        else
            m_pairs[i].second = value;
        return;
    }
    if (!value.isEmpty())
        m_pairs.append({ name, value });
}

QString TFieldList::Value(const QString &name) const
{
    for (const auto &[fieldName, value] : m_pairs)
        if (fieldName == name)
            return value;
    return QString();
}

QByteArray TFieldList::FormBody() const
{
    // The trailing "&" after the last pair is what the maker's endpoint has always received;
    // form parsers skip the empty pair it leaves.
    QByteArray body;
    for (const auto &[name, value] : m_pairs)
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value) + '&';
    return body;
}

// ---------------------------------------------------------------------------------------
// One exchange

THttpExchange::THttpExchange(QObject *context, qint64 maxBytes, TDone done)
    : QObject(context)
    , m_manager(new QNetworkAccessManager(this))
    , m_maxBytes(maxBytes)
    , m_done(std::move(done))
{ }

THttpExchange::~THttpExchange()
{
    m_finished = true; // no answer from a destroyed exchange
    if (m_reply)
        m_reply->abort();
}

static QNetworkRequest webRequest(const QString &url, int timeoutMs)
{
    QNetworkRequest request { QUrl(url) };
    request.setTransferTimeout(timeoutMs > 0 ? timeoutMs : DefaultWebTimeoutMs);
    // Never from https to http: a redirect may not drop the encryption.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

THttpExchange *THttpExchange::Get(const QString &url, int timeoutMs, qint64 maxBytes, QObject *context, TDone done)
{
    auto *exchange = new THttpExchange(context, maxBytes, std::move(done));
    exchange->start(exchange->m_manager->get(webRequest(url, timeoutMs)));
    return exchange;
}

THttpExchange *THttpExchange::PostForm(
    const QString &url, const TFieldList &fields, int timeoutMs, QObject *context, TDone done)
{
    QNetworkRequest request = webRequest(url, timeoutMs);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    request.setRawHeader(QByteArrayLiteral("Accept-Charset"), QByteArrayLiteral("UTF-8"));
    auto *exchange = new THttpExchange(context, 1 << 20, std::move(done));
    exchange->start(exchange->m_manager->post(request, fields.FormBody()));
    return exchange;
}

void THttpExchange::start(QNetworkReply *reply)
{
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        if (m_finished || !m_reply)
            return;
        m_body += m_reply->readAll();
        if (m_maxBytes >= 0 && m_body.size() > m_maxBytes)
            finish(false);
    });
    // Certificate errors are left alone: Qt then fails the exchange.
    connect(reply, &QNetworkReply::finished, this, [this] {
        if (m_finished || !m_reply)
            return;
        if (m_reply->isOpen())
            m_body += m_reply->readAll();
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        finish(m_reply->error() == QNetworkReply::NoError && status >= 200 && status < 300
            && (m_maxBytes < 0 || m_body.size() <= m_maxBytes));
    });
}

void THttpExchange::Abort()
{
    finish(false);
}

void THttpExchange::finish(bool ok)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (!ok)
        m_body.clear();
    const TDone done = std::move(m_done);
    const QByteArray body = std::move(m_body);
    deleteLater();
    if (done)
        done(ok, body);
}

// ---------------------------------------------------------------------------------------
// Waiting, posting, reporting

bool WaitForExchange(
    const std::function<THttpExchange *(QObject *context, THttpExchange::TDone done)> &start, QByteArray *body)
{
    QEventLoop loop;
    bool answered = false;
    bool result = false;
    QByteArray received;
    start(&loop, [&](bool ok, const QByteArray &replyBody) {
        answered = true;
        result = ok;
        received = replyBody;
        loop.quit();
    });
    if (!answered)
        loop.exec();
    if (body)
        *body = received;
    return result;
}

bool PostForm(const QString &url, const TFieldList &fields, QString *reply, int timeoutMs)
{
    QByteArray body;
    const bool ok = WaitForExchange(
        [&](QObject *context, THttpExchange::TDone done) {
            return THttpExchange::PostForm(url, fields, timeoutMs, context, std::move(done));
        },
        &body);
    if (reply)
        *reply = ok ? QString::fromUtf8(body) : QString();
    return ok;
}

TFieldList InstallationFields(const QString &appName, const QString &version)
{
    TFieldList fields;
    fields.Set(QStringLiteral("app"), appName);
    fields.Set(QStringLiteral("version"), version);
    fields.Set(QStringLiteral("os"), QStringLiteral("linux"));
    return fields;
}

THttpExchange *ReportInstallation(
    const QString &url, const QString &appName, const QString &version, int timeoutMs, QObject *context)
{
    if (WebAddressOrEmpty(url).isEmpty())
        return nullptr;
    return THttpExchange::PostForm(
        url, InstallationFields(appName, version), timeoutMs, context, [](bool, const QByteArray &) {});
}
