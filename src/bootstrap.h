#pragma once

#include "app/app_internet_connection_checker.h"

#include <QCoroTask>
#include <memory>

namespace telvana
{

class ClientIpDataProvider;
class LocalStorage;
class MainWindow;
class QorApp;
class RepositoryRegistry;

// What the start-up made. main() owns it for the life of the process and
// closes it with shutdown() before the QApplication ends.
struct StartedApplication {
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<RepositoryRegistry> registry;
    std::unique_ptr<MainWindow> window; // the root view lives inside it
    QorApp *root = nullptr;
    bool testDriverInstalled = false;

    StartedApplication();
    ~StartedApplication();
    StartedApplication(const StartedApplication &) = delete;
    StartedApplication &operator=(const StartedApplication &) = delete;
};

// The start-up sequence: the desktop services one after another, the storage
// check, the process's store, the app information and settings, the window,
// crash reporting, and the root view handed to the window. Each step is
// awaited before the next. A failure that escapes a step ends the start-up
// (the caller reports it and ends the process).
QCoro::Task<> bootstrap(StartedApplication &started);

// The end of the process, in the reverse order of the start: the root state
// objects are closed, the window with the root view destroyed (and the
// state objects of the signed-in page closed), the registry
// and its repositories destroyed, the store flushed and released. Runs the
// event loop as long as closing takes; safe on a partly started application.
void shutdown(StartedApplication &started);

// The connectivity watcher asks the service for the client's public IP
// address through `provider` ("getClientIP") on every connectivity notice.
void connectClientIp(AppInternetConnectionChecker &checker, std::shared_ptr<ClientIpDataProvider> provider);

} // namespace telvana
