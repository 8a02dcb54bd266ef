// The sign-in path: splash and the sign-in page.
#include "bloc/login/login_view.h"
#include "bloc/splash/splash_page.h"
#include "screen_gallery.h"

using namespace telvana;

// Each entry makes its own view with an empty event callback, so no sign-in is started from a
// picture.
TELVANA_GALLERY_SCREENS(sign_in)
{
    gallery.add(QStringLiteral("splash"), [] { return new SplashPage; });
    // Renders a default state explicitly, so the picture shows a drawn state and not just a
    // constructed view.
    gallery.add(QStringLiteral("login_empty"), [] {
        auto *view = new LoginView([](const LoginEvent &) {});
        view->render(LoginState {});
        return view;
    });
    // The snack-bar place is added only after this function returns. A notice that waits for the
    // event loop still gets into the picture, since settle() processes events five times before
    // the grab; one raised directly inside render() would need hostSnackBars() called first.
    gallery.add(QStringLiteral("login_failure"), [] {
        auto *view = new LoginView([](const LoginEvent &) {});
        LoginState state;
        state.formStatus = FormzSubmissionStatus::failure;
        state.error = QStringLiteral("Invalid username or password");
        view->render(state);
        return view;
    });
    gallery.add(QStringLiteral("login_short_password"), [] {
        auto *view = new LoginView([](const LoginEvent &) {});
        LoginState state;
        state.username = Username::dirty(QStringLiteral("anna.petrova"));
        // Five characters, next to a filled-in user name, so the password is the field at issue.
        state.password = Password::dirty(QStringLiteral("short"));
        view->render(state);
        return view;
    });
    // Two contrasting accounts: the first has the product enabled, two SIP names and two
    // departments, the second one SIP name and no departments added. The status has to be accounts
    // along with the list.
    gallery.add(QStringLiteral("login_accounts"), [] {
        auto *view = new LoginView([](const LoginEvent &) {});
        Account open;
        open.id = 4021;
        open.host = QStringLiteral("orvanta-demo.example");
        open.qorProductEnabled = true;
        open.sipForQor = { QStringLiteral("anna_1001"), QStringLiteral("anna_1002") };
        open.departments = { { 1, QStringLiteral("Sales") }, { 2, QStringLiteral("Support") } };
        Account closed;
        closed.id = 5101;
        closed.host = QStringLiteral("archive.example");
        closed.sipForQor = { QStringLiteral("anna_2001") };
        LoginState state;
        state.status = LoginStatus::accounts;
        state.formStatus = FormzSubmissionStatus::success;
        state.accounts = QList<Account> { open, closed };
        view->render(state);
        return view;
    });
}
