#include "bloc/login/login_bloc.h"

#include "api/api_exceptions.h"
#include "app/app_config.h"
#include "app/app_logs.h"
#include "models/app_status.h"
#include "models/google_sign_in_args.h"
#include "models/user.h"
#include "repositories/authentication_repository.h"
#include "services/helpers/crypto_helper.h"
#include "services/helpers/desktop_sleep_helper.h"
#include "services/localization.h"

#include <QPointer>

#include <stdexcept>

namespace telvana {

namespace {

const Account &accountOf(const LoginState &state)
{
    if (!state.loginAccountOption || !state.accounts)
        throw std::runtime_error("no SIP account selected");
    for (const Account &account : *state.accounts) {
        if (account.id == state.loginAccountOption->projectId)
            return account;
    }
    throw std::runtime_error("the selected project is not in the account list");
}

QString required(const OrderedTextMap &map, const char *key)
{
    for (const auto &[name, value] : map) {
        if (name == QLatin1String(key))
            return value;
    }
    throw std::runtime_error(std::string("missing OAuth setting ") + key);
}

} // namespace

LoginBloc::LoginBloc(std::shared_ptr<AuthenticationRepository> repository, LifecycleListenerRegistry &lifecycle,
                     AppDeepLinking &deepLinking)
    : AbstractLifecycleBloc(LoginState{}, lifecycle), m_repository(std::move(repository)), m_deepLinking(deepLinking)
{
    on<LoginUsernameChanged>(&LoginBloc::_onUsernameChanged);
    on<LoginPasswordChanged>(&LoginBloc::_onPasswordChanged);
    on<LoginSubmitted>(&LoginBloc::_onSubmitted);
    on<LoginAccountSelectChanged>(&LoginBloc::_loginAccountSelectChanged);
    on<LoginAccountSelectSubmit>(&LoginBloc::_loginAccountSelectSubmit);
    on<SocialNetworkLoginAccountSelectSubmit>(&LoginBloc::_socialNetworkLoginAccountSelectSubmit);
    on<LoginReset>(&LoginBloc::_loginReset);
    on<RequestToGoogleSignIn>(&LoginBloc::_requestToGoogleSignIn);
    on<GoogleSignInLogin>(&LoginBloc::_onGoogleSignInLogin);
    // A request of the system to end the application ends it at once here.
    if (qEnvironmentVariableIsEmpty("TELVANA_NO_SLEEP_HELPER"))
        m_sleep = std::make_unique<DesktopSleepHelper>(nullptr, nullptr);
}

LoginBloc::~LoginBloc() = default;

QCoro::Task<> LoginBloc::close()
{
    if (m_oauthHandler) {
        m_deepLinking.removeOauthHandler(*m_oauthHandler);
        m_oauthHandler.reset();
    }
    co_await AbstractLifecycleBloc::close();
}

QString LoginBloc::failureMessage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return translate("Authentication failure");
}

void LoginBloc::dropOauthHandler()
{
    if (m_oauthHandler)
        m_deepLinking.removeOauthHandler(*m_oauthHandler);
    m_oauthHandler.reset();
}

QCoro::Task<> LoginBloc::_onUsernameChanged(LoginUsernameChanged event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onUsernameChanged"));
    LoginState next = state();
    next.username = Username::dirty(event.username);
    next.status = LoginStatus::form;
    next.formStatus = FormzSubmissionStatus::initial;
    emitter(next);
    co_return;
}

QCoro::Task<> LoginBloc::_onPasswordChanged(LoginPasswordChanged event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPasswordChanged"));
    LoginState next = state();
    next.password = Password::dirty(event.password);
    next.status = LoginStatus::form;
    next.formStatus = FormzSubmissionStatus::initial;
    emitter(next);
    co_return;
}

QCoro::Task<> LoginBloc::_onSubmitted(LoginSubmitted, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSubmitted"));
    if (!validateInputs(state().username, state().password))
        co_return;
    LoginState busy = state();
    busy.status = LoginStatus::form;
    busy.formStatus = FormzSubmissionStatus::inProgress;
    emitter(busy);
    const QString login = state().username.value.trimmed();
    const QString password = state().password.value.trimmed();
    auto repository = m_repository;
    std::exception_ptr failure;
    QList<Account> accounts;
    try {
        accounts = co_await repository->login(login, password, LoginType::credentials);
    } catch (...) {
        failure = std::current_exception();
    }
    LoginState next = state();
    if (failure) {
        log.e(this, QStringLiteral("_onSubmitted"), failureMessage(failure));
        next.status = LoginStatus::form;
        next.formStatus = FormzSubmissionStatus::failure;
        next.error = failureMessage(failure);
    } else {
        next.formStatus = FormzSubmissionStatus::success;
        next.status = LoginStatus::accounts;
        next.accounts = accounts;
        next.loginType = LoginType::credentials;
        next.loginAccountOption.reset();
    }
    emitter(next);
}

QCoro::Task<> LoginBloc::_loginAccountSelectChanged(LoginAccountSelectChanged event, Emitter emitter)
{
    log.d(this, QStringLiteral("_loginAccountSelectChanged"));
    LoginState next = state();
    next.status = LoginStatus::accounts;
    next.loginAccountOption = event.option;
    emitter(next);
    co_return;
}

