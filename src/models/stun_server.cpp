/*
 * Checks the text of a STUN server field in stages: its length, then its shape by one regular
 * expression, then the numeric range of its port. The first stage that fails decides the error,
 * and each error has its own message.
 */
#include "models/stun_server.h"

#include "app/app_logs.h"

#include <QRegularExpression>

namespace telvana
{

QString stunServerValidationErrorMessage(STUNServerValidationError error)
{
    switch (error) {
    case STUNServerValidationError::min:
        return QStringLiteral("STUN server is too short");
    case STUNServerValidationError::max:
        return QStringLiteral("STUN server is too long");
    case STUNServerValidationError::invalid:
        break;
    }
    return QStringLiteral("STUN server is wrong format");
}

namespace
{

const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:stun:)?(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
        "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])(?::([0-9]{1,5}))?\\z"
        "|\\A(?:stun:)?([a-zA-Z0-9]([a-zA-Z0-9\\-]{0,61}[a-zA-Z0-9])?\\.)+[a-zA-Z0-9]([a-zA-Z0-9\\-]{0,61}[a-zA-Z0-9])?"
        "(?::([0-9]{1,5}))?\\z"));
    return pattern;
}

const QRegularExpression &portPattern()
{
    static const QRegularExpression pattern(QStringLiteral(":([0-9]+)\\z"));
    return pattern;
}

bool isValidStunServer(const QString &value)
{
    if (!addressPattern().match(value).hasMatch())
        return false;
    // The address pattern captures the port in a different group for each of its two branches, so
    // a second pattern, anchored at the end, reads it for both.
    const auto port = portPattern().match(value);
    if (!port.hasMatch())
        return true;
    bool ok = false;
    const int number = port.captured(1).toInt(&ok);
    if (!ok) {
        log.e("STUNServer", "_isValidStunServer", LogError(QStringLiteral("unreadable port ") + port.captured(1)));
        return false;
    }
    // The address pattern lets one to five digits through, so ":0" and ":99999" get this far and
    // are turned down here.
    return number >= 1 && number <= 65535;
}

} // namespace

std::optional<STUNServerValidationError> STUNServer::validator(const QString &value)
{
    // Must come before the length test, which would report an empty field as too short.
    if (value.isEmpty())
        return std::nullopt;
    if (value.size() <= 2)
        return STUNServerValidationError::min;
    // The size counts the whole text, a "stun:" prefix and port included.
    if (value.size() > 253)
        return STUNServerValidationError::max;
    if (!isValidStunServer(value))
        return STUNServerValidationError::invalid;
    return std::nullopt;
}

} // namespace telvana
