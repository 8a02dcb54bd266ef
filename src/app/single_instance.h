#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace telvana
{

class DeepLinkSource;

// Keeps Telvana to one running instance per user. The first instance listens
// on a local socket in the user's private runtime folder (an abstract socket
// where there is none); a later start hands its links to it and exits.
//
// Links carry sign-in codes and numbers to dial, so both ends check who is on
// the other side: a socket that belongs to another user is never connected to
// (the application then runs as a first instance and logs a warning), and a
// connection from another user's process is refused.
//
// The protocol is one link per line. A line longer than maxLinkBytes is
// refused whole; a connection that sends more than maxConnectionBytes, or
// stays open longer than the connection lifetime, is closed; at most
// maxConnections are served at once.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Longest link accepted from another process.
    static constexpr int maxLinkBytes = 4096;
    // Links handed over in one connection, at most.
    static constexpr qint64 maxConnectionBytes = 64 * 1024;
    // Connections served at the same time; more are closed at once.
    static constexpr int maxConnections = 8;

    struct Options {
        // A name (placed in the runtime folder), an absolute path or "@name"
        // (an abstract socket); empty: the default.
        QString serverName;
        // The user both ends must belong to; unset: the user running this process.
        std::optional<uid_t> ownerUid;
        // How long one connection may stay open.
        std::chrono::milliseconds connectionLifetime { 10000 };
    };

    explicit SingleInstance(DeepLinkSource *links, QObject *parent = nullptr, const QString &serverName = {});
    SingleInstance(DeepLinkSource *links, Options options, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Role { Primary, Secondary, Failed };

    // Primary: this process now owns the socket and its links go to `links`.
    // Secondary: another instance of this user runs; `links` were handed to it.
    // Failed: no socket could be owned (or it belongs to another user); this
    // process runs on as the first instance and its links go to `links`.
    Role claim(const QStringList &links);

    // Where the socket lives: an absolute path, or an abstract name.
    QString serverName() const { return m_serverName; }
    bool isAbstract() const { return m_abstract; }
    int openConnections() const { return m_open; }

    static QString defaultServerName();
    // A link as it may be logged and handled: control and direction-override
    // characters removed, surrounding blanks trimmed.
    static QString cleanLink(const QString &link);
    // The user id of the process at the other end of a connected local socket.
    static std::optional<uid_t> peerUid(qintptr socketDescriptor);

private:
    enum class HandOver { Delivered, NoServer, Foreign };
    HandOver handOver(const QStringList &links);
    bool socketFileIsOurs(bool *exists) const;
    void acceptConnections();
    void serve(QLocalSocket *socket);
    void pushLinks(const QStringList &links);
    uid_t owner() const;

    DeepLinkSource *m_links;
    Options m_options;
    QLocalServer *m_server = nullptr;
    QString m_serverName;
    bool m_abstract = false;
    int m_open = 0;
};

} // namespace telvana
