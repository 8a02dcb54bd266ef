#pragma once

#include "services/helpers/link_opener.h"

#include <QString>
#include <functional>
#include <optional>

namespace telvana
{

// Opening links and mail addresses, and decoding percent-encoded names.
class UriHelper
{
public:
    // Receives "Could not launch <url>" when a link cannot be opened. Screens
    // pass a callback that shows the alert snack bar while they are on screen.
    using FailureNotice = std::function<void(const QString &message)>;

    // Opens an http, https, mailto or tel link with the desktop's program.
    // Any other scheme is refused (and logged), as are links that do not parse
    // or that the desktop does not take: then onFailure gets the message.
    // Never throws. True when the link was opened.
    static bool launch(
        const QString &url, const FailureNotice &onFailure = {}, LinkOpener &opener = desktopLinkOpener());

    // launch("mailto:" + address).
    static void mailTo(
        const QString &address, const FailureNotice &onFailure = {}, LinkOpener &opener = desktopLinkOpener());

    // The percent-decoded text (as one URI component: "+" stays "+"); the text
    // unchanged when it is not valid percent-encoded UTF-8; "" for nothing.
    static QString safeDecodeUri(const std::optional<QString> &text);
};

} // namespace telvana
