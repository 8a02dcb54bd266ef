#pragma once

#include "chat/lottie_stickers.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

namespace telvana::chat
{

class RemoteImageLoader;

// Where the chat's pictures come from: a path starting "http" through the
// remote loader, a path starting "assets" from the application's assets, any
// other path from the local disk. Pictures are read once and kept in a
// bounded cache; sizes are read from the file header for the layout.
class ChatImages : public QObject
{
    Q_OBJECT
public:
    explicit ChatImages(RemoteImageLoader *remote, QObject *parent = nullptr);

    enum class Availability { ready, loading, failed };
    Availability availability(const QString &path);
    // The natural size of a picture; invalid while unknown.
    QSize naturalSize(const QString &path);
    QImage image(const QString &path);

    static bool isRemote(const QString &path) { return path.startsWith(QLatin1String("http")); }
    // Animated stickers from local files.
    LottieStickers &stickers() { return m_stickers; }
    static QString filePathOf(const QString &path);

    // A glyph of the icon set tinted with a colour, at a pixel size (cached).
    static QImage glyph(char16_t codePoint, QColor color, int size, qreal dpr);
    static QImage chatIcon(const char *name, QColor color, int size, qreal dpr);

Q_SIGNALS:
    // A picture became available or failed; the rows that show it must be laid out again.
    void changed(const QString &path);

private:
    RemoteImageLoader *m_remote;
    QHash<QString, QSize> m_sizes;
    QCache<QString, QImage> m_images;
    LottieStickers m_stickers;
};

} // namespace telvana::chat
