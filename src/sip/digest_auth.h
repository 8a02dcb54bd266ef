#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace telvana::sip
{

// A WWW-Authenticate / Proxy-Authenticate challenge (RFC 2617, RFC 7616).
struct DigestChallenge {
    QByteArray realm;
    QByteArray nonce;
    QByteArray opaque;
    QByteArray algorithm; // "MD5" when absent
    QByteArray qop; // the chosen qop: "auth" or empty (none offered)
    bool stale = false;

    // Parses `Digest realm="..", nonce="..", ...`; nothing for other schemes,
    // a missing nonce or realm, an unsupported algorithm, or qop without "auth".
    static std::optional<DigestChallenge> parse(QByteArrayView headerValue);
};

struct DigestCredentials {
    QByteArray username;
    QByteArray password;
};

// Computes the digest response and the Authorization / Proxy-Authorization value.
class DigestAuth
{
public:
    // `nonceCount` starts at 1 for a new nonce; `cnonce` is random unless given.
    static QByteArray authorization(const DigestChallenge &challenge, const DigestCredentials &credentials,
        QByteArrayView method, QByteArrayView digestUri, quint32 nonceCount, const QByteArray &cnonce,
        const QByteArray &body = {});
    static QByteArray response(const DigestChallenge &challenge, const DigestCredentials &credentials,
        QByteArrayView method, QByteArrayView digestUri, quint32 nonceCount, const QByteArray &cnonce,
        const QByteArray &body = {});
    static QByteArray randomCnonce();
};

} // namespace telvana::sip
