/*
 * Parses and writes SIP URIs, their parameter lists and the name-and-address values of headers
 * such as From and To. NameAddress::parse() separates display name, URI and header parameters, and
 * passes the URI to SipUri::parse() and the parameters to SipParams::parse(). The parsers return
 * nothing for malformed addresses, while parameter lists are read leniently. Parameter values and
 * the parts of a URI stay in their raw, escaped form, so toString() can write them back without
 * escaping them again.
 */
#include "sip/sip_uri.h"

#include "sip/sip_tokens.h"

#include <cctype>

namespace telvana::sip
{

// Separators inside quotes or angle brackets do not split: '"a;b" <sip:x;y>;tag=1' cut at ';'
// gives two parts, the second being 'tag=1'. Empty text gives one empty part. The parts are views,
// valid only as long as the bytes of text.
QList<QByteArrayView> splitOutside(QByteArrayView text, char sep)
{
    QList<QByteArrayView> parts;
    bool quoted = false;
    int angle = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size())
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>') {
            if (angle > 0)
                --angle;
        } else if (c == sep && angle == 0) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.sliced(start));
    return parts;
}

// Refuses control characters other than tab, above all CR and LF, which would end the header line
// and let the rest of the text pass as further headers. The unsigned cast keeps UTF-8 bytes from
// 0x80 up out of the "below 0x20" test where char is signed.
bool isSafeHeaderText(QByteArrayView text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

QByteArray quoteString(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Undoes quoteString(); text not enclosed in quotes comes back trimmed but otherwise as it is.
QByteArray unquoteString(QByteArrayView text)
{
    text = text.trimmed();
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return text.toByteArray();
    QByteArray out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        // The bound keeps the closing quote from being taken as an escaped character, so a lone
        // backslash just before it is kept as text.
        if (text[i] == '\\' && i + 2 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Bytes other than ASCII letters, digits and those listed in unreserved become '%' and two hex
// digits: '@' (0x40) gives "%40". The text is encoded byte by byte, so a UTF-8 character of two
// bytes gives two such groups.
QByteArray percentEncode(QByteArrayView text, QByteArrayView unreserved)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || unreserved.contains(c)) {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

QByteArray percentDecode(QByteArrayView text)
{
    return QByteArray::fromPercentEncoding(text.toByteArray());
}

// ---- SipParams

SipParams SipParams::parse(QByteArrayView text)
{
    SipParams params;
    text = text.trimmed();
    if (text.startsWith(';'))
        text = text.sliced(1);
    if (text.isEmpty())
        return params;
    for (QByteArrayView part : splitOutside(text, ';')) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        // Only the first '=' separates name and value, so "a=b=c" has the value "b=c". Quotes
        // around a value are kept here and removed in value().
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            params.m_items.append({ part.toByteArray(), QByteArray() });
        else
            params.m_items.append(
                { part.first(eq).trimmed().toByteArray(), part.sliced(eq + 1).trimmed().toByteArray() });
    }
    return params;
}

bool SipParams::has(QByteArrayView name) const
{
    for (const auto &item : m_items)
        if (ieq(item.first, name))
            return true;
    return false;
}

// Empty both for a missing parameter and for one without a value, such as "lr"; has() tells them
// apart.
QByteArray SipParams::value(QByteArrayView name) const
{
    for (const auto &item : m_items)
        if (ieq(item.first, name))
            return unquoteString(item.second);
    return {};
}

// Replaces the first match in place, which is also the one value() reads. The value is stored as
// given, so one that holds ';' must already be quoted.
void SipParams::set(const QByteArray &name, const QByteArray &value)
{
    for (auto &item : m_items) {
        if (ieq(item.first, name)) {
            item.second = value;
            return;
        }
    }
    m_items.append({ name, value });
}

void SipParams::remove(QByteArrayView name)
{
    m_items.removeIf([&](const auto &item) { return ieq(item.first, name); });
}

QByteArray SipParams::toString() const
{
    QByteArray out;
    for (const auto &item : m_items) {
        out += ';';
        out += item.first;
        if (!item.second.isEmpty()) {
            out += '=';
            out += item.second;
        }
    }
    return out;
}

// ---- SipUri

std::optional<SipUri> SipUri::parse(QByteArrayView text)
{
    text = text.trimmed();
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    SipUri uri;
    uri.scheme = text.first(colon).toByteArray().toLower();
    for (char c : uri.scheme)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return std::nullopt;
    QByteArrayView rest = text.sliced(colon + 1);
    // Other schemes, such as "tel:", are not taken apart: the whole text goes to opaque, which
    // toString() returns unchanged, and user and host stay empty.
    if (uri.scheme != "sip" && uri.scheme != "sips") {
        if (rest.isEmpty())
            return std::nullopt;
        uri.opaque = text.toByteArray();
        return uri;
    }
    // userinfo ends at the first '@': neither parameters nor headers may hold one
    // unescaped, while a user part may hold ';', '?' and ':'.
    const qsizetype at = rest.indexOf('@');
    QByteArrayView hostPart = rest;
    if (at >= 0) {
        QByteArrayView userinfo = rest.first(at);
        hostPart = rest.sliced(at + 1);
        const qsizetype pc = userinfo.indexOf(':');
        if (pc >= 0) {
            uri.user = userinfo.first(pc).toByteArray();
            uri.password = userinfo.sliced(pc + 1).toByteArray();
        } else {
            uri.user = userinfo.toByteArray();
        }
        if (uri.user.isEmpty())
            return std::nullopt;
    }
    // Headers are cut off before parameters, so a ';' after the '?' stays in the headers.
    // "host:5060;transport=tcp?Subject=x" leaves "host:5060" for the host and port step.
    const qsizetype q = hostPart.indexOf('?');
    if (q >= 0) {
        uri.headers = hostPart.sliced(q + 1).toByteArray();
        hostPart = hostPart.first(q);
    }
    const qsizetype semi = hostPart.indexOf(';');
    if (semi >= 0) {
        uri.params = SipParams::parse(hostPart.sliced(semi));
        hostPart = hostPart.first(semi);
    }
    // An IPv6 address holds colons itself, so the port is looked for only after the ']'. The
    // brackets stay part of host, which lets toString() append ":port" without ambiguity.
    if (hostPart.startsWith('[')) {
        const qsizetype close = hostPart.indexOf(']');
        if (close < 0)
            return std::nullopt;
        uri.host = hostPart.first(close + 1).toByteArray();
        hostPart = hostPart.sliced(close + 1);
        if (!hostPart.isEmpty()) {
            if (!hostPart.startsWith(':'))
                return std::nullopt;
            bool ok = false;
            uri.port = hostPart.sliced(1).toInt(&ok);
            if (!ok || uri.port <= 0 || uri.port > 65535)
                return std::nullopt;
        }
    } else {
        const qsizetype pc = hostPart.indexOf(':');
        if (pc >= 0) {
            bool ok = false;
            uri.port = hostPart.sliced(pc + 1).toInt(&ok);
            // Zero is refused as well, because hostPort() and toString() take a zero port to mean
            // that none was given.
            if (!ok || uri.port <= 0 || uri.port > 65535)
                return std::nullopt;
            hostPart = hostPart.first(pc);
        }
        uri.host = hostPart.toByteArray();
    }
    if (uri.host.isEmpty())
        return std::nullopt;
    // The cast is required: std::isalnum is undefined for negative values other than EOF.
    for (char c : uri.host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '[' || c == ']' || c == ':'))
            return std::nullopt;
    return uri;
}

// The host is lower-cased so that spellings differing only in case give the same text. No default
// port is filled in: "Example.com" gives "example.com", without ":5060".
QByteArray SipUri::hostPort() const
{
    QByteArray out = host.toLower();
    if (port)
        out += ':' + QByteArray::number(port);
    return out;
}

QByteArray SipUri::toString() const
{
    if (!opaque.isEmpty())
        return opaque;
    QByteArray out = scheme + ':';
    if (!user.isEmpty()) {
        out += user;
        if (!password.isEmpty())
            out += ':' + password;
        out += '@';
    }
    out += host;
    if (port)
        out += ':' + QByteArray::number(port);
    out += params.toString();
    if (!headers.isEmpty())
        out += '?' + headers;
    return out;
}

// ---- NameAddress

std::optional<NameAddress> NameAddress::parse(QByteArrayView text)
{
    text = text.trimmed();
    NameAddress na;
    // "*" is the Contact value that stands for all bindings when unregistering; uri stays unset,
    // so callers must check wildcard first.
    if (text == "*") {
        na.wildcard = true;
        return na;
    }
    QByteArrayView afterUri;
    // Finds the '<' that opens the URI, passing over any inside a quoted display name, as in
    // '"a<b" <sip:x@host>'. Gives -1 when the address has no brackets.
    const qsizetype lt = [&] {
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '<') {
                return i;
            }
        }
        return qsizetype(-1);
    }();
    if (lt >= 0) {
        QByteArrayView display = text.first(lt).trimmed();
        if (display.startsWith('"')) {
            if (display.size() < 2 || !display.endsWith('"'))
                return std::nullopt;
            na.displayName = unquoteString(display);
        } else {
            // An unquoted display name is tokens and blanks only.
            for (char c : display) {
                const auto u = static_cast<unsigned char>(c);
                if (!(std::isalnum(u) || c == ' ' || c == '\t' || QByteArrayView("-.!%*_+`'~").contains(c)))
                    return std::nullopt;
            }
            na.displayName = display.toByteArray();
        }
        const qsizetype gt = text.indexOf('>', lt);
        if (gt < 0)
            return std::nullopt;
        auto uri = SipUri::parse(text.sliced(lt + 1, gt - lt - 1));
        if (!uri)
            return std::nullopt;
        na.uri = *uri;
        afterUri = text.sliced(gt + 1);
    } else {
        // addr-spec: parameters after the URI belong to the header
        const qsizetype semi = text.indexOf(';');
        auto uri = SipUri::parse(semi >= 0 ? text.first(semi) : text);
        if (!uri)
            return std::nullopt;
        na.uri = *uri;
        if (!na.uri.headers.isEmpty())
            return std::nullopt; // an addr-spec may not carry '?' headers
        afterUri = semi >= 0 ? text.sliced(semi) : QByteArrayView();
    }
    afterUri = afterUri.trimmed();
    if (!afterUri.isEmpty()) {
        if (!afterUri.startsWith(';'))
            return std::nullopt;
        na.params = SipParams::parse(afterUri);
    }
    return na;
}

// The brackets are written even when the parsed text had none; without them, the URI's own
// parameters would be read back as header parameters.
QByteArray NameAddress::toString() const
{
    if (wildcard)
        return "*";
    QByteArray out;
    if (!displayName.isEmpty())
        out += quoteString(displayName) + ' ';
    out += '<' + uri.toString() + '>';
    out += params.toString();
    return out;
}

} // namespace telvana::sip
