// The sign-in path: splash and the sign-in page.
#include "screen_gallery.h"

#include "bloc/login/login_view.h"
#include "bloc/splash/splash_page.h"

using namespace telvana;

TELVANA_GALLERY_SCREENS(sign_in)
{
    gallery.add(QStringLiteral("splash"), [] { return new SplashPage; });
    gallery.add(QStringLiteral("login_empty"), [] {
        auto *view = new LoginView([](const LoginEvent &) {});
        view->render(LoginState{});
        return view;
    });
    gallery.add(QStringLiteral("login_failure"), [] {
        auto *view = new LoginView([](const LoginEvent &) {});
        LoginState state;
        state.formStatus = FormzSubmissionStatus::failure;
        state.error = QStringLiteral("Invalid username or password");
        view->render(state);
        return view;
    });
}
