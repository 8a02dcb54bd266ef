#pragma once

#include <QString>
#include <array>

namespace telvana
{

// The outside SMS providers whose dialogs are SMS dialogs.
enum class IntegrationThatSupportSMSMessage { telnyx, peoplefone, didww, turbosms };

inline constexpr std::array<IntegrationThatSupportSMSMessage, 4> allSmsIntegrations {
    IntegrationThatSupportSMSMessage::telnyx, IntegrationThatSupportSMSMessage::peoplefone,
    IntegrationThatSupportSMSMessage::didww, IntegrationThatSupportSMSMessage::turbosms
};

// The integration name the server uses.
inline QString smsIntegrationName(IntegrationThatSupportSMSMessage integration)
{
    switch (integration) {
    case IntegrationThatSupportSMSMessage::telnyx:
        return QStringLiteral("telnyx");
    case IntegrationThatSupportSMSMessage::peoplefone:
        return QStringLiteral("peoplefone");
    case IntegrationThatSupportSMSMessage::didww:
        return QStringLiteral("didww");
    case IntegrationThatSupportSMSMessage::turbosms:
        break;
    }
    return QStringLiteral("turbosms");
}

// True when `name` is, exactly, the name of one of the SMS providers.
inline bool isSmsIntegrationName(const QString &name)
{
    for (auto integration : allSmsIntegrations)
        if (smsIntegrationName(integration) == name)
            return true;
    return false;
}

} // namespace telvana
