// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' fixed Ed25519 signing key (seed bytes 0xC0 to 0xDF). Its public key is the
// one cardimex-update-install-testkey is built with (tests/CMakeLists.txt), so that an
// archive signed here passes the root-side check too.
#pragma once

#include <QByteArray>
#include <sodium.h>

struct TestSigningKey
{
    explicit TestSigningKey(bool fixed = true)
    {
        if (sodium_init() < 0)
            return;
        unsigned char seed[crypto_sign_SEEDBYTES];
        if (fixed)
            for (unsigned i = 0; i < sizeof seed; ++i)
                seed[i] = static_cast<unsigned char>(0xC0 + i);
        else
            randombytes_buf(seed, sizeof seed);
        crypto_sign_seed_keypair(publicKey, secretKey, seed);
    }
    QByteArray publicHex() const
    {
        return QByteArray(reinterpret_cast<const char *>(publicKey), crypto_sign_PUBLICKEYBYTES).toHex();
    }
    QByteArray secretHex() const
    {
        return QByteArray(reinterpret_cast<const char *>(secretKey), crypto_sign_SECRETKEYBYTES).toHex();
    }
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()), secretKey);
        return signature;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES] = {};
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES] = {};
};

inline const QByteArray TestPublicKeyHex = "dde3bccec7f3a66a1115f45d720f4dc135c3ae7c4e22dca38fdb1efd6a495ff8";
