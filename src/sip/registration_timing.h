#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <limits>
#include <optional>

namespace telvana::sip
{

// What the user agent does with the expiry a registrar grants.
struct RegistrationTiming {
    // A granted expiry above this is taken as this: a day.
    static constexpr qint64 maxExpires = 24 * 60 * 60;
    // The refresh is never later than this (well inside what a QTimer holds).
    static constexpr qint64 maxRefreshSeconds = maxExpires;
    // Nor sooner than this: a registrar that grants a second or two would
    // otherwise get a REGISTER every second. Short enough that a registrar
    // granting ten seconds (test and lab registrars do) keeps the binding.
    static constexpr qint64 minRefreshSeconds = 5;

    // The expiry in force: the granted one clamped to [1, maxExpires]; none (or 0,
    // or a negative one) means the one asked for.
    static qint64 effectiveExpires(std::optional<qint64> granted, int requested)
    {
        qint64 value = granted.value_or(0) > 0 ? *granted : qint64(requested);
        return qBound<qint64>(1, value, maxExpires);
    }

    // Seconds until the refresh: well before the registration runs out (at 90 %,
    // and at least 5 s early), at least minRefreshSeconds; computed in 64 bits.
    static qint64 refreshSeconds(qint64 expires)
    {
        const qint64 refresh = qMin(expires * 9 / 10, expires - 5);
        return qBound<qint64>(minRefreshSeconds, refresh, maxRefreshSeconds);
    }

    // A delta-seconds value as it stands in Expires or ;expires=: digits only,
    // values beyond 64 bits saturate.
    static std::optional<qint64> parseDeltaSeconds(QByteArrayView text)
    {
        text = text.trimmed();
        if (text.isEmpty())
            return std::nullopt;
        qint64 value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value > (std::numeric_limits<qint64>::max() - 9) / 10 ? std::numeric_limits<qint64>::max()
                                                                          : value * 10 + (c - '0');
        }
        return value;
    }
};

} // namespace telvana::sip
