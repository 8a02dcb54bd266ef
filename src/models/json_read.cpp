/*
 * Reads typed values out of JSON and reports failures as FormatError. Required keys are found by
 * lookup and optional ones by lookupOptional, and both pass the value to the same converters, so
 * one set of type rules covers both. An error starts with the innermost key and gains outer keys
 * and indexes through under() as it travels outwards. Text is parsed only after a scan has bounded
 * its nesting.
 */
#include "models/json_read.h"

#include <QByteArray>

namespace telvana::json
{

namespace
{

// An empty path means the value itself is at fault, so the reason stands without a leading colon.
std::string describe(const std::string &path, const std::string &reason)
{
    return path.empty() ? reason : path + ": " + reason;
}

// The result refers into j, so it lasts only while j lives and stays unchanged.
const Json &lookup(const Json &j, const char *key)
{
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end())
        throw FormatError(key, "missing");
    if (it->is_null())
        throw FormatError(key, "null");
    return *it;
}

// A null pointer stands for both a missing key and a JSON null; callers cannot tell the two apart.
// Otherwise the pointer leads into j and lasts no longer than it.
const Json *lookupOptional(const Json &j, const char *key)
{
    requireObject(j);
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Never returns, so the converters can read the value straight after their type check without an
// else branch.
[[noreturn]] void wrongType(const char *key, const char *expected, const Json &value)
{
    throw FormatError(key, std::string("expected ") + expected + ", got " + typeName(value));
}

QString asString(const char *key, const Json &v)
{
    if (!v.is_string())
        wrongType(key, "string", v);
    return QString::fromStdString(v.get_ref<const std::string &>());
}

qint64 asInt(const char *key, const Json &v)
{
    // True for signed and unsigned storage alike, but false for 3.0, which is a float.
    if (!v.is_number_integer())
        wrongType(key, "integer", v);
    // The parser stores non-negative integers as unsigned, so 5 comes through here and -5 takes
    // the last line. The limit must be tested before the cast: 9223372036854775808 fits 64
    // unsigned bits but would turn negative as qint64.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            throw FormatError(key, "integer out of range");
        return static_cast<qint64>(u);
    }
    return v.get<qint64>();
}

double asDouble(const char *key, const Json &v)
{
    // Integers pass too, though beyond 2^53 a double may not hold them exactly.
    if (!v.is_number())
        wrongType(key, "number", v);
    return v.get<double>();
}

bool asBool(const char *key, const Json &v)
{
    if (!v.is_boolean())
        wrongType(key, "bool", v);
    return v.get<bool>();
}

} // namespace

// The base class is built first, so describe reads both strings before the members move them away.
FormatError::FormatError(std::string path, std::string reason)
    : std::runtime_error(describe(path, reason))
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

// Builds a new error and leaves this one as it is. An index joins without a dot: "[2].name" under
// "accounts" becomes "accounts[2].name", while "name" under "client" becomes "client.name".
FormatError FormatError::under(const std::string &outerKey) const
{
    if (m_path.empty())
        return FormatError(outerKey, m_reason);
    if (m_path.front() == '[')
        return FormatError(outerKey + m_path, m_reason);
    return FormatError(outerKey + "." + m_path, m_reason);
}

// Nested lists chain their indexes: "[0]" under index 1 becomes "[1][0]".
FormatError FormatError::under(std::size_t index) const
{
    const std::string idx = "[" + std::to_string(index) + "]";
    if (m_path.empty())
        return FormatError(idx, m_reason);
    if (m_path.front() == '[')
        return FormatError(idx + m_path, m_reason);
    return FormatError(idx + "." + m_path, m_reason);
}

std::string typeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "object";
    case Json::value_t::array:
        return "array";
    case Json::value_t::string:
        return "string";
    case Json::value_t::boolean:
        return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer";
    case Json::value_t::number_float:
        return "float";
    case Json::value_t::binary:
        return "binary";
    case Json::value_t::discarded:
        return "discarded";
    }
    return "unknown";
}

// The path stays empty because only the caller knows which key led here; it adds that through
// under().
void requireObject(const Json &j, const char *what)
{
    if (!j.is_object())
        throw FormatError("", std::string("expected ") + what + " object, got " + typeName(j));
}

// Unlike the readers, this does not throw for a non-object but answers false. The contains test
// must come before at, which throws for a missing key.
bool has(const Json &j, const char *key)
{
    return j.is_object() && j.contains(key) && !j.at(key).is_null();
}

