#pragma once

// An authentication repository over an in-memory store and the in-process
// simulator (demo employee "anna.petrova" / "demo-password", project 4021).

#include "../base/fake_listener_registries.h"
#include "data_providers/authentication_api_data_provider.h"
#include "data_providers/google_sign_in_data_provider.h"
#include "data_providers/local_storage/local_storage.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "repositories/authentication_repository.h"
#include "services/helpers/link_opener.h"
#include "support/memory_storage.h"
#include "tools/simulator/in_process_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <functional>

namespace telvana::test
{

// Takes the links the sign-in opens instead of the desktop's browser.
class RecordingOpener : public LinkOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return accepts;
    }
    QList<QUrl> opened;
    bool accepts = true;
};

struct SignInFixture {
    explicit SignInFixture(bool reachable = true)
    {
        ApiEndpoints endpoints = ApiEndpoints::fromEnv();
        // Unreachable: a loopback port nothing listens on.
        endpoints.qorBackendApi
            = reachable ? simulator.url("/qor").toString() : QStringLiteral("http://127.0.0.1:9/qor");
        storage = std::make_shared<MemoryStorage>();
        user = std::make_shared<UserDataProvider>(storage);
        AuthenticationRepository::Hooks hooks;
        hooks.setDebugMode = [](DebugLevel) {};
        hooks.enableDebugLogging = [] {};
        hooks.disableDebugLogging = [] {};
        hooks.setPreventClose = [](bool) {};
        repository = std::make_shared<AuthenticationRepository>(
            std::make_shared<AuthenticationAPIDataProvider>(nullptr, endpoints),
            std::make_shared<SettingsDataProvider>(storage), user, std::make_shared<GoogleSignInDataProvider>(&opener),
            hooks);
    }

    InProcessSimulator simulator;
    RecordingOpener opener;
    std::shared_ptr<MemoryStorage> storage;
    std::shared_ptr<UserDataProvider> user;
    std::shared_ptr<AuthenticationRepository> repository;
    FakeLifecycle lifecycle;
    FakeInternet internet;
};

// Runs the event loop until the condition holds or the bound passes.
inline bool waitUntil(const std::function<bool()> &condition, int boundMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

} // namespace telvana::test
