#pragma once

#include "simulator.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>

namespace telvana::simulator
{

// Follows the registrar's log (the demo) and turns the calls it reports into
// call records: see pbx_log.cpp for the lines. Reads what was added every
// 300 ms, or at once through poll(). Owned by the simulator.
class PbxLogFollower : public QObject
{
public:
    PbxLogFollower(Simulator &simulator, QString path, std::function<qint64()> nowMs = {});
    void poll();

private:
    struct OpenCall {
        QString from;
        QString to;
        qint64 answeredAtMs = 0;
    };
    void take(const QString &line);
    void record(const QString &fromUser, const QString &toUser, const char *disposition, qint64 billsec);

    Simulator &m_simulator;
    QString m_path;
    std::function<qint64()> m_nowMs;
    QTimer m_timer;
    qint64 m_offset = 0;
    QByteArray m_pending;
    QHash<QString, OpenCall> m_open;
};

PbxLogFollower *followPbxLog(Simulator &simulator, const QString &path, std::function<qint64()> nowMs = {});

} // namespace telvana::simulator
