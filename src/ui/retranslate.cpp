/*
 * Calls a function immediately, then ties a copy of it to the language signal through the context
 * object.
 */
#include "ui/retranslate.h"

#include "services/localization.h"

namespace telvana
{

void retranslateOnLanguageChange(QObject *context, std::function<void()> apply)
{
    apply();
    QObject::connect(&Localization::instance(), &Localization::languageChanged, context, [apply] { apply(); });
}

} // namespace telvana
