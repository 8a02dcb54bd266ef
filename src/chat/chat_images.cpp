/*
 * Answers what the chat needs to draw a picture: whether it is ready, how large it is, and its
 * pixels. Local sizes and pictures are read on demand into two per-object caches, while remote
 * sizes arrive through the loader's signal. Tinted icons take a separate path through one cache
 * shared by all instances.
 */
#include "chat/chat_images.h"

#include "chat/chat_style.h"
#include "chat/remote_image_loader.h"
#include "ui/painting/svg_picture.h"

#include <QFileInfo>
#include <QImageReader>

namespace telvana::chat
{

ChatImages::ChatImages(RemoteImageLoader *remote, QObject *parent)
    : QObject(parent)
    , m_remote(remote)
{
    // The cost unit is bytes, matching the insert in image(): 64 * 1024 * 1024 = 67,108,864.
    m_images.setMaxCost(64 * 1024 * 1024);
    // The size is stored before the signal goes on, so a row laid out in response already finds
    // it. After a failure with no image, only the signal is passed.
    connect(m_remote, &RemoteImageLoader::changed, this, [this](const QString &url) {
        const QImage current = m_remote->image(url);
        if (!current.isNull())
            m_sizes.insert(url, current.size());
        Q_EMIT changed(url);
    });
}

QString ChatImages::filePathOf(const QString &path)
{
    if (path.startsWith(QLatin1String("assets")))
        return QStringLiteral(":/") + path;
    return path;
}

// A remote path that is still idle counts as loading. A local one is judged by its header alone,
// without decoding.
ChatImages::Availability ChatImages::availability(const QString &path)
{
    if (isRemote(path)) {
        switch (m_remote->request(path)) {
        case RemoteImageLoader::State::ready:
            return Availability::ready;
        case RemoteImageLoader::State::failed:
            return Availability::failed;
        case RemoteImageLoader::State::idle:
        case RemoteImageLoader::State::loading:
            break;
        }
        return Availability::loading;
    }
    return naturalSize(path).isValid() ? Availability::ready : Availability::failed;
}

QSize ChatImages::naturalSize(const QString &path)
{
    const auto found = m_sizes.constFind(path);
    if (found != m_sizes.cend())
        return *found;
    if (isRemote(path))
        return {};
    QImageReader reader(filePathOf(path));
    // Beyond the pixel cap the picture is never decoded: it counts as failed.
    const QSize size = RemoteImageLoader::withinPixelCap(reader) ? reader.size() : QSize();
    // An invalid size is kept too, so an unreadable file is not opened again at each layout.
    m_sizes.insert(path, size);
    return size;
}

QImage ChatImages::image(const QString &path)
{
    if (isRemote(path))
        return m_remote->image(path);
    if (QImage *cached = m_images.object(path))
        return *cached;
    QImageReader reader(filePathOf(path));
    reader.setAutoTransform(true);
    // A received file: its header must name a size within the cap before it is decoded.
    if (!RemoteImageLoader::withinPixelCap(reader))
        return {};
    auto *read = new QImage(reader.read());
    // A failed read never reaches the cache, so it is freed here and the next call tries again.
    if (read->isNull()) {
        delete read;
        return {};
    }
    // The cache owns `read` once inserted and deletes it at once if it costs more than the whole
    // limit, as 80,000,000 bytes would. The copy, which shares the pixels, must therefore be taken
    // first.
    const QImage copy = *read;
    m_images.insert(path, read, int(qMin<qint64>(read->sizeInBytes(), INT_MAX)));
    return copy;
}

namespace
{
QImage tinted(const QString &asset, QColor color, int size, qreal dpr)
{
    static QHash<QString, QImage> cache;
    // Everything that alters the pixels is in the key: opaque black at size 24 and ratio 2 ends in
    // "|4278190080|24|2".
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(asset).arg(color.rgba()).arg(size).arg(dpr);
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    const QImage image = SvgPicture::render(asset, QSize(size, size), color, SvgPicture::Fit::Contain, dpr);
    // Checked before inserting, so the cache peaks at 513 entries; the next new icon empties it
    // and starts again at one.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, image);
    return image;
}
} // namespace

QImage ChatImages::glyph(char16_t codePoint, QColor color, int size, qreal dpr)
{
    return tinted(qorIconPath(codePoint), color, size, dpr);
}

QImage ChatImages::chatIcon(const char *name, QColor color, int size, qreal dpr)
{
    return tinted(chatIconPath(name), color, size, dpr);
}

} // namespace telvana::chat
