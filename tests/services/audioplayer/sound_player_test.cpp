// The player with whatever sound output the machine has (usually none here):
// it must neither crash nor hang, and must pick the right sound.
#include "services/audioplayer/general_player.h"
#include "services/audioplayer/ringtone_store.h"

#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using telvana::GeneralPlayer;
using telvana::RingtoneStore;

namespace
{

TEST(SoundPlayer, VolumeIsAPercentOfTheSetting)
{
    GeneralPlayer player(40);
    EXPECT_DOUBLE_EQ(player.volume(), 0.4);
    player.setRingtoneVolume(100);
    EXPECT_DOUBLE_EQ(player.volume(), 1.0);
}

// A player is made for every call and settings page: the media backend (a
// GStreamer pipeline with its plug-ins) waits for the first sound.
TEST(SoundPlayer, TheMediaBackendIsSetUpByTheFirstSoundOnly)
{
    GeneralPlayer player(30);
    player.setRingtoneVolume(60);
    QCoro::waitFor(player.stop());
    EXPECT_TRUE(player.findChildren<QMediaPlayer *>().isEmpty());
    EXPECT_TRUE(player.currentSource().isEmpty());

    QCoro::waitFor(player.play(QStringLiteral("beep-start.wav"), true));
    EXPECT_EQ(player.findChildren<QMediaPlayer *>().size(), 1);
    EXPECT_TRUE(player.isLooping());
    QCoro::waitFor(player.play(QStringLiteral("beep-end.wav")));
    EXPECT_EQ(player.findChildren<QMediaPlayer *>().size(), 1);
    EXPECT_TRUE(player.currentSource().toLocalFile().endsWith(QStringLiteral("/sounds/beep-end.wav")));
}

// The start-up prepares the media framework its own way before Qt Multimedia
// first starts it, and only then: the preparation runs once, before the first
// player of the process exists, and never for a session that plays nothing.
TEST(SoundPlayer, ThePreparationRunsOnceBeforeTheFirstBackend)
{
    int prepared = 0;
    int playersWhenPrepared = -1;
    GeneralPlayer first(30);
    GeneralPlayer second(30);
    GeneralPlayer::setBeforeFirstBackend([&] {
        ++prepared;
        playersWhenPrepared
            = int(first.findChildren<QMediaPlayer *>().size() + second.findChildren<QMediaPlayer *>().size());
    });
    QCoro::waitFor(first.stop());
    EXPECT_EQ(prepared, 0);
    QCoro::waitFor(first.play(QStringLiteral("beep-start.wav")));
    QCoro::waitFor(second.play(QStringLiteral("beep-end.wav")));
    QCoro::waitFor(first.play(QStringLiteral("beep-end.wav")));
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(playersWhenPrepared, 0);
}

TEST(SoundPlayer, AStoredRingtoneWinsOverTheBuiltInSoundAndDocumentsAreNotLookedAt)
{
    GeneralPlayer player(50);
    QCoro::waitFor(player.play(QStringLiteral("beep-start.wav")));
    EXPECT_TRUE(player.currentSource().toLocalFile().endsWith(QStringLiteral("/sounds/beep-start.wav")));

    // A file of that name in the documents folder is the user's own, not a ringtone.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(docs);
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/assets/audio/busy.wav"), docs + QStringLiteral("/mine.wav")));
    QCoro::waitFor(player.play(QStringLiteral("mine.wav"), true));
    EXPECT_NE(player.currentSource().toLocalFile(), docs + QStringLiteral("/mine.wav"));

    QDir().mkpath(RingtoneStore::folder());
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(":/assets/audio/busy.wav"), RingtoneStore::folder() + QStringLiteral("/mine.wav")));
    QCoro::waitFor(player.play(QStringLiteral("mine.wav"), true));
    EXPECT_EQ(player.currentSource().toLocalFile(), RingtoneStore::folder() + QStringLiteral("/mine.wav"));
    EXPECT_TRUE(player.isLooping());
    QTest::qWait(200);
    QCoro::waitFor(player.stop());
    EXPECT_TRUE(player.currentSource().isEmpty());
    QCoro::waitFor(player.play(QStringLiteral("beep-end.wav")));
    EXPECT_FALSE(player.isLooping());
}

TEST(SoundPlayer, ANameThatIsAPathPlaysTheBuiltInRingtone)
{
    GeneralPlayer player(50);
    for (const char *name : { "../../etc/passwd", "/etc/passwd", "sub/dir.mp3", ".." }) {
        QCoro::waitFor(player.play(QString::fromLatin1(name)));
        EXPECT_TRUE(player.currentSource().toLocalFile().endsWith(QStringLiteral("/sounds/ringtone.mp3"))) << name;
    }
}

TEST(SoundPlayer, DisposedPlayerOnlyLogs)
{
    GeneralPlayer player(50);
    QCoro::waitFor(player.play(QStringLiteral("ringtone.mp3"), true));
    QCoro::waitFor(player.dispose());
    EXPECT_TRUE(player.isDisposed());
    QCoro::waitFor(player.play(QStringLiteral("ringtone.mp3")));
    QCoro::waitFor(player.stop());
    QCoro::waitFor(player.dispose());
    EXPECT_TRUE(player.currentSource().isEmpty());
}

} // namespace
