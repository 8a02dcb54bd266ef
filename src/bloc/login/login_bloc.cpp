/*
 * Drives the sign-in in two steps: a login request that yields a list of accounts, then a second
 * request for the password of the SIP name picked from it. Each event has one handler, which
 * copies the state, changes the copy and emits it; requests run through attempt with a function
 * that writes a failure into the state. The identity-provider way first registers a deep-link
 * handler and opens a page. The returned code and nonce then travel through the user-name and
 * password fields into the same account list. The handler id, the request's state value and the
 * verifier live outside the emitted state and are dropped together.
 */
#include "bloc/login/login_bloc.h"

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

namespace telvana
{

namespace
{

// Finds the account by project id and throws when nothing is selected or the id is not in the
// list. The result refers into the given state, so a caller that goes on to suspend has to copy
// it.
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

// A setting of the identity-provider request; an absent or empty one makes the
// request impossible.
QString required(const OrderedTextMap &map, const char *key)
{
    // Throwing here, inside the work given to attempt, turns a missing setting into an ordinary
    // form failure.
    for (const auto &[name, value] : map) {
        if (name == QLatin1String(key) && !value.isEmpty())
            return value;
    }
    throw std::runtime_error(std::string("missing OAuth setting ") + key);
}

// A failed request of the form: back to the form with the failure's text.
void formFailure(LoginState &next, const QString &text)
{
    next.status = LoginStatus::form;
    next.formStatus = FormzSubmissionStatus::failure;
    next.error = text;
}

// A refused SIP account: the list stays, the selection goes.
void accountFailure(LoginState &next, const QString &)
{
    next.error = translate("Please provide correct account");
    next.formStatus = FormzSubmissionStatus::failure;
    next.loginAccountOption.reset();
}

// The accounts of a successful sign-in request, to pick from.
LoginState withAccounts(LoginState next, const QList<Account> &accounts, LoginType loginType)
{
    // Starts from the state passed in, so the user name and password survive for the second
    // request. The stored login type later decides how a picked account is submitted, and clearing
    // the selection lets the first tap through.
    next.formStatus = FormzSubmissionStatus::success;
    next.status = LoginStatus::accounts;
    next.accounts = accounts;
    next.loginType = loginType;
    next.loginAccountOption.reset();
    return next;
}

} // namespace

LoginBloc::LoginBloc(std::shared_ptr<AuthenticationRepository> repository, LifecycleListenerRegistry &lifecycle,
    AppDeepLinking &deepLinking)
    : AbstractLifecycleBloc(LoginState {}, lifecycle)
    , m_repository(std::move(repository))
    , m_deepLinking(deepLinking)
{
    on<LoginUsernameChanged>(&LoginBloc::_onUsernameChanged);
    on<LoginPasswordChanged>(&LoginBloc::_onPasswordChanged);
    on<LoginSubmitted>(&LoginBloc::_onSubmitted);
    on<LoginAccountSelectChanged>(&LoginBloc::_loginAccountSelectChanged);
    on<LoginAccountSelectSubmit>(&LoginBloc::_loginAccountSelectSubmit);
    on<SocialNetworkLoginAccountSelectSubmit>(&LoginBloc::_socialNetworkLoginAccountSelectSubmit);
    on<LoginAccountPicked>(&LoginBloc::onLoginAccountPicked);
    on<LoginReset>(&LoginBloc::_loginReset);
    on<RequestToGoogleSignIn>(&LoginBloc::_requestToGoogleSignIn);
    on<GoogleSignInLogin>(&LoginBloc::_onGoogleSignInLogin);
}

// Defined here and not in the header because the unique_ptr member needs the complete
// DesktopSleepHelper type to delete it.
LoginBloc::~LoginBloc() = default;

void LoginBloc::addListeners()
{
    // The helper is made once, however often this runs, and not at all when the environment
    // variable has a value.
    AbstractLifecycleBloc::addListeners();
    // A request of the system to end the application ends it at once here.
    if (qEnvironmentVariableIsEmpty("TELVANA_NO_SLEEP_HELPER") && !m_sleep)
        m_sleep = std::make_unique<DesktopSleepHelper>(nullptr, nullptr);
}

QCoro::Task<> LoginBloc::close()
{
    // Goes before the base class closes, so that no returning link finds a handler of a bloc that
    // is shutting down.
    dropOauthHandler();
    co_await AbstractLifecycleBloc::close();
}

void LoginBloc::dropOauthHandler()
{
    // Handler, state value and verifier belong to one request and go together. With the state
    // value empty, _onGoogleSignInLogin refuses a code that arrives later. Calling this with
    // nothing pending is harmless.
    if (m_oauthHandler)
        m_deepLinking.removeOauthHandler(*m_oauthHandler);
    m_oauthHandler.reset();
    m_oauthState.clear();
    m_oauthVerifier.clear();
}

QCoro::Task<> LoginBloc::_onUsernameChanged(LoginUsernameChanged event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onUsernameChanged"));
    LoginState next = state();
    // A dirty value counts as touched, which lets the view show its validation error. Setting the
    // form status back to initial ends an earlier failure as soon as the user edits.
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
    // Kept exactly as typed; the spaces around it are trimmed only when a request is made.
    next.password = Password::dirty(event.password);
    next.status = LoginStatus::form;
    next.formStatus = FormzSubmissionStatus::initial;
    emitter(next);
    co_return;
}

QCoro::Task<> LoginBloc::_onSubmitted(LoginSubmitted, Emitter emitter)
{
    log.d(this, QStringLiteral("_onSubmitted"));
    // Invalid fields end the event without a new state, so the page does not change.
    if (!validateInputs(state().username, state().password))
        co_return;
    LoginState busy = state();
    busy.status = LoginStatus::form;
    busy.formStatus = FormzSubmissionStatus::inProgress;
    emitter(busy);
    // Taken before the request starts, so edits made while it runs do not change what is sent.
    const QString login = state().username.value.trimmed();
    const QString password = state().password.value.trimmed();
    // A coroutine lambda reads its captures from the closure, not from its own frame, so work has
    // to live until the request ends. Awaiting attempt below keeps this frame, and with it the
    // closure, alive that long.
    std::function<QCoro::Task<>()> work = [this, emitter, login, password]() -> QCoro::Task<> {
        auto repository = m_repository;
        const QList<Account> accounts = co_await repository->login(login, password, LoginType::credentials);
        // The state is read again after the wait, so the account list is added to the current
        // state and not to the one from before the request.
        emitter(withAccounts(state(), accounts, LoginType::credentials));
    };
    co_await attempt(
        QStringLiteral("_onSubmitted"), emitter, std::move(work), formFailure, translate("Authentication failure"));
}

QCoro::Task<> LoginBloc::_loginAccountSelectChanged(LoginAccountSelectChanged event, Emitter emitter)
{
    log.d(this, QStringLiteral("_loginAccountSelectChanged"));
    LoginState next = state();
    next.status = LoginStatus::accounts;
    // Only stores the choice. The request is a separate event, which reads the option from the
    // state.
    next.loginAccountOption = event.option;
    emitter(next);
    co_return;
}

QCoro::Task<> LoginBloc::completeSignIn(
    QString login, QString password, LoginType loginType, QString username, QString userPassword)
{
    // Everything needed later is copied before the request suspends. The user and the account list
    // handed over at the end are then those of the moment of submission, even if the state changes
    // meanwhile.
    const LoginState current = state();
    // Has to run first: it throws when the list or the selection is absent, which is what makes
    // the two dereferences after it valid.
    const Account account = accountOf(current);
    const QList<Account> accounts = *current.accounts;
    const QString sip = current.loginAccountOption->sip;
    auto repository = m_repository;
    // The repository call takes a list of SIP names; the sign-in asks for the single one picked.
    QList<QString> sips;
    sips.append(sip);
    const QString sipPassword
        = co_await repository->authSips(login, password, sips, loginType, account.id, account.vrokId);
    const User user = User::fromAccount(account, OnlineStatus(), username, userPassword, sipPassword, sip, std::nullopt,
        std::nullopt, std::nullopt, loginType);
    repository->authorization(user, accounts);
    repository->applyDebugLevel(account.debugLevel());
}

QCoro::Task<> LoginBloc::_loginAccountSelectSubmit(LoginAccountSelectSubmit, Emitter emitter)
{
    log.d(this, QStringLiteral("_loginAccountSelectSubmit"));
    // Success shows as authenticated through the repository's status stream.
    std::function<QCoro::Task<>()> work = [this]() -> QCoro::Task<> {
        // The request gets the trimmed texts, while the User is built from the fields as they
        // stand in the state.
        const QString login = state().username.value.trimmed();
        const QString password = state().password.value.trimmed();
        co_await completeSignIn(
            login, password, LoginType::credentials, state().username.value, state().password.value);
    };
    // On failure accountFailure clears the selection, and only then does onLoginAccountPicked
    // accept another tap.
    co_await attempt(QStringLiteral("_loginAccountSelectSubmit"), emitter, std::move(work), accountFailure);
}

QCoro::Task<> LoginBloc::_socialNetworkLoginAccountSelectSubmit(
    SocialNetworkLoginAccountSelectSubmit event, Emitter emitter)
{
    log.d(this, QStringLiteral("_socialNetworkLoginAccountSelectSubmit"));
    const LoginType loginType = event.loginType;
    // No typed credentials exist on this way. The account's numeric user id, as text, serves as
    // login and its identity-provider id as password: user id 42 is sent as "42". The SIP name
    // takes the place of the user name in the User.
    std::function<QCoro::Task<>()> work = [this, loginType]() -> QCoro::Task<> {
        const Account account = accountOf(state());
        // Checked before the value is dereferenced below; the exception ends as an account failure
        // and leaves the list on screen.
        if (!account.userSocialNetworkId)
            throw std::runtime_error("the account has no identity-provider id");
        const QString sip = state().loginAccountOption->sip;
        co_await completeSignIn(QString::number(account.userId), *account.userSocialNetworkId, loginType, sip,
            *account.userSocialNetworkId);
    };
    co_await attempt(
        QStringLiteral("_socialNetworkLoginAccountSelectSubmit"), emitter, std::move(work), accountFailure);
}

QCoro::Task<> LoginBloc::onLoginAccountPicked(LoginAccountPicked event, Emitter)
{
    log.d(this, QStringLiteral("onLoginAccountPicked"));
    // One selection at a time: a tap while one is being submitted is ignored.
    if (state().status != LoginStatus::accounts || state().loginAccountOption)
        co_return;
    // The order matters, since the submit event reads the selection that this event stores.
    // Reversed, accountOf would find no option and throw.
    add(LoginAccountSelectChanged { event.option });
    if (state().loginType == LoginType::credentials)
        add(LoginAccountSelectSubmit {});
    else
        add(SocialNetworkLoginAccountSelectSubmit { state().loginType });
}

QCoro::Task<> LoginBloc::_loginReset(LoginReset, Emitter emitter)
{
    log.d(this, QStringLiteral("_loginReset"));
    // A default state clears fields, accounts, selection and error at once, and its status brings
    // the form back.
    emitter(LoginState {});
    co_return;
}

QCoro::Task<> LoginBloc::_requestToGoogleSignIn(RequestToGoogleSignIn, Emitter emitter)
{
    log.d(this, QStringLiteral("_requestToGoogleSignIn"));
    std::function<QCoro::Task<>()> work = [this]() -> QCoro::Task<> {
        // Two independent values: the nonce goes out with the request and later fills the password
        // field, while the other one identifies the link that comes back.
        const QString nonce = getNonce();
        const QString requestState = getNonce();
        // One request at a time: a new request replaces the handler and the
        // state of an earlier one, so each returned code meets its own request.
        dropOauthHandler();
        // The settings are read before the new request is stored, so a missing one throws with no
        // handler registered and no state value waiting.
        const OrderedTextMap credentials = appConfig().stage().googleOauthWebAppCredentials();
        GoogleSignInArgs args;
        args.clientId = required(credentials, "clientId");
        args.redirectUri = required(credentials, "redirectUri");
        args.scope = required(credentials, "scope");
        args.responseType = required(credentials, "responseType");
        args.prompt = required(credentials, "prompt");
        args.nonce = nonce;
        args.state = requestState;
        // 64 characters of the unreserved set, from a secure source.
        const QString verifier = getNonce() + getNonce();
        // Only the challenge derived from the verifier goes out now. The verifier itself stays
        // here until the login call, which proves that both come from the same client.
        args.codeChallenge = GoogleSignInArgs::codeChallengeFor(verifier);
        m_oauthState = requestState;
        m_oauthVerifier = verifier;
        // The link may come back long after the page has gone. The guarded pointer turns null with
        // the bloc, and isClosed covers one that is closed but not yet destroyed.
        QPointer<QObject> self(this);
        m_oauthHandler
            = m_deepLinking.addOauthHandler([this, self, nonce](const QString &code, const QString &returned) {
                  if (!self || isClosed())
                      return;
                  m_oauthHandler.reset(); // a handler is called once and then removed
                  // The fields take the code and the nonce only when the link is ours.
                  if (!returned.isEmpty() && returned == m_oauthState) {
                      // Both fields have to be queued before GoogleSignInLogin, whose handler
                      // reads the code and the nonce from them.
                      add(LoginUsernameChanged { code });
                      add(LoginPasswordChanged { nonce });
                  }
                  // Sent for a foreign link too, so that the refusal is logged and shown as a
                  // failure. The fields are left alone in that case.
                  add(GoogleSignInLogin { returned });
              });
        auto repository = m_repository;
        // A true result means only that the page was opened. The state stays as it is, and the
        // sign-in goes on when the link calls the handler above.
        const bool opened = co_await repository->requestToGoogleSignIn(args);
        if (!opened)
            throw std::runtime_error("the identity provider's page could not be opened");
    };
    co_await attempt(QStringLiteral("_requestToGoogleSignIn"), emitter, std::move(work), formFailure,
        translate("Not found request error occurred"));
}

QCoro::Task<> LoginBloc::_onGoogleSignInLogin(GoogleSignInLogin event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onGoogleSignInLogin"));
    // The empty test is needed because a link without a state would otherwise equal the empty
    // value held when no request is pending.
    const bool ours = !m_oauthState.isEmpty() && event.returnedState == m_oauthState;
    // Copied first, as dropOauthHandler clears the member on the next line.
    const QString verifier = m_oauthVerifier;
    dropOauthHandler(); // a code is taken once
    if (!ours) {
        log.w(this, QStringLiteral("_onGoogleSignInLogin: code refused: its state is not the one of the request"));
        LoginState next = state();
        formFailure(next, translate("Authentication failure"));
        emitter(next);
        co_return;
    }
    // The login type changes before the request, so the view stops checking the user-name field,
    // which now holds a code and not a name.
    LoginState busy = state();
    busy.status = LoginStatus::form;
    busy.formStatus = FormzSubmissionStatus::inProgress;
    busy.loginType = LoginType::googleOauth;
    emitter(busy);
    // These are the code and the nonce, put into the fields by the two events queued before this
    // one.
    const QString code = state().username.value.trimmed();
    const QString nonce = state().password.value.trimmed();
    std::function<QCoro::Task<>()> work = [this, emitter, code, nonce, verifier]() -> QCoro::Task<> {
        auto repository = m_repository;
        const QList<Account> accounts = co_await repository->login(code, nonce, LoginType::googleOauth, verifier);
        emitter(withAccounts(state(), accounts, LoginType::googleOauth));
    };
    co_await attempt(QStringLiteral("_onGoogleSignInLogin"), emitter, std::move(work), formFailure,
        translate("Authentication failure"));
}

} // namespace telvana
