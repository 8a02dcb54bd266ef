#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace telvana
{

// Where links come from: the command line of the first instance and the links
// that later starts of the application hand over. Links that arrive before
// anyone listens are kept and delivered on the first take().
class DeepLinkSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Queues a link; emits linkReceived once somebody has taken the queue.
    void push(const QString &uri);
    // Hands over the queued links and switches to delivery by signal.
    QStringList take();

Q_SIGNALS:
    void linkReceived(const QString &uri);

private:
    QStringList m_pending;
    bool m_taken = false;
};

} // namespace telvana
