// The media pop-up, the attach sheet and the channel's file dialog offscreen.
#include "bloc/messenger_dialog_chat/components/media_popup_dialog.h"
#include "bloc/messenger_dialog_chat/components/qor_drop_region_widget.h"
#include "ui/navigator/navigator.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Runs the event loop once, so routes closed outside it are destroyed.
void flushDeletes()
{
    QEventLoop loop;
    // Deletions posted with deleteLater while no loop is running wait until one starts, and
    // processEvents alone leaves them pending. The zero timer ends the loop after a pass over the
    // waiting events.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Real files on disk: two pictures that can be decoded for previews and a 2048-byte document whose
// content is only filler. They vanish with the temporary folder, so this object must outlive the
// dialogs that show them.
struct Files {
    Files()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(dir.filePath(QStringLiteral("a.png")));
        image.save(dir.filePath(QStringLiteral("b.jpg")));
        QFile pdf(dir.filePath(QStringLiteral("c.pdf")));
        if (pdf.open(QIODevice::WriteOnly))
            pdf.write(QByteArray(2048, 'p'));
    }
    // The size is whatever the caller claims and is not measured. The default of 1000 need not
    // match the file on disk, so a check that expects 2048 tells a measured size from a claimed
    // one.
    PickedFile file(const char *name, qint64 size = 1000) const
    {
        return PickedFile { QString::fromLatin1(name), size, dir.filePath(QString::fromLatin1(name)) };
    }
    QTemporaryDir dir;
};

// Reduces a batch to its names, in order, so that two batches can be compared with one check.
QList<QString> names(const QList<PickedFile> &files)
{
    QList<QString> out;
    for (const PickedFile &file : files)
        out.append(file.name);
    return out;
}

// Shows a pop-up and records each callback in its own list, apart from add and close, which share
// one log so that their order can be checked. The callbacks capture this, so a Popup must not be
// moved.
struct Popup {
    explicit Popup(MessengerIntegrations channel = MessengerIntegrations::telegram)
    {
        MediaPopupDialog::Links links;
        links.add = [this] { log.append("add"); };
        links.close = [this] { log.append("close"); };
        links.send = [this](const QList<PickedFile> &files) { sent.append(files); };
        links.drop = [this](const QList<PickedFile> &files) { dropped.append(files); };
        links.remove = [this](int index) { removed.append(index); };
        // The links are filled before this point because the dialog receives them at construction.
        dialog = std::make_unique<MediaPopupDialog>(channel, links);
        dialog->resize(380, 600);
        dialog->show();
    }
    std::unique_ptr<MediaPopupDialog> dialog;
    QList<QString> log;
    QList<QList<PickedFile>> sent;
    QList<QList<PickedFile>> dropped;
    QList<int> removed;
};

} // namespace

TEST(MediaPopup, PreviewsFollowTheChosenFiles)
{
    Files f;
    Popup p;
    // The pop-up is driven by whole states: each render replaces what was shown before. A single
    // picture offers no remove button, as removing it would leave nothing to send.
    p.dialog->render(MediaPopupState { { f.file("a.png") }, false });
    EXPECT_EQ(p.dialog->preview(), MediaPopupPreview::single);
    EXPECT_TRUE(p.dialog->trashButtons().isEmpty());
    EXPECT_EQ(p.dialog->counterText(), "Selected 1/10");

    // Two pictures make a pair; a picture with a document, further down, falls back to the list
    // although the count is the same.
    p.dialog->render(MediaPopupState { { f.file("a.png"), f.file("b.jpg") }, false });
    EXPECT_EQ(p.dialog->preview(), MediaPopupPreview::pair);
    ASSERT_EQ(p.dialog->trashButtons().size(), 2);
    // The click reports the zero-based position, so the second button gives 1. The chosen files
    // live outside the pop-up, which only asks for the removal.
    p.dialog->trashButtons()[1]->click();
    EXPECT_EQ(p.removed, (QList<int> { 1 }));

    p.dialog->render(MediaPopupState { { f.file("a.png"), f.file("c.pdf", 2048) }, false });
    EXPECT_EQ(p.dialog->preview(), MediaPopupPreview::list);
    EXPECT_EQ(p.dialog->listedNames(), (QList<QString> { "a.png", "c.pdf" }));
    // 2048 / 1024 = 2, shown with two decimals.
    EXPECT_EQ(p.dialog->listedSizes()[1], "2.00 KB");
    EXPECT_EQ(p.dialog->trashButtons().size(), 2);

    // One row left: no remove button.
    p.dialog->render(MediaPopupState { { f.file("c.pdf", 2048) }, false });
    // A single document still uses the list, unlike a single picture, so the preview depends on
    // the kind of file as well as the count.
    EXPECT_EQ(p.dialog->preview(), MediaPopupPreview::list);
    EXPECT_TRUE(p.dialog->trashButtons().isEmpty());

    // No state at all means the pop-up should be gone, so rendering it hides the dialog.
    p.dialog->render(std::nullopt);
    EXPECT_FALSE(p.dialog->isVisible());
}

