#pragma once

// Golden answers of the service under tests/fixtures/service/ (the simulator
// serves the same files) and the form in which records are compared to them.

#include "models/json_read.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace telvana::test
{

inline std::string serviceFixtureText(const char *name)
{
    QFile file(QStringLiteral(TELVANA_TEST_FIXTURES_DIR "/service/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll().toStdString();
}

inline Json serviceFixture(const char *name)
{
    return json::parse(serviceFixtureText(name));
}

// The fixture files' layout: two-space indent, UTF-8, final newline.
inline std::string fixtureForm(const Json &j)
{
    return j.dump(2) + "\n";
}

// The message of the format error that reading throws, or "" when it reads.
template <typename F> std::string formatErrorOf(F &&read)
{
    try {
        read();
    } catch (const json::FormatError &e) {
        return e.what();
    }
    return {};
}

} // namespace telvana::test
