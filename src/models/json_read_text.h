#pragma once

// Readers for keys whose value the service sends in more than one JSON type and
// that records read by the value's text form, or as whole numbers written in text.
// Same failure rules as json_read.h: a FormatError naming the key.

#include "models/json_read.h"

#include <QDateTime>

namespace telvana::json
{

// The text form of a scalar value: a string as it stands, an integer in decimal,
// a float in JSON notation, a bool as "true"/"false", null as "null".
// Objects and arrays have no text form and fail.
QString scalarTextForm(const Json &value);

// The text form of the value under `key`; a missing key reads "null".
QString scalarTextFormOf(const Json &j, const char *key);

// A number under `key`, truncated toward zero to a whole number; missing or null gives
// the fallback. A float outside the range of a 64-bit integer fails.
qint64 optTruncatedInt(const Json &j, const char *key, qint64 fallback = 0);

// Required text holding a decimal whole number (an optional sign, then digits only).
qint64 reqDecimalIntText(const Json &j, const char *key);

// Whole seconds since 1970-01-01 UTC as a local date-time; seconds outside what a
// date-time can hold (beyond ±10^11 s, about 3,000 years) fail under `key`.
QDateTime localTimeFromUnixSeconds(qint64 seconds, const char *key);

// Reading of optional seconds: absent or null stays absent; otherwise a JSON integer.
std::optional<QDateTime> optLocalTimeFromUnixSeconds(const Json &j, const char *key);

// A key that must be missing or null; any value fails.
void requireAbsent(const Json &j, const char *key);

// The string value under `key` of the first of two keys that is present and not null;
// the empty text when neither is.
QString firstPresentString(const Json &j, const char *key, const char *fallbackKey);

} // namespace telvana::json
