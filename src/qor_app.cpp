/*
 * Builds the root widget and moves it between pages as the sign-in state changes. The constructor
 * prepares the navigator and opens "/"; setAuthenticationBloc then routes each status into
 * onAuthenticationStatus, which opens "/core" at once or "/login" after a delay. A generation
 * counter ties the delayed step to the status that asked for it. The authentication bloc is owned
 * here and given up for closing by closeStateObjects or, failing that, by the destructor.
 */
#include "qor_app.h"

#include "app/app_debug.h"
#include "app/env.h"
#include "bloc/authentication/authentication_bloc.h"
#include "bloc/splash/splash_page.h"
#include "first_paint.h"
#include "services/localization.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/cached_picture.h"
#include "ui/widgets/debug_mode_wrapper.h"

#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

QorApp::QorApp(Routes routes, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QorApp"));
    // Loaded ahead so that it is ready when first shown; the first frame does
    // not show it, so the loading waits until that frame is painted.
    afterFirstPaint(*this, [] { cachedPngPicture(QStringLiteral(":/assets/images/plumo/plumo9.png")); });

    m_navigator = new Navigator;
    m_navigator->registerRoute(QStringLiteral("/"), [] { return new SplashPage; });
    m_navigator->registerRoute(QStringLiteral("/login"), std::move(routes.login));
    m_navigator->registerRoute(QStringLiteral("/core"), std::move(routes.core));
    connect(
        m_navigator, &Navigator::routesChanged, this, [this] { Q_EMIT routeChanged(m_navigator->currentRouteName()); });

    m_debugWrapper = new DebugModeWrapper(m_navigator);
    // The signal reports later changes only, so the present state is applied by hand.
    m_debugWrapper->setMarkerVisible(appDebug().isDebugEnabled());
    connect(&appDebug(), &AppDebug::debugLevelChanged, this,
        [this](DebugLevel level) { m_debugWrapper->setMarkerVisible(level != DebugLevel::none); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the wrapper, created without a parent, to this layout makes it a child of this
    // widget, which then deletes it.
    layout->addWidget(m_debugWrapper);
    // Comes after the registrations, as the route must be known before it is pushed.
    m_navigator->pushNamed(QStringLiteral("/"));
}

QorApp::~QorApp()
{
    closeAndDestroy(std::move(m_authentication));
}

QCoro::Task<> QorApp::closeStateObjects()
{
    // Moving the bloc into a local empties the member before the wait, so a second call or the
    // destructor finds nothing left to close, and the local keeps the bloc alive until close() has
    // finished.
    if (auto bloc = std::move(m_authentication))
        co_await bloc->close();
}

void QorApp::setAuthenticationBloc(std::unique_ptr<AuthenticationBloc> bloc)
{
    m_authentication = std::move(bloc);
    if (!m_authentication)
        return;
    m_authentication->subscribe(
        this, [this](const AuthenticationState &state) { onAuthenticationStatus(state.status); });
    // Applies the status the bloc already has. Should the subscription deliver the same one, the
    // equality test in onAuthenticationStatus drops the repeat.
    onAuthenticationStatus(m_authentication->state().status);
}

// Gives none for a plain sign-out, so openLogin shows no alert. Each text stops just before the
// word "support.", which openLogin adds as the link.
std::optional<QString> QorApp::signedOutAlertText(AuthenticationStatus status)
{
    switch (status) {
    case AuthenticationStatus::conflictUnauthenticated:
        return QStringLiteral("Your SIP account is logged in from another device. If it wasn\u2019t you, contact ");
    case AuthenticationStatus::projectNoActive:
        return QStringLiteral("You cannot make or receive calls. The project is inactive. To activate, contact the "
                              "project administrator or ");
    default:
        return std::nullopt;
    }
}

void QorApp::onAuthenticationStatus(AuthenticationStatus status)
{
    // A repeated status leaves the generation alone, so it neither restarts nor cancels a sign-in
    // page that is waiting to open.
    if (status == m_status)
        return;
    m_status = status;
    // If a sign-out takes generation 4 and a sign-in then makes it 5, the timer of the first finds
    // 4 != 5 and opens nothing.
    const quint64 generation = ++m_statusGeneration;
    switch (status) {
    // These two keep the current page, but having raised the generation they also cancel a waiting
    // sign-in page.
    case AuthenticationStatus::unknown:
    case AuthenticationStatus::progress:
        return;
    case AuthenticationStatus::authenticated:
        m_navigator->replaceStack(QStringLiteral("/core"));
        return;
    case AuthenticationStatus::unauthenticated:
    case AuthenticationStatus::conflictUnauthenticated:
    case AuthenticationStatus::projectNoActive:
        // A status that arrives during the wait supersedes this one: a sign-in
        // right after a sign-out must not be followed by the sign-in page.
        QTimer::singleShot(m_signedOutDelay, this, [this, generation, status] {
            if (generation == m_statusGeneration)
                openLogin(status);
        });
        return;
    }
}

void QorApp::openLogin(AuthenticationStatus status)
{
    // The stack is replaced before the alert is shown, so the alert is raised with the sign-in
    // page in place.
    m_navigator->replaceStack(QStringLiteral("/login"));
    const auto alert = signedOutAlertText(status);
    if (!alert)
        return;
    SnackBarAlert::Options options;
    options.autoHide = false;
    options.link = Env::support();
    options.linkText = translate("support.");
    SnackBarAlert::show(m_navigator, translate(*alert), options);
}

} // namespace telvana
