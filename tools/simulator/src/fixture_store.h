#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace telvana::simulator
{

using Json = nlohmann::ordered_json;

// JSON files of one or more data folders, by name: the path below the folder
// without ".json" ("accounts", "rpc/qor/getNumbersForSms"). A later folder
// overrides a name of an earlier one.
class FixtureStore
{
public:
    // Loads every *.json below folder; returns the files that failed to parse.
    QStringList loadFolder(const QString &folder);

    bool contains(const QString &name) const { return m_items.contains(name); }
    std::optional<Json> find(const QString &name) const;
    // The fixture, or throws std::runtime_error naming the missing fixture.
    const Json &at(const QString &name) const;
    void set(const QString &name, Json value) { m_items.insert(name, std::move(value)); }
    QStringList names() const;

private:
    QHash<QString, Json> m_items;
};

} // namespace telvana::simulator
