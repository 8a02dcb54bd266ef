#pragma once

#include <QString>

namespace telvana
{

// A file the employee picked.
struct PickedFile {
    QString name;
    qint64 size = 0;
    QString path;
};

// A picked file queued for upload.
struct PlatformMediaFile {
    QString uploadUrl; // the per-file upload address; its last path segment is the media id
    QString localPath; // the file's copy in the application's own storage
    PickedFile file;
};

} // namespace telvana
