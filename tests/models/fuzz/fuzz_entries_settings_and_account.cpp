// The settings tree (JSON and cloud form), the sign-in account, the stored user and the statuses.
#include "fuzz_registry.h"
#include "models/account.h"
#include "models/custom_status.h"
#include "models/settings.h"
#include "models/user.h"

using namespace telvana;

namespace
{
const fuzz::Registrar entries[] = {
    { "settings", fuzz::jsonEntry(fuzz::roundTrip<Settings>) },
    { "settings_base64",
        [](const std::string &input) {
            // Never throws: anything unreadable gives the defaults.
            const Settings s
                = Settings::fromBase64(QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size())));
            fuzz::check(Settings::fromBase64(s.toBase64()) == s, "fromBase64(toBase64()) differs");
        } },
    { "account", fuzz::jsonEntry(fuzz::roundTrip<Account>) },
    { "user", fuzz::jsonEntry(fuzz::roundTrip<User>) },
    { "app_status", fuzz::jsonEntry([](const Json &j) {
         const AppStatus status = AppStatus::fromJson(j); // never throws
         fuzz::check(AppStatus::fromJson(status.toJson()) == status, "status round trip differs");
     }) },
    { "custom_status", fuzz::jsonEntry([](const Json &j) { CustomStatus::fromJson(j); }) },
    { "audio_device", fuzz::jsonEntry(fuzz::roundTrip<AudioDevice>) },
    { "hotkeys_settings", fuzz::jsonEntry(fuzz::roundTrip<HotkeysSettings>) },
};
} // namespace
