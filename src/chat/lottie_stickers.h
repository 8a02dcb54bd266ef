#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace rlottie
{
class Animation;
}

namespace telvana::chat
{

// Animated stickers from local files: Lottie JSON, plain or gzipped as the
// messengers send them. A file is read once; one that cannot be read or is
// no animation stays unplayable (its row shows the file instead).
class LottieStickers
{
public:
    LottieStickers();
    ~LottieStickers();
    LottieStickers(const LottieStickers &) = delete;
    LottieStickers &operator=(const LottieStickers &) = delete;

    // Largest file read, and largest animation text once unpacked.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxJsonBytes = 32 * 1024 * 1024;
    // The size a sticker is shown at.
    static constexpr int kStickerSize = 160;

    bool isPlayable(const QString &path);
    // The frame shown `elapsedMs` after the animation started, at `size` logical pixels.
    QImage frame(const QString &path, QSize size, qreal dpr, qint64 elapsedMs);

    // The animation text of a file: unpacked when gzipped; none when unreadable or too large.
    static std::optional<QByteArray> animationJson(const QString &path);

private:
    struct Sticker {
        std::unique_ptr<rlottie::Animation> animation;
        size_t frames = 0;
        double frameRate = 0;
    };
    Sticker *load(const QString &path);

    QHash<QString, std::shared_ptr<Sticker>> m_stickers; // null: unplayable
};

} // namespace telvana::chat
