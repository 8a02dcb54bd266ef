#include "data_providers/google_sign_in_data_provider.h"

#include "app/app_logs.h"
#include "services/helpers/link_opener.h"

namespace telvana {

GoogleSignInDataProvider::GoogleSignInDataProvider(LinkOpener *opener)
    : m_opener(opener ? opener : &desktopLinkOpener())
{
}

QCoro::Task<bool> GoogleSignInDataProvider::requestToGoogleSignIn(GoogleSignInArgs args)
{
    log.d(this, QStringLiteral("requestToGoogleSignIn"));
    const QUrl url = args.urlToGoogleSingIn();
    if (!url.isValid())
        co_return false;
    co_return m_opener->openUrl(url);
}

} // namespace telvana
