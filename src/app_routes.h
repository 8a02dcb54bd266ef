#pragma once

#include "qor_app.h"

#include <functional>
#include <memory>

namespace telvana
{

class RepositoryRegistry;

// The route table of the application: every named page and what it is built
// from, in one place. "/" is the splash page of the root view; "/login" the
// sign-in page over the registry's authentication repository; "/core" the main
// page of the stored user, whose "Logout" calls `signOut`.
QorApp::Routes appRoutes(const std::shared_ptr<RepositoryRegistry> &registry, std::function<void()> signOut);

} // namespace telvana
