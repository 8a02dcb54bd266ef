#pragma once

#include <QString>
#include <optional>

namespace telvana
{

// Checks names that come from the service (dialog ids, file names) before they become
// part of a path on disk, and keeps every resolved path inside its folder.
class MediaPathGuard
{
public:
    // Not empty, not "." or "..", no path separator, no control character and
    // no character that changes the direction of text.
    static bool isSafeName(const QString &name);
    // folder "/" name, cleaned, when the name is safe and the result stays inside the
    // folder (also through symbolic links of what already exists; a dangling
    // link is refused); none otherwise.
    static std::optional<QString> resolveInside(const QString &folder, const QString &name);
    // True when the path, resolved, lies inside the folder.
    static bool isInside(const QString &folder, const QString &path);
};

} // namespace telvana
