/*
 * Converts crash reports to JSON and back. Writing puts the exceptions in a list under "exception"
 * and "values"; reading checks the type of each part before using it, so that a damaged report
 * gives a partial event instead of an exception.
 */
#include "app/crash_event.h"

namespace telvana
{

namespace
{
std::string utf8(const QString &text)
{
    return text.toStdString();
}
QString text(const Json &json, const char *key)
{
    // A key of the wrong type, such as a number, reads as an empty string just like a missing one,
    // because get() would throw on it.
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

Json CrashEvent::toJson() const
{
    Json list = Json::array();
    for (const auto &exception : exceptions) {
        Json entry = Json::object();
        entry["type"] = utf8(exception.type);
        // A missing message is written as null, which fromJson() turns back into an empty
        // optional; an empty message stays an empty string.
        entry["value"] = exception.value ? Json(utf8(*exception.value)) : Json(nullptr);
        list.push_back(entry);
    }
    Json json = Json::object();
    json["level"] = utf8(level);
    json["timestamp"] = utf8(timestamp);
    json["exception"] = Json { { "values", list } };
    json["contexts"] = contexts;
    json["stacktrace"] = utf8(stackTrace);
    return json;
}

// Reads a report written by this build; unknown or missing keys read as empty
// so that a half-written report of a dying process still arrives.
CrashEvent CrashEvent::fromJson(const Json &json)
{
    CrashEvent event;
    // Input that is no object gives the default event with level "fatal", whereas an object
    // without a level ends up with an empty one.
    if (!json.is_object())
        return event;
    event.level = text(json, "level");
    event.timestamp = text(json, "timestamp");
    event.stackTrace = text(json, "stacktrace");
    if (const auto it = json.find("contexts"); it != json.end() && it->is_object())
        event.contexts = *it;
    if (const auto it = json.find("exception"); it != json.end() && it->is_object()) {
        if (const auto values = it->find("values"); values != it->end() && values->is_array()) {
            for (const auto &entry : *values) {
                if (!entry.is_object())
                    continue;
                CrashException exception { text(entry, "type"), std::nullopt };
                if (const auto value = entry.find("value"); value != entry.end() && value->is_string())
                    exception.value = QString::fromStdString(value->get<std::string>());
                event.exceptions.push_back(exception);
            }
        }
    }
    return event;
}

} // namespace telvana
