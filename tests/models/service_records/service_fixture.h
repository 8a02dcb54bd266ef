#pragma once

// Golden answers of the service under tests/fixtures/service/, shared by the record tests
// and the simulator.

#include "models/json_read.h"

#include <QFile>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace telvana::test
{

inline QByteArray serviceFixtureBytes(const char *name)
{
    QFile file(QStringLiteral(TELVANA_TEST_FIXTURES_DIR "/service/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

inline Json serviceFixture(const char *name)
{
    return json::parse(serviceFixtureBytes(name));
}

// The text a record's JSON form prints as, for comparing key order and values at once.
inline std::string printed(const Json &j)
{
    return j.dump(2);
}

// The fixture files' own layout: two-space indent, UTF-8, final newline. A record's JSON
// form in this layout must equal the golden file byte for byte.
inline std::string fixtureForm(const Json &j)
{
    return j.dump(2) + "\n";
}
inline std::string fixtureText(const char *name)
{
    return serviceFixtureBytes(name).toStdString();
}

// Runs `read` and returns the error's text, or "" when it did not fail.
inline std::string failureOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const json::FormatError &e) {
        return e.what();
    }
    return {};
}

// A copy of `j` with the value at `key` replaced (or removed when `value` is discarded).
inline Json with(Json j, const char *key, const Json &value)
{
    if (value.is_discarded())
        j.erase(key);
    else
        j[key] = value;
    return j;
}

inline Json missing()
{
    return Json(Json::value_t::discarded);
}

} // namespace telvana::test
