// A dialog chat opened from the list with its extras installed, against the
// simulator: the title with the phone and the actions menu follow the state,
// the strip's phone-number request reaches the service, a reply template goes
// into the input, a dropped file opens the media pop-up, and the hand-over
// sheet's result closes the screen with a hand-over the list sends on.
#include "bloc/messenger/components/loaded_view.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_view.h"
#include "bloc/messenger_dialog_chat/components/dialog_bottom_widget.h"
#include "bloc/messenger_dialog_chat/components/media_popup_dialog.h"
#include "bloc/messenger_dialog_chat/components/qor_drop_region_widget.h"
#include "bloc/messenger_dialog_chat/components/templates_sheet.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_fixture.h"
#include "chat/chat_view.h"
#include "models/request_phone_number_options.h"
#include "services/helpers/transformer_helper.h"
#include "shell/dialog_chat_extras.h"
#include "ui/buttons/close_dialog_button.h"
#include "ui/navigator/navigator.h"
#include "ui/widgets/dialog_appbar.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// The id open() looks for among the opened dialogs after it takes a free one, so the simulator's
// first waiting dialog has to carry it. Otherwise tileIndex() stays at -1 and open() returns null.
const QString kDialog = QStringLiteral("dlg-queue-1");

// The list over the simulator with the extras installed and the first
// waiting dialog taken and opened in its chat.
struct DecoratedDialog {
    DecoratedDialog()
    {
        // These are borrowed raw pointers into the fixture, so f has to outlive the list view and
        // any screen built from them.
        repositories
            = MessengerDialogChatRepositories { f.userRepository.get(), f.messenger.get(), f.mediaRepository.get(),
                  f.events.get(), f.messenger.get(), f.insideInfo.get(), f.settings.get(), &f.lifecycle, &f.internet };
        list = createBloc<MessengerBloc>(
            *f.userRepository, *f.messenger, *f.mediaRepository, *f.events, *f.bloc, f.lifecycle, f.internet);
        navigator.resize(420, 720);
        navigator.push(new QWidget, QStringLiteral("/core"));
        listView = new MessengerView(list.get());
        listView->setDialogChatRepositories(repositories);
        DialogChatExtrasDeps deps;
        // Stands in for the real sheet: it shows nothing, records its arguments and keeps the
        // callback, so a test decides when and how the sheet ends. The lambda captures this, so a
        // DecoratedDialog must stay where it was built and not be copied or moved.
        deps.transferSheet = [this](QWidget *context, const ModalBottomSheet &sheet,
                                 std::function<void(const std::optional<TransferDialog> &)> closed) {
            transferContexts << context;
            transferSheets << sheet;
            transferClosed = std::move(closed);
        };
        // Installed before open() clicks a tile, so the chat screen created by that click already
        // gets its extras.
        installDialogChatExtras(*listView, deps);
        navigator.push(listView, QStringLiteral("messenger"));
        navigator.show();
    }
    // The bloc is closed and waited for while the fixture and the navigator still exist, since
    // members are destroyed after this body. A bloc that is already closed is left alone.
    ~DecoratedDialog()
    {
        if (list && !list->isClosed())
            waitOrThrow(list->close());
    }

