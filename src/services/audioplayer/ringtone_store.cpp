/*
 * Keeps ringtones as plain files in one folder and checks names and content before taking a new
 * one. storedPath is the gate for lookup and removal: it turns a name into a path only if a
 * regular file is there. install makes its own checks, then copies through a QSaveFile, so the
 * final name changes only on commit.
 */
#include "services/audioplayer/ringtone_store.h"

#include "app/app_paths.h"
#include "services/audioplayer/general_player.h"
#include "services/localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>

namespace telvana
{

namespace
{

// Bounds the memory used per read: a 150 KiB file is copied as 64, 64 and 22 KiB.
constexpr qint64 chunkSize = 64 * 1024;

bool isAudioType(const QMimeType &type)
{
    if (type.name().startsWith(QLatin1String("audio/")))
        return true;
    // Some sound types carry another prefix and only descend from an audio type, so the whole
    // ancestry is searched.
    const QStringList parents = type.allAncestors();
    for (const QString &parent : parents) {
        if (parent.startsWith(QLatin1String("audio/")))
            return true;
    }
    return false;
}

} // namespace

QString RingtoneStore::folder()
{
    // Only builds the path; install creates the folder.
    return appDataFolder() + QStringLiteral("/sounds");
}

QString RingtoneStore::storedPath(const QString &fileName)
{
    if (!GeneralPlayer::isBareFileName(fileName))
        return QString();
    const QString path = folder() + QLatin1Char('/') + fileName;
    const QFileInfo info(path);
    // A link placed in the folder is not followed out of it.
    if (!info.isFile() || info.isSymLink())
        return QString();
    return path;
}

bool RingtoneStore::isSoundFile(const QString &path)
{
    // A text file renamed to "a.mp3" is therefore refused. Content that matches nothing gets the
    // generic binary type, which is valid but not audio.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return type.isValid() && isAudioType(type);
}

void RingtoneStore::install(const QString &sourcePath, const QString &fileName)
{
    // Stricter than storedPath: a leading dot, as in ".mp3", is refused too.
    if (!GeneralPlayer::isBareFileName(fileName) || fileName.startsWith(QLatin1Char('.')))
        throw RingtoneRefused(translate(QStringLiteral("The ringtone file name is not valid")).toStdString());
    QFile source(sourcePath);
    if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile() || !source.open(QIODevice::ReadOnly))
        throw RingtoneRefused(translate(QStringLiteral("The ringtone file could not be read")).toStdString());
    if (!isSoundFile(sourcePath))
        throw RingtoneRefused(translate(QStringLiteral("The chosen file is not a sound")).toStdString());
    if (!QDir().mkpath(folder()))
        throw RingtoneRefused(translate(QStringLiteral("The ringtone could not be saved")).toStdString());
    const QString target = folder() + QLatin1Char('/') + fileName;
    // QSaveFile would write through a link to the file it points at, so the link itself is removed
    // first.
    if (QFileInfo(target).isSymLink())
        QFile::remove(target);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw RingtoneRefused(translate(QStringLiteral("The ringtone could not be saved")).toStdString());
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(chunkSize);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size())
            break;
    }
    // The loop also ends on a read error, so reaching the end without one is what proves a
    // complete read.
    const bool readOk = source.error() == QFileDevice::NoError && source.atEnd();
    if (!readOk) {
        out.cancelWriting();
        throw RingtoneRefused(translate(QStringLiteral("The ringtone file could not be read")).toStdString());
    }
    // QSaveFile remembers a failed write, so commit also returns false when the last chunk was not
    // fully written.
    if (!out.commit())
        throw RingtoneRefused(translate(QStringLiteral("The ringtone could not be saved")).toStdString());
}

bool RingtoneStore::remove(const QString &fileName)
{
    // A link in the folder yields an empty path, so it is left in place and the result is false.
    const QString path = storedPath(fileName);
    if (path.isEmpty())
        return false;
    return QFile::remove(path);
}

} // namespace telvana
