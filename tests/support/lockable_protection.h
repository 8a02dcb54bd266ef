/*
 * Forwards protect and unprotect to a real key-file protection while `locked` is false; once it is
 * set, both answer unavailable with empty data and the real one is not called.
 */
#pragma once

// The key-file protection of the store, switchable to "keyring locked".

#include "data_providers/local_storage/user_data_protection.h"

namespace telvana::test
{

class LockableProtection : public DataProtection
{
public:
    explicit LockableProtection(QString keyFile)
        : real(UserDataProtection::KeyStore::keyFile, std::move(keyFile))
    {
    }
    QCoro::Task<Result> protect(const QByteArray &plain) override
    {
        // The flag is read on each call, so a test can lock and unlock the same object.
        if (locked)
            co_return Result { Status::unavailable, {} };
        co_return co_await real.protect(plain);
    }
    QCoro::Task<Result> unprotect(const QByteArray &bytes) override
    {
        if (locked)
            co_return Result { Status::unavailable, {} };
        co_return co_await real.unprotect(bytes);
    }
    UserDataProtection real;
    bool locked = false;
};

} // namespace telvana::test