    // Takes the first waiting dialog and opens it; the screen once loaded.
    MessengerDialogChatView *open()
    {
        list->add(MessengerLoadEvent {});
        EXPECT_TRUE(coreWaitUntil([&] { return loadedMessenger(list->state()) != nullptr; }));
        list->add(MessengerGetFreeDialogEvent {});
        // Gives the position of kDialog, or -1 while it can't be clicked yet. The index is found
        // in the state's openedDialogs but used on the view's tiles, so it counts only once both
        // lists have the same length. With two dialogs in the state and one tile drawn, for
        // example, the answer is still -1.
        auto tileIndex = [&]() -> int {
            const auto *l = loadedMessenger(list->state());
            if (!l || !listView->loadedView() || listView->loadedView()->tiles().size() != l->openedDialogs.size())
                return -1;
            for (int i = 0; i < l->openedDialogs.size(); ++i)
                if (l->openedDialogs[i].id == kDialog)
                    return i;
            return -1;
        };
        if (!coreWaitUntil([&] { return tileIndex() >= 0; }))
            return nullptr;
        QTest::mouseClick(listView->loadedView()->tiles()[tileIndex()], Qt::LeftButton);
        // The click is not trusted to have pushed the page by the time it returns, so the
        // navigator is polled until its current page is a chat screen.
        if (!coreWaitUntil([&] { return qobject_cast<MessengerDialogChatView *>(navigator.currentPage()) != nullptr; }))
            return nullptr;
        screen = qobject_cast<MessengerDialogChatView *>(navigator.currentPage());
        // Being on the page is not enough: the tests read the loaded state and the chat view
        // straight away, so both have to exist before the screen is handed out.
        if (!coreWaitUntil([&] { return loaded() && screen->chatView(); }))
            return nullptr;
        return screen;
    }

    // Null when the screen is gone, has no bloc, or is in a state other than loaded. The pointer
    // leads into the bloc's own state, so callers ask again after a wait instead of keeping it.
    const MessengerDialogLoadedState *loaded() const
    {
        return screen && screen->bloc() ? std::get_if<MessengerDialogLoadedState>(&screen->bloc()->state()) : nullptr;
    }
    // Reads the items the menu button offers at this moment, in order. An absent button gives an
    // empty list, but screen itself is dereferenced unchecked, so open() must have succeeded
    // first.
    QStringList menuLabels() const
    {
        QStringList labels;
        auto *menu = screen->findChild<DialogActionsMenuButton *>();
        if (menu)
            for (const DialogActionItem &item : menu->currentItems())
                labels << item.label;
        return labels;
    }

    // Declared first and therefore destroyed last: the repositories and the list bloc below refer
    // to objects it holds.
    DialogChatFixture f;
    MessengerDialogChatRepositories repositories;
    std::unique_ptr<MessengerBloc> list;
    Navigator navigator;
    MessengerView *listView = nullptr;
    // A QPointer, because the screen can be deleted while the test still runs, as after a
    // hand-over. It then turns null and loaded() answers null instead of reading freed memory.
    QPointer<MessengerDialogChatView> screen;
    // Filled in step with transferSheets, so the same index in both lists belongs to the same
    // opening of the sheet.
    QList<QWidget *> transferContexts;
    QList<ModalBottomSheet> transferSheets;
    // Holds the callback of the latest opening, as a new one overwrites it. It is empty until the
    // sheet has been asked for, and calling an empty std::function throws.
    std::function<void(const std::optional<TransferDialog> &)> transferClosed;
};

} // namespace

