/*
 * Fetches message pictures over https and keeps one entry per address string in m_entries for the
 * life of the loader. request() creates the entry and starts the download, finish() checks and
 * decodes the result, and fail() ends the loading early. An entry that is ready or failed stays
 * so, which means an address is fetched at most once.
 */
#include "chat/remote_image_loader.h"

#include "app/app_logs.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace telvana::chat
{

RemoteImageLoader::RemoteImageLoader(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
}

RemoteImageLoader::~RemoteImageLoader()
{
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry->reply)
            entry->reply->abort();
    }
}

void RemoteImageLoader::setLimits(qint64 maxBytes, int timeoutMs, qint64 maxPixels)
{
    m_maxBytes = maxBytes;
    m_timeoutMs = timeoutMs;
    m_maxPixels = maxPixels;
}

// A size that cannot be read is refused. The product is taken in 64 bits since 50,000 x 50,000
// overflows an int; at the default cap 8000 x 5000 = 40,000,000 passes and 8001 x 5000 =
// 40,005,000 does not.
bool RemoteImageLoader::withinPixelCap(QImageReader &reader, qint64 maxPixels)
{
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * qint64(size.height()) <= maxPixels;
}

bool RemoteImageLoader::isFetchAllowed(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

RemoteImageLoader::State RemoteImageLoader::state(const QString &url) const
{
    const auto found = m_entries.constFind(url);
    return found == m_entries.cend() ? State::idle : (*found)->state;
}

bool RemoteImageLoader::hasLoading() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
        [](const std::shared_ptr<Entry> &entry) { return entry->state == State::loading; });
}

QImage RemoteImageLoader::image(const QString &url) const
{
    const auto found = m_entries.constFind(url);
    if (found == m_entries.cend() || (*found)->state != State::ready)
        return {};
    const Entry &entry = **found;
    return entry.movie ? entry.movie->currentImage() : entry.still;
}

RemoteImageLoader::State RemoteImageLoader::request(const QString &url)
{
    auto &slot = m_entries[url];
    // Any earlier request answers here, a failed one too, so nothing is retried.
    if (slot)
        return slot->state;
    slot = std::make_shared<Entry>();
    const QUrl address(url);
    if (!isFetchAllowed(address)) {
        // Nothing is fetched from any other scheme.
        slot->state = State::failed;
        log.w("RemoteImageLoader", QStringLiteral("request: refused a picture address that is not https"));
        return slot->state;
    }
    slot->state = State::loading;
    QNetworkRequest request(address);
    // An https address can be redirected only to https, so the rule of isFetchAllowed() holds
    // along the way.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(m_timeoutMs);
    if (!m_network)
        m_network = new QNetworkAccessManager(this); // made on the first picture that needs it
    QNetworkReply *reply = m_network->get(request);
    slot->reply = reply;
    const qint64 cap = m_maxBytes;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, url, reply, cap] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            // fail() goes before abort(): the abort emits finished, and finish() would log a
            // timeout if the entry were still loading.
            fail(url, "declared size over the limit");
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, url, reply, cap](qint64 received, qint64) {
        if (received > cap) {
            fail(url, "size over the limit");
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] { finish(url, reply); });
    return slot->state;
}

void RemoteImageLoader::fail(const QString &url, const char *why)
{
    const auto found = m_entries.find(url);
    // Only a loading entry can fail, so the first reason wins and later calls do nothing.
    if (found == m_entries.end() || (*found)->state != State::loading)
        return;
    (*found)->state = State::failed;
    log.w("RemoteImageLoader", QStringLiteral("fail: picture not shown: %1").arg(QLatin1String(why)));
    Q_EMIT changed(url);
}

void RemoteImageLoader::finish(const QString &url, QNetworkReply *reply)
{
    reply->deleteLater();
    const auto found = m_entries.find(url);
    if (found == m_entries.end())
        return;
    // A reference of its own: a listener of changed() may request another address, and that
    // insertion can invalidate the iterator.
    const std::shared_ptr<Entry> entry = *found;
    if (entry->state != State::loading)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        // Qt reports its transfer timeout as a cancelled operation; aborts for size have already
        // left the loading state.
        fail(url, reply->error() == QNetworkReply::OperationCanceledError ? "timed out" : "fetch failed");
        return;
    }
    // One byte more than the cap tells a body of exactly the cap from a longer one.
    entry->bytes = reply->read(m_maxBytes + 1);
    if (entry->bytes.size() > m_maxBytes) {
        entry->bytes.clear();
        fail(url, "size over the limit");
        return;
    }
    {
        QBuffer header(&entry->bytes);
        header.open(QIODevice::ReadOnly);
        QImageReader reader(&header);
        if (!withinPixelCap(reader, m_maxPixels)) {
            entry->bytes.clear();
            fail(url, reader.size().isValid() ? "more pixels than the limit" : "not a picture");
            return;
        }
    }
    // The movie reads its frames from the buffer, and the buffer from entry->bytes, so both must
    // stay while it plays.
    entry->buffer = std::make_unique<QBuffer>(&entry->bytes);
    entry->buffer->open(QIODevice::ReadOnly);
    auto movie = std::make_unique<QMovie>(entry->buffer.get());
    // QMovie gives 0 when it cannot tell the frame count, and that is treated as an animation;
    // exactly 1 is a still.
    if (movie->isValid() && movie->frameCount() != 1) {
        entry->movie = std::move(movie);
        connect(entry->movie.get(), &QMovie::frameChanged, this, [this, url] { Q_EMIT changed(url); });
        // Ready comes before start(), which can announce the first frame at once: image() gives
        // null in any other state.
        entry->state = State::ready;
        entry->movie->start();
        Q_EMIT changed(url);
        return;
    }
    movie.reset();
    entry->buffer.reset();
    entry->still = QImage::fromData(entry->bytes);
    entry->bytes.clear();
    if (entry->still.isNull()) {
        fail(url, "not a picture");
        return;
    }
    entry->state = State::ready;
    Q_EMIT changed(url);
}

} // namespace telvana::chat
