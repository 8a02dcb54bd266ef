#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace telvana
{

// Opens a downloaded file of a dialog. Only allow-listed document and media
// kinds are handed to their default program; everything else is shown in the
// file manager and never run. The default program is the desktop's opener
// ("xdg-open", else "gio open"), started directly with the path as its only
// argument (no shell).
class ReceivedFileOpener
{
public:
    // Calls `done(true)` once the opener or the file manager has been asked,
    // `done(false)` when no file exists at `path` or nothing could be started.
    // `done` runs on the event loop, never before this returns, and not at
    // all once `context` is gone.
    static void open(const QString &path, QObject *context, std::function<void(bool)> done);

    // The program and leading arguments that open a path with its default
    // program; empty when the desktop has none.
    static QStringList defaultProgramCommand();
};

} // namespace telvana
