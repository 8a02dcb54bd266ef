#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QMovie;
class QBuffer;
class QImageReader;
class QNetworkAccessManager;
class QNetworkReply;

namespace telvana::chat
{

// Pictures of messages that point at the network (GIF links). A picture is
// fetched only over https, at most maxBytes large and within timeoutMs; any
// other address is never fetched. Until a picture is ready its state is
// loading; a refused or failed fetch stays failed (the chat then shows the
// link as text). Animated pictures play; every new frame is announced.
// A picture is decoded only when its header names at most maxPixels pixels:
// a few kilobytes can unpack into gigabytes (a decompression bomb).
class RemoteImageLoader : public QObject
{
    Q_OBJECT
public:
    enum class State { idle, loading, ready, failed };

    static constexpr qint64 defaultMaxBytes = 5 * 1024 * 1024;
    static constexpr int defaultTimeoutMs = 20000;
    // 8000 x 5000: more than any camera's picture sent in a chat.
    static constexpr qint64 defaultMaxPixels = 40'000'000;

    explicit RemoteImageLoader(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    void setLimits(qint64 maxBytes, int timeoutMs, qint64 maxPixels = defaultMaxPixels);

    // Whether the reader's picture may be decoded: its header names a size,
    // of at most maxPixels pixels (every frame of an animation has it).
    static bool withinPixelCap(QImageReader &reader, qint64 maxPixels = defaultMaxPixels);

    // Whether an address may be fetched at all: https with a host.
    static bool isFetchAllowed(const QUrl &url);

    // The state of an address; asking for an idle one starts its fetch.
    State request(const QString &url);
    State state(const QString &url) const;
    // Whether any fetch is still running.
    bool hasLoading() const;
    // The current frame of a ready picture (null otherwise).
    QImage image(const QString &url) const;

Q_SIGNALS:
    // A picture became ready or failed, or an animation showed a new frame.
    void changed(const QString &url);

private:
    struct Entry {
        State state = State::idle;
        QImage still;
        QByteArray bytes;
        std::unique_ptr<QBuffer> buffer;
        std::unique_ptr<QMovie> movie;
        QPointer<QNetworkReply> reply;
    };
    void finish(const QString &url, QNetworkReply *reply);
    void fail(const QString &url, const char *why);

    QNetworkAccessManager *m_network;
    qint64 m_maxBytes = defaultMaxBytes;
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_maxPixels = defaultMaxPixels;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

} // namespace telvana::chat
