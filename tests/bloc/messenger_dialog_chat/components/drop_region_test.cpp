// The drop region with synthetic drag-and-drop events: files named by a
// uri-list (kept by path, oversize refused before anything is read), PNG data
// that exists only in the drag (written to a private file), the overlay.
#include "bloc/messenger_dialog_chat/components/qor_drop_region_widget.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Typed as qint64 so that products such as 3LL * 1024 * MB, which is 3221225472, are computed in
// 64 bits.
constexpr qint64 MB = 1024 * 1024;

// Returns the path of a file whose reported length is exactly size bytes, or an empty string when
// the file cannot be opened. A size below 4 would cut the written "data" short; the smallest size
// used here is 10.
QString makeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("data");
    // Sparse beyond the first bytes: a large file costs no disk or memory here.
    file.resize(size);
    return path;
}

QByteArray pngBytes()
{
    // The array is unsigned because 0x89 does not fit a signed char, and narrowing inside braces
    // is an error.
    static const unsigned char png[]
        = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R' };
    // The length is passed explicitly because the array holds zero bytes: built from the pointer
    // alone, the QByteArray would end at the first of them instead of holding all 16.
    return QByteArray(reinterpret_cast<const char *>(png), sizeof png);
}

// Hosts one region and records what its callbacks report. The callbacks capture this, so a Region
// must stay where it was built. The region is declared after the folder and the lists, so it is
// built after them and destroyed before them.
struct Region {
    explicit Region(MessengerIntegrations channel = MessengerIntegrations::telegram)
        : region(new QWidget, channel, [this](const QList<PickedFile> &files) { batches.append(files); })
    {
        region.setOnRefused([this](const QString &message) { refusals.append(message); });
        region.setDropFolder(dropDir.path());
        // A fixed time makes the generated image name predictable, and makes a second image drop
        // ask for the same name again.
        region.setClock([] { return qint64(1700000000123); });
        region.resize(400, 600);
        // The region has to be shown because a child widget such as the overlay reports
        // isVisible() only while its ancestors are visible too.
        region.show();
    }

    // Plays a whole drag: enter, then drop. The events only point at the data, so the caller keeps
    // ownership and deletes it afterwards. The drop is sent even when the enter was refused, which
    // lets a test check both steps.
    void drop(QMimeData *data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QDragEnterEvent enter(QPoint(10, 10), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&region, &enter);
        // sendEvent returns after the handler has run, so acceptance and overlay can be read at
        // once. They must be read before the drop, which hides the overlay again.
        enterAccepted = enter.isAccepted();
        overlayDuringDrag = region.overlay()->isVisible();
        QDropEvent drop(QPointF(10, 10), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&region, &drop);
    }

    QTemporaryDir dropDir;
    QList<QList<PickedFile>> batches;
    QList<QString> refusals;
    QORDropRegion region;
    bool enterAccepted = false;
    bool overlayDuringDrag = false;
};

} // namespace

TEST(QORDropRegion, FilesFromTheFileManagerAreKeptByPathInOneBatch)
{
    QTemporaryDir files;
    const QString pdf = makeFile(files, QStringLiteral("contract.pdf"), 3 * MB);
    const QString photo = makeFile(files, QStringLiteral("photo.png"), 2 * MB);
    Region r;
    auto *data = new QMimeData;
    // The missing file sits between the two real ones, so the checks also show that skipping it
    // neither ends the batch nor changes the order of the rest.
    data->setUrls({ QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(files.filePath(QStringLiteral("gone.txt"))),
        QUrl::fromLocalFile(photo) });
    r.drop(data);
    EXPECT_TRUE(r.enterAccepted);
    EXPECT_TRUE(r.overlayDuringDrag);
    EXPECT_FALSE(r.region.isDragging());
    EXPECT_FALSE(r.region.overlay()->isVisible());
    ASSERT_EQ(r.batches.size(), 1);
    ASSERT_EQ(r.batches[0].size(), 2); // the missing file is skipped silently
    EXPECT_EQ(r.batches[0][0].name, "contract.pdf");
    EXPECT_EQ(r.batches[0][0].size, 3 * MB);
    // The path is the original one, so the dropped file was not copied into the drop folder.
    EXPECT_EQ(r.batches[0][0].path, pdf);
    EXPECT_EQ(r.batches[0][1].name, "photo.png");
    EXPECT_TRUE(r.refusals.isEmpty());
    delete data;
}

