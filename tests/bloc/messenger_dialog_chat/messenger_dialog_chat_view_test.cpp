// The dialog chat screen: its display rules, the states it draws and the
// actions it sends; and the whole road in one process against the simulator:
// a dialog taken from the queue opens in its chat, the client's message shows,
// a reply goes out, and closing from the screen updates the list.
#include "bloc/messenger/components/loaded_view.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_view.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"
#include "chat/chat_view.h"
#include "chat/glyph_button.h"
#include "chat/message_list.h"
#include "messenger_dialog_chat_fixture.h"
#include "ui/buttons/close_dialog_button.h"
#include "ui/buttons/custom_button.h"
#include "ui/navigator/navigator.h"
#include "ui/widgets/dialog_appbar.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

MessengerDialogArgs argsFor(const char *channel, const char *phone = "")
{
    MessengerDialogArgs args;
    args.dialog.id = QStringLiteral("dlg-1");
    args.dialog.integrationName = QString::fromLatin1(channel);
    args.dialog.userName = QStringLiteral("Telegram client 5531");
    args.dialog.phone = QString::fromLatin1(phone);
    args.user.vrokId = QStringLiteral("vr-1");
    return args;
}

MessengerDialogLoadedState loadedState(const char *fio = "Ann Lee", const char *phone = "380501112233")
{
    MessengerDialogLoadedState state;
    state.user = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("vr-1") });
    state.dialog.dialogId = QStringLiteral("dlg-1");
    state.dialog.fio = QString::fromUtf8(fio);
    state.dialog.phone = QString::fromLatin1(phone);
    ChatMessage message;
    message.text = QStringLiteral("Hello");
    message.user = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("dlg-1") });
    message.createdAt = QDateTime::currentDateTime();
    message.customProperties = Json { { "id", "m1" }, { "isAutoclosed", false } };
    state.chatMessages = { message };
    return state;
}

struct Screen {
    explicit Screen(MessengerDialogArgs args = argsFor("telegram"))
    {
        navigator.resize(420, 720);
        navigator.push(new QWidget, QStringLiteral("/core"));
        view = new MessengerDialogChatView(
            std::move(args), [this](const MessengerDialogEvent &e) { events.push_back(e); });
        view->setDone([this](std::optional<MessengerPopResult> r) { results.push_back(r); });
        navigator.push(view, MessengerDialogChatView::routeName());
        navigator.show();
    }
    template <class E> QList<E> sent() const
    {
        QList<E> out;
        for (const auto &e : events)
            if (const E *x = std::get_if<E>(&e))
                out << *x;
        return out;
    }
    Navigator navigator;
    MessengerDialogChatView *view = nullptr;
    std::vector<MessengerDialogEvent> events;
    std::vector<std::optional<MessengerPopResult>> results;
};

} // namespace