TEST(MediaPopup, TenFilesHideTheAddButtonAndTurnTheCounterRed)
{
    Files f;
    Popup p;
    QList<PickedFile> nine;
    // The same document nine times: entries are counted one by one, so duplicates do not collapse
    // into one.
    for (int i = 0; i < 9; ++i)
        nine.append(f.file("c.pdf"));
    p.dialog->render(MediaPopupState { nine, false });
    // The button pointer may be null, as it is at ten files below, so it is asserted before the
    // click.
    ASSERT_NE(p.dialog->addButton(), nullptr);
    EXPECT_FALSE(p.dialog->counterIsRed());
    p.dialog->addButton()->click();
    EXPECT_EQ(p.log, (QList<QString> { "add" }));

    QList<PickedFile> ten = nine;
    ten.append(f.file("a.png"));
    // The tenth file reaches the limit: 9/10 still allows adding, 10/10 removes the button and
    // colours the counter.
    p.dialog->render(MediaPopupState { ten, false });
    EXPECT_EQ(p.dialog->addButton(), nullptr);
    EXPECT_EQ(p.dialog->counterText(), "Selected 10/10");
    EXPECT_TRUE(p.dialog->counterIsRed());

    p.dialog->sendButton()->click();
    ASSERT_EQ(p.sent.size(), 1);
    // Sending hands over the complete list in its shown order, duplicates included.
    EXPECT_EQ(names(p.sent[0]), names(ten));
    p.dialog->closeButton()->click();
    // The log still holds the earlier "add", so the close click must append exactly one entry.
    EXPECT_EQ(p.log, (QList<QString> { "add", "close" }));
}

TEST(MediaPopup, SizeLabelsFollowTheChannel)
{
    Files f;
    Popup viber(MessengerIntegrations::viber);
    // The second field of the state switches the label on. The file claims only 1000 bytes, so the
    // pop-up shows what the state says and does not judge the size itself.
    viber.dialog->render(MediaPopupState { { f.file("a.png") }, true });
    EXPECT_TRUE(viber.dialog->showsSizeExceeded());
    const QString viberTip = viber.dialog->limitsTooltip();
    EXPECT_TRUE(viberTip.contains("Viber")) << viberTip.toStdString();
    EXPECT_TRUE(viberTip.contains("Video")) << viberTip.toStdString();
    EXPECT_TRUE(viberTip.contains("<b>26 MB</b>")) << viberTip.toStdString();
    EXPECT_EQ(viber.dialog->learnMoreButton()->text(), "Learn more");

    Popup telegram(MessengerIntegrations::telegram);
    telegram.dialog->render(MediaPopupState { { f.file("a.png") }, false });
    EXPECT_FALSE(telegram.dialog->showsSizeExceeded());
    const QString telegramTip = telegram.dialog->limitsTooltip();
    // The telegram tooltip has no video entry, while the viber one above must have it.
    EXPECT_FALSE(telegramTip.contains("Video")) << telegramTip.toStdString();
    EXPECT_TRUE(telegramTip.contains("<b>5 MB</b>") && telegramTip.contains("<b>20 MB</b>"))
        << telegramTip.toStdString();
}

