#pragma once

#include "bloc/login/login_account_option.h"
#include "models/login_type.h"

#include <QString>

#include <variant>

namespace telvana {

struct LoginUsernameChanged {
    QString username;
};
struct LoginPasswordChanged {
    QString password;
};
struct LoginSubmitted {};
struct LoginAccountSelectChanged {
    LoginAccountOption option;
};
struct LoginAccountSelectSubmit {};
struct SocialNetworkLoginAccountSelectSubmit {
    LoginType loginType = LoginType::googleOauth;
};
struct LoginReset {};
struct RequestToGoogleSignIn {};
struct GoogleSignInLogin {};

using LoginEvent = std::variant<LoginUsernameChanged, LoginPasswordChanged, LoginSubmitted, LoginAccountSelectChanged,
                                LoginAccountSelectSubmit, SocialNetworkLoginAccountSelectSubmit, LoginReset,
                                RequestToGoogleSignIn, GoogleSignInLogin>;

} // namespace telvana
