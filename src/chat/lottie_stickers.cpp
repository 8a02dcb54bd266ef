/*
 * Reads sticker files and renders single frames of them. load() does the reading, unpacking and
 * parsing once per path and caches the outcome, failures included; isPlayable() and frame() both
 * go through it. The caller passes in the elapsed time, so no playback state is kept here.
 */
#include "chat/lottie_stickers.h"

#include "app/app_logs.h"

#include <QFile>
#include <rlottie.h>
#include <zlib.h>

namespace telvana::chat
{

namespace
{

bool isGzip(const QByteArray &data)
{
    // The size test comes first, so that data shorter than the two gzip marker bytes is never
    // indexed.
    return data.size() >= 2 && uchar(data[0]) == 0x1f && uchar(data[1]) == 0x8b;
}

// Unpacks a gzip stream, refusing anything that grows beyond the limit.
std::optional<QByteArray> gunzip(const QByteArray &packed, qint64 limit)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib expect a gzip header instead of its own.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    char buffer[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof(buffer);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        out.append(buffer, qsizetype(sizeof(buffer) - stream.avail_out));
        // Tested after each chunk of at most 64 KiB, so the output passes the limit by no more
        // than one chunk before it is dropped.
        if (out.size() > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break; // a cut stream: no more input to finish it
    }
    inflateEnd(&stream);
    // Only a stream that reached its end counts; cut, damaged and oversized ones give nothing.
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

LottieStickers::LottieStickers() = default;
LottieStickers::~LottieStickers() = default;

std::optional<QByteArray> LottieStickers::animationJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (!isGzip(data))
        return data;
    return gunzip(data, kMaxJsonBytes);
}

LottieStickers::Sticker *LottieStickers::load(const QString &path)
{
    const auto found = m_stickers.constFind(path);
    // May be a cached null, which tells the caller the file is unplayable without reading it
    // again.
    if (found != m_stickers.constEnd())
        return found->get();
    std::shared_ptr<Sticker> sticker;
    if (const std::optional<QByteArray> json = animationJson(path)) {
        // No resource folder: a sticker draws only what it carries itself.
        auto animation = rlottie::Animation::loadFromData(json->toStdString(), path.toStdString(), "/nonexistent/");
        // frame() divides by the frame count to loop, so an animation without frames must not get
        // through.
        if (animation && animation->totalFrame() > 0 && animation->frameRate() > 0) {
            sticker = std::make_shared<Sticker>();
            sticker->frames = animation->totalFrame();
            sticker->frameRate = animation->frameRate();
            sticker->animation = std::move(animation);
        }
    }
    if (!sticker)
        log.w("LottieStickers", QStringLiteral("load: not an animation, shown as a file: ") + path);
    // Failures are stored too, so each is logged once; a file later replaced under the same path
    // is not noticed.
    m_stickers.insert(path, sticker);
    return sticker.get();
}

bool LottieStickers::isPlayable(const QString &path)
{
    return load(path) != nullptr;
}

QImage LottieStickers::frame(const QString &path, QSize size, qreal dpr, qint64 elapsedMs)
{
    Sticker *sticker = load(path);
    if (!sticker || size.isEmpty())
        return {};
    // Rendered in device pixels: 160 at a ratio of 1.5 gives 240, and setDevicePixelRatio() below
    // makes it draw at 160 again.
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Playback loops: 2500 ms at 60 frames a second is frame 150, which in an animation of 120
    // frames shows frame 30. Negative times show the first frame.
    const auto frameNo = size_t(qMax<qint64>(0, elapsedMs) * sticker->frameRate / 1000.0) % sticker->frames;
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(pixels.width()),
        size_t(pixels.height()), size_t(image.bytesPerLine()));
    sticker->animation->renderSync(frameNo, surface);
    image.setDevicePixelRatio(dpr);
    return image;
}

} // namespace telvana::chat
