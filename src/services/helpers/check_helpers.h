#pragma once

#include <QString>

namespace telvana
{

// Text checks shared by forms and displays. Expressions anchored with "^" or "$"
// are anchored at the very start or end of the text (a final line break does not
// count as the end); the others may match anywhere.

// Holds at least one letter (Latin, Cyrillic and the usual accented letters).
bool checkIsName(const QString &text);
// Starts with a Latin letter: a SIP name rather than a number.
bool checkNumberIsSip(const QString &text);
// Starts with name@domain.tld; any text may follow.
bool checkIsEmail(const QString &text);
// Only letters, digits, white space and ( ) . : _ ' ʼ ` / - (the empty text too).
bool checkStringIsValid(const QString &text);
// A phone number as typed: optional "+", digits, hyphens, brackets and blanks, ending in a digit.
bool checkNumberIsValid(const QString &text);
// A full international number: "+", a non-zero digit and 1 to 14 more digits.
bool checkNumberIsFull(const QString &text);
// A web address with an optional http(s) scheme, a domain, an optional port and path.
bool isValidUrl(const QString &text);
// A valid web address ending in ".gif" (any case).
bool isGifUrl(const QString &text);

} // namespace telvana
