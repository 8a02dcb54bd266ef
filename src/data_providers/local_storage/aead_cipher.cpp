#include "data_providers/local_storage/aead_cipher.h"

#include "services/helpers/crypto_helper.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <gcrypt.h>
#include <memory>
#include <mutex>
#include <stdexcept>

// AES-GCM comes from libgcrypt, which the process maps anyway (the system's
// service libraries link it): OpenSSL 3 would add its library and, at its
// first cipher, the tables of every algorithm of its default provider, some
// 3 MiB of resident memory before the sign-in page is painted.

namespace telvana
{

namespace
{
struct CipherHandleClose {
    void operator()(gcry_cipher_hd_t handle) const { gcry_cipher_close(handle); }
};
using CipherHandle = std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, CipherHandleClose>;

void ensureLibraryReady()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            throw std::runtime_error("libgcrypt is older than the one built against");
        // Another library of the process may have finished the set-up already.
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            // Keys live in ordinary memory, as they do in the rest of the process.
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

// AES-256-GCM with the given key and nonce; nullptr when the library refuses.
CipherHandle openCipher(const QByteArray &key, const char *nonce)
{
    ensureLibraryReady();
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0)
        return nullptr;
    CipherHandle cipher(handle);
    if (gcry_cipher_setkey(handle, key.constData(), static_cast<size_t>(key.size())) != 0
        || gcry_cipher_setiv(handle, nonce, AeadCipher::nonceLength) != 0)
        return nullptr;
    return cipher;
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
    return crypto::secureRandomBytes(count);
}

QByteArray AeadCipher::hmacSha256(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

QByteArray AeadCipher::seal(const QByteArray &plain) const
{
    const QByteArray nonce = randomBytes(nonceLength);
    QByteArray out(nonceLength + plain.size() + tagLength, Qt::Uninitialized);
    char *dst = out.data();
    std::copy(nonce.cbegin(), nonce.cend(), dst);
    const CipherHandle cipher = openCipher(m_key, nonce.constData());
    if (!cipher || gcry_cipher_final(cipher.get()) != 0
        || gcry_cipher_encrypt(
               cipher.get(), dst + nonceLength, static_cast<size_t>(plain.size()), plain.constData(), plain.size())
            != 0
        || gcry_cipher_gettag(cipher.get(), dst + nonceLength + plain.size(), tagLength) != 0)
        throw std::runtime_error("AES-256-GCM encryption failed");
    return out;
}

std::optional<QByteArray> AeadCipher::open(const QByteArray &sealed) const
{
    if (sealed.size() < nonceLength + tagLength)
        return std::nullopt;
    const int cipherLength = sealed.size() - nonceLength - tagLength;
    const char *src = sealed.constData();
    QByteArray plain(cipherLength, Qt::Uninitialized);
    const CipherHandle cipher = openCipher(m_key, src);
    if (!cipher || gcry_cipher_final(cipher.get()) != 0
        || gcry_cipher_decrypt(
               cipher.get(), plain.data(), static_cast<size_t>(cipherLength), src + nonceLength, cipherLength)
            != 0)
        return std::nullopt;
    if (gcry_cipher_checktag(cipher.get(), src + nonceLength + cipherLength, tagLength) != 0)
        return std::nullopt; // the value was changed
    return plain;
}

} // namespace telvana