TEST(MessengerDialogChatRules, TheAppBarOpensItsStripByTheDialogAndTheProject)
{
    struct Case {
        const char *name;
        const char *channel;
        const char *fio;
        const char *phone;
        bool needIntroduce;
        bool contactRequested;
        bool crmLinks;
        bool crmShown;
        bool crmEnabled;
        bool expanded;
    };
    const std::vector<Case> cases = {
        { "telegram without phone", "telegram", "Ann", "", false, false, false, false, false, true },
        { "telegram with phone", "telegram", "Ann", "380", false, false, false, false, false, false },
        { "web chat without phone", "chat", "Ann", "", false, false, false, false, false, false },
        { "web chat to introduce", "chat", "", "", true, false, false, false, false, true },
        { "web chat asked already", "chat", "", "", true, true, false, false, false, false },
        { "crm links shown", "chat", "Ann", "", false, false, true, true, false, true },
        { "crm links hidden", "chat", "Ann", "", false, false, true, false, false, false },
        { "phone to the crm", "viber", "Ann", "380", false, false, false, false, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessengerDialogArgs args = argsFor(c.channel);
        args.user.crmIntegrationEnabled = c.crmEnabled;
        MessengerDialogLoadedState state = loadedState(c.fio, c.phone);
        state.dialog.needIntroduce = c.needIntroduce;
        state.isSuccessRequestContactDetails = c.contactRequested;
        if (c.crmLinks)
            state.crmEntity = QList<CRMEntity> {};
        EXPECT_EQ(messengerDialogAppBarExpanded(state, args, c.crmShown), c.expanded);
    }
    EXPECT_FALSE(messengerDialogAppBarExpanded(MessengerDialogLoadingState {}, argsFor("telegram"), true));

    // The title: the mini-CRM client's name first (without an external CRM), then the fio, then the list's name.
    MessengerDialogLoadedState withClient = loadedState("Ann Lee", "380501112233");
    withClient.clientMiniCrm = Client {};
    withClient.clientMiniCrm->fullName = QStringLiteral("Anna Lee (CRM)");
    EXPECT_EQ(messengerDialogTitle(withClient, argsFor("telegram")).name, QStringLiteral("Anna Lee (CRM)"));
    EXPECT_EQ(messengerDialogTitle(loadedState("Ann Lee"), argsFor("telegram")).name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(
        messengerDialogTitle(loadedState("", ""), argsFor("telegram")).name, QStringLiteral("Telegram client 5531"));
    EXPECT_TRUE(messengerDialogTitle(loadedState("", ""), argsFor("telegram")).phone.isEmpty());
    EXPECT_EQ(messengerDialogTitle(MessengerDialogErrorState {}, argsFor("telegram", "380501112233")),
        (MessengerDialogTitle { QStringLiteral("Telegram client 5531"), QString() }));
}

TEST(MessengerDialogChatView, LoadingAndErrorShowOnlyTheTitleAndTheErrorReloads)
{
    Screen s;
    EXPECT_EQ(s.view->titleLabel()->text(), QStringLiteral("Telegram client 5531"));
    EXPECT_FALSE(s.view->closeButton()->isVisibleTo(s.view));
    s.view->render(MessengerDialogErrorState { {}, QStringLiteral("boom") });
    auto *error = qobject_cast<ErrorPage *>(s.view->body());
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(s.view->closeButton()->isVisibleTo(s.view));
    EXPECT_FALSE(s.view->phoneLabel()->isVisibleTo(s.view));
    auto *reload = error->findChild<QAbstractButton *>();
    ASSERT_NE(reload, nullptr);
    reload->click();
    EXPECT_EQ(s.sent<MessengerDialogLoadEvent>().size(), 1);

    s.view->render(loadedState());
    EXPECT_TRUE(s.view->closeButton()->isVisibleTo(s.view));
    EXPECT_EQ(s.view->titleLabel()->text(), QStringLiteral("Ann Lee"));
    EXPECT_TRUE(s.view->phoneLabel()->isVisibleTo(s.view));
    ASSERT_NE(s.view->chatView(), nullptr);
    // One spinner while loading, none once the error page stands.
    Screen loading;
    EXPECT_EQ(loading.view->findChildren<LoadingView *>().size(), 1);
    loading.view->render(MessengerDialogErrorState { {}, QStringLiteral("boom") });
    int shownSpinners = 0;
    for (LoadingView *spinner : loading.view->findChildren<LoadingView *>())
        shownSpinners += spinner->isVisibleTo(loading.view) ? 1 : 0;
    EXPECT_EQ(shownSpinners, 0);
}

// Header actions handed in carry their own close button: the built-in one
// steps aside, so the bar shows one.
TEST(MessengerDialogChatView, HandedInHeaderActionsReplaceTheBuiltInCloseButton)
{
    Screen s;
    s.view->render(loadedState());
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->addWidget(new CloseDialogButton([] {}));
    s.view->setHeaderActions(actions);
    int shown = 0;
    for (CloseDialogButton *button : s.view->findChildren<CloseDialogButton *>())
        shown += button->isVisibleTo(s.view) ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(s.view->closeButton()->isVisibleTo(s.view));
}

TEST(MessengerDialogChatView, AttachmentsAreOfferedOnlyOnChannelsThatTakeThem)
{
    for (const char *channel : { "telegram", "viber", "facebookMessenger", "chat", "whatsapp", "sms" }) {
        SCOPED_TRACE(channel);
        Screen s(argsFor(channel));
        int attached = 0;
        s.view->setAttachHandler([&] { ++attached; });
        s.view->render(loadedState());
        const MessengerIntegrations integration = messengerIntegrationFromString(QString::fromLatin1(channel));
        const bool takes = integration != MessengerIntegrations::unknown && integration != MessengerIntegrations::sms;
        ASSERT_NE(s.view->chatView(), nullptr);
        EXPECT_EQ(s.view->chatView()->attachButton() != nullptr, takes);
        s.view->attach();
        EXPECT_EQ(attached, takes ? 1 : 0);
    }
}

TEST(MessengerDialogChatView, SendingClearsTheFieldBeforeTheStateObjectHearsOfIt)
{
    Screen s;
    s.view->render(loadedState());
    QStringList fieldWhenSent;
    s.view->setDone({});
    auto *view = s.view;
    // Watch the field at the moment each event goes out.
    std::vector<MessengerDialogEvent> *events = &s.events;
    Screen *screen = &s;
    Q_UNUSED(screen);
    s.view->input()->setPlainText(QStringLiteral("Thanks, on my way"));
    QObject::connect(s.view->input(), &QTextDocument::contentsChanged, view, [&fieldWhenSent, events, view] {
        fieldWhenSent << QString::number(events->size()) + QLatin1Char(':') + view->input()->toPlainText();
    });
    s.view->chatView()->sendButton()->click();
    ASSERT_EQ(s.sent<MessengerDialogSendTextMessageEvent>().size(), 1);
    EXPECT_EQ(s.sent<MessengerDialogSendTextMessageEvent>()[0].text, QStringLiteral("Thanks, on my way"));
    EXPECT_TRUE(s.view->input()->toPlainText().isEmpty());
    // The field was emptied while no event had gone out yet.
    ASSERT_FALSE(fieldWhenSent.isEmpty());
    EXPECT_EQ(fieldWhenSent.first(), QStringLiteral("0:"));
}

TEST(MessengerDialogChatView, YesClosesWithACloseAndNoKeepsTheScreen)
{
    Screen s;
    s.view->render(loadedState());
    s.view->closeButton()->click();
    ASSERT_NE(s.view->closeConfirmation(), nullptr);
    s.view->closeConfirmation()->findChild<CancelButton *>(QStringLiteral("no"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.results.empty());
    EXPECT_EQ(s.view->closeConfirmation(), nullptr);

    s.view->closeButton()->click();
    ASSERT_NE(s.view->closeConfirmation(), nullptr);
    s.view->closeConfirmation()->findChild<PrimaryButton *>(QStringLiteral("yes"))->click();
    ASSERT_EQ(s.results.size(), 1u);
    ASSERT_TRUE(s.results[0].has_value());
    EXPECT_EQ(s.results[0]->action, MessengerPopAction::CloseDialog);
}

TEST(MessengerDialogChatView, TheMediaPopupOpensOnceAndEarlierMessagesStopAtTheStart)
{
    Screen s;
    int opened = 0;
    s.view->setMediaPopupOpener([&](MessengerIntegrations) { ++opened; });
    s.view->render(loadedState());
    s.view->present(MessengerDialogShowMediaPopupEvent { AttachmentsType::files });
    s.view->present(MessengerDialogShowMediaPopupEvent { AttachmentsType::files });
    EXPECT_EQ(opened, 1);
    s.view->mediaPopupClosed();
    s.view->present(MessengerDialogShowMediaPopupEvent {});
    EXPECT_EQ(opened, 2);

    // The strip place: shown when the rules open the app bar.
    auto *strip = new QLabel(QStringLiteral("strip"));
    s.view->setBottomStrip(strip);
    s.view->render(loadedState("Ann", "")); // telegram without phone
    EXPECT_TRUE(s.view->appBar()->isExpanded());
    s.view->render(loadedState("Ann", "380501112233"));
    EXPECT_FALSE(s.view->appBar()->isExpanded());

    // The last page reached: the same chat stops offering older pages.
    ASSERT_NE(s.view->chatView(), nullptr);
    auto *chat = s.view->chatView();
    EXPECT_TRUE(chat->offersEarlier());
    MessengerDialogLoadedState last = loadedState();
    last.dialog.isLastMessages = true;
    s.view->render(last);
    EXPECT_EQ(s.view->chatView(), chat);
    EXPECT_FALSE(chat->offersEarlier());
    s.view->render(loadedState());
    EXPECT_EQ(s.view->chatView(), chat);
    EXPECT_TRUE(chat->offersEarlier());
}

TEST(MessengerDialogChatView, TheLastPageKeepsTheReadersPlaceAndTheEmojiPanel)
{
    auto conversation = [](int count) {
        QList<ChatMessage> out;
        const QDateTime newest(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc());
        for (int i = 0; i < count; ++i) {
            ChatMessage message;
            message.text = QStringLiteral("Message number %1").arg(i);
            message.user = std::make_shared<const ChatUser>(ChatUser { QString::fromLatin1(i % 2 ? "dlg-1" : "vr-1") });
            message.createdAt = newest.addSecs(-60 * i);
            message.customProperties = Json { { "id", QStringLiteral("m%1").arg(i).toStdString() } };
            out.append(message);
        }
        return out;
    };
    Screen s;
    MessengerDialogLoadedState state = loadedState();
    state.chatMessages = conversation(40);
    s.view->render(state);
    chat::ChatView *chat = s.view->chatView();
    ASSERT_NE(chat, nullptr);
    chat->toggleEmojiPanel();
    ASSERT_TRUE(chat->isEmojiPanelVisible());
    chat::MessageList *list = chat->chat()->messageList();
    QApplication::processEvents();
    QScrollBar *bar = list->view()->verticalScrollBar();
    bar->setValue(bar->minimum()); // up to the oldest message: the next page is asked for
    QApplication::processEvents();
    const QList<MessengerDialogLoadMoreEvent> asked = s.sent<MessengerDialogLoadMoreEvent>();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].messageId, QStringLiteral("m39"));
    const QRect area = list->view()->viewport()->rect();
    ASSERT_TRUE(list->rowRect(39).intersects(area));

    // The last page arrives.
    MessengerDialogLoadedState last = state;
    last.chatMessages = conversation(55);
    last.dialog.isLastMessages = true;
    s.view->render(last);
    asked[0].completer.complete();
    QApplication::processEvents();
    EXPECT_EQ(s.view->chatView(), chat);
    EXPECT_TRUE(chat->isEmojiPanelVisible());
    EXPECT_FALSE(chat->offersEarlier());
    EXPECT_EQ(list->messages().size(), 55);
    EXPECT_TRUE(list->rowRect(39).intersects(area)) << "the message read last went out of sight";
    EXPECT_FALSE(list->rowRect(0).intersects(area));
}

TEST(MessengerDialogChatRoad, ATakenDialogOpensItsChatTakesAReplyAndClosesFromTheScreen)
{
    DialogChatFixture f;
    MessengerDialogChatRepositories repositories { f.userRepository.get(), f.messenger.get(), f.mediaRepository.get(),
        f.events.get(), f.messenger.get(), f.insideInfo.get(), f.settings.get(), &f.lifecycle, &f.internet };
    auto list = createBloc<MessengerBloc>(
        *f.userRepository, *f.messenger, *f.mediaRepository, *f.events, *f.bloc, f.lifecycle, f.internet);
    Navigator navigator;
    navigator.resize(420, 720);
    navigator.push(new QWidget, QStringLiteral("/core"));
    auto *listView = new MessengerView(list.get());
    listView->setDialogChatRepositories(repositories);
    navigator.push(listView, QStringLiteral("messenger"));
    navigator.show();
    list->add(MessengerLoadEvent {});
    auto loadedList = [&] { return loadedMessenger(list->state()); };
    ASSERT_TRUE(coreWaitUntil([&] { return loadedList() != nullptr; }));

    // Take the first waiting dialog; its tile appears.
    list->add(MessengerGetFreeDialogEvent {});
    auto tileIndex = [&]() -> int {
        const auto *l = loadedList();
        if (!l)
            return -1;
        for (int i = 0; i < l->openedDialogs.size(); ++i)
            if (l->openedDialogs[i].id == u"dlg-queue-1")
                return i;
        return -1;
    };
    ASSERT_TRUE(coreWaitUntil([&] {
        return tileIndex() >= 0 && listView->loadedView()
            && listView->loadedView()->tiles().size() == loadedList()->openedDialogs.size();
    }));
    QTest::mouseClick(listView->loadedView()->tiles()[tileIndex()], Qt::LeftButton);
    auto chatScreen = [&] { return qobject_cast<MessengerDialogChatView *>(navigator.currentPage()); };
    ASSERT_TRUE(coreWaitUntil([&] { return chatScreen() != nullptr; }));
    MessengerDialogChatView *screen = chatScreen();
    EXPECT_EQ(navigator.currentRouteName(), MessengerView::dialogRouteName(QStringLiteral("dlg-queue-1")));

    // The client's message shows.
    auto shows = [&](const QString &text) {
        const auto *state
            = screen->bloc() ? std::get_if<MessengerDialogLoadedState>(&screen->bloc()->state()) : nullptr;
        if (!state || !screen->chatView())
            return false;
        for (const ChatMessage &m : state->chatMessages)
            if (m.text == text)
                return true;
        return false;
    };
    ASSERT_TRUE(coreWaitUntil([&] { return shows(QStringLiteral("Hello, I have a question")); }));

    // Type and send a reply: the simulator records it, the chat shows it once.
    screen->input()->setPlainText(QStringLiteral("Hello! How can I help?"));
    screen->chatView()->sendButton()->click();
    ASSERT_TRUE(coreWaitUntil([&] { return f.history(QStringLiteral("dlg-queue-1"))["sent"].size() == 1; }));
    EXPECT_EQ(f.history(QStringLiteral("dlg-queue-1"))["sent"][0], "Hello! How can I help?");
    ASSERT_TRUE(coreWaitUntil([&] { return shows(QStringLiteral("Hello! How can I help?")); }));

    // Close from the screen: the list asks the service and the dialog leaves it.
    screen->closeButton()->click();
    ASSERT_NE(screen->closeConfirmation(), nullptr);
    screen->closeConfirmation()->findChild<PrimaryButton *>(QStringLiteral("yes"))->click();
    ASSERT_TRUE(coreWaitUntil([&] { return tileIndex() < 0 && f.requestsOf("closeDialog") == 1; }));
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("messenger"));
    waitOrThrow(list->close());
}
