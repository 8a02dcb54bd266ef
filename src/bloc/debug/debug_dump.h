#pragma once

#include "models/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace telvana
{

// One line of a diagnostic dump: "key: value".
struct DumpLine {
    QString key;
    QString value;

    bool operator==(const DumpLine &) const = default;
};

// The keys whose values a dump never shows in clear, at any depth.
const QStringList &debugDumpSecretKeys();

// The value with every credential masked: what the log masks, and the dump's own keys.
Json maskDumpSecrets(const Json &value);

// A value's plain text: "null" for none, text as it stands, maps as
// "{key: value, ...}" and lists as "[value, ...]".
QString dumpValueText(const Json &value);

// One line per entry of a map, in the map's order, credentials masked; a
// value that is not a map gives no lines.
QList<DumpLine> dumpLines(const Json &map);

// The keys of the permissions tab, in order; this platform reads none of them.
const QStringList &debugPermissionKeys();

} // namespace telvana
