#pragma once

#include <QByteArray>

namespace telvana::sip
{

// The methods this user agent understands, as its Allow headers list them.
inline const QByteArray kAllowedMethods = QByteArrayLiteral("INVITE,ACK,CANCEL,BYE,REFER,NOTIFY,OPTIONS,INFO,MESSAGE");
// The extensions it supports in calls.
inline const QByteArray kCallExtensions = QByteArrayLiteral("replaces");

} // namespace telvana::sip
