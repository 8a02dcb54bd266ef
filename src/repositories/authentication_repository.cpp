/*
 * Keeps the stored user, the settings and the reported status in step. Sign-in is login() and
 * later authorization(), which stores the account's data and reports authenticated; refreshUser()
 * repeats the request with the stored credentials and signs out when they are refused; logout()
 * clears the store and reports the reason. Statuses go through addStatus(), which hands them to
 * the listener given to checkUser() or buffers them until there is one. m_alive lets a suspended
 * logout() notice that the repository is gone.
 */
#include "repositories/authentication_repository.h"

#include "api/api_response.h"
#include "app/app_debug.h"
#include "app/app_logs.h"
#include "app/app_window_manager.h"

#include <stdexcept>

namespace telvana
{

namespace
{

// Throws any failure as its ApiException kind (kinds unchanged).
[[noreturn]] void raiseAsApiException(std::exception_ptr error)
{
    ApiResponse::error(error).exception()->raise();
}

// The result points into the given list, so it is valid only while that list lives unchanged; null
// means no account has the id.
const Account *accountWithId(const QList<Account> &accounts, qint64 id)
{
    for (const Account &account : accounts) {
        if (account.id == id)
            return &account;
    }
    return nullptr;
}

} // namespace

AuthenticationRepository::AuthenticationRepository(std::shared_ptr<AuthenticationAPIDataProvider> api,
    std::shared_ptr<SettingsDataProvider> settings, std::shared_ptr<UserDataProvider> user,
    std::shared_ptr<GoogleSignInDataProvider> googleSignIn, Hooks hooks)
    : m_api(std::move(api))
    , m_settings(std::move(settings))
    , m_user(std::move(user))
    , m_googleSignIn(std::move(googleSignIn))
    , m_hooks(std::move(hooks))
{
    // A hook left empty gets its process-wide default, so a caller may pass just some of them and
    // the later calls need no check.
    if (!m_hooks.setDebugMode)
        m_hooks.setDebugMode = [](DebugLevel level) { appDebug().setDebugMode(level); };
    if (!m_hooks.enableDebugLogging)
        m_hooks.enableDebugLogging = [] { log.enableDebugLogging(); };
    if (!m_hooks.disableDebugLogging)
        m_hooks.disableDebugLogging = [] { log.disableDebugLogging(); };
    if (!m_hooks.setPreventClose)
        m_hooks.setPreventClose = [](bool prevent) { appWindowManager().setPreventClose(prevent); };
}

AuthenticationRepository::~AuthenticationRepository()
{
    *m_alive = false;
}

QCoro::Task<QList<Account>> AuthenticationRepository::login(
    QString login, QString password, LoginType loginType, QString codeVerifier)
{
    QList<Account> accounts;
    std::exception_ptr failure;
    try {
        accounts = co_await m_api->login(login, password, loginType, codeVerifier);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        raiseAsApiException(failure);
    // Reached only on success, because raiseAsApiException() does not return; a failed sign-in
    // leaves the stored settings alone.
    m_settings->setDefaultSettings();
    co_return accounts;
}

QCoro::Task<QString> AuthenticationRepository::authSips(QString login, QString password, QList<QString> sips,
    LoginType loginType, qint64 projectId, std::optional<QString> vrokId)
{
    co_return co_await m_api->authSips(login, password, sips, loginType, projectId, vrokId);
}

void AuthenticationRepository::setAccountsInSettings(const QList<Account> &accounts)
{
    std::optional<Settings> settings = m_settings->getSettings();
    if (!settings)
        throw std::runtime_error("_setAccountsInSettings: no stored settings");
    settings->accountsSettings.accounts = accounts;
    m_settings->setSettings(*settings);
}

void AuthenticationRepository::authorization(const User &user, const QList<Account> &accounts)
{
    log.d(this, QStringLiteral("authorization"));
    // Looked up before anything is written, so an unknown user id throws with the store untouched.
    const Account *account = accountWithId(accounts, user.id);
    if (!account)
        throw std::runtime_error("authorization: no account for the user");
    // The account's settings replace the stored ones as a whole, so they go in first.
    // setAccountsInSettings() then reads them back and adds the account list, which would be
    // overwritten in the other order.
    if (account->settings)
        m_settings->setSettings(*account->settings);
    setAccountsInSettings(accounts);
    m_user->setUser(user);
    // Reported last, since a listener runs inside this call and must find the user and settings
    // already stored.
    addStatus(AuthenticationStatus::authenticated);
}

void AuthenticationRepository::applyDebugLevel(DebugLevel level)
{
    // The level none changes nothing here; switching debug off is the work of logout().
    if (level == DebugLevel::none)
        return;
    m_hooks.setDebugMode(level);
    try {
        m_hooks.enableDebugLogging();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("applyDebugLevel: enableDebugLogging"), error);
    }
}

QCoro::Task<> AuthenticationRepository::refreshUser()
{
    const std::optional<User> stored = m_user->getUser();
    if (!stored) {
        log.d(this, QStringLiteral("refreshUser: status logout user:null"));
        startLogout();
        co_return;
    }
    // The language does not allow co_await in a catch block, so the failure is kept here and the
    // sign-out that may follow is awaited after the handler.
    std::exception_ptr failure;
    try {
        const QList<Account> accounts
            = co_await m_api->login(stored->getUserNameForLogin(), stored->password, stored->loginType);
        const Account *account = accountWithId(accounts, stored->id);
        if (!account)
            throw std::runtime_error("refreshUser: no account for the stored user");
        applyDebugLevel(account->debugLevel());
        if (account->settings)
            m_settings->setSettings(*account->settings);
        setAccountsInSettings(accounts);
        // Read again because the user may have signed out or changed during the request. The local
        // values, such as appStatus, the passwords and dndUntil, are carried over from this newer
        // copy.
        const std::optional<User> actual = m_user->getUser();
        if (!actual) {
            log.d(this, QStringLiteral("status logout actualUser is null"));
            // Clears the settings just written for a user who is gone. The exception thrown next
            // is caught by this method's own handler and leaves as an ApiException.
            startLogout();
            throw std::runtime_error("refreshUser: the user signed out meanwhile");
        }
        m_user->setUser(
            User::fromAccount(*account, actual->appStatus, actual->username, actual->password, actual->qorPassword,
                actual->qorSip, actual->dndUntil, actual->projectStatusTime, std::nullopt, actual->loginType));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Only an ErrorResponse counts as a refusal. Another failure, such as the runtime_error for a
    // missing account, is logged and passed on without a sign-out.
    bool refused = false;
    try {
        std::rethrow_exception(failure);
    } catch (const ErrorResponse &error) {
        refused = true;
        log.e(this, QStringLiteral("refreshUser"), error);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("refreshUser"), error);
    } catch (...) {
        log.e(this, QStringLiteral("refreshUser"), "unknown failure");
    }
    if (refused) {
        // The service refused the stored credentials: sign out. A failing
        // sign-out request must not hide the refusal from the caller.
        try {
            co_await logout();
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("refreshUser: logout"), error);
        }
    }
    raiseAsApiException(failure);
}