QCoro::Task<> LoginBloc::completeSignIn(QString login, QString password, LoginType loginType, QString username,
                                        QString userPassword)
{
    const LoginState current = state();
    const Account account = accountOf(current);
    const QList<Account> accounts = *current.accounts;
    const QString sip = current.loginAccountOption->sip;
    auto repository = m_repository;
    QList<QString> sips;
    sips.append(sip);
    const QString sipPassword = co_await repository->authSips(login, password, sips, loginType, account.id, account.vrokId);
    const User user = User::fromAccount(account, OnlineStatus(), username, userPassword, sipPassword, sip, std::nullopt,
                                        std::nullopt, std::nullopt, loginType);
    repository->authorization(user, accounts);
    repository->applyDebugLevel(account.debugLevel());
}

QCoro::Task<> LoginBloc::_loginAccountSelectSubmit(LoginAccountSelectSubmit, Emitter emitter)
{
    log.d(this, QStringLiteral("_loginAccountSelectSubmit"));
    std::exception_ptr failure;
    try {
        const QString login = state().username.value.trimmed();
        const QString password = state().password.value.trimmed();
        co_await completeSignIn(login, password, LoginType::credentials, state().username.value,
                                state().password.value);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return; // authenticated comes through the repository
    log.e(this, QStringLiteral("_loginAccountSelectSubmit"), failureMessage(failure));
    LoginState next = state();
    next.error = translate("Please provide correct account");
    next.formStatus = FormzSubmissionStatus::failure;
    next.loginAccountOption.reset();
    emitter(next);
}

QCoro::Task<> LoginBloc::_socialNetworkLoginAccountSelectSubmit(SocialNetworkLoginAccountSelectSubmit event,
                                                                Emitter emitter)
{
    log.d(this, QStringLiteral("_socialNetworkLoginAccountSelectSubmit"));
    std::exception_ptr failure;
    try {
        const Account account = accountOf(state());
        if (!account.userSocialNetworkId)
            throw std::runtime_error("the account has no identity-provider id");
        const QString sip = state().loginAccountOption->sip;
        co_await completeSignIn(QString::number(account.userId), *account.userSocialNetworkId, event.loginType, sip,
                                *account.userSocialNetworkId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    log.e(this, QStringLiteral("_socialNetworkLoginAccountSelectSubmit"), failureMessage(failure));
    LoginState next = state();
    next.error = translate("Please provide correct account");
    next.formStatus = FormzSubmissionStatus::failure;
    next.loginAccountOption.reset();
    emitter(next);
}

QCoro::Task<> LoginBloc::_loginReset(LoginReset, Emitter emitter)
{
    log.d(this, QStringLiteral("_loginReset"));
    emitter(LoginState{});
    co_return;
}

QCoro::Task<> LoginBloc::_requestToGoogleSignIn(RequestToGoogleSignIn, Emitter emitter)
{
    log.d(this, QStringLiteral("_requestToGoogleSignIn"));
    std::exception_ptr failure;
    try {
        const QString nonce = getNonce();
        // One handler at a time: a new request replaces the one of an earlier
        // request, so that each returned code meets the nonce it was asked with.
        dropOauthHandler();
        QPointer<QObject> self(this);
        m_oauthHandler = m_deepLinking.addOauthHandler([this, self, nonce](const QString &code) {
            if (!self || isClosed())
                return;
            add(LoginUsernameChanged{code});
            add(LoginPasswordChanged{nonce});
            add(GoogleSignInLogin{});
        });
        const OrderedTextMap credentials = appConfig().stage().googleOauthWebAppCredentials();
        GoogleSignInArgs args;
        args.clientId = required(credentials, "clientId");
        args.redirectUri = required(credentials, "redirectUri");
        args.scope = required(credentials, "scope");
        args.responseType = required(credentials, "responseType");
        args.prompt = required(credentials, "prompt");
        args.nonce = nonce;
        auto repository = m_repository;
        const bool opened = co_await repository->requestToGoogleSignIn(args);
        if (!opened)
            throw std::runtime_error(("Exception: " + translate("Not found request error occurred")).toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    log.e(this, QStringLiteral("_requestToGoogleSignIn"), failureMessage(failure));
    LoginState next = state();
    next.status = LoginStatus::form;
    next.formStatus = FormzSubmissionStatus::failure;
    next.error = failureMessage(failure);
    emitter(next);
}

QCoro::Task<> LoginBloc::_onGoogleSignInLogin(GoogleSignInLogin, Emitter emitter)
{
    log.d(this, QStringLiteral("_onGoogleSignInLogin"));
    LoginState busy = state();
    busy.status = LoginStatus::form;
    busy.formStatus = FormzSubmissionStatus::inProgress;
    busy.loginType = LoginType::googleOauth;
    emitter(busy);
    if (m_oauthHandler)
        m_deepLinking.removeOauthHandler(*m_oauthHandler); // a code is taken once
    const QString code = state().username.value.trimmed();
    const QString nonce = state().password.value.trimmed();
    auto repository = m_repository;
    std::exception_ptr failure;
    QList<Account> accounts;
    try {
        accounts = co_await repository->login(code, nonce, LoginType::googleOauth);
    } catch (...) {
        failure = std::current_exception();
    }
    LoginState next = state();
    if (failure) {
        log.e(this, QStringLiteral("_onGoogleSignInLogin"), failureMessage(failure));
        dropOauthHandler();
        next.status = LoginStatus::form;
        next.formStatus = FormzSubmissionStatus::failure;
        next.error = failureMessage(failure);
    } else {
        next.formStatus = FormzSubmissionStatus::success;
        next.status = LoginStatus::accounts;
        next.accounts = accounts;
        next.loginType = LoginType::googleOauth;
        next.loginAccountOption.reset();
    }
    emitter(next);
}

} // namespace telvana
