#pragma once

#include <QString>

namespace telvana
{

// Percent-decodes a URI component ("%20" becomes a blank; "+" stays "+"). A text that
// does not decode (a "%" not followed by two hex digits, or bytes that are not UTF-8)
// comes back unchanged.
QString safeDecodeUriComponent(const QString &text);

} // namespace telvana