TEST(DialogChatExtras, TitleMenuAndStripFollowTheDialogAndThePhoneRequestReachesTheService)
{
    DecoratedDialog d;
    MessengerDialogChatView *screen = d.open();
    ASSERT_NE(screen, nullptr);

    // The title block replaces the built-in lines; no phone yet.
    auto *title = screen->findChild<DialogTitleWidget *>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->title(), screen->args().dialog.dialogName());
    EXPECT_EQ(title->phoneLine(), nullptr);
    // isVisible() is also false when a parent is hidden, so this check says something about the
    // label itself only because the navigator has been shown.
    EXPECT_FALSE(screen->titleLabel()->isVisible());
    // The header's own close button stands in the built-in one's place.
    EXPECT_FALSE(screen->closeButton()->isVisible());
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("dialogHeaderActions")), nullptr);
    // The comparison covers order and completeness: without a phone there must be no call or
    // contact entries.
    EXPECT_EQ(d.menuLabels(), (QStringList { QStringLiteral("Vistrel info"), QStringLiteral("Transfer dialog") }));

    // A telegram client without a phone: the strip asks for one, in the chosen language.
    auto *strip = screen->findChild<DialogBottomWidget *>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->strip(), DialogStrip::requestPhoneNumber);
    EXPECT_TRUE(screen->appBar()->isExpanded());
    {
        // The strip's language menu offers every option.
        std::unique_ptr<QMenu> languages(strip->buildLanguageMenu());
        QList<QString> offered;
        for (QAction *action : languages->actions())
            offered << action->text();
        EXPECT_EQ(offered, RequestPhoneNumberOptions::options());
    }
    // Guards the next line, since last() may not be called on an empty list.
    ASSERT_FALSE(RequestPhoneNumberOptions::options().isEmpty());
    const QString option = RequestPhoneNumberOptions::options().last();
    strip->choosePhoneNumberLanguage(option);
    ASSERT_TRUE(coreWaitUntil([&] { return d.f.requestsOf("requestPhoneNumber") == 1; }));
    EXPECT_EQ(d.f.lastParamsOf("requestPhoneNumber")["dialogId"], kDialog.toStdString());
    // The text sent is the message belonging to the chosen option, not the option's own label.
    EXPECT_EQ(QString::fromStdString(d.f.lastParamsOf("requestPhoneNumber")["text"].get<std::string>()),
        RequestPhoneNumberOptions::getMessage(option));

    // The client shares a phone: the title shows it, the menu offers the call
    // and the contact items, and the request strip goes.
    d.f.sim.control("POST", QStringLiteral("history/share-phone"),
        Json { { "dialogId", kDialog.toStdString() }, { "phone", "380501112233" } });
    // The title is looked up again on each pass, as the header may be rebuilt when the state
    // changes and the earlier pointer could then be stale. The same goes for the lookup after the
    // wait.
    ASSERT_TRUE(coreWaitUntil([&] {
        auto *t = screen->findChild<DialogTitleWidget *>();
        return t && t->phoneLine();
    }));
    title = screen->findChild<DialogTitleWidget *>();
    EXPECT_EQ(
        title->phoneLine()->text(), TransformerHelper::prettyDirectionTransformer(QStringLiteral("380501112233")));
    // The three phone-dependent items come in front, and the two from before keep their order
    // behind them.
    EXPECT_EQ(d.menuLabels(),
        (QStringList { QStringLiteral("Call"), QStringLiteral("Create contact"), QStringLiteral("Add to existing"),
            QStringLiteral("Vistrel info"), QStringLiteral("Transfer dialog") }));
    // Waited for separately, because the strip may still be in the widget tree when the title
    // already shows the phone.
    ASSERT_TRUE(coreWaitUntil([&] { return screen->findChild<DialogBottomWidget *>() == nullptr; }));
    EXPECT_FALSE(screen->appBar()->isExpanded());
}

