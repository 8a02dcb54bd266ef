/*
 * Sorts file names into image, audio, video or plain file by extension, and loads a file from disk
 * into memory. The preview rule and the icon choice both build on mediaType, so an extension added
 * to one of the sets changes them as well. Loading reads on a thread-pool thread, which hands back
 * either bytes or an error text; the awaiting coroutine then builds the PlatformFile or throws.
 */
#include "services/helpers/platform_file.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace telvana
{

QString PlatformFileExtension::extensionOf(const QString &name)
{
    // Only the last dot counts: "a.tar.GZ" gives "gz", while "name." gives an empty string, which
    // is in no set and so counts as a plain file.
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    return (point < 0 ? name : name.mid(point + 1)).toLower();
}

const QStringList &PlatformFileExtension::imageExtensions()
{
    static const QStringList extensions { "jpg", "jpeg", "png", "gif", "ico", "svg", "psd", "tiff", "webp", "heic" };
    return extensions;
}

const QStringList &PlatformFileExtension::audioExtensions()
{
    static const QStringList extensions { "aac", "ac3", "mp3", "oga", "ogg", "wav", "flac", "wma", "m4a", "aiff" };
    return extensions;
}

const QStringList &PlatformFileExtension::videoExtensions()
{
    static const QStringList extensions { "avi", "mpg", "mpeg", "mp4", "3gp", "mov", "mkv", "m4v" };
    return extensions;
}

MediaType PlatformFileExtension::mediaType(const QString &name)
{
    const QString extension = extensionOf(name);
    // The three sets share no extension, so the order of these tests does not affect the result.
    if (imageExtensions().contains(extension))
        return MediaType::image;
    if (audioExtensions().contains(extension))
        return MediaType::audio;
    if (videoExtensions().contains(extension))
        return MediaType::video;
    return MediaType::file;
}

bool PlatformFileExtension::isRenderImage(const PlatformFile &file)
{
    static const QStringList notPreviewed { "svg", "ico", "psd", "tiff" };
    return mediaType(file) == MediaType::image && !notPreviewed.contains(extensionOf(file.name));
}

char16_t PlatformFileExtension::iconCodePoint(const PlatformFile &file)
{
    switch (mediaType(file)) {
    case MediaType::image:
        return 59397;
    case MediaType::audio:
        return 59393;
    case MediaType::video:
        return 59399;
    default:
        return 59409;
    }
}

QCoro::Task<PlatformFile> XFileExtension::toPlatformFile(QString path, QString name)
{
    // An empty error text marks success; the worker reports a failure through this field instead
    // of throwing.
    struct ReadResult {
        QByteArray bytes;
        QString error;
    };
    // The reader and its future are made before the co_await, never inside its
    // expression: g++ 12 destroys a lambda built there (with its copy of the
    // path) twice, once when the coroutine resumes.
    auto read = [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return ReadResult { {}, file.errorString() };
        QByteArray bytes = file.readAll();
        // readAll returns whatever it got even when reading breaks off, so the error state is
        // checked separately to keep a partial file from passing as a whole one.
        if (file.error() != QFileDevice::NoError)
            return ReadResult { {}, file.errorString() };
        return ReadResult { std::move(bytes), {} };
    };
    QFuture<ReadResult> reading = QtConcurrent::run(std::move(read));
    const ReadResult result = co_await reading;
    if (!result.error.isEmpty())
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, result.error).toStdString());
    PlatformFile file;
    file.path = path;
    // Without a name the last part of the path is used: "/tmp/a.png" gives "a.png".
    file.name = name.isEmpty() ? QFileInfo(path).fileName() : name;
    file.size = result.bytes.size();
    file.bytes = result.bytes;
    co_return file;
}

} // namespace telvana