void AuthenticationRepository::addStatus(AuthenticationStatus status)
{
    if (m_closed)
        return;
    if (m_listener)
        m_listener(status);
    else
        m_buffered.append(status);
}

void AuthenticationRepository::checkUser(StatusListener listener)
{
    if (m_listened)
        throw std::logic_error("checkUser: the status stream has a listener already");
    m_listened = true;
    log.d(this, QStringLiteral("checkUser"));
    // The listener is not set yet, so this status lands in m_buffered behind any earlier ones.
    // Without a stored user logout() has no request to wait for, so its status is also buffered
    // before the exchange below.
    if (m_user->getUser()) {
        addStatus(AuthenticationStatus::authenticated);
    } else {
        log.d(this, QStringLiteral("checkUser: status logout user:null"));
        startLogout();
    }
    const QList<AuthenticationStatus> buffered = std::exchange(m_buffered, {});
    m_listener = std::move(listener);
    for (AuthenticationStatus status : buffered) {
        if (!m_closed)
            m_listener(status);
    }
}

void AuthenticationRepository::startLogout()
{
    // Not awaited: its statuses arrive through the stream. Its failure is logged.
    [](AuthenticationRepository *self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        try {
            co_await self->logout();
        } catch (const std::exception &error) {
            if (*alive)
                log.e(self, QStringLiteral("logout"), error);
        }
    }(this, m_alive);
}

QCoro::Task<> AuthenticationRepository::logout(bool conflictLogout, bool projectNoActive)
{
    log.d(this, QStringLiteral("logout"));
    // The repository may be destroyed during the request. This copy of the flag outlives it, and
    // no member may be touched once it reads false.
    const std::shared_ptr<bool> alive = m_alive;
    if (const std::optional<User> user = m_user->getUser()) {
        // A refused or failed request reaches the caller; nothing local changes.
        QList<QString> sips;
        sips.append(user->qorSip);
        co_await m_api->logout(std::move(sips), user->id);
        if (!*alive)
            co_return;
    }
    // The store is cleared before the status goes out, so a listener that looks for the stored
    // user finds none.
    m_user->clear();
    m_settings->clear();
    m_hooks.setDebugMode(DebugLevel::none);
    m_hooks.disableDebugLogging();
    // The conflict wins when both flags are set: logout(true, true) reports
    // conflictUnauthenticated.
    if (conflictLogout)
        addStatus(AuthenticationStatus::conflictUnauthenticated);
    else if (projectNoActive)
        addStatus(AuthenticationStatus::projectNoActive);
    else
        addStatus(AuthenticationStatus::unauthenticated);
    m_hooks.setPreventClose(false);
}

QCoro::Task<Json> AuthenticationRepository::getTurnCredentials(QString login, QString password, LoginType loginType)
{
    co_return co_await m_api->getTurnCredentials(login, password, loginType);
}

QCoro::Task<bool> AuthenticationRepository::requestToGoogleSignIn(GoogleSignInArgs args)
{
    co_return co_await m_googleSignIn->requestToGoogleSignIn(std::move(args));
}

void AuthenticationRepository::removeStatusListener()
{
    log.d(this, QStringLiteral("removeStatusListener"));
    m_listener = {};
    // Lets checkUser() be called again; with the flag still set it would throw.
    m_listened = false;
}

void AuthenticationRepository::dispose()
{
    log.d(this, QStringLiteral("dispose"));
    // From now on addStatus() returns at once, so a logout() still in progress clears the store
    // but reports nothing.
    m_closed = true;
    m_buffered.clear();
    m_listener = {};
}

} // namespace telvana