QString reqString(const Json &j, const char *key)
{
    return asString(key, lookup(j, key));
}
qint64 reqInt(const Json &j, const char *key)
{
    return asInt(key, lookup(j, key));
}
double reqDouble(const Json &j, const char *key)
{
    return asDouble(key, lookup(j, key));
}
bool reqBool(const Json &j, const char *key)
{
    return asBool(key, lookup(j, key));
}

const Json &reqObject(const Json &j, const char *key)
{
    const Json &v = lookup(j, key);
    if (!v.is_object())
        wrongType(key, "object", v);
    return v;
}

const Json &reqArray(const Json &j, const char *key)
{
    const Json &v = lookup(j, key);
    if (!v.is_array())
        wrongType(key, "array", v);
    return v;
}

// The fallback covers only a missing or null value; a number under the key still throws.
QString optString(const Json &j, const char *key, const QString &fallback)
{
    const Json *v = lookupOptional(j, key);
    return v ? asString(key, *v) : fallback;
}

std::optional<QString> optStringOrNone(const Json &j, const char *key)
{
    const Json *v = lookupOptional(j, key);
    return v ? std::optional<QString>(asString(key, *v)) : std::nullopt;
}

qint64 optInt(const Json &j, const char *key, qint64 fallback)
{
    const Json *v = lookupOptional(j, key);
    return v ? asInt(key, *v) : fallback;
}

std::optional<qint64> optIntOrNone(const Json &j, const char *key)
{
    const Json *v = lookupOptional(j, key);
    return v ? std::optional<qint64>(asInt(key, *v)) : std::nullopt;
}

double optDouble(const Json &j, const char *key, double fallback)
{
    const Json *v = lookupOptional(j, key);
    return v ? asDouble(key, *v) : fallback;
}

std::optional<double> optDoubleOrNone(const Json &j, const char *key)
{
    const Json *v = lookupOptional(j, key);
    return v ? std::optional<double>(asDouble(key, *v)) : std::nullopt;
}

bool optBool(const Json &j, const char *key, bool fallback)
{
    const Json *v = lookupOptional(j, key);
    return v ? asBool(key, *v) : fallback;
}

std::optional<bool> optBoolOrNone(const Json &j, const char *key)
{
    const Json *v = lookupOptional(j, key);
    return v ? std::optional<bool>(asBool(key, *v)) : std::nullopt;
}

// With no key of its own, the error gets its place from readList: a null fourth element reads
// "[3]: expected string, got null".
QString stringValue(const Json &value)
{
    return asString("", value);
}
qint64 intValue(const Json &value)
{
    return asInt("", value);
}

QString textForm(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    // The -1 keeps the text on one line. The replace handler substitutes invalid UTF-8, where the
    // default one would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString optTextForm(const Json &j, const char *key, const QString &fallback)
{
    const Json *v = lookupOptional(j, key);
    return v ? textForm(*v) : fallback;
}

Json stringList(const QList<QString> &values)
{
    // Starting from an explicit array makes an empty list write as [] and not null.
    Json out = Json::array();
    for (const auto &v : values)
        out.push_back(v.toStdString());
    return out;
}

namespace
{

// Answers nest a handful of levels; a document nested deeper than this is
// refused before parsing, as writing it back out (dump, text forms) recurses
// once per level and would overflow the stack.
constexpr int kMaxNesting = maxNesting;

// One pass that tracks only strings and brackets. It does not check that brackets match; malformed
// text is left to the parser.
void checkNesting(const char *begin, const char *end)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char *p = begin; p != end; ++p) {
        const char c = *p;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counted before comparing, so 512 open levels pass and the 513th throws.
            if (++depth > kMaxNesting)
                throw FormatError("", "not JSON: nested deeper than " + std::to_string(kMaxNesting) + " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

// Parser exceptions become FormatError, so callers have one error type to catch for bad text and
// bad values alike.
Json parse(const char *begin, const char *end)
{
    checkNesting(begin, end);
    try {
        return Json::parse(begin, end);
    } catch (const Json::exception &e) {
        // parse_error, and out_of_range for a number that no double holds (1e400).
        throw FormatError("", std::string("not JSON: ") + e.what());
    }
}

Json parse(const std::string &text)
{
    return parse(text.data(), text.data() + text.size());
}

Json parse(const QByteArray &text)
{
    return parse(text.constData(), text.constData() + text.size());
}

// Text nested too deeply also gives nullopt, since parse reports it with the same error type.
std::optional<Json> tryParse(const std::string &text)
{
    try {
        return parse(text);
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

std::optional<Json> tryParse(const QByteArray &text)
{
    try {
        return parse(text);
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

} // namespace telvana::json
