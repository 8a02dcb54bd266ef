/*
 * Plays one sound at a time through a QMediaPlayer and QAudioOutput that are created on the first
 * start and reused until disposal. A request goes from play to the stored ringtones, then to
 * playAsset, which copies a built-in sound to the cache folder; both routes end in start, which
 * applies the current loop flag and volume. After stop the player can be used again, while dispose
 * is final: later play, playAsset and stop calls only log a warning.
 */
#include "services/audioplayer/general_player.h"

#include "app/app_logs.h"
#include "services/audioplayer/ringtone_store.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <utility>

namespace telvana
{

// Defined here so that the interface header need not know the concrete class.
std::unique_ptr<AppPlayer> AppPlayer::getInstance(double volumePercent)
{
    return std::make_unique<GeneralPlayer>(volumePercent);
}

// No output exists yet, so this only stores the volume; start applies it later.
GeneralPlayer::GeneralPlayer(double volumePercent, QObject *parent)
    : QObject(parent)
{
    log.d(this, QStringLiteral("constructor"));
    setRingtoneVolume(volumePercent);
}

GeneralPlayer::~GeneralPlayer() = default;

// Refuses ".." anywhere in the name, so "a..b.mp3" is refused as well as "../b.mp3". Both kinds of
// slash are refused on every platform.
bool GeneralPlayer::isBareFileName(const QString &fileName)
{
    return !fileName.isEmpty() && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'))
        && !fileName.contains(QStringLiteral("..")) && fileName != QStringLiteral(".");
}

void GeneralPlayer::setRingtoneVolume(double percent)
{
    log.d(this, QStringLiteral("setRingtoneVolume: ringtoneVolume:") + QString::number(percent, 'f', 1));
    // Percent becomes a factor: 50 gives 0.5. A sound already playing changes at once, through the
    // existing output.
    m_volume = percent / 100.0;
    if (m_output)
        m_output->setVolume(static_cast<float>(m_volume));
}

QUrl GeneralPlayer::currentSource() const
{
    return m_player ? m_player->source() : QUrl();
}

QCoro::Task<> GeneralPlayer::play(const QString &requestedName, bool isLoop)
{
    log.d(this,
        QStringLiteral("play: fileName:") + requestedName + QStringLiteral(" isLoop:")
            + (isLoop ? QStringLiteral("true") : QStringLiteral("false")));
    if (m_disposed) {
        log.w(this, QStringLiteral("Cannot play, player is disposed"));
        co_return;
    }
    QString fileName = requestedName;
    if (!isBareFileName(fileName)) {
        // A sound name comes from the settings: never a path to anywhere else.
        log.w(this, QStringLiteral("play: not a bare file name, playing the built-in ringtone"));
        fileName = QString::fromLatin1(builtInRingtone);
    }
    try {
        // Set before either branch, because start reads the flag and playAsset takes no loop
        // argument.
        m_loop = isLoop;
        const QString path = RingtoneStore::storedPath(fileName);
        if (!path.isEmpty())
            start(QUrl::fromLocalFile(path));
        else
            co_await playAsset(fileName);
    } catch (const std::exception &error) {
        // A failure while looking up or starting a sound ends in the log and does not reach the
        // awaiting caller.
        log.e(this, QStringLiteral("play"), error);
    }
}

QCoro::Task<> GeneralPlayer::playAsset(const QString &fileName)
{
    log.d(this, QStringLiteral("playAsset: fileName:") + fileName);
    if (m_disposed) {
        log.w(this, QStringLiteral("Cannot playAsset, player is disposed"));
        co_return;
    }
    // playAsset can be called directly, so the name is checked again before it becomes part of a
    // path.
    const QUrl url = isBareFileName(fileName) ? assetUrl(fileName) : QUrl();
    if (url.isEmpty()) {
        log.e(this, QStringLiteral("playAsset"), LogError(QStringLiteral("no built-in sound ") + fileName));
        co_return;
    }
    start(url);
}

QCoro::Task<> GeneralPlayer::stop()
{
    log.d(this, QStringLiteral("stop"));
    if (m_disposed) {
        log.w(this, QStringLiteral("Cannot stop, player already disposed"));
        co_return;
    }
    m_loop = false;
    if (!m_player)
        co_return;
    m_player->stop();
    // Clearing the source makes currentSource empty, while the player object stays for the next
    // start.
    m_player->setSource(QUrl());
    if (m_player->error() != QMediaPlayer::NoError)
        log.w(this, QStringLiteral("release failed"), LogError(m_player->errorString()));
}

QCoro::Task<> GeneralPlayer::dispose()
{
    log.d(this, QStringLiteral("dispose"));
    if (m_disposed) {
        log.w(this, QStringLiteral("Already disposed"));
        co_return;
    }
    // The player goes before the output it plays into. Nulling both pointers keeps currentSource
    // and setRingtoneVolume valid after disposal.
    m_disposed = true;
    if (m_player)
        m_player->stop();
    delete m_player;
    m_player = nullptr;
    delete m_output;
    m_output = nullptr;
}

namespace
{
std::function<void()> &beforeFirstBackend()
{
    // A function-local static is built on first use, so the hook can be set at any point of
    // start-up.
    static std::function<void()> prepare;
    return prepare;
}
} // namespace

void GeneralPlayer::setBeforeFirstBackend(std::function<void()> prepare)
{
    beforeFirstBackend() = std::move(prepare);
}

void GeneralPlayer::start(const QUrl &source)
{
    // The media backend (with its GStreamer pipeline) is set up for the first
    // sound: many sessions play none before the first call.
    if (!m_player) {
        // The exchange empties the shared hook before running it, so players started later find
        // nothing to run.
        if (auto prepare = std::exchange(beforeFirstBackend(), nullptr))
            prepare();
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
    m_player->setLoops(m_loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    m_output->setVolume(static_cast<float>(m_volume));
    m_player->setSource(source);
    m_player->play();
}

QUrl GeneralPlayer::assetUrl(const QString &fileName)
{
    // The media backends read plain files: built-in sounds are copied out of
    // the resources once per process.
    const QString resource = QStringLiteral(":/assets/audio/") + fileName;
    if (!QFile::exists(resource))
        return {};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/sounds");
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + fileName;
    // A missing target has size 0, so it is copied too. The old file must be removed first because
    // QFile::copy does not overwrite.
    if (QFileInfo(target).size() != QFileInfo(resource).size()) {
        QFile::remove(target);
        if (!QFile::copy(resource, target))
            return {};
    }
    return QUrl::fromLocalFile(target);
}

} // namespace telvana
