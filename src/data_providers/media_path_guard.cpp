#include "data_providers/media_path_guard.h"

#include <QDir>
#include <QFileInfo>

namespace telvana
{

namespace
{

// Characters that reorder or hide text: a name holding them shows something
// other than what it is ("invoice\u202Egpj.exe" reads as "invoiceexe.jpg").
bool isDirectionControl(char16_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

bool MediaPathGuard::isSafeName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || isDirectionControl(c.unicode()))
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
    // Through links: the deepest part of the path that exists must resolve
    // inside the folder. A link whose target does not exist cannot be
    // resolved, and writing through it would create its target wherever it
    // points: it is refused.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    for (QString probe = cleaned; probe.size() > root.size(); probe = QFileInfo(probe).path()) {
        const QFileInfo info(probe);
        if (info.isSymLink() && !info.exists())
            return false;
        if (!info.exists())
            continue;
        const QString canonical = info.canonicalFilePath();
        if (canonicalRoot.isEmpty() || canonical.isEmpty())
            return false;
        return canonical.startsWith(canonicalRoot + u'/');
    }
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
