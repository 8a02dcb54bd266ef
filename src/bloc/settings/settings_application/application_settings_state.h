#pragma once

#include "models/application_settings.h"

#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// What the application settings page shows, and the window size the "/core"
// instance stores.
struct ApplicationSettingsState {
    bool alwaysOnTop = true;
    QString lang = QStringLiteral("en");
    double appWidth = 400.0;
    double appHeight = 710.0;

    bool operator==(const ApplicationSettingsState &) const = default;

    static ApplicationSettingsState fromSettings(const ApplicationSettings &settings)
    {
        return { settings.alwaysOnTop, settings.lang, settings.appWidth, settings.appHeight };
    }
};

// One choice of the interface language: its code and its English display
// name, which is a translation key.
struct Language {
    QString code;
    const char *name;
};

// The languages offered, in the order the list shows them.
const QList<Language> &applicationLanguages();
// The index of the code in applicationLanguages(), or none for a code
// written by another installation that this one does not offer.
std::optional<int> applicationLanguageIndex(const QString &code);

} // namespace telvana
