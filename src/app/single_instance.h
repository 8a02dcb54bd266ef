#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace telvana {

class DeepLinkSource;

// Keeps Telvana to one running instance per user. The first instance listens
// on a user-only local socket; a later start hands its links to it and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Longest link accepted from another process.
    static constexpr int maxLinkBytes = 4096;

    explicit SingleInstance(DeepLinkSource *links, QObject *parent = nullptr, const QString &serverName = {});
    ~SingleInstance() override;

    enum class Role { Primary, Secondary, Failed };

    // Primary: this process now owns the socket and its links go to `links`.
    // Secondary: another instance runs; `links` were handed to it.
    Role claim(const QStringList &links);

    QString serverName() const { return m_serverName; }
    static QString defaultServerName();

private:
    void acceptConnections();
    bool handOver(const QStringList &links);

    DeepLinkSource *m_links;
    QLocalServer *m_server = nullptr;
    QString m_serverName;
};

} // namespace telvana
