#include "data_providers/media_path_guard.h"

#include <QDir>
#include <QFileInfo>

namespace telvana {

bool MediaPathGuard::isSafeName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool MediaPathGuard::isInside(const QString &folder, const QString &path)
{
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!cleaned.startsWith(root + u'/'))
        return false;
    // Through links: compare what exists of both.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(cleaned).canonicalFilePath();
    if (!canonicalRoot.isEmpty() && !canonical.isEmpty())
        return canonical.startsWith(canonicalRoot + u'/');
    return true;
}

std::optional<QString> MediaPathGuard::resolveInside(const QString &folder, const QString &name)
{
    if (!isSafeName(name))
        return std::nullopt;
    const QString path = QDir::cleanPath(QDir(folder).absolutePath() + u'/' + name);
    if (!isInside(folder, path))
        return std::nullopt;
    return path;
}

} // namespace telvana