TEST(QORDropRegion, OversizeFilesAreRefusedWithTheChannelsLimitBeforeAnythingIsRead)
{
    QTemporaryDir files;
    // 3 GB would not fit in this test's memory if it were read.
    const QString huge = makeFile(files, QStringLiteral("backup.zip"), 3LL * 1024 * MB);
    // One byte over the limit: 5 * 1048576 + 1 = 5242881 bytes. The archive is measured against 20
    // MB and the picture against 5 MB, so the limit depends on the kind of file.
    const QString photo = makeFile(files, QStringLiteral("photo.png"), 5 * MB + 1);
    const QString small = makeFile(files, QStringLiteral("note.txt"), 100);
    Region r;
    auto *data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(huge), QUrl::fromLocalFile(photo), QUrl::fromLocalFile(small) });
    r.drop(data);
    // Refusal works per file: the small note still arrives although two others in the same drop
    // were turned away.
    ASSERT_EQ(r.batches.size(), 1);
    ASSERT_EQ(r.batches[0].size(), 1);
    EXPECT_EQ(r.batches[0][0].name, "note.txt");
    ASSERT_EQ(r.refusals.size(), 2);
    EXPECT_TRUE(r.refusals[0].contains("backup.zip") && r.refusals[0].contains("20 MB")) << r.refusals[0].toStdString();
    EXPECT_TRUE(r.refusals[1].contains("photo.png") && r.refusals[1].contains("5 MB")) << r.refusals[1].toStdString();

    // Only refused files: no batch at all.
    auto *only = new QMimeData;
    only->setUrls({ QUrl::fromLocalFile(huge) });
    r.drop(only);
    // Still the one batch from the first drop; an empty batch would have raised the count to 2.
    EXPECT_EQ(r.batches.size(), 1);
    delete data;
    delete only;
}

TEST(QORDropRegion, ImageDataOnlyInTheDragIsWrittenToAPrivateFile)
{
    Region r;
    auto *data = new QMimeData;
    // No address is set, so the bytes in the drag are the only source for the picture.
    data->setData(QStringLiteral("image/png"), pngBytes());
    r.drop(data);
    ASSERT_EQ(r.batches.size(), 1);
    ASSERT_EQ(r.batches[0].size(), 1);
    const PickedFile &file = r.batches[0][0];
    EXPECT_EQ(file.name, "dropped_image_1700000000123_0.png");
    EXPECT_EQ(file.size, pngBytes().size());
    ASSERT_FALSE(file.path.isEmpty());
    QFile written(file.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), pngBytes());
    // Masks the permissions down to the read bits of group and others; the result must be empty,
    // so only the owner can read the picture.
    EXPECT_EQ(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // The same name again (same millisecond): the first file is never overwritten.
    auto *again = new QMimeData;
    // Different content under the same name, so an overwrite would show up in the read below.
    again->setData(QStringLiteral("image/png"), QByteArray("other"));
    r.drop(again);
    EXPECT_EQ(r.batches.size(), 1);
    // The earlier readAll left the position at the end of the file; without seeking back this read
    // would return nothing.
    ASSERT_TRUE(written.seek(0));
    EXPECT_EQ(written.readAll(), pngBytes());

    // Oversize image data is refused before it is written.
    auto *big = new QMimeData;
    big->setData(QStringLiteral("image/jpeg"), QByteArray(5 * MB + 1, 'x'));
    r.drop(big);
    EXPECT_EQ(r.batches.size(), 1);
    // Exactly one refusal after three drops: the oversize picture is reported, while the name
    // clash produced neither a batch nor a message.
    ASSERT_EQ(r.refusals.size(), 1);
    // Only the first picture is on disk, so neither later drop left a file behind.
    EXPECT_EQ(QDir(r.dropDir.path()).entryList(QDir::Files).size(), 1);
    delete data;
    delete again;
    delete big;
}

TEST(QORDropRegion, AFileAddressWinsOverImageDataOfTheSameItem)
{
    QTemporaryDir files;
    const QString photo = makeFile(files, QStringLiteral("photo.jpg"), 1000);
    Region r;
    auto *data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(photo) });
    data->setData(QStringLiteral("image/png"), pngBytes());
    r.drop(data);
    ASSERT_EQ(r.batches.size(), 1);
    ASSERT_EQ(r.batches[0].size(), 1);
    EXPECT_EQ(r.batches[0][0].path, photo);
    // An empty drop folder shows that the image bytes were ignored, not written and then left out
    // of the batch.
    EXPECT_TRUE(QDir(r.dropDir.path()).entryList(QDir::Files).isEmpty());
    delete data;
}

TEST(QORDropRegion, PlainTextShowsTheOverlayButYieldsNothingAndLeavingHidesIt)
{
    Region r;
    auto *text = new QMimeData;
    text->setText(QStringLiteral("hello"));
    r.drop(text);
    EXPECT_TRUE(r.enterAccepted);
    EXPECT_TRUE(r.overlayDuringDrag);
    EXPECT_TRUE(r.batches.isEmpty());
    EXPECT_FALSE(r.region.overlay()->isVisible());

    // A second drag that ends by leaving instead of dropping, since that path has to hide the
    // overlay as well.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&r.region, &enter);
    EXPECT_TRUE(r.region.overlay()->isVisible());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&r.region, &leave);
    EXPECT_FALSE(r.region.overlay()->isVisible());
    EXPECT_FALSE(r.region.isDragging());
    delete text;
}

TEST(QORDropRegion, ADragThatDoesNotAllowCopyingIsRefused)
{
    QTemporaryDir files;
    const QString pdf = makeFile(files, QStringLiteral("a.pdf"), 10);
    Region r;
    auto *data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(pdf) });
    // Only moving is offered. The helper still sends the drop, so the empty batch list shows that
    // the drop handler yields nothing either, not just that the enter was refused.
    r.drop(data, Qt::MoveAction);
    EXPECT_FALSE(r.enterAccepted);
    EXPECT_TRUE(r.batches.isEmpty());
    EXPECT_FALSE(r.region.overlay()->isVisible());
    delete data;
}
