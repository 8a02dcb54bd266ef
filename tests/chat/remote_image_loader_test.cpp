/*
 * Checks how chat pictures are fetched from the web: which addresses are let through, what is
 * refused for its bytes or its pixels, and what a chat row shows after a failure. FakeNetwork
 * answers a request with a FakeReply that serves a prepared body, so nothing leaves the process. A
 * test fills in the body first, calls request(), lets settle() run the event loop until the state
 * is no longer loading, and then reads state() and image().
 */
#include "chat/chat_images.h"
#include "chat/message_row.h"
#include "chat/remote_image_loader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::chat;

namespace
{

// A reply that serves fixed bytes with an optional declared length.
class FakeReply : public QNetworkReply
{
public:
    FakeReply(const QNetworkRequest &request, QByteArray body, std::optional<qint64> declared, QObject *parent)
        : QNetworkReply(parent)
        , m_body(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Without a declared length the header stays unset, and the size shows only as the bytes
        // arrive.
        if (declared)
            setHeader(QNetworkRequest::ContentLengthHeader, *declared);
        // Held back to the event loop, since the caller can connect only once the constructor has
        // returned. A slot may call abort() during one of these signals; abort() then sends
        // finished() itself, and the checks of m_aborted keep it from being sent twice.
        QTimer::singleShot(0, this, [this] {
            if (m_aborted)
                return;
            Q_EMIT metaDataChanged();
            if (m_aborted)
                return;
            Q_EMIT readyRead();
            Q_EMIT downloadProgress(m_body.size(), m_body.size());
            if (m_aborted)
                return;
            setFinished(true);
            Q_EMIT finished();
        });
    }
    void abort() override
    {
        // A second call does nothing. Flag, error and finished mark are set before the signals go
        // out, so a slot sees the final state.
        if (m_aborted)
            return;
        m_aborted = true;
        setError(QNetworkReply::OperationCanceledError, QStringLiteral("aborted"));
        setFinished(true);
        Q_EMIT errorOccurred(QNetworkReply::OperationCanceledError);
        Q_EMIT finished();
    }
    qint64 bytesAvailable() const override { return m_body.size() - m_offset + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // Hands out at most max bytes and moves the offset on. At the end of the body the answer
        // is -1; 0 is left for a request of no bytes.
        const qint64 n = qMin(max, qint64(m_body.size()) - m_offset);
        if (n <= 0)
            return m_offset >= m_body.size() ? -1 : 0;
        memcpy(data, m_body.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
    bool m_aborted = false;
};

class FakeNetwork : public QNetworkAccessManager
{
public:
    QByteArray body;
    std::optional<qint64> declared;
    QList<QUrl> requested;

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        // Noting the address lets a test prove that a refused one never got as far as the network.
        requested.append(request.url());
        // The manager is the parent, so a reply that nobody deletes goes with it.
        return new FakeReply(request, body, declared, this);
    }
};

QByteArray pngBytes()
{
    // Width and height differ, so a mix-up of the two would show.
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool settle(RemoteImageLoader &loader, const QString &url)
{
    QElapsedTimer timer;
    timer.start();
    // An address that was refused at once is not loading and passes straight through.
    while (loader.state(url) == RemoteImageLoader::State::loading && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return loader.state(url) != RemoteImageLoader::State::loading;
}

} // namespace

TEST(RemoteImageLoader, FetchesOnlyOverHttps)
{
    FakeNetwork network;
    network.body = pngBytes();
    RemoteImageLoader loader(&network);
    // Wrong scheme, missing host or no address at all: request() itself answers failed, with no
    // turn of the event loop.
    for (const char *url : { "http://example.com/a.gif", "ftp://example.com/a.gif", "file:///etc/passwd",
             "https:///no-host.gif", "not a url" }) {
        EXPECT_EQ(loader.request(QString::fromLatin1(url)), RemoteImageLoader::State::failed) << url;
    }
    EXPECT_TRUE(network.requested.isEmpty());

    const QString good = QStringLiteral("https://example.com/a.png");
    EXPECT_EQ(loader.request(good), RemoteImageLoader::State::loading);
    ASSERT_TRUE(settle(loader, good));
    EXPECT_EQ(loader.state(good), RemoteImageLoader::State::ready);
    EXPECT_EQ(loader.image(good).size(), QSize(8, 6));
    EXPECT_EQ(network.requested.size(), 1);
    // Asked again: from memory.
    EXPECT_EQ(loader.request(good), RemoteImageLoader::State::ready);
    EXPECT_EQ(network.requested.size(), 1);
}

TEST(RemoteImageLoader, RefusesPicturesOverTheSizeCap)
{
    struct Case {
        const char *label;
        QByteArray body;
        std::optional<qint64> declared;
    };
    const QByteArray png = pngBytes();
    // With the limit of 100 bytes set below, the first case fails by its declared 5000 and the
    // second by the more than 200 bytes it serves. The 17 bytes of the third are within the limit
    // and fail because they are no picture.
    const std::vector<Case> cases = {
        { "declared too large", png, 5000 },
        { "served too large without a declared length", png + QByteArray(200, 'x'), std::nullopt },
        { "not a picture", QByteArray("<html>nope</html>"), std::nullopt },
    };
    for (const Case &c : cases) {
        FakeNetwork network;
        network.body = c.body;
        network.declared = c.declared;
        RemoteImageLoader loader(&network);
        loader.setLimits(100, 1000);
        const QString url = QStringLiteral("https://example.com/b.gif");
        QStringList changed;
        QObject::connect(&loader, &RemoteImageLoader::changed, [&](const QString &u) { changed.append(u); });
        loader.request(url);
        ASSERT_TRUE(settle(loader, url)) << c.label;
        EXPECT_EQ(loader.state(url), RemoteImageLoader::State::failed) << c.label;
        EXPECT_TRUE(loader.image(url).isNull()) << c.label;
        // A failure is announced through changed() too, and exactly once.
        EXPECT_EQ(changed, QStringList { url }) << c.label;
    }
}

namespace
{
quint32 crc32Of(const QByteArray &bytes)
{
    // The checksum PNG uses, worked out bit by bit. quint8 keeps a byte above 127 from being
    // sign-extended. 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so
    // the constant is mixed in only in the first case.
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims another size: what a decompression bomb shows
// before anything is decoded.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = pngBytes();
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height.
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: 30000 is 0x7530 and is stored as 00 00 75 30.
        bytes[16 + i] = char(width >> (24 - 8 * i));
        bytes[20 + i] = char(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, and is stored
    // behind them at 29. With the old one left in, the header could be refused as damaged, and the
    // pixel cap would not be what is tested.
    const quint32 crc = crc32Of(bytes.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char(crc >> (24 - 8 * i));
    return bytes;
}

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

TEST(RemoteImageLoader, PicturesWithMorePixelsThanTheCapAreRefusedUndecoded)
{
    // 100 x 100 is exactly the cap and passes; 100 x 101 is 10,100 and fails. 65535 x 65535 is
    // 4,294,836,225, too much for a signed 32-bit int, so the product needs a wider type. 8000 x
    // 5001 makes 40,008,000, which the default cap must refuse as well.
    const struct {
        const char *label;
        QByteArray body;
        qint64 maxPixels;
        RemoteImageLoader::State state;
    } cases[] = {
        { "100 x 100 under a cap of 10,000", pngOf(100, 100), 10000, RemoteImageLoader::State::ready },
        { "100 x 101 over a cap of 10,000", pngOf(100, 101), 10000, RemoteImageLoader::State::failed },
        { "a header claiming 30000 x 30000", pngClaiming(30000, 30000), RemoteImageLoader::defaultMaxPixels,
            RemoteImageLoader::State::failed },
        { "a header claiming 65535 x 65535", pngClaiming(65535, 65535), RemoteImageLoader::defaultMaxPixels,
            RemoteImageLoader::State::failed },
        { "a header claiming 8000 x 5001", pngClaiming(8000, 5001), RemoteImageLoader::defaultMaxPixels,
            RemoteImageLoader::State::failed },
    };
    for (const auto &c : cases) {
        FakeNetwork network;
        network.body = c.body;
        RemoteImageLoader loader(&network);
        loader.setLimits(RemoteImageLoader::defaultMaxBytes, 1000, c.maxPixels);
        const QString url = QStringLiteral("https://example.com/bomb.png");
        loader.request(url);
        ASSERT_TRUE(settle(loader, url)) << c.label;
        EXPECT_EQ(loader.state(url), c.state) << c.label;
    }
    // The header check reads the claimed size.
    QByteArray claimed = pngClaiming(30000, 30000);
    QBuffer buffer(&claimed);
    buffer.open(QIODevice::ReadOnly);
    // QImageReader::size() takes the size from the header without decoding, so the cap can be
    // applied before memory for the pixels is needed.
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.size(), QSize(30000, 30000));
    EXPECT_FALSE(RemoteImageLoader::withinPixelCap(reader));
}

TEST(RemoteImageLoader, AFailedGifShowsItsLinkAsText)
{
    QNetworkAccessManager network; // the loader uses it, the test owns it
    auto *loader = new RemoteImageLoader(&network);
    ChatImages images(loader);
    // The loader now belongs to images, which is declared after network and so is destroyed first:
    // the loader does not outlive the manager it uses.
    loader->setParent(&images);
    MessageRowRenderer renderer(MessageOptions {}, &images);
    const auto me = std::make_shared<ChatUser>(ChatUser { QStringLiteral("me") });
    ChatMessage gif;
    gif.user = me;
    gif.createdAt = QDateTime::currentDateTime();
    // A plain http link is refused without network traffic, so a single layout() shows the failure
    // and no waiting is needed.
    gif.medias = QList<ChatMedia> { ChatMedia::gif(QStringLiteral("http://insecure.example.com/cat.gif")) };
    RowEnvironment env;
    env.width = 400;
    env.windowWidth = 400;
    env.windowHeight = 700;
    env.now = QDateTime::currentDateTime();
    env.currentUserId = QStringLiteral("me");
    const RowGeometry g = renderer.layout({ gif }, 0, env);
    ASSERT_EQ(g.tiles.size(), 1);
    EXPECT_TRUE(g.tiles[0].remoteFailed);
    // The failed tile can still be hit: a point inside it gives media index 0.
    EXPECT_EQ(renderer.mediaAt(g, g.tiles[0].rect.center()), 0);
}
