#include "data_providers/local_storage/aead_cipher.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace telvana
{

namespace
{
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}
} // namespace

AeadCipher::AeadCipher(QByteArray key)
    : m_key(std::move(key))
{
    if (m_key.size() != keyLength)
        throw std::invalid_argument("AES-256-GCM needs a 32-byte key");
}

QByteArray AeadCipher::randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("secure random source failed");
    return out;
}

QByteArray AeadCipher::hmacSha256(const QByteArray &key, const QByteArray &data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), key.size(), bytes(data), static_cast<size_t>(data.size()), mac, &length))
        throw std::runtime_error("HMAC-SHA-256 failed");
    return QByteArray(reinterpret_cast<const char *>(mac), static_cast<int>(length));
}

QByteArray AeadCipher::seal(const QByteArray &plain) const
{
    const QByteArray nonce = randomBytes(nonceLength);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(nonceLength + plain.size() + tagLength, Qt::Uninitialized);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    std::copy(nonce.cbegin(), nonce.cend(), out.begin());
    int len = 0;
    int total = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(m_key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), dst + nonceLength, &len, bytes(plain), plain.size()) != 1)
        throw std::runtime_error("AES-256-GCM encryption failed");
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), dst + nonceLength + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagLength, dst + nonceLength + plain.size()) != 1)
        throw std::runtime_error("AES-256-GCM encryption failed");
    return out;
}

std::optional<QByteArray> AeadCipher::open(const QByteArray &sealed) const
{
    if (sealed.size() < nonceLength + tagLength)
        return std::nullopt;
    const int cipherLength = sealed.size() - nonceLength - tagLength;
    const auto *src = bytes(sealed);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray plain(cipherLength, Qt::Uninitialized);
    auto *dst = reinterpret_cast<unsigned char *>(plain.data());
    int len = 0;
    QByteArray tag = sealed.right(tagLength);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(m_key), src) != 1
        || EVP_DecryptUpdate(ctx.get(), dst, &len, src + nonceLength, cipherLength) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagLength, tag.data()) != 1)
        return std::nullopt;
    int finalLength = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), dst + len, &finalLength) != 1)
        return std::nullopt; // the value was changed
    return plain;
}

} // namespace telvana
