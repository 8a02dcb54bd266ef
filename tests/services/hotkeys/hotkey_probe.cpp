// A tiny X11 client for the hotkey test: registers both combinations and
// prints "pickup" or "decline" on each acted press.
#include "services/hotkeys/hotkey_service.h"

#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const bool acceptEnabled = qEnvironmentVariable("PROBE_ACCEPT_ENABLED") != QStringLiteral("0");
    telvana::HotkeyService service([acceptEnabled] { return telvana::HotkeySwitches { acceptEnabled, true }; });
    QCoro::waitFor(service.ensureInitialized());
    const bool a = QCoro::waitFor(service.registerCallPickupHotkey([] {
        std::printf("pickup\n");
        std::fflush(stdout);
    }));
    const bool d = QCoro::waitFor(service.registerCallDeclineEndHotkey([] {
        std::printf("decline\n");
        std::fflush(stdout);
    }));
    std::printf("registered %d %d\n", a, d);
    std::fflush(stdout);
    QTimer::singleShot(15000, &app, &QCoreApplication::quit);
    return app.exec();
}
