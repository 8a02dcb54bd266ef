#include "services/localization.h"

namespace telvana {

QString translate(const char *englishPhrase)
{
    return translate(QString::fromUtf8(englishPhrase));
}

QString translate(const QString &englishPhrase)
{
    return englishPhrase;
}

} // namespace telvana
