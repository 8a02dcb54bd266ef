#pragma once

#include "services/localization.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace telvana
{

// Text helpers for numbers, SIP names, initials and call texts.
class StrHelper
{
public:
    // The digits of the first "<sip:DIGITS@" of a SIP Diversion header, or nothing.
    static std::optional<QString> getPhoneNumberFromDiversion(const QString &header);

    // Equal after removing one leading "+" from each; nothing else is cleaned.
    static bool comparePhoneNumbers(const QString &a, const std::optional<QString> &b);

    // The last nine characters. Throws std::out_of_range for a shorter text
    // (callers pass cleaned numbers and catch it).
    static QString extractNineDigits(const QString &text);

    // The user part of "sip:user@host" or "<sip:user>", or the text unchanged.
    static QString getSipUsername(const QString &text);

    // The first maxLength characters followed by "..." when the text is longer.
    static QString ellipsis(int maxLength, const QString &text);

    // The text without the bidirectional embedding, override and isolate
    // controls (U+202A-202E, U+2066-2069): in a name they reorder what follows
    // ("invoice\u202Egpj.sh" shows as "invoicehs.jpg").
    static QString withoutBidiControls(const QString &text);
    static bool hasBidiControls(const QString &text);

    // Up to two upper-case initials: "john smith" gives "JS", "anna" gives "AN".
    static QString getInitials(const QString &text);

    // The duration while the call talks or has ended, otherwise
    // "Waiting ... : " and the duration. Call: a record with `extendedStatus`
    // (init, connecting, progress, ended, declined, busy) and `duration()`.
    template <class Call> static QString getDurationText(const Call *call)
    {
        if (!call)
            return {};
        using Status = decltype(call->extendedStatus);
        if (call->extendedStatus == Status::progress || call->extendedStatus == Status::ended)
            return call->duration();
        return translate("Waiting") + QStringLiteral(" ... : ") + call->duration();
    }

    // The status name in title case, "Init" shown as "Connecting"; not translated.
    template <class Call> static QString getExtendedStatusText(const Call *call)
    {
        if (!call)
            return {};
        using Status = decltype(call->extendedStatus);
        switch (call->extendedStatus) {
        case Status::init:
        case Status::connecting:
            return QStringLiteral("Connecting");
        case Status::progress:
            return QStringLiteral("Progress");
        case Status::busy:
            return QStringLiteral("Busy");
        case Status::declined:
            return QStringLiteral("Declined");
        case Status::ended:
            return QStringLiteral("Ended");
        }
        return {};
    }
};

} // namespace telvana
