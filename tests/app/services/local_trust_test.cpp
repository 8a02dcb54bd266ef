// The local registrar's authority is trusted only by local-profile builds and
// only from a file that holds a certificate.
#include "app/local_trust.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;

TEST(LocalTrust, OnlyTheLocalProfileAddsTheAuthoritiesOfTheFile)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    // Makes a self-signed certificate and, through -nodes, a key without a passphrase, so openssl
    // has nothing to ask. A program that cannot be started gives a negative code, which also ends
    // in the skip below.
    const int made = QProcess::execute(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
            QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
            QStringLiteral("-out"), cert });
    if (made != 0)
        GTEST_SKIP() << "openssl is missing";
    // Reads the process-wide default configuration anew at each call. The refused cases come
    // first, so that the count can be compared with an untouched list.
    const auto trusted = [] { return QSslConfiguration::defaultConfiguration().caCertificates().size(); };
    const qsizetype before = trusted();

    EXPECT_FALSE(trustLocalAuthorities(QStringLiteral("production"), cert));
    EXPECT_FALSE(trustLocalAuthorities(QStringLiteral("local"), QString()));
    EXPECT_FALSE(trustLocalAuthorities(QStringLiteral("local"), dir.filePath(QStringLiteral("missing.pem"))));
    // This file exists and is PEM, but holds a private key and no certificate, so it is refused
    // for its content.
    EXPECT_FALSE(trustLocalAuthorities(QStringLiteral("local"), dir.filePath(QStringLiteral("key.pem"))));
    EXPECT_EQ(trusted(), before);

    EXPECT_TRUE(trustLocalAuthorities(QStringLiteral("local"), cert));
    EXPECT_EQ(trusted(), before + 1);
}
