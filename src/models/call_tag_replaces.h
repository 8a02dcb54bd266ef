#pragma once

#include <QString>

namespace telvana
{

// The dialog that an attended transfer replaces, under the names the SIP user agent reads.
struct CallTagReplaces {
    QString call_id;
    QString from_tag;
    QString to_tag;

    bool operator==(const CallTagReplaces &) const = default;

    // The "Replaces" value of the Refer-To address, URI-encoded as one component:
    // call_id;to-tag=<to_tag>;from-tag=<from_tag>
    QString replacesParameter() const;
};

} // namespace telvana
