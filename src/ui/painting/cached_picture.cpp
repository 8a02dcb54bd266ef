/*
 * Loads PNG pictures through Qt's shared pixmap cache, so asking again for a path skips the
 * decoding while its entry is still cached.
 */
#include "ui/painting/cached_picture.h"

#include <QImageReader>
#include <QPixmapCache>

namespace telvana
{

QPixmap cachedPngPicture(const QString &resourcePath)
{
    QPixmap picture;
    if (QPixmapCache::find(resourcePath, &picture))
        return picture;
    QImageReader reader(resourcePath, "png");
    reader.setAutoDetectImageFormat(false);
    picture = QPixmap::fromImage(reader.read());
    // A failed read is not stored, so the next call tries again.
    if (!picture.isNull())
        QPixmapCache::insert(resourcePath, picture);
    return picture;
}

} // namespace telvana
