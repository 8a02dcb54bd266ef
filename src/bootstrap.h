#pragma once

#include <QCoroTask>

#include <memory>

namespace telvana {

class LocalStorage;
class MainWindow;
class QorApp;
class RepositoryRegistry;

// What the start-up made; lives for the process.
struct StartedApplication {
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<RepositoryRegistry> registry;
    MainWindow *window = nullptr;
    QorApp *root = nullptr;
};

// The start-up sequence: the desktop services one after another, the storage
// check, the process's store, the app information and settings, the window,
// crash reporting, and the root view handed to the window. Each step is
// awaited before the next. A failure that escapes a step ends the start-up
// (the caller reports it and ends the process).
QCoro::Task<> bootstrap();

// The objects made by bootstrap(); empty ones before it ran.
StartedApplication &startedApplication();

} // namespace telvana
