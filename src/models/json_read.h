#pragma once

// Strict readers for records' JSON forms.
//
// Every record reads its keys through these functions and never by hand:
// - req*: the key must exist, must not be null and must hold exactly the JSON
//   type asked for (an integer is not a bool, a float is not an integer);
// - opt*: a missing key or null gives the default; a value of another type
//   still fails, as a wrong type is a broken answer, not an absent value;
// - reading a list fails when one element fails, and the error names the element.
// A failure throws telvana::json::FormatError whose path names the key, e.g.
// "accounts[2].sips[0].name: expected string, got number".

#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace telvana
{

using Json = nlohmann::ordered_json;

namespace json
{

class FormatError : public std::runtime_error
{
public:
    FormatError(std::string path, std::string reason);

    const std::string &path() const { return m_path; }
    const std::string &reason() const { return m_reason; }

    // The same error one level further out: prefix "key" or "[index]".
    FormatError under(const std::string &outerKey) const;
    FormatError under(std::size_t index) const;

private:
    std::string m_path;
    std::string m_reason;
};

// Type name of a JSON value as the error texts show it.
std::string typeName(const Json &value);

// The object itself must be a JSON object.
void requireObject(const Json &j, const char *what = "record");

bool has(const Json &j, const char *key); // present and not null

// Required keys.
QString reqString(const Json &j, const char *key);
qint64 reqInt(const Json &j, const char *key); // JSON integer only
double reqDouble(const Json &j, const char *key); // JSON integer or float
bool reqBool(const Json &j, const char *key);
const Json &reqObject(const Json &j, const char *key);
const Json &reqArray(const Json &j, const char *key);

// Optional keys: missing or null gives the default.
QString optString(const Json &j, const char *key, const QString &fallback = {});
std::optional<QString> optStringOrNone(const Json &j, const char *key);
qint64 optInt(const Json &j, const char *key, qint64 fallback = 0);
std::optional<qint64> optIntOrNone(const Json &j, const char *key);
double optDouble(const Json &j, const char *key, double fallback = 0.0);
std::optional<double> optDoubleOrNone(const Json &j, const char *key);
bool optBool(const Json &j, const char *key, bool fallback = false);
std::optional<bool> optBoolOrNone(const Json &j, const char *key);

// Reads one nested record (or anything else) under `key`, prefixing errors with the key.
template <typename F>
auto reqNested(const Json &j, const char *key, F &&read) -> decltype(read(std::declval<const Json &>()))
{
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end())
        throw FormatError(key, "missing");
    if (it->is_null())
        throw FormatError(key, "null");
    try {
        return read(*it);
    } catch (const FormatError &e) {
        throw e.under(key);
    }
}

template <typename F>
auto optNested(const Json &j, const char *key, F &&read) -> std::optional<decltype(read(std::declval<const Json &>()))>
{
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    try {
        return read(*it);
    } catch (const FormatError &e) {
        throw e.under(key);
    }
}

// Reads every element of a JSON array; the first failing element fails the whole list.
template <typename T, typename F> QList<T> readList(const Json &array, F &&readElement)
{
    if (!array.is_array())
        throw FormatError("", "expected array, got " + typeName(array));
    QList<T> out;
    out.reserve(static_cast<qsizetype>(array.size()));
    std::size_t i = 0;
    for (const auto &element : array) {
        try {
            out.append(readElement(element));
        } catch (const FormatError &e) {
            throw e.under(i);
        }
        ++i;
    }
    return out;
}

template <typename T, typename F> QList<T> reqList(const Json &j, const char *key, F &&readElement)
{
    const Json &array = reqArray(j, key);
    try {
        return readList<T>(array, std::forward<F>(readElement));
    } catch (const FormatError &e) {
        throw e.under(key);
    }
}

// Missing or null gives an empty list.
template <typename T, typename F> QList<T> optList(const Json &j, const char *key, F &&readElement)
{
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return {};
    try {
        return readList<T>(*it, std::forward<F>(readElement));
    } catch (const FormatError &e) {
        throw e.under(key);
    }
}

// Element readers for lists of plain values.
QString stringValue(const Json &value);
qint64 intValue(const Json &value);

// The text form of any JSON value, for keys that the service fills with text
// or numbers alike: a string as it is, a number as its decimal text ("123",
// "1.5"), a flag as "true"/"false", a list or object as its JSON text.
QString textForm(const Json &value);
// The key's text form; missing or null gives the fallback.
QString optTextForm(const Json &j, const char *key, const QString &fallback = {});

// Writing helpers.
inline std::string str(const QString &s)
{
    return s.toStdString();
}
inline Json orNull(const std::optional<QString> &s)
{
    return s ? Json(s->toStdString()) : Json(nullptr);
}
inline Json orNull(const std::optional<qint64> &v)
{
    return v ? Json(*v) : Json(nullptr);
}
inline Json orNull(const std::optional<double> &v)
{
    return v ? Json(*v) : Json(nullptr);
}
inline Json orNull(const std::optional<bool> &v)
{
    return v ? Json(*v) : Json(nullptr);
}
Json stringList(const QList<QString> &values);

// The one reader of JSON text that comes from outside (the service, files,
// other processes): a document nested deeper than maxNesting levels is refused
// before it is parsed, as copying, comparing and writing a value back out
// recurse once per level. Nothing else calls nlohmann's parse (a build check
// holds it).
constexpr int maxNesting = 512;

// Parses text as JSON; throws FormatError("", ...) when it is not JSON.
Json parse(const QByteArray &text);
Json parse(const std::string &text);
Json parse(const char *begin, const char *end);
// The same, or nullopt when the text is not JSON.
std::optional<Json> tryParse(const QByteArray &text);
std::optional<Json> tryParse(const std::string &text);

} // namespace json
} // namespace telvana
