#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

namespace telvana
{

// Plays the ringtone, the ringing tone, the beeps and the busy tone. Each user
// of a player makes its own instance.
class AppPlayer
{
public:
    virtual ~AppPlayer() = default;

    // A new player on every call; volume in percent.
    static std::unique_ptr<AppPlayer> getInstance(double volumePercent);

    double volume() const { return m_volume; }
    virtual void setRingtoneVolume(double percent) = 0;
    virtual QCoro::Task<> play(const QString &fileName, bool isLoop = false) = 0;
    virtual QCoro::Task<> playAsset(const QString &fileName) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> dispose() = 0;

protected:
    double m_volume = 1.0;
};

} // namespace telvana
