#include "app_routes.h"

#include "bloc/login/login_view.h"
#include "repositories/authentication_repository.h"
#include "repositories/repository_registry.h"
#include "shell/core_route_page.h"

namespace telvana
{

QorApp::Routes appRoutes(const std::shared_ptr<RepositoryRegistry> &registry, std::function<void()> signOut)
{
    // The repositories live as long as the registry; the pages hold it.
    const std::shared_ptr<AuthenticationRepository> authentication(registry, &registry->authenticationRepository());
    QorApp::Routes routes;
    routes.login = [authentication] { return new LoginView(authentication); };
    routes.core = [registry, signOut = std::move(signOut)] { return new CoreRoutePage(registry, signOut); };
    return routes;
}

} // namespace telvana