TEST(DialogChatExtras, AChosenTemplateGoesIntoTheInput)
{
    DecoratedDialog d;
    // Set before the dialog is opened, so whichever step asks for templates gets this answer: one
    // template with a single English text, hence the one-entry list expected below.
    d.f.sim.sim.fixtures().set(QStringLiteral("messenger_templates"),
        Json { { "templates",
                   Json::array({ Json { { "id", "tpl-1" }, { "name", "Greeting" },
                       { "texts",
                           Json::array({ Json { { "language", "en" }, { "text", "Good afternoon! How can I help you?" },
                               { "default", true } } }) } } }) },
            { "languagesList", Json::array({ "en" }) } });
    MessengerDialogChatView *screen = d.open();
    ASSERT_NE(screen, nullptr);
    // Text already in the input makes the check below cover joining the template to a draft, not
    // just filling an empty field.
    screen->input()->setPlainText(QStringLiteral("Hi."));

    screen->attach();
    auto *sources = d.navigator.findChild<AttachSourceSheet *>();
    ASSERT_NE(sources, nullptr);
    sources->choose(AttachmentsType::templates);
    // The sheet can exist before its templates have arrived, so the wait asks for listed texts as
    // well as for the sheet.
    ASSERT_TRUE(coreWaitUntil([&] {
        auto *sheet = d.navigator.findChild<TemplatesSheet *>();
        return sheet && !sheet->listedTexts().isEmpty();
    }));
    auto *sheet = d.navigator.findChild<TemplatesSheet *>();
    EXPECT_EQ(sheet->listedTexts(), (QList<QString> { QStringLiteral("Good afternoon! How can I help you?") }));
    sheet->chooseText(QStringLiteral("Good afternoon! How can I help you?"));

    // The expected value comes from inputWithTemplate(), so this proves that the choice is merged
    // with the draft by that rule without fixing the separator here.
    EXPECT_EQ(screen->input()->toPlainText(),
        inputWithTemplate(QStringLiteral("Hi."), QStringLiteral("Good afternoon! How can I help you?")));
    ASSERT_TRUE(coreWaitUntil([&] { return d.loaded() && d.loaded()->isUsingTemplates; }));
}

