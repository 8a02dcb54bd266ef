#pragma once

#include "models/google_sign_in_args.h"

#include <QCoroTask>

namespace telvana
{

class LinkOpener;

// Opens the identity provider's sign-in page in the browser.
class GoogleSignInDataProvider
{
public:
    // `opener`: nullptr for the desktop's URL opener (looked up at each request).
    explicit GoogleSignInDataProvider(LinkOpener *opener = nullptr);

    // The opener's result; false when the page could not be opened. The
    // opener's failures reach the caller unchanged.
    QCoro::Task<bool> requestToGoogleSignIn(GoogleSignInArgs args);

private:
    LinkOpener *m_opener;
};

} // namespace telvana
