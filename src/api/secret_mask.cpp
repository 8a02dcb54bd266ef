/*
 * Replaces credentials in JSON values, addresses, headers and free text with a fixed mask. Names
 * are judged by the lists of LogMask; JSON is first masked member by member and, when written as
 * text, passes through the free-text masking as well.
 */
#include "api/secret_mask.h"

#include "app/log_mask.h"

#include <vector>

namespace telvana
{

const QString SecretMask::mask = QStringLiteral("***");

namespace
{
// The type test comes before get, which would throw for a loginType that is not text.
bool isProviderLogin(const Json &object)
{
    const auto it = object.find("loginType");
    return it != object.end() && it->is_string()
        && LogMask::isProviderLoginType(QString::fromStdString(it->get<std::string>()));
}

// Walks the value with a stack of its own, not by recursion: a value nested
// a million levels deep is masked like any other. Containers below
// json::maxNesting levels are replaced by a short text, so that writing the
// masked value out (which recurses) stays within bounds too.
Json maskValue(const Json &value)
{
    // One container being copied. The target pointer stays valid because a parent's container does
    // not grow until the child's frame has been popped.
    struct Frame {
        const Json *source;
        Json *target;
        Json::const_iterator next; // the next member or element to copy
        bool providerLogin;
    };
    // Returns false when the container lies too deep: its slot then holds the short text, and the
    // caller must not push a frame for it. Depth 1 is the outermost value, and a container at
    // exactly maxNesting is still copied.
    const auto startContainer = [](const Json &source, Json &target, std::size_t depth) {
        if (depth > static_cast<std::size_t>(json::maxNesting)) {
            target = "(nested deeper than " + std::to_string(json::maxNesting) + " levels)";
            return false;
        }
        target = source.is_object() ? Json::object() : Json::array();
        return true;
    };
    if (!value.is_structured())
        return value;
    Json out;
    std::vector<Frame> stack;
    if (startContainer(value, out, 1))
        stack.push_back({ &value, &out, value.cbegin(), value.is_object() && isProviderLogin(value) });
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.source->cend()) {
            stack.pop_back();
            continue;
        }
        // The iterator moves on before a child is pushed, so the parent resumes behind that child.
        // The push may also reallocate the stack, after which the frame reference must not be
        // used.
        const auto it = frame.next++;
        const Json *child = nullptr;
        Json *slot = nullptr;
        if (frame.source->is_object()) {
            const bool login = frame.providerLogin && it.value().is_string() && it.key() == "login";
            // A secret member is replaced whole; an object or list under such a key is not walked.
            if (login || SecretMask::isSecretKey(QString::fromStdString(it.key()), it.value())) {
                (*frame.target)[it.key()] = SecretMask::mask.toStdString();
                continue;
            }
            child = &it.value();
            slot = &(*frame.target)[it.key()];
        } else {
            child = &*it;
            frame.target->push_back(Json());
            slot = &frame.target->back();
        }
        if (!child->is_structured()) {
            *slot = *child;
            continue;
        }
        // The flag passes down to nested containers, so a "login" text deeper inside such a
        // request is masked too.
        const bool providerLogin = frame.providerLogin || (child->is_object() && isProviderLogin(*child));
        // The stack holds the open ancestors: with only the outermost value on it, the child gets
        // depth 2.
        if (startContainer(*child, *slot, stack.size() + 1))
            stack.push_back({ child, slot, child->cbegin(), providerLogin });
    }
    return out;
}
} // namespace

// The key is lowered before the lookup, so the lists need lower-case names. A null under a secret
// name stays visible, as it holds no credential.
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
    return maskValue(value);
}

// Member names are checked first, while the structure is still there. The replace handler
// substitutes invalid UTF-8, where the default one would make dump throw.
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

// Values under other names still go through the text masking. An empty list gives "{}".
QString SecretMask::headersText(const QList<std::pair<QString, QString>> &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers)
        parts << name + QStringLiteral(": ") + (isSecretHeader(name) ? mask : maskText(value));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace telvana
