/*
 * Turns the sign-in arguments into a URL and hands it to a link opener, returning that opener's
 * result.
 */
#include "data_providers/google_sign_in_data_provider.h"

#include "app/app_logs.h"
#include "services/helpers/link_opener.h"

namespace telvana
{

GoogleSignInDataProvider::GoogleSignInDataProvider(LinkOpener *opener)
    : m_opener(opener)
{
}

QCoro::Task<bool> GoogleSignInDataProvider::requestToGoogleSignIn(GoogleSignInArgs args)
{
    log.d(this, QStringLiteral("requestToGoogleSignIn"));
    const QUrl url = args.urlToGoogleSingIn();
    // An invalid URL gives false without reaching the opener.
    if (!url.isValid())
        co_return false;
    LinkOpener &opener = m_opener ? *m_opener : desktopLinkOpener();
    co_return opener.openUrl(url);
}

} // namespace telvana
