#include "api/secret_mask.h"

#include <QRegularExpression>

namespace telvana {

const QString SecretMask::mask = QStringLiteral("***");

namespace {
const QStringList &alwaysSecret()
{
    static const QStringList keys = {
        QStringLiteral("authorization"), QStringLiteral("auth-key"),     QStringLiteral("apikey"),
        QStringLiteral("password"),      QStringLiteral("apitoken"),     QStringLiteral("qorpassword"),
        QStringLiteral("turnpassword"),  QStringLiteral("kongauthkey"),  QStringLiteral("token"),
    };
    return keys;
}

const QStringList &secretWhenText()
{
    static const QStringList keys = {QStringLiteral("code"), QStringLiteral("settings")};
    return keys;
}

QString keyAlternation()
{
    QStringList all = alwaysSecret() + secretWhenText();
    for (QString &key : all)
        key = QRegularExpression::escape(key);
    return all.join(QLatin1Char('|'));
}
} // namespace

bool SecretMask::isSecretKey(const QString &key, const Json &value)
{
    const QString lower = key.toLower();
    if (alwaysSecret().contains(lower))
        return !value.is_null();
    if (secretWhenText().contains(lower))
        return value.is_string();
    return false;
}

bool SecretMask::isSecretHeader(const QString &name)
{
    return alwaysSecret().contains(name.toLower());
}

Json SecretMask::maskJson(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(QString::fromStdString(it.key()), it.value()))
                out[it.key()] = mask.toStdString();
            else
                out[it.key()] = maskJson(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &element : value)
            out.push_back(maskJson(element));
        return out;
    }
    return value;
}

QString SecretMask::jsonText(const Json &value)
{
    return maskText(QString::fromStdString(
        maskJson(value).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace)));
}

QString SecretMask::maskUrl(const QUrl &url)
{
    return maskText(url.toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo));
}

QString SecretMask::maskText(const QString &text)
{
    static const QRegularExpression query(
        QStringLiteral("([?&;](?:%1)=)[^&#\\s\"']*").arg(keyAlternation()),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jsonMember(
        QStringLiteral("(\"(?:%1)\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"").arg(keyAlternation()),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[^\\s\"',}]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(query, QStringLiteral("\\1") + mask);
    out.replace(jsonMember, QStringLiteral("\\1\"") + mask + QLatin1Char('"'));
    out.replace(bearer, QStringLiteral("\\1") + mask);
    return out;
}

QString SecretMask::headersText(const QList<std::pair<QString, QString>> &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers)
        parts << name + QStringLiteral(": ") + (isSecretHeader(name) ? mask : maskText(value));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace telvana
