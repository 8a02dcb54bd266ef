/*
 * Reads values that may arrive as text, numbers or flags, building on the strict readers. The
 * results are text forms, whole numbers or local times, and failures name the key. Null is treated
 * differently by each group: the scalar text readers turn it into the word "null", while the
 * optional number and time readers take it as absent.
 */
#include "models/json_read_text.h"

#include <cmath>
#include <limits>

namespace telvana::json
{

QString scalarTextForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    // Kept apart from the signed case so that values above the qint64 maximum, up to
    // 18446744073709551615, keep their digits.
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
    case Json::value_t::boolean:
        return QString::fromStdString(value.dump());
    case Json::value_t::null:
        return QStringLiteral("null");
    default:
        break;
    }
    throw FormatError("", "expected text or number, got " + typeName(value));
}

QString scalarTextFormOf(const Json &j, const char *key)
{
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end())
        return QStringLiteral("null");
    try {
        return scalarTextForm(*it);
    } catch (const FormatError &e) {
        throw e.under(key);
    }
}

qint64 optTruncatedInt(const Json &j, const char *key, qint64 fallback)
{
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return fallback;
    // Integers skip the double path, which would round them: 9007199254740993 would come out as
    // 9007199254740992.
    if (it->is_number_integer())
        return optInt(j, key, fallback);
    if (!it->is_number_float())
        throw FormatError(key, "expected number, got " + typeName(*it));
    // Drops the fraction toward zero, so -2.7 gives -2. The range test below is written as a
    // negation so that NaN, which fails every comparison, is refused too.
    const double v = std::trunc(it->get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
        throw FormatError(key, "number out of range");
    return static_cast<qint64>(v);
}

qint64 reqDecimalIntText(const Json &j, const char *key)
{
    const QString text = reqString(j, key);
    bool ok = false;
    int start = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    // A lone sign has nothing after it and is refused here, as is empty text.
    bool digitsOnly = text.size() > start;
    for (int i = start; i < text.size(); ++i)
        digitsOnly = digitsOnly && text.at(i) >= u'0' && text.at(i) <= u'9';
    // Digits are checked first because toLongLong would also accept surrounding spaces. ok stays
    // false for "12a" and becomes false for a number too big for qint64, so both end in the same
    // error.
    const qint64 value = digitsOnly ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw FormatError(key, "expected a decimal whole number in text, got \"" + text.left(40).toStdString() + "\"");
    return value;
}

QDateTime localTimeFromUnixSeconds(qint64 seconds, const char *key)
{
    // The bound also keeps the multiplication by 1000 from overflowing: 10^11 seconds become 10^14
    // milliseconds.
    constexpr qint64 limit = 100'000'000'000LL;
    if (seconds > limit || seconds < -limit)
        throw FormatError(key, "time out of range");
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
}

std::optional<QDateTime> optLocalTimeFromUnixSeconds(const Json &j, const char *key)
{
    // Zero is a real time here, the start of 1970 in UTC, and not a mark for absence.
    const auto seconds = optIntOrNone(j, key);
    if (!seconds)
        return std::nullopt;
    return localTimeFromUnixSeconds(*seconds, key);
}

void requireAbsent(const Json &j, const char *key)
{
    if (has(j, key))
        throw FormatError(key, "expected no value, got " + typeName(j.at(key)));
}

QString firstPresentString(const Json &j, const char *key, const char *fallbackKey)
{
    // An empty text under the first key still wins, and a wrong type there throws without trying
    // the second.
    if (has(j, key))
        return reqString(j, key);
    return optString(j, fallbackKey);
}

} // namespace telvana::json
