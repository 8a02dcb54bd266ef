#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <memory>

namespace telvana
{

// The operating system's per-user data protection: bytes protected by one user
// on one machine can be read back only by that user there.
class DataProtection
{
public:
    enum class Status {
        ok,
        invalid, // the bytes were not protected by this user, or were changed
        unavailable, // the facility cannot be used now (keyring locked or refusing)
    };
    struct Result {
        Status status = Status::unavailable;
        QByteArray data;
    };

    virtual ~DataProtection() = default;
    virtual QCoro::Task<Result> protect(const QByteArray &plain) = 0;
    virtual QCoro::Task<Result> unprotect(const QByteArray &protectedBytes) = 0;
};

} // namespace telvana
