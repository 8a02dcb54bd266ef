#pragma once

#include <QString>
#include <variant>

namespace telvana
{

struct ApplicationSettingsUpdateAlwaysOnTopEvent {
    bool value = true;
};
struct ApplicationSettingsUpdateLangEvent {
    QString lang;
};
// Sent by the core state object after each window resize.
struct ApplicationSettingsUpdateAppSizeEvent {
    double width = 0;
    double height = 0;
};

using ApplicationSettingsEvent = std::variant<ApplicationSettingsUpdateAlwaysOnTopEvent,
    ApplicationSettingsUpdateLangEvent, ApplicationSettingsUpdateAppSizeEvent>;

} // namespace telvana
