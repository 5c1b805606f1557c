// SPDX-License-Identifier: GPL-3.0-or-later
// A small HTTP/1.1 server on the loopback address for tests of the web code: canned
// replies from a queue (one per request, in order) or a table by path, with a delay, a
// server that never answers, or a body cut off in the middle; every request received is
// recorded. It runs in a thread of its own, so a client that blocks its thread (a
// program started with QProcess and waited for) is answered too. One request per
// connection: every reply says "Connection: close" and the server closes after it.
//
// HttpTestServer(HttpTestServer::Https) speaks TLS with the fixed loopback certificate of
// tests/fixtures/tls (for 127.0.0.1); that certificate is then trusted by this test
// program's TLS connections, and no other one is added.
#pragma once

#include "TestConfig.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQueue>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <functional>
#include <utility>

struct THttpTestReply
{
    int status = 200;
    QByteArray reason = "OK";
    QList<std::pair<QByteArray, QByteArray>> headers; // besides Content-Length and Connection
    QByteArray body;
    int delayMs = 0; // wait this long before the first byte of the reply
    bool neverAnswer = false; // read the request, then stay silent with the connection open
    qsizetype stopAfterBodyBytes = -1; // announce the whole body, send only this much, close
    bool announceLength = true; // send Content-Length (else the body ends with the connection)
    qsizetype chunkBytes = 0; // send the body in pieces of this size ...
    int chunkDelayMs = 0; // ... this far apart (a slow download)

    static THttpTestReply ok(QByteArray body, QByteArray contentType = "text/plain")
    {
        THttpTestReply reply;
        reply.body = std::move(body);
        reply.headers.append({ "Content-Type", std::move(contentType) });
        return reply;
    }
    static THttpTestReply error(int status, QByteArray reason)
    {
        THttpTestReply reply;
        reply.status = status;
        reply.body = reason;
        reply.reason = std::move(reason);
        return reply;
    }
    static THttpTestReply notFound() { return error(404, "Not Found"); }
    static THttpTestReply silent()
    {
        THttpTestReply reply;
        reply.neverAnswer = true;
        return reply;
    }
};

struct THttpTestRequest
{
    QByteArray method;
    QByteArray target; // path and query as sent ("/installed", "/a?version=1")
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
};

class HttpTestServer
{
public:
    enum TProtocol { Http, Https };

    explicit HttpTestServer(TProtocol protocol = Http)
        : m_tls(protocol == Https)
    {
        if (m_tls && !startTls())
            return;
        m_thread.start();
        if (m_tls) {
            auto *server = new QSslServer;
            server->setSslConfiguration(m_tlsConfiguration);
            m_server = server;
        } else {
            m_server = new QTcpServer;
        }
        m_server->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_server,
            [this] {
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { acceptAll(); });
                QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] { acceptAll(); });
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~HttpTestServer() { stop(); }
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https) followed by path.
    QString url(const QString &path = QString()) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(m_port) + path;
    }

    // The reply for the next request that arrives (queued replies go first, in order).
    void enqueue(const THttpTestReply &reply)
    {
        QMutexLocker lock(&m_mutex);
        m_queue.enqueue(reply);
    }
    // The reply for every request to path (the target without its query), when the queue
    // is empty. Anything else gets 404.
    void route(const QByteArray &path, const THttpTestReply &reply)
    {
        QMutexLocker lock(&m_mutex);
        m_routes.insert(path, reply);
    }

    QList<THttpTestRequest> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    qsizetype requestCount() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests.size();
    }
    // Runs the caller's event loop until count requests arrived or the time is up.
    bool waitForRequests(qsizetype count, int timeoutMs = 5000) const
    {
        return waitUntil([&] { return requestCount() >= count; }, timeoutMs);
    }
    // Runs the caller's event loop until condition holds or the time is up.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }

    // Closes the listening socket and every open connection; later connections are refused.
    void stop()
    {
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(
            m_server,
            [this] {
                for (QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
                    socket->abort();
                delete m_server;
                m_server = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    // The fixed certificate and key; the certificate becomes trusted by this process.
    bool startTls()
    {
        if (!QSslSocket::supportsSsl())
            return false;
        QFile certificateFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/tls/loopback-cert.pem"));
        QFile keyFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/tls/loopback-key.pem"));
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        const QSslCertificate certificate(certificateFile.readAll());
        m_tlsConfiguration = QSslConfiguration::defaultConfiguration();
        m_tlsConfiguration.setLocalCertificate(certificate);
        m_tlsConfiguration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        if (!trusting.caCertificates().contains(certificate)) {
            trusting.addCaCertificate(certificate);
            QSslConfiguration::setDefaultConfiguration(trusting);
        }
        return !certificate.isNull() && !m_tlsConfiguration.privateKey().isNull();
    }

    void acceptAll()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(m_server);
            auto *buffer = new QByteArray;
            QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                THttpTestRequest request;
                if (!parse(*buffer, request))
                    return;
                QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
                answer(socket, take(request));
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // A whole request (head and Content-Length body) from buffer; false while incomplete.
    static bool parse(const QByteArray &buffer, THttpTestRequest &request)
    {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() - (headEnd + 4) < length)
            return false;
        request.body = buffer.mid(headEnd + 4, length);
        return true;
    }

    // Records the request and picks its reply.
    THttpTestReply take(const THttpTestRequest &request)
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        if (!m_queue.isEmpty())
            return m_queue.dequeue();
        return m_routes.value(request.path(), THttpTestReply::notFound());
    }

    static void answer(QTcpSocket *socket, const THttpTestReply &reply)
    {
        if (reply.neverAnswer)
            return;
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delayMs, socket, [guarded, reply] {
            if (!guarded)
                return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
            for (const auto &[name, value] : reply.headers)
                head += name + ": " + value + "\r\n";
            if (reply.announceLength)
                head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            guarded->write(head);
            QByteArray body = reply.body;
            if (reply.stopAfterBodyBytes >= 0)
                body.truncate(reply.stopAfterBodyBytes);
            sendBody(guarded, body, reply.chunkBytes, reply.chunkDelayMs);
        });
    }

    static void sendBody(const QPointer<QTcpSocket> &socket, QByteArray rest, qsizetype chunkBytes, int chunkDelayMs)
    {
        if (!socket)
            return;
        const qsizetype now = chunkBytes > 0 ? std::min(chunkBytes, rest.size()) : rest.size();
        socket->write(rest.left(now));
        rest.remove(0, now);
        if (rest.isEmpty()) {
            socket->disconnectFromHost();
            return;
        }
        socket->flush();
        QTimer::singleShot(chunkDelayMs, socket.data(),
            [socket, rest, chunkBytes, chunkDelayMs] { sendBody(socket, rest, chunkBytes, chunkDelayMs); });
    }

    bool m_tls = false;
    QSslConfiguration m_tlsConfiguration;
    QThread m_thread;
    QTcpServer *m_server = nullptr; // lives in m_thread
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QQueue<THttpTestReply> m_queue;
    QHash<QByteArray, THttpTestReply> m_routes;
    QList<THttpTestRequest> m_requests;
};
