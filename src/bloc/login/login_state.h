#pragma once

#include "bloc/login/login_account_option.h"
#include "models/account.h"
#include "models/login_type.h"
#include "models/password.h"
#include "models/username.h"

#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// Which step of the sign-in is shown.
enum class LoginStatus { form, accounts };

// The state of a form: the last request of the sign-in; success or canceled
// after a valid or invalid edit of a field that is stored at once.
enum class FormzSubmissionStatus { initial, inProgress, success, failure, canceled };

struct LoginState {
    LoginStatus status = LoginStatus::form;
    FormzSubmissionStatus formStatus = FormzSubmissionStatus::initial;
    Username username; // the user name, or the identity provider's returned code
    Password password; // the password, or the nonce of the identity-provider request
    LoginType loginType = LoginType::credentials;
    std::optional<QString> error;
    std::optional<QList<Account>> accounts;
    std::optional<LoginAccountOption> loginAccountOption;

    bool operator==(const LoginState &) const = default;
};

} // namespace telvana
