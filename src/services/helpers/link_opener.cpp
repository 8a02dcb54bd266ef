#include "services/helpers/link_opener.h"

#include <QDesktopServices>

namespace telvana {

bool DesktopLinkOpener::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

LinkOpener &desktopLinkOpener()
{
    static DesktopLinkOpener opener;
    return opener;
}

} // namespace telvana
