/*
 * Checks how a file is sorted into a media kind, preview and icon, and how a file on disk is read
 * into a PlatformFile. The first part needs no real file; the second uses a temporary folder,
 * which is removed at the end of each test.
 */
#include "services/helpers/platform_file.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;

TEST(PlatformFileExtension, KindPreviewAndIcon)
{
    struct Case {
        const char *name;
        MediaType kind;
        bool preview;
        char16_t icon;
    };
    // Preview is narrower than the image kind: svg, ico, psd and tiff are images but are not
    // rendered. The icon follows the kind, not the preview.
    const Case cases[] = {
        { "photo.jpg", MediaType::image, true, 59397 },
        { "PHOTO.PNG", MediaType::image, true, 59397 }, // upper-case extension
        { "diagram.svg", MediaType::image, false, 59397 }, { "favicon.ico", MediaType::image, false, 59397 },
        { "layers.psd", MediaType::image, false, 59397 }, { "scan.tiff", MediaType::image, false, 59397 },
        { "voice.ogg", MediaType::audio, false, 59393 }, { "clip.mov", MediaType::video, false, 59399 },
        { "backup.tar.gz", MediaType::file, false, 59409 }, // the last part counts
        { "archive.mp4.zip", MediaType::file, false, 59409 }, { "README", MediaType::file, false, 59409 },
        { "gif", MediaType::image, true, 59397 }, // no point: the whole name is the extension
    };
    for (const Case &c : cases) {
        // The content is the same single byte in every case, so only the name can decide the
        // result.
        const PlatformFile file { "/tmp/" + QString::fromUtf8(c.name), QString::fromUtf8(c.name), 1, "x" };
        EXPECT_EQ(PlatformFileExtension::mediaType(file), c.kind) << c.name;
        EXPECT_EQ(PlatformFileExtension::isRenderImage(file), c.preview) << c.name;
        EXPECT_EQ(PlatformFileExtension::iconCodePoint(file), c.icon) << c.name;
    }
}

TEST(XFileExtension, ReadsTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("note.txt");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The length is given because the text has a zero byte in the middle; without it only the
    // first five bytes would be written.
    out.write("hello\0world", 11);
    // Closing flushes the buffered bytes, so the read below finds all 11.
    out.close();

    const PlatformFile file = QCoro::waitFor(XFileExtension::toPlatformFile(path));
    EXPECT_EQ(file.path, path);
    EXPECT_EQ(file.name, "note.txt");
    EXPECT_EQ(file.size, 11);
    EXPECT_EQ(file.bytes, QByteArray("hello\0world", 11));
}

namespace
{
// QCoro::waitFor never returns when the awaited task throws: catch inside a coroutine.
QCoro::Task<QString> readFailure(QString path)
{
    // The path is a by-value parameter, so it lives in the coroutine frame while the task is
    // suspended.
    try {
        co_await XFileExtension::toPlatformFile(path);
    } catch (const std::runtime_error &error) {
        co_return QString::fromUtf8(error.what());
    }
    // Empty text means that nothing was thrown, which the prefix check in the test then reports.
    co_return QString();
}
} // namespace

TEST(XFileExtension, UnreadableFileFails)
{
    QTemporaryDir dir;
    const QString failure = QCoro::waitFor(readFailure(dir.filePath("missing.bin")));
    EXPECT_TRUE(failure.startsWith("Cannot read ")) << qPrintable(failure);
}
