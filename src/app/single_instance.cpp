/*
 * Makes the first running instance the owner of a local socket and lets later ones hand their
 * links to it. Claiming first tries to reach a server: if one of the right user answers, the links
 * are written to it, one per line, and the caller is secondary. Otherwise the caller listens
 * itself and pushes its links straight to the link source. Both ends compare the other's user id
 * before any link passes. Incoming connections are read line by line, with limits on their number,
 * lifetime, total bytes and line length.
 */
#include "app/single_instance.h"

#include "app/app_logs.h"
#include "app/deep_link_source.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvana
{

namespace
{

constexpr int kHandOverTimeoutMs = 2000;
const QString kBaseName = QStringLiteral("telvana-links");

// The user's runtime folder when it is private to this user; empty otherwise.
QString privateRuntimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    struct stat info {
    };
    // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
    // test below.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    // 077 covers every permission bit of group and others: mode 0700 passes, while 0750 leaves 050
    // and is refused.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

// A socket address: a file path, or a name in the abstract namespace without its "@".
struct Location {
    QString name;
    bool abstract = false;
};

// A relative name goes into the private runtime folder; with none, into the
// abstract socket namespace (no file that anybody could pre-create or link).
// "@name" asks for the abstract namespace.
Location locate(const QString &requested)
{
    // "/run/x" is taken as it is, "@links" becomes the abstract name "links", and a lone "@"
    // counts as a relative name.
    const QString name = requested.isEmpty() ? kBaseName : requested;
    if (name.startsWith(QLatin1Char('/')))
        return { name, false };
    if (name.startsWith(QLatin1Char('@')) && name.size() > 1)
        return { name.mid(1), true };
    const QString folder = privateRuntimeFolder();
    if (!folder.isEmpty())
        return { folder + QLatin1Char('/') + name, false };
    // All users share the abstract namespace, so the user id keeps their names apart: user 1000
    // gets "telvana-links-1000".
    return { name + QStringLiteral("-%1").arg(::getuid()), true };
}

bool isDroppedFromLinks(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format: // direction overrides and other invisible marks
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// What one connection has sent so far.
struct Connection {
    QByteArray pending; // bytes after the last line break
    qint64 received = 0;
    bool discarding = false; // inside a line that was too long: skip to its end
    bool finished = false;
};

} // namespace

SingleInstance::SingleInstance(DeepLinkSource *links, QObject *parent, const QString &serverName)
    : SingleInstance(links, Options { serverName, std::nullopt, std::chrono::milliseconds(10000) }, parent)
{
}

SingleInstance::SingleInstance(DeepLinkSource *links, Options options, QObject *parent)
    : QObject(parent)
    , m_links(links)
    , m_options(std::move(options))
{
    // Resolved once, so connecting and listening use the same place.
    const Location location = locate(m_options.serverName);
    m_serverName = location.name;
    m_abstract = location.abstract;
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    return locate({}).name;
}

// The user id that socket files and peers must have: the configured one, or else that of this
// process.
uid_t SingleInstance::owner() const
{
    return m_options.ownerUid.value_or(::getuid());
}

QString SingleInstance::cleanLink(const QString &link)
{
    QString out;
    out.reserve(link.size());
    // Line breaks are control characters and go too, so a link cannot split into two lines on the
    // socket: "a\nb" becomes "ab". Surrogate halves are kept, so characters stored as pairs
    // survive.
    for (const QChar c : link) {
        if (!isDroppedFromLinks(c))
            out += c;
    }
    return out.trimmed();
}

// Asks the kernel for the peer's user id, so the answer does not depend on anything the peer
// sends. Nothing is returned for an invalid descriptor or a failed query, and callers treat that
// as a foreign peer.
std::optional<uid_t> SingleInstance::peerUid(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    struct ucred credentials {
    };
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

// Reports existence separately, so that callers can tell a free place from one taken by something
// else. A symbolic link is judged itself, not its target, and so is never ours.
bool SingleInstance::socketFileIsOurs(bool *exists) const
{
    struct stat info {
    };
    *exists = ::lstat(QFile::encodeName(m_serverName).constData(), &info) == 0;
    return *exists && S_ISSOCK(info.st_mode) && info.st_uid == owner();
}

void SingleInstance::pushLinks(const QStringList &links)
{
    for (const QString &link : links) {
        const QString clean = cleanLink(link);
        if (!clean.isEmpty())
            m_links->push(clean);
    }
}

// Links reach exactly one side: a secondary's go to the running instance, while in the primary and
// failed roles they are pushed locally. A failed claim therefore still opens its own links but
// receives none from later instances.
SingleInstance::Role SingleInstance::claim(const QStringList &links)
{
    switch (handOver(links)) {
    case HandOver::Delivered:
        return Role::Secondary;
    case HandOver::Foreign:
        log.w(this,
            QStringLiteral("claim: the link socket %1 belongs to another user; running as the first instance "
                           "without it")
                .arg(m_serverName));
        pushLinks(links);
        return Role::Failed;
    case HandOver::NoServer:
        break;
    }

    m_server = new QLocalServer(this);
    // File permissions keep other users away from a socket file. An abstract name has no file, so
    // there the user id check on each connection does that work.
    m_server->setSocketOptions(m_abstract ? QLocalServer::AbstractNamespaceOption : QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // Nobody answered above: a socket file of ours is a leftover of a
        // crashed instance. Anything else at that place is left alone.
        bool exists = false;
        // An abstract name vanishes with its process and leaves nothing to remove.
        if (!m_abstract && socketFileIsOurs(&exists)) {
            QLocalServer::removeServer(m_serverName);
            m_server->listen(m_serverName);
        }
        if (!m_server->isListening()) {
            log.e(this, QStringLiteral("claim: cannot listen for links"), LogError(m_server->errorString()));
            pushLinks(links);
            return Role::Failed;
        }
    }
    // New connections are announced from the event loop, so one arriving since listen() is not
    // missed.
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    pushLinks(links);
    return Role::Primary;
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList &links)
{
    // Checked before connecting, so a socket file of another user is never contacted. Anything
    // else at that path, such as a plain file, counts as foreign too.
    if (!m_abstract) {
        bool exists = false;
        if (!socketFileIsOurs(&exists))
            return exists ? HandOver::Foreign : HandOver::NoServer;
    }
    QLocalSocket socket;
    if (m_abstract)
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_serverName);
    // A leftover socket file with no listener ends here, and claim() then replaces it.
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return HandOver::NoServer;
    // Must come before the first write, or links could go to another user's process.
    const auto peer = peerUid(socket.socketDescriptor());
    if (!peer || *peer != owner()) {
        socket.abort();
        return HandOver::Foreign;
    }
    for (const QString &link : links) {
        const QByteArray line = cleanLink(link).toUtf8();
        if (line.isEmpty())
            continue;
        // The receiver has the same limit and would refuse the line.
        if (line.size() > maxLinkBytes) {
            log.w(this, QStringLiteral("handOver: a link of %1 bytes is too long, not handed over").arg(line.size()));
            continue;
        }
        // The line break ends the link; the receiver acts only on complete lines.
        socket.write(line);
        socket.write("\n");
    }
    socket.flush();
    // The blocking waits do the sending, so no event loop is needed. The timeout applies to each
    // wait, not to the whole transfer.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kHandOverTimeoutMs)) { }
    socket.disconnectFromServer();
    // With nothing left to send, the socket may be disconnected already, and there is nothing to
    // wait for.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOverTimeoutMs);
    return HandOver::Delivered;
}

void SingleInstance::acceptConnections()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const auto peer = peerUid(socket->socketDescriptor());
        if (!peer || *peer != owner()) {
            log.w(this, QStringLiteral("acceptConnections: refused a connection from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // serve() raises the count and its finish step lowers it.
        if (m_open >= maxConnections) {
            log.w(this, QStringLiteral("acceptConnections: %1 connections open already, one refused").arg(m_open));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket *socket)
{
    ++m_open;
    // The handlers below share this state, which lives as long as one of them holds it.
    auto connection = std::make_shared<Connection>();
    const auto finish = [this, socket, connection] {
        // abort() can run this through the disconnected signal before the read handler calls it
        // directly. The flag keeps the count from dropping twice for one connection.
        if (connection->finished)
            return;
        connection->finished = true;
        --m_open;
        socket->deleteLater();
    };
    connect(socket, &QLocalSocket::disconnected, this, finish);

    // A child of the socket, so it cannot fire after the socket is gone. Incoming data does not
    // restart it: the limit is on the whole connection, not on idle time.
    auto *lifetime = new QTimer(socket);
    lifetime->setSingleShot(true);
    connect(lifetime, &QTimer::timeout, this, [this, socket] {
        log.w(this, QStringLiteral("serve: a connection stayed open too long, closed"));
        socket->abort();
    });
    lifetime->start(m_options.connectionLifetime);

    connect(socket, &QLocalSocket::readyRead, this, [this, socket, connection, finish] {
        const QByteArray chunk = socket->readAll();
        connection->received += chunk.size();
        // Counts all bytes of the connection, line breaks included, and is checked before the
        // chunk is stored.
        if (connection->received > maxConnectionBytes) {
            log.w(this, QStringLiteral("serve: a connection sent more than %1 bytes, closed").arg(maxConnectionBytes));
            socket->abort();
            finish();
            return;
        }
        connection->pending += chunk;
        qsizetype start = 0;
        // With "a\nb\nc" pending, start moves from 0 to 2 to 4, "a" and "b" are pushed, and
        // removing 4 bytes leaves "c" for the next chunk.
        for (;;) {
            const qsizetype end = connection->pending.indexOf('\n', start);
            if (end < 0)
                break;
            // Trimming also removes a carriage return before the line break.
            const QByteArray line = connection->pending.mid(start, end - start).trimmed();
            start = end + 1;
            // Reading the flag also clears it, so only the rest of the overlong line is skipped
            // and the next line counts again.
            if (std::exchange(connection->discarding, false))
                continue; // the end of a line refused already
            if (line.size() > maxLinkBytes) {
                log.w(this, QStringLiteral("serve: a link of %1 bytes is too long, refused").arg(line.size()));
                continue;
            }
            // Cleaned here as well, since the bytes need not come from handOver().
            const QString link = cleanLink(QString::fromUtf8(line));
            if (!link.isEmpty())
                m_links->push(link);
        }
        connection->pending.remove(0, start);
        // A line break, maybe after a carriage return, would have ended it by now.
        if (connection->pending.size() > maxLinkBytes + 1) {
            if (!connection->discarding)
                log.w(this, QStringLiteral("serve: a link longer than %1 bytes, refused").arg(maxLinkBytes));
            // The bytes so far are dropped, and so is what follows up to the next line break. The
            // flag also limits the warning to one per overlong line, however many chunks it takes.
            connection->discarding = true;
            connection->pending.clear();
        }
    });
}

} // namespace telvana
