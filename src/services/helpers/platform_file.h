#pragma once

#include "models/media_type.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace telvana
{

// A file picked or dropped by the user, read into memory.
struct PlatformFile {
    QString path;
    QString name;
    qint64 size = 0;
    QByteArray bytes;
    bool operator==(const PlatformFile &) const = default;
};

// The media kind, preview rule and icon of a picked file, by its extension:
// the text after the last "." of its name, lower-cased (a name without "."
// counts whole).
class PlatformFileExtension
{
public:
    static QString extensionOf(const QString &name);
    // image, audio or video when the extension is in that kind's set, else file.
    static MediaType mediaType(const QString &name);
    static MediaType mediaType(const PlatformFile &file) { return mediaType(file.name); }
    // Images are previewed, except svg, ico, psd and tiff (shown as files).
    static bool isRenderImage(const PlatformFile &file);
    // The glyph of the icon font "QORIcons" that the file's badge shows.
    static char16_t iconCodePoint(const PlatformFile &file);

    // The extension sets of the three media kinds (also the messenger channels' general table).
    static const QStringList &imageExtensions();
    static const QStringList &audioExtensions();
    static const QStringList &videoExtensions();
};

// Reading a picked file handle into a PlatformFile.
class XFileExtension
{
public:
    // Reads the whole file away from the user-interface thread; size is the
    // number of bytes read. Throws std::runtime_error when the file cannot be read.
    static QCoro::Task<PlatformFile> toPlatformFile(QString path, QString name = {});
};

} // namespace telvana
