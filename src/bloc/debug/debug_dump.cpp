/*
 * Turns JSON into key and value lines for the debug screen, with credentials masked. Masking makes
 * two passes over the whole tree, the log's rules first and then the dump's own key list, and the
 * result is flattened into plain text, one line for each top-level entry.
 */
#include "bloc/debug/debug_dump.h"

#include "api/secret_mask.h"

namespace telvana
{

const QStringList &debugDumpSecretKeys()
{
    static const QStringList keys { QStringLiteral("password"), QStringLiteral("qorPassword"),
        QStringLiteral("kongAuthKey"), QStringLiteral("apiToken"), QStringLiteral("turnPassword"),
        QStringLiteral("token"), QStringLiteral("userSocialNetworkId") };
    return keys;
}

namespace
{

// Compares the whole key without regard to case: "APITOKEN" is a secret, "apiTokenCount" is not.
bool isDumpSecret(const QString &key)
{
    return debugDumpSecretKeys().contains(key, Qt::CaseInsensitive);
}

Json maskOwnKeys(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            // A secret's value is replaced whole, even when it is an object or a list. Null is
            // kept, so the dump still tells an unset credential from a set one.
            if (isDumpSecret(key) && !it.value().is_null())
                out[it.key()] = SecretMask::mask.toStdString();
            else
                out[it.key()] = maskOwnKeys(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &item : value)
            out.push_back(maskOwnKeys(item));
        return out;
    }
    return value;
}

} // namespace

Json maskDumpSecrets(const Json &value)
{
    return maskOwnKeys(SecretMask::maskJson(value));
}

// Recursive, and strings get no quotes inside containers: {"a": [1, null, "x"]} becomes {a: [1,
// null, x]}.
QString dumpValueText(const Json &value)
{
    if (value.is_null())
        return QStringLiteral("null");
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_object()) {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts.append(QString::fromStdString(it.key()) + QStringLiteral(": ") + dumpValueText(it.value()));
        return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    if (value.is_array()) {
        QStringList parts;
        for (const Json &item : value)
            parts.append(dumpValueText(item));
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    return QString::fromStdString(value.dump());
}

QList<DumpLine> dumpLines(const Json &map)
{
    QList<DumpLine> lines;
    if (!map.is_object())
        return lines;
    // Masks the map as a whole, because a value passed on alone would no longer carry the key that
    // marks it secret.
    const Json masked = maskDumpSecrets(map);
    for (auto it = masked.begin(); it != masked.end(); ++it)
        lines.append({ QString::fromStdString(it.key()), dumpValueText(it.value()) });
    return lines;
}

// debugPermissionLines() relies on this order: eight flags first, then the three visibility
// values.
const QStringList &debugPermissionKeys()
{
    static const QStringList keys {
        QStringLiteral("isIgnoringBatteryOptimizations"),
        QStringLiteral("isScheduleExactAlarmsAllowed"),
        QStringLiteral("isFullScreenIntentsAllowed"),
        QStringLiteral("isNotificationsAllowed"),
        QStringLiteral("isDrawOverlaysAllowed"),
        QStringLiteral("isRecordAudioAllowed"),
        QStringLiteral("isLockScreenShowNotifyAllowed"),
        QStringLiteral("isLockScreenPrivateNotifyAllowed"),
        QStringLiteral("soundEventsVisibility"),
        QStringLiteral("mutedEventsVisibility"),
        QStringLiteral("callsEventsVisibility"),
    };
    return keys;
}

} // namespace telvana
