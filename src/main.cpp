#include "app/app_window_manager.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    telvana::MainWindow window;
    telvana::appWindowManager().setWindowHost(&window);
    // Runs to completion at once: the window manager's start does not wait.
    auto started = telvana::appWindowManager().ensureInitialized();
    telvana::appWindowManager().setupWindowSize(telvana::WindowOptions{});
    const int result = app.exec();
    telvana::appWindowManager().setWindowHost(nullptr);
    return result;
}
