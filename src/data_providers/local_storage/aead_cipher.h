#pragma once

#include <QByteArray>
#include <optional>

namespace telvana
{

// AES-256-GCM with a fresh random 96-bit nonce for every value. A sealed value
// is nonce | ciphertext | 128-bit tag; opening fails on any change to it.
class AeadCipher
{
public:
    static constexpr int keyLength = 32;
    static constexpr int nonceLength = 12;
    static constexpr int tagLength = 16;

    explicit AeadCipher(QByteArray key); // keyLength bytes

    QByteArray seal(const QByteArray &plain) const;
    std::optional<QByteArray> open(const QByteArray &sealed) const;

    // From the operating system's secure random source (throws when it fails).
    static QByteArray randomBytes(int count);
    static QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);

private:
    QByteArray m_key;
};

} // namespace telvana
