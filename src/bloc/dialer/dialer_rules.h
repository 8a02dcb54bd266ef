#pragma once

#include "services/helpers/check_helpers.h"

#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// The dial pad's keys in grid order, three per row.
enum class DialerKey { one, two, three, four, five, six, seven, eight, nine, asterisk, zero, hash, sms, call, remove };

// One key of the grid: what it shows and what it types.
struct DialerKeyInfo {
    DialerKey key;
    QString label; // the big glyph; empty for the icon keys
    QString secondLine; // none: no second line
    bool hasSecondLine = false;
    QString typed; // the character a tap types (and sends as tone); empty for sms, call and delete
    QString longTyped; // what a long press types
    bool longSendsTone = true;
};

// The fifteen keys in grid order.
const QList<DialerKeyInfo> &dialerKeys();
const DialerKeyInfo &dialerKeyInfo(DialerKey key);

// The number field's input filter: the text and cursor after an edit made by
// the user (typing or paste), given the text before and the edited text with
// its cursor. A result without value means the filter failed: keep the old text.
struct DialerFilterResult {
    QString text;
    int cursor = 0;
};
std::optional<DialerFilterResult> filterDialerInput(const QString &oldText, const QString &newText, int newCursor);

// The characters an edit put into the field: `after` is `before` with text
// inserted just before `cursor` (typing or paste); empty for any other edit.
QString insertedDialerText(const QString &before, const QString &after, int cursor);
// What of typed text goes to a call as telephone events (0-9, * and #), in order.
QString dtmfTonesOf(const QString &typed);

// What the call key does with the text and the number of live calls.
enum class DialerCallDecision { fillNumber, call, tooManyCalls };
DialerCallDecision dialerCallDecision(const QString &text, int liveCalls);

// What the SMS key does with the text.
enum class DialerSmsDecision { enterNumber, openChat, enterFullNumber };
DialerSmsDecision dialerSmsDecision(const QString &text);

// The field's limit.
inline constexpr int dialerMaxLength = 120;

} // namespace telvana
