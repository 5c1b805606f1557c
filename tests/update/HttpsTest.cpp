// SPDX-License-Identifier: GPL-3.0-or-later
// HTTPS through Qt's TLS backend: a server whose certificate the system trusts is
// answered, one it does not trust fails the exchange (never ignored).
#include "WebHelpers.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A one-reply HTTPS server on the loopback address with a fresh self-signed certificate
// for 127.0.0.1 (made with the openssl command).
class TlsServer
{
public:
    bool start()
    {
        if (!QSslSocket::supportsSsl() || !m_dir.isValid())
            return false;
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj",
                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" });
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
        QFile keyFile(key), certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return false;
        certificate = QSslCertificate(certFile.readAll());
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nversion=2");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/v").arg(m_server.serverPort()); }

    QSslCertificate certificate;

private:
    QTemporaryDir m_dir;
    QSslServer m_server;
};

bool get(const QString &url, QByteArray *body)
{
    return WaitForExchange(
        [&](QObject *context, THttpExchange::TDone done) {
            return THttpExchange::Get(url, 10000, -1, context, std::move(done));
        },
        body);
}

} // namespace

TEST(Https, aTrustedCertificateIsAnsweredAnUntrustedOneFails)
{
    TlsServer server;
    if (!server.start())
        GTEST_SKIP() << "no TLS backend or no openssl command";
    QByteArray body;
    EXPECT_FALSE(get(server.url(), &body)) << "a self-signed certificate must not be accepted";
    EXPECT_TRUE(body.isEmpty());

    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(server.certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const bool ok = get(server.url(), &body);
    QSslConfiguration::setDefaultConfiguration(saved);
    EXPECT_TRUE(ok);
    EXPECT_EQ(body, QByteArray("version=2"));
}
