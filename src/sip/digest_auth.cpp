/*
 * Answers a Digest authentication challenge: the header value is parsed into a challenge, and from
 * that and the credentials the matching authorization value is computed. The header builder calls
 * the response calculation itself and then writes out the same nonce count and cnonce that went
 * into the hash. Nothing is remembered between calls, so the caller supplies the count and the
 * cnonce.
 */
#include "sip/digest_auth.h"

#include "sip/sip_uri.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace telvana::sip
{

namespace
{

// The prefix test also takes in SHA-256-SESS. Everything else falls to MD5, which relies on parse
// having refused unknown algorithms.
QCryptographicHash::Algorithm hashOf(const QByteArray &algorithm)
{
    const QByteArray a = algorithm.toUpper();
    if (a.startsWith("SHA-256"))
        return QCryptographicHash::Sha256;
    return QCryptographicHash::Md5;
}

// Returns lower-case hex rather than raw bytes, since the digest scheme feeds one hash into the
// next as hex text.
QByteArray h(QCryptographicHash::Algorithm algo, const QByteArray &data)
{
    return QCryptographicHash::hash(data, algo).toHex();
}

// Splits "a=b, c=\"d, e\"" into pairs.
QList<QPair<QByteArray, QByteArray>> parseAuthParams(QByteArrayView text)
{
    // The example above gives (a, b) and (c, "d, e"): a comma inside quotes does not split. Names
    // are lower-cased, values keep their case, and a name without '=' gets an empty value.
    QList<QPair<QByteArray, QByteArray>> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ',')
            ++i;
        const QByteArray name = text.sliced(nameStart, i - nameStart).trimmed().toByteArray().toLower();
        QByteArray value;
        if (i < n && text[i] == '=') {
            ++i;
            while (i < n && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i < n && text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"') {
                    // Drops the backslash and takes the next character literally, so an escaped
                    // quote does not end the value.
                    if (text[i] == '\\' && i + 1 < n)
                        ++i;
                    value += text[i];
                    ++i;
                }
                // Without a closing quote this leaves i at n + 1, which still ends the outer loop.
                ++i; // closing quote
            } else {
                const qsizetype valueStart = i;
                while (i < n && text[i] != ',')
                    ++i;
                value = text.sliced(valueStart, i - valueStart).trimmed().toByteArray();
            }
        }
        if (!name.isEmpty())
            out.append({ name, value });
    }
    return out;
}

} // namespace

std::optional<DigestChallenge> DigestChallenge::parse(QByteArrayView headerValue)
{
    headerValue = headerValue.trimmed();
    const qsizetype sp = headerValue.indexOf(' ');
    if (sp <= 0 || headerValue.first(sp).compare("Digest", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    DigestChallenge c;
    QByteArray qopOptions;
    bool hasQop = false;
    // Unknown parameters are ignored, and a repeated one overwrites the earlier value.
    for (const auto &[name, value] : parseAuthParams(headerValue.sliced(sp + 1))) {
        if (name == "realm")
            c.realm = value;
        else if (name == "nonce")
            c.nonce = value;
        else if (name == "opaque")
            c.opaque = value;
        else if (name == "algorithm")
            c.algorithm = value;
        else if (name == "stale")
            c.stale = value.compare("true", Qt::CaseInsensitive) == 0;
        else if (name == "qop") {
            qopOptions = value;
            hasQop = true;
        }
    }
    if (c.nonce.isEmpty() || !headerValue.contains("realm"))
        return std::nullopt;
    // A challenge that names no algorithm means MD5; filling it in here gives authorization a
    // value to write.
    if (c.algorithm.isEmpty())
        c.algorithm = "MD5";
    const QByteArray algo = c.algorithm.toUpper();
    if (algo != "MD5" && algo != "MD5-SESS" && algo != "SHA-256" && algo != "SHA-256-SESS")
        return std::nullopt;
    // With no qop parameter c.qop stays empty, which selects the shorter hash in response. An
    // offer of "auth,auth-int" yields "auth".
    if (hasQop) {
        for (const QByteArray &option : qopOptions.split(','))
            if (option.trimmed().toLower() == "auth")
                c.qop = "auth";
        if (c.qop.isEmpty())
            return std::nullopt; // only auth-int offered
    }
    return c;
}

QByteArray DigestAuth::randomCnonce()
{
    // Four 32-bit words are 16 random bytes, hence 32 hex characters.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

QByteArray DigestAuth::response(const DigestChallenge &c, const DigestCredentials &cred, QByteArrayView method,
    QByteArrayView digestUri, quint32 nonceCount, const QByteArray &cnonce, const QByteArray &body)
{
    // The body counts only under auth-int, which parse never selects.
    Q_UNUSED(body)
    const auto algo = hashOf(c.algorithm);
    QByteArray ha1 = h(algo, cred.username + ':' + c.realm + ':' + cred.password);
    // The session variants hash the first digest again with the nonce and cnonce.
    if (c.algorithm.toUpper().endsWith("-SESS"))
        ha1 = h(algo, ha1 + ':' + c.nonce + ':' + cnonce);
    const QByteArray ha2 = h(algo, method.toByteArray() + ':' + digestUri.toByteArray());
    if (c.qop.isEmpty())
        return h(algo, ha1 + ':' + c.nonce + ':' + ha2);
    // Eight hex digits, zero-padded: a count of 10 becomes "0000000a". A quint32 never needs more.
    const QByteArray nc = QByteArray::number(nonceCount, 16).rightJustified(8, '0');
    return h(algo, ha1 + ':' + c.nonce + ':' + nc + ':' + cnonce + ':' + c.qop + ':' + ha2);
}

QByteArray DigestAuth::authorization(const DigestChallenge &c, const DigestCredentials &cred, QByteArrayView method,
    QByteArrayView digestUri, quint32 nonceCount, const QByteArray &cnonce, const QByteArray &body)
{
    const QByteArray resp = response(c, cred, method, digestUri, nonceCount, cnonce, body);
    QByteArray out = "Digest username=" + quoteString(cred.username) + ", realm=" + quoteString(c.realm)
        + ", nonce=" + quoteString(c.nonce) + ", uri=" + quoteString(digestUri) + ", response=\"" + resp + '"';
    out += ", algorithm=" + c.algorithm;
    if (!c.opaque.isEmpty())
        out += ", opaque=" + quoteString(c.opaque);
    // The server recomputes the hash from these fields, so nc must be formatted exactly as in
    // response.
    if (!c.qop.isEmpty()) {
        out += ", qop=" + c.qop + ", nc=" + QByteArray::number(nonceCount, 16).rightJustified(8, '0')
            + ", cnonce=" + quoteString(cnonce);
    }
    return out;
}

} // namespace telvana::sip
