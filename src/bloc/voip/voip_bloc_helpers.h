#pragma once

// Small helpers the VoIPBloc's source files share.

#include "app/app_logs.h"
#include "models/sip_call_handle.h"
#include "sip/sip_call.h"

#include <QCoroTask>
#include <QMetaEnum>
#include <QString>
#include <exception>
#include <utility>

namespace telvana::voip_bloc_detail
{

// The SIP call behind a record of the call map.
class SipCallLink : public SipCallHandle
{
public:
    explicit SipCallLink(sip::SipCallPtr call)
        : call(std::move(call))
    {
    }
    bool isOnHold() const override { return call && call->isOnHold(); }
    sip::SipCallPtr call;
};

template <class E> QString enumName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Player operations run on their own; a failure is only logged.
inline QCoro::Task<> runPlayerStep(QCoro::Task<> step, QString what)
{
    try {
        co_await std::move(step);
    } catch (const std::exception &error) {
        log.e(QStringLiteral("VoIPBloc"), what, error);
    }
}

} // namespace telvana::voip_bloc_detail