TEST(MediaPopup, FilesDroppedOnThePopupAreHandedOn)
{
    Files f;
    Popup p;
    p.dialog->render(MediaPopupState { { f.file("a.png") }, false });
    // The data can live on the stack because the events only borrow it; it has to outlast both
    // sendEvent calls.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("c.pdf"))) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events go to the drop region inside the dialog, since sendEvent delivers to exactly the
    // widget it is given.
    QApplication::sendEvent(p.dialog->dropRegion(), &enter);
    EXPECT_TRUE(p.dialog->dropRegion()->overlay()->isVisible());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.dialog->dropRegion(), &drop);
    ASSERT_EQ(p.dropped.size(), 1);
    EXPECT_EQ(p.dropped[0][0].name, "c.pdf");
    // 2048 is the true length on disk; the drag carried only an address, so the size was looked up
    // during the drop.
    EXPECT_EQ(p.dropped[0][0].size, 2048);
}

TEST(AttachSheet, SourceButtonsCloseTheSheetWithTheirSource)
{
    QWidget window;
    auto *navigator = new Navigator(&window);
    navigator->resize(400, 710);
    navigator->push(new QWidget, QStringLiteral("/dialog"));
    window.resize(400, 710);
    window.show();
    // An empty optional stands for a sheet that was closed without a choice, so both outcomes can
    // be recorded in one list.
    QList<std::optional<AttachmentsType>> results;
    AttachSourceSheet *sheet = showAttachSourceSheet(navigator->currentPage(), [&](auto r) { results.append(r); });
    ASSERT_EQ(sheet->buttons().size(), 2);
    EXPECT_EQ(sheet->buttons()[0]->text(), "file");
    EXPECT_EQ(sheet->buttons()[1]->text(), "Templates");
    EXPECT_EQ(sheet->height(), 80);
    sheet->buttons()[1]->click();
    // Lets the events posted by the click run before the route is checked. The sheet pointer
    // should not be used after this.
    QApplication::processEvents();
    EXPECT_EQ(navigator->currentRouteKind(), Navigator::RouteKind::Page);

    showAttachSourceSheet(navigator->currentPage(), [&](auto r) { results.append(r); });
    navigator->pop(); // a tap outside
    flushDeletes();
    // Two sheets, two results in order: the chosen source first, then none for the one popped from
    // outside.
    EXPECT_EQ(results, (QList<std::optional<AttachmentsType>> { AttachmentsType::templates, std::nullopt }));
}

TEST(AttachSheet, TheFileDialogOffersTheChannelsKindsAndHandsBackPaths)
{
    Files f;
    QWidget host;
    QList<QList<PickedFile>> picked;
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    // The call returns the dialog without waiting for a choice; the files arrive later through the
    // callback.
    QFileDialog *dialog = pickFilesForChannel(
        &host, MessengerIntegrations::telegram, [&](const QList<PickedFile> &files) { picked.append(files); });
    // Qt's own dialog is requested so that the test does not depend on a platform dialog.
    dialog->setOptions(options);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(dialog->windowTitle().contains("5 MB")) << dialog->windowTitle().toStdString();
    const QString filter = dialog->nameFilters().join(' ');
    EXPECT_TRUE(filter.contains("*.pdf") && filter.contains("*.png") && filter.contains("*.mp4"))
        << filter.toStdString();
    EXPECT_FALSE(filter.contains("*.exe"));
    // Emitting the signal stands in for the user's choice. It carries only a path, so the size of
    // 2048 checked below has to come from the file itself.
    Q_EMIT dialog->filesSelected({ f.dir.filePath(QStringLiteral("c.pdf")) });
    ASSERT_EQ(picked.size(), 1);
    ASSERT_EQ(picked[0].size(), 1);
    EXPECT_EQ(picked[0][0].size, 2048);
    dialog->close();
}
