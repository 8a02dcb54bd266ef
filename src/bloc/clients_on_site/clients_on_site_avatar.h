#pragma once

#include "models/client_on_site.h"

#include <QString>

namespace telvana
{

// The avatar picture of a visitor row: the one numbered by the last digit of
// the visitor's phone, so it stays the same for a number; a phone without any
// digit (a name, an e-mail, nothing) gets the record's placeholder avatar.
inline QString clientOnSiteAvatarPath(const ClientOnSite &client)
{
    const QString digits = client.getClearedPhoneNumber();
    const QChar last = digits.isEmpty() ? QChar() : digits.back();
    if (!last.isDigit())
        return ClientOnSite {}.avatar;
    return QStringLiteral("assets/images/user/user_") + last + QStringLiteral(".svg");
}

} // namespace telvana
