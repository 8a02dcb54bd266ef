#include "api/secret_mask.h"

#include "app/log_mask.h"

namespace telvana
{

const QString SecretMask::mask = QStringLiteral("***");

namespace
{
bool isProviderLogin(const Json &object)
{
    const auto it = object.find("loginType");
    return it != object.end() && it->is_string()
        && LogMask::isProviderLoginType(QString::fromStdString(it->get<std::string>()));
}

Json maskValue(const Json &value, bool providerLogin)
{
    if (value.is_object()) {
        providerLogin = providerLogin || isProviderLogin(value);
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const bool login = providerLogin && it.value().is_string() && it.key() == "login";
            if (login || SecretMask::isSecretKey(QString::fromStdString(it.key()), it.value()))
                out[it.key()] = SecretMask::mask.toStdString();
            else
                out[it.key()] = maskValue(it.value(), providerLogin);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &element : value)
            out.push_back(maskValue(element, providerLogin));
        return out;
    }
    return value;
}
} // namespace

bool SecretMask::isSecretKey(const QString &key, const Json &value)
{
    const QString lower = key.toLower();
    if (LogMask::secretNames().contains(lower))
        return !value.is_null();
    if (LogMask::secretTextNames().contains(lower))
        return value.is_string();
    return false;
}

bool SecretMask::isSecretHeader(const QString &name)
{
    return LogMask::secretNames().contains(name.toLower());
}

Json SecretMask::maskJson(const Json &value)
{
    return maskValue(value, false);
}

QString SecretMask::jsonText(const Json &value)
{
    return maskText(
        QString::fromStdString(maskJson(value).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace)));
}

QString SecretMask::maskUrl(const QUrl &url)
{
    return maskText(url.toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo));
}

QString SecretMask::maskText(const QString &text)
{
    return LogMask::maskText(text);
}

QString SecretMask::headersText(const QList<std::pair<QString, QString>> &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers)
        parts << name + QStringLiteral(": ") + (isSecretHeader(name) ? mask : maskText(value));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace telvana