TEST(DialogChatExtras, ADroppedFileOpensTheMediaPopupWithIt)
{
    DecoratedDialog d;
    MessengerDialogChatView *screen = d.open();
    ASSERT_NE(screen, nullptr);
    // Deletes the folder and the file in it when the test ends, so the path stays valid through
    // both drops.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("offer.pdf"));
    {
        // The inner scope closes the file before the drop, which flushes its 2048 bytes. The size
        // check further down depends on that.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'p'));
    }

    // The conversation sits in a drop region on this channel.
    auto *region = screen->findChild<QORDropRegion *>(QStringLiteral("dialogDropRegion"));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->child(), screen->chatView());
    // Drag events keep just a pointer to the mime data, so it has to outlive them. The second drop
    // uses it again.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    // Qt delivers an enter before a drop, and the region is given the same sequence here.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(region, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(region, &drop);

    ASSERT_TRUE(coreWaitUntil([&] { return d.navigator.findChild<MediaPopupDialog *>() != nullptr; }));
    auto *popup = d.navigator.findChild<MediaPopupDialog *>();
    ASSERT_TRUE(coreWaitUntil([&] { return popup->counterText().contains(QStringLiteral("1/10")); }))
        << popup->counterText().toStdString();
    ASSERT_NE(d.loaded(), nullptr);
    // Asserted rather than expected, because the lines below index the first entry.
    ASSERT_EQ(d.loaded()->files.size(), 1);
    EXPECT_EQ(d.loaded()->files[0].path, path);
    EXPECT_EQ(d.loaded()->files[0].size, 2048);
    EXPECT_TRUE(screen->isMediaPopupOpen());

    // Closed without sending: the chosen files go, and the next drop opens it again.
    popup->closeButton()->click();
    // A widget removed with deleteLater() stays findable until its DeferredDelete event is
    // delivered, and processEvents() may hold that event back when called from the same loop
    // level. Sending those events by hand lets the popup really go.
    ASSERT_TRUE(coreWaitUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d.navigator.findChild<MediaPopupDialog *>() == nullptr;
    }));
    ASSERT_TRUE(coreWaitUntil([&] { return d.loaded() && d.loaded()->files.isEmpty(); }));
    EXPECT_FALSE(screen->isMediaPopupOpen());
    // New event objects are needed, since the first pair still carries the accepted state and drop
    // action left by its handling.
    QDragEnterEvent enterAgain(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(region, &enterAgain);
    QDropEvent again(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(region, &again);
    ASSERT_TRUE(coreWaitUntil([&] { return d.navigator.findChild<MediaPopupDialog *>() != nullptr; }));
}

TEST(DialogChatExtras, TheHandOverSheetsResultFinishesTheScreenWithAHandOver)
{
    DecoratedDialog d;
    MessengerDialogChatView *screen = d.open();
    ASSERT_NE(screen, nullptr);
    auto *menu = screen->findChild<DialogActionsMenuButton *>();
    ASSERT_NE(menu, nullptr);

    // Dismissed: the screen stays.
    menu->choose(DialogAction::transferDialog);
    ASSERT_EQ(d.transferSheets.size(), 1);
    EXPECT_EQ(d.transferContexts[0], screen);
    EXPECT_EQ(d.transferSheets[0].dialogId, std::optional<QString>(kDialog));
    EXPECT_EQ(d.transferSheets[0].stateObject, screen->bloc());
    // An empty result means dismissed. Events are processed before the check so that a wrongly
    // queued pop would have had its chance to run.
    d.transferClosed(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(d.navigator.currentPage(), screen);

    // A colleague chosen: the screen closes with the hand-over, the list sends it.
    menu->choose(DialogAction::transferDialog);
    ASSERT_EQ(d.transferSheets.size(), 2);
    // This call can close and delete the screen, so neither screen nor menu is touched afterwards.
    // The end is checked through the route name instead.
    d.transferClosed(TransferDialog { QStringLiteral("vrok-88"), QStringLiteral("Please take over") });
    ASSERT_TRUE(coreWaitUntil([&] { return d.f.requestsOf("transferDialog") == 1; }));
    const Json params = d.f.lastParamsOf("transferDialog");
    EXPECT_EQ(params["dialogId"], kDialog.toStdString());
    EXPECT_EQ(params["toManagerId"], "vrok-88");
    EXPECT_EQ(d.navigator.currentRouteName(), QStringLiteral("messenger"));
    // A hand-over ends the screen but must not also be reported to the service as closing the
    // dialog.
    EXPECT_EQ(d.f.requestsOf("closeDialog"), 0);
}

namespace
{
// Stands in for the desktop's default program for file addresses.
class FileOpenRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices finds this by the name "open" through the meta-object system, so it has to
    // remain an invokable slot taking a QUrl.
    void open(const QUrl &url) { opened << url; }
};
} // namespace

TEST(DialogChatExtras, ADownloadedFileIsNeverOpenedAroundTheAllowList)
{
    DialogChatFixture f;
    MessengerDialogChatRepositories repositories { f.userRepository.get(), f.messenger.get(), f.mediaRepository.get(),
        f.events.get(), f.messenger.get(), f.insideInfo.get(), f.settings.get(), &f.lifecycle, &f.internet };
    MessengerDialogArgs args;
    args.dialog.id = QStringLiteral("dlg-media");
    args.dialog.integrationName = QStringLiteral("viber");
    args.user = *f.userRepository->getUser();
    Navigator navigator;
    navigator.resize(420, 720);
    navigator.push(new QWidget, QStringLiteral("/core"));
    // The screen alone, without the composition's media tap handler.
    auto *screen = new MessengerDialogChatView(args, repositories);
    navigator.push(screen, MessengerDialogChatView::routeName());
    navigator.show();
    // Returns a copy of the large file's media from the current state, so the result stays usable
    // when the state is replaced. It is empty while the dialog is loading or if no message holds
    // that file. Media without a mediaId compare as an empty string and are passed over.
    auto tile = [&]() -> std::optional<ChatMedia> {
        const auto *loaded = std::get_if<MessengerDialogLoadedState>(&screen->bloc()->state());
        if (!loaded)
            return std::nullopt;
        for (const ChatMessage &m : loaded->chatMessages)
            if (m.medias)
                for (const ChatMedia &media : *m.medias)
                    if (media.customProperties.value("mediaId", std::string()) == "dlg-media-large")
                        return media;
        return std::nullopt;
    };
    ASSERT_TRUE(coreWaitUntil([&] { return tile().has_value(); }));
    screen->tapMedia(*tile());
    // A finished download shows in three fields together: nothing left to fetch, no transfer
    // running, and a local path set.
    ASSERT_TRUE(coreWaitUntil([&] { return tile() && !tile()->needsDownload && !tile()->isUploading && tile()->url; }));
    // Makes sure there is a real file to open, so an empty recorder later can't be explained by a
    // missing one.
    ASSERT_TRUE(QFileInfo::exists(*tile()->url));

    FileOpenRecorder recorder;
    // The handler is global to the process and does not own the recorder. It is removed before the
    // recorder goes out of scope, but after events are processed, so a queued open would still be
    // recorded.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    screen->tapMedia(*tile());
    QCoreApplication::processEvents();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(recorder.opened.isEmpty()) << recorder.opened.value(0).toString().toStdString();
}

TEST(DialogChatExtras, TapsOnAFileDownloadItAndCancelTheDownload)
{
    DialogChatFixture f;
    MessengerDialogChatRepositories repositories { f.userRepository.get(), f.messenger.get(), f.mediaRepository.get(),
        f.events.get(), f.messenger.get(), f.insideInfo.get(), f.settings.get(), &f.lifecycle, &f.internet };
    MessengerDialogArgs args;
    args.dialog.id = QStringLiteral("dlg-media");
    args.dialog.integrationName = QStringLiteral("viber");
    args.user = *f.userRepository->getUser();
    Navigator navigator;
    navigator.resize(420, 720);
    navigator.push(new QWidget, QStringLiteral("/core"));
    auto *screen = new MessengerDialogChatView(args, repositories);
    // Unlike the test above, the extras are applied here, so taps take the path they install. The
    // default deps leave transferSheet empty, which is fine as no hand-over is chosen.
    decorateDialogChat(screen, DialogChatExtrasDeps {});
    navigator.push(screen, MessengerDialogChatView::routeName());
    navigator.show();

    // Takes the state as an argument so the same search serves both the bloc's current state and
    // the states passed to the subscriber.
    auto tileIn = [](const auto &state) -> std::optional<ChatMedia> {
        const auto *loaded = std::get_if<MessengerDialogLoadedState>(&state);
        if (!loaded)
            return std::nullopt;
        for (const ChatMessage &m : loaded->chatMessages)
            if (m.medias)
                for (const ChatMedia &media : *m.medias)
                    if (media.customProperties.value("mediaId", std::string()) == "dlg-media-large")
                        return media;
        return std::nullopt;
    };
    auto tile = [&] { return tileIn(screen->bloc()->state()); };
    // Every state is looked at, so that a download shown only briefly is seen.
    bool shownDownloading = false;
    // Subscribed before the first tap and latched: once a downloading state has been seen the flag
    // stays true, even if polling would have missed it. isUploading marks a running download as
    // well as an upload.
    screen->bloc()->subscribe(&navigator, [&](const auto &state) {
        const auto media = tileIn(state);
        shownDownloading = shownDownloading || (media && media->isUploading);
    });
    ASSERT_TRUE(coreWaitUntil([&] { return tile().has_value(); }));
    ASSERT_TRUE(tile()->needsDownload);
    ASSERT_FALSE(tile()->isUploading);

    // A tap starts the download; a tap while it runs cancels it.
    screen->tapMedia(*tile());
    ASSERT_TRUE(coreWaitUntil([&] { return shownDownloading; }, 30000));
    // The latch tells that the download once ran, not that it still does. A tap after it finished
    // would not be a cancel, so the current state is checked too.
    ASSERT_TRUE(tile() && tile()->isUploading) << "the 24 MB download ended before it could be cancelled";
    screen->tapMedia(*tile());
    ASSERT_TRUE(coreWaitUntil([&] { return tile() && !tile()->isUploading; }));
    // Separates a cancel from a completed download: both clear isUploading, but a completed one
    // would have cleared needsDownload as well.
    EXPECT_TRUE(tile()->needsDownload);
}

#include "dialog_chat_extras_test.moc"
