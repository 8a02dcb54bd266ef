#pragma once

#include <QString>

namespace telvana {

// The one translation function: the English phrase is the key. Until a
// language is loaded (and for English) the phrase comes back unchanged.
QString translate(const char *englishPhrase);
QString translate(const QString &englishPhrase);

} // namespace telvana
