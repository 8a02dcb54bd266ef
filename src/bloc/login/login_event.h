#pragma once

#include "bloc/login/login_account_option.h"
#include "models/login_type.h"

#include <QString>
#include <variant>

namespace telvana
{

struct LoginUsernameChanged {
    QString username;
};
struct LoginPasswordChanged {
    QString password;
};
struct LoginSubmitted {
};
struct LoginAccountSelectChanged {
    LoginAccountOption option;
};
struct LoginAccountSelectSubmit {
};
struct SocialNetworkLoginAccountSelectSubmit {
    LoginType loginType = LoginType::googleOauth;
};
// A SIP account card tapped: the state object selects it and submits it by
// the login type of the list (credentials or identity provider).
struct LoginAccountPicked {
    LoginAccountOption option;
};
struct LoginReset {
};
struct RequestToGoogleSignIn {
};
// The identity provider's code has come back (the code and the nonce are in
// the user-name and password fields by then) with the "state" of its link.
struct GoogleSignInLogin {
    QString returnedState;
};

using LoginEvent = std::variant<LoginUsernameChanged, LoginPasswordChanged, LoginSubmitted, LoginAccountSelectChanged,
    LoginAccountSelectSubmit, SocialNetworkLoginAccountSelectSubmit, LoginAccountPicked, LoginReset,
    RequestToGoogleSignIn, GoogleSignInLogin>;

} // namespace telvana
