#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

namespace telvana::sip
{

// Ordered ";name=value" parameters; names compare case-insensitively.
class SipParams
{
public:
    // Parses ";a=b;c;d=\"q\"" (the leading ';' optional). Values keep their quotes.
    static SipParams parse(QByteArrayView text);
    bool has(QByteArrayView name) const;
    // The value with surrounding quotes removed (and escapes resolved).
    QByteArray value(QByteArrayView name) const;
    void set(const QByteArray &name, const QByteArray &value = {});
    void remove(QByteArrayView name);
    QByteArray toString() const; // ";a=b;c"
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<QPair<QByteArray, QByteArray>> &items() const { return m_items; }

private:
    QList<QPair<QByteArray, QByteArray>> m_items;
};

// sip:/sips: URI (RFC 3261 19.1). Other schemes are kept as opaque text.
class SipUri
{
public:
    static std::optional<SipUri> parse(QByteArrayView text);
    QByteArray toString() const;
    bool isValid() const { return !scheme.isEmpty(); }
    // The address without parameters or headers, for comparing AORs.
    QByteArray hostPort() const;

    QByteArray scheme; // "sip", "sips" (lower case), or other
    QByteArray user; // escaped as on the wire
    QByteArray password;
    QByteArray host; // IPv6 references keep their brackets
    int port = 0; // 0: none given
    SipParams params;
    QByteArray headers; // after '?', escaped, without the '?'
    QByteArray opaque; // whole text for schemes other than sip/sips
};

// name-addr / addr-spec with header parameters: From, To, Contact, Refer-To, ...
class NameAddress
{
public:
    static std::optional<NameAddress> parse(QByteArrayView text);
    QByteArray toString() const;

    QByteArray displayName; // unquoted, escapes resolved
    SipUri uri;
    SipParams params; // header parameters (tag, expires, ...)
    bool wildcard = false; // Contact: *
};

// Quoting helpers.
QByteArray quoteString(QByteArrayView text); // adds quotes, escapes '"' and '\'
QByteArray unquoteString(QByteArrayView text); // removes quotes, resolves escapes
QByteArray percentEncode(QByteArrayView text, QByteArrayView unreserved);
QByteArray percentDecode(QByteArrayView text);

// True when the text holds no byte that may not appear in a header value:
// CR, LF, NUL and other control characters (HT excepted).
bool isSafeHeaderText(QByteArrayView text);

// Splits at `sep` outside quoted strings and angle brackets; the parts are views into `text`.
QList<QByteArrayView> splitOutside(QByteArrayView text, char sep);

} // namespace telvana::sip
