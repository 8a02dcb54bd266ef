#pragma once

#include <QPixmap>
#include <QString>

namespace telvana
{

// A PNG picture of the application's resources (":/..."), decoded once and
// kept in the pixmap cache under its path. It is read by Qt's own PNG reader
// without asking every image plug-in whether it reads PNG too (Qt loads all of
// them for that question). A null pixmap when it cannot be read.
QPixmap cachedPngPicture(const QString &resourcePath);

} // namespace telvana
