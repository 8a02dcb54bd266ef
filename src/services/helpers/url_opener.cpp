/*
 * Opens URLs through Qt's desktop services, with one opener created on first use.
 */
#include "services/helpers/url_opener.h"

#include <QDesktopServices>

namespace telvana {

bool DesktopUrlOpener::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

UrlOpener &desktopUrlOpener()
{
    static DesktopUrlOpener opener;
    return opener;
}

} // namespace telvana
