#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace telvana::chat
{

enum class ParsedType { EMAIL, PHONE, URL };

// One tappable stretch of a message text.
struct TextMatch {
    int start = 0;
    int length = 0;
    ParsedType type = ParsedType::URL;
    QString text; // the matched text
    QString target; // the address a tap opens
    bool operator==(const TextMatch &) const = default;
};

// The three patterns of the default link detection.
const QString &emailPattern();
const QString &phonePattern();
const QString &urlPattern();

// The links of a text, in order. The patterns are tried together (e-mail,
// URL, phone); each match is typed by the first of them that finds anything
// in the matched text.
QList<TextMatch> parseLinks(const QString &text);

// What a tap on a match opens: "mailto:" + address, "tel:" + number, or the
// address with "http://" put in front unless it has a scheme.
QString linkTarget(ParsedType type, const QString &match);

} // namespace telvana::chat
