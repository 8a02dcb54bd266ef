#pragma once

#include "bloc/messenger/messenger_presentation_event.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_bloc.h"
#include "models/messenger_dialog.h"
#include "models/user.h"

#include <QPointer>
#include <QTextDocument>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace telvana
{

namespace chat
{
class ChatView;
}
class DialogAppBar;
class CloseDialogButton;

// What the dialog list hands to a dialog's chat: the dialog as the list shows
// it and the signed-in user.
struct MessengerDialogArgs {
    MessengerDialog dialog;
    User user;
    bool operator==(const MessengerDialogArgs &) const = default;
};

// The repositories a dialog's chat state object works with (the registry's).
struct MessengerDialogChatRepositories {
    UserRepository *users = nullptr;
    MessengerAPIRepository *messenger = nullptr;
    MediaRepository *media = nullptr;
    EventsListenerRegistry *events = nullptr;
    MiniCrmRepository *miniCrm = nullptr;
    InsideInfoRepository *insideInfo = nullptr;
    SettingsRepository *settings = nullptr;
    LifecycleListenerRegistry *lifecycle = nullptr; // default: the application's
    InternetListenerRegistry *internet = nullptr; // default: the application's
};

// Whether the app bar opens its lower strip: loaded, and the CRM links are
// shown, or the client must still introduce themselves, or a channel other
// than the web chat has no phone, or the phone may be sent to the CRM.
bool messengerDialogAppBarExpanded(
    const MessengerDialogState &state, const MessengerDialogArgs &args, bool isCrmStripShown);
// The app bar's title: the client's name and, when loaded with a known phone, the phone.
struct MessengerDialogTitle {
    QString name;
    QString phone;
    bool operator==(const MessengerDialogTitle &) const = default;
};
MessengerDialogTitle messengerDialogTitle(const MessengerDialogState &state, const MessengerDialogArgs &args);
// Whether a dialog of this channel takes attachments (attach button, dropped files).
bool messengerDialogTakesAttachments(MessengerIntegrations integration);

// One open messenger dialog: the app bar (title, close button, the places for
// the actions menu and the strip below it) over the conversation. Made with its
// own chat state object, it lives exactly as long as that object: the object
// is started at once and closed when the screen goes. The screen never closes
// the dialog on the server: it hands a close or a hand-over back through
// `Done`, and the dialog list makes the request.
//
// Places left for the dialog's extra components (an integrator fills them):
// - setHeaderActions(widget): shown in the close button's place (they carry their own);
// - setBottomStrip(widget): the strip under the app bar, shown while the app
//   bar is expanded (messengerDialogAppBarExpanded);
// - setAttachHandler(handler): runs instead of the built-in file picker when
//   the attach button is pressed (the attach sheet with templates); dropped
//   files and the media pop-up's files go to addFiles();
// - setMediaPopupOpener(opener): opens the media pop-up for the chosen files
//   when the state object asks for it (called once while it is open; call
//   mediaPopupClosed() when it goes);
// - setTitleWidget(widget): shown in place of the built-in title lines;
// - setConversationWrapper(wrap): the conversation is shown inside what
//   wrap(conversation) returns (a drop region);
// - setMediaTapHandler(handler): runs instead of the built-in media tap.
class MessengerDialogChatView : public QWidget
{
    Q_OBJECT
public:
    using Dispatch = std::function<void(const MessengerDialogEvent &)>;
    using Done = std::function<void(std::optional<MessengerPopResult>)>;

    // The live screen: makes, starts and finally closes its state object.
    MessengerDialogChatView(
        MessengerDialogArgs args, const MessengerDialogChatRepositories &repositories, QWidget *parent = nullptr);
    // Draws what it is given and sends input to `dispatch` (tests, gallery).
    MessengerDialogChatView(MessengerDialogArgs args, Dispatch dispatch, QWidget *parent = nullptr);
    ~MessengerDialogChatView() override;

    // The route name of every dialog chat.
    static QString routeName() { return QStringLiteral("MessengerDialogView"); }

    void render(const MessengerDialogState &state);
    void present(const MessengerDialogPresentationEvent &event);

    void setDone(Done done) { m_done = std::move(done); }
    // Closes the screen with that result (none: the manager went back).
    void finish(std::optional<MessengerPopResult> result);

    void setHeaderActions(QWidget *actions);
    void setBottomStrip(QWidget *strip);
    void setAttachHandler(std::function<void()> handler) { m_attachHandler = std::move(handler); }
    void setMediaPopupOpener(std::function<void(MessengerIntegrations)> opener)
    {
        m_mediaPopupOpener = std::move(opener);
    }
    void mediaPopupClosed() { m_isMediaPopupOpen = false; }
    void setTitleWidget(QWidget *title);
    void setConversationWrapper(std::function<QWidget *(QWidget *conversation)> wrap)
    {
        m_wrapConversation = std::move(wrap);
    }
    void setMediaTapHandler(std::function<void(const ChatMedia &)> handler) { m_mediaTapHandler = std::move(handler); }
    // The CRM links strip is shown (the CRM button toggles it).
    void setCrmStripShown(bool shown);

    // The actions the screen and its components send.
    void sendText(const QString &text);
    void addFiles(const QList<PlatformFile> &files, std::optional<AttachmentsType> source = std::nullopt);
    void attach();
    void tapMedia(const ChatMedia &media);
    // Opens the "end the conversation?" confirmation; "Yes" finishes with a close.
    void askToClose();

    MessengerDialogChatBloc *bloc() const { return m_bloc.get(); }
    const MessengerDialogArgs &args() const { return m_args; }
    chat::ChatView *chatView() const { return m_chat; }
    DialogAppBar *appBar() const { return m_appBar; }
    CloseDialogButton *closeButton() const { return m_closeButton; }
    QWidget *body() const { return m_body; }
    QLabel *titleLabel() const { return m_titleName; }
    QLabel *phoneLabel() const { return m_titlePhone; }
    QTextDocument *input() { return &m_input; }
    bool isMediaPopupOpen() const { return m_isMediaPopupOpen; }
    // The confirmation dialog while it is open.
    QWidget *closeConfirmation() const { return m_confirmation; }

private:
    void build();
    void dispatch(const MessengerDialogEvent &event);
    void rebuildAppBar();
    void setBody(QWidget *body);
    void showChat(const MessengerDialogLoadedState &loaded);
    QCoro::Task<> loadEarlier();

    MessengerDialogArgs m_args;
    std::unique_ptr<MessengerDialogChatBloc> m_bloc;
    Dispatch m_dispatch;
    Done m_done;
    std::optional<MessengerDialogState> m_state;
    QVBoxLayout *m_layout = nullptr;
    DialogAppBar *m_appBar = nullptr;
    QLabel *m_titleName = nullptr;
    QLabel *m_titlePhone = nullptr;
    CloseDialogButton *m_closeButton = nullptr;
    QPointer<QWidget> m_headerActions;
    QPointer<QWidget> m_titleWidget;
    std::function<QWidget *(QWidget *)> m_wrapConversation;
    std::function<void(const ChatMedia &)> m_mediaTapHandler;
    QPointer<QWidget> m_bottomStrip;
    QWidget *m_body = nullptr;
    chat::ChatView *m_chat = nullptr;
    QPointer<QWidget> m_confirmation;
    QTextDocument m_input;
    std::function<void()> m_attachHandler;
    std::function<void(MessengerIntegrations)> m_mediaPopupOpener;
    bool m_isMediaPopupOpen = false;
    bool m_isCrmStripShown = false;
    bool m_finished = false;
};

} // namespace telvana
