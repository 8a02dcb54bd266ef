/*
 * Passes links to QDesktopServices unless a replacement is set, which desktopLinkOpener() looks up
 * on every call.
 */
#include "services/helpers/link_opener.h"

#include <QDesktopServices>

namespace telvana
{

bool DesktopLinkOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

namespace
{
// Not owned: it must stay alive until it is replaced or reset.
LinkOpener *g_replacement = nullptr;
} // namespace

LinkOpener &desktopLinkOpener()
{
    static DesktopLinkOpener opener;
    return g_replacement ? *g_replacement : opener;
}

void setDesktopLinkOpener(LinkOpener *opener)
{
    g_replacement = opener;
}

} // namespace telvana
