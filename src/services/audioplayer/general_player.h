#pragma once

#include "services/audioplayer/app_player.h"

#include <QObject>
#include <QUrl>
#include <functional>

class QMediaPlayer;
class QAudioOutput;

namespace telvana
{

// The one player implementation, over Qt Multimedia. A sound name is looked up
// among the employee's stored ringtones first (RingtoneStore), then among the
// built-in sounds ("audio/<name>" among the assets).
class GeneralPlayer : public QObject, public AppPlayer
{
    Q_OBJECT
public:
    static constexpr const char *builtInRingtone = "ringtone.mp3";

    explicit GeneralPlayer(double volumePercent, QObject *parent = nullptr);
    ~GeneralPlayer() override;

    void setRingtoneVolume(double percent) override;
    QCoro::Task<> play(const QString &fileName, bool isLoop = false) override;
    QCoro::Task<> playAsset(const QString &fileName) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> dispose() override;

    bool isDisposed() const { return m_disposed; }
    bool isLooping() const { return m_loop; }
    // What the player was last asked to play (empty after stop).
    QUrl currentSource() const;

    // A sound name must be a bare file name: no folder, no "..".
    static bool isBareFileName(const QString &fileName);

    // Runs once, before the first player of the process starts its media
    // backend (the start-up sets up GStreamer its own way there).
    static void setBeforeFirstBackend(std::function<void()> prepare);

private:
    void start(const QUrl &source);
    static QUrl assetUrl(const QString &fileName);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    bool m_disposed = false;
    bool m_loop = false;
};

} // namespace telvana
