/*
 * Shows one dialog as an app bar above a body that is a loading view, an error page or the chat.
 * States arrive in render, which refreshes the bar and swaps or updates the body; user actions
 * leave as events through m_dispatch, which leads to a bloc owned here or to a function given by
 * the caller. One-off notices come in through present. Callbacks that may run after the widget is
 * gone hold a QPointer to it and test it first. build() has to run before the first state, since
 * render relies on the widgets it creates.
 */
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"

#include "bloc/messenger_dialog_chat/components/dialog_style_widget.h"
#include "chat/chat_view.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/buttons/close_dialog_button.h"
#include "ui/buttons/custom_button.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/dialog_appbar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

constexpr double kDialogButtonWidth = 160;
// The title's inset from the bar's edges, as the dialog's title block has it.
constexpr int kTitleSideInset = 10;

// Completes the chat view's paging wait when the state object completes the completer.
class CompletionSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    // The class has Q_OBJECT inside a .cpp file, which is why the .moc file is included at the
    // very end; without it the signal has no definition.
    void done();
};

// Null when no state has arrived or when it is not a loaded one. The pointer leads into the given
// optional, so it must not be used after render has assigned a new state.
const MessengerDialogLoadedState *loadedOf(const std::optional<MessengerDialogState> &state)
{
    return state ? std::get_if<MessengerDialogLoadedState>(&*state) : nullptr;
}

} // namespace

// Decides whether the strip under the title is open; the first rule that applies wins. Example: a
// "chat" dialog that needs an introduction and has neither name nor phone opens by the second
// rule. Once the contact request has succeeded, that rule drops out, the third does not cover
// "chat", the last needs a phone, and the bar closes.
bool messengerDialogAppBarExpanded(
    const MessengerDialogState &state, const MessengerDialogArgs &args, bool isCrmStripShown)
{
    const auto *loaded = std::get_if<MessengerDialogLoadedState>(&state);
    if (!loaded)
        return false;
    const MessengerDialogChat &chat = loaded->dialog;
    // Only the presence of the list counts, so an empty list of links opens the bar as well.
    if (loaded->crmEntity && isCrmStripShown)
        return true;
    if (!loaded->isSuccessRequestContactDetails && chat.needIntroduce && chat.fio.isEmpty() && chat.phone.isEmpty())
        return true;
    // Outside the "chat" integration a missing phone number alone is reason enough.
    if (args.dialog.integrationName != u"chat" && chat.phone.isEmpty())
        return true;
    // What remains is a known phone for a user who may pass contacts on to the CRM.
    return !args.user.disableRequestContactsDataToCRM && args.user.crmIntegrationEnabled && !chat.phone.isEmpty();
}

// Picks the name in order of preference: the mini CRM card, the name in the dialog, then the name
// the dialog was opened with. With an empty card name and a dialog name of "Ann", the title is
// "Ann". A phone is given only for a loaded dialog.
MessengerDialogTitle messengerDialogTitle(const MessengerDialogState &state, const MessengerDialogArgs &args)
{
    MessengerDialogTitle title;
    const auto *loaded = std::get_if<MessengerDialogLoadedState>(&state);
    if (!loaded) {
        title.name = args.dialog.dialogName();
        return title;
    }
    // The card counts only for users without CRM integration.
    if (!args.user.crmIntegrationExists && loaded->clientMiniCrm && !loaded->clientMiniCrm->fullName.isEmpty())
        title.name = loaded->clientMiniCrm->fullName;
    else if (!loaded->dialog.fio.isEmpty())
        title.name = loaded->dialog.fio;
    else
        title.name = args.dialog.dialogName();
    if (!loaded->dialog.phone.isEmpty())
        title.phone = TransformerHelper::prettyDirectionTransformer(loaded->dialog.phone);
    return title;
}

// Asked twice: showChat uses it to leave out the attach callback, and attach() checks again
// because it can be reached by other routes.
bool messengerDialogTakesAttachments(MessengerIntegrations integration)
{
    return integration != MessengerIntegrations::sms && integration != MessengerIntegrations::unknown;
}

// Builds the view together with its own bloc. The lifecycle and internet pointers may be null and
// then fall back to the application-wide objects; the other repositories are dereferenced and must
// be set.
MessengerDialogChatView::MessengerDialogChatView(
    MessengerDialogArgs args, const MessengerDialogChatRepositories &repositories, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
{
    m_bloc = createBloc<MessengerDialogChatBloc>(m_args.dialog.id, m_args.dialog.phone, m_args.dialog.integration(),
        *repositories.users, *repositories.messenger, *repositories.media, *repositories.events, *repositories.miniCrm,
        *repositories.insideInfo, *repositories.settings,
        repositories.lifecycle ? *repositories.lifecycle : appLifecycle(),
        repositories.internet ? *repositories.internet : appInternetChecker());
    // A weak pointer, because a copy of the dispatch function may be called after the bloc has
    // gone or while it is closing.
    QPointer<MessengerDialogChatBloc> guarded(m_bloc.get());
    m_dispatch = [guarded](const MessengerDialogEvent &event) {
        if (guarded && !guarded->isClosed())
            guarded->add(event);
    };
    // Widgets first, then the subscriptions that draw into them, and the start event last, so that
    // no state or notice it causes is missed.
    build();
    m_bloc->subscribe(this, [this](const MessengerDialogState &state) { render(state); });
    m_bloc->subscribePresentation(this, [this](const MessengerDialogPresentationEvent &event) { present(event); });
    m_bloc->add(MessengerDialogStartEvent {});
}

// Works without a bloc: events go to the given function, and states have to be handed to render
// from outside.
MessengerDialogChatView::MessengerDialogChatView(MessengerDialogArgs args, Dispatch dispatch, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_dispatch(std::move(dispatch))
{
    build();
}

MessengerDialogChatView::~MessengerDialogChatView()
{
    // Ownership passes to closeAndDestroy, so the bloc can be closed before it is destroyed. The
    // second constructor leaves m_bloc empty.
    if (m_bloc)
        closeAndDestroy(std::move(m_bloc));
}

void MessengerDialogChatView::dispatch(const MessengerDialogEvent &event)
{
    if (m_dispatch)
        m_dispatch(event);
}

// Creates the fixed parts once: title, action row, strip holder and a loading body. Several
// setters later find these parts through parent widgets, layout types and object names, so changes
// here must be matched there.
void MessengerDialogChatView::build()
{
    setObjectName(routeName());
    // A plain child QWidget does not paint its palette's window colour without this.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *titleView = new QWidget;
    auto *titleColumn = new QVBoxLayout(titleView);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    // The title before the dialog's own title block arrives, drawn as that
    // block draws it: inset from the edge, the name large on one line, the
    // phone under it in grey.
    auto *ownTitle = new QWidget(titleView);
    auto *ownColumn = new QVBoxLayout(ownTitle);
    ownColumn->setContentsMargins(kTitleSideInset, 0, kTitleSideInset, 0);
    ownColumn->setSpacing(0);
    m_titleName = new ElidedLabel(QString(), ownTitle);
    m_titleName->setObjectName(QStringLiteral("dialogTitleName"));
    m_titleName->setFont(dialog_style::sized(m_titleName->font(), styles::getFontSizeLarge()));
    m_titleName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ownColumn->addWidget(m_titleName);
    m_titlePhone = new ElidedLabel(QString(), ownTitle);
    m_titlePhone->setObjectName(QStringLiteral("dialogTitlePhone"));
    m_titlePhone->setFont(dialog_style::sized(m_titlePhone->font(), styles::getFontSizeMedium()));
    QPalette phonePalette = m_titlePhone->palette();
    phonePalette.setColor(QPalette::WindowText, AppColors::black60());
    m_titlePhone->setPalette(phonePalette);
    m_titlePhone->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ownColumn->addWidget(m_titlePhone);
    titleColumn->addWidget(ownTitle);

    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("dialogActions"));
    // setHeaderActions casts this layout to QHBoxLayout without a check, so its type must stay.
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPointer<MessengerDialogChatView> self(this);
    m_closeButton = new CloseDialogButton(
        [self] {
            if (self)
                self->askToClose();
        },
        actions);
    m_closeButton->setObjectName(QStringLiteral("dialogCloseButton"));
    row->addWidget(m_closeButton);

    auto *lower = new QWidget;
    // setBottomStrip finds the holder by this name; under another name a given strip would never
    // be placed.
    lower->setObjectName(QStringLiteral("dialogStrip"));
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);

    m_appBar = new DialogAppBar({ actions }, lower, false, titleView, 35, this);
    m_layout->addWidget(m_appBar);
    setBody(new LoadingView);
    rebuildAppBar();
}

// Takes over the given widget by making it a child of the action row and drops the previous one.
// Null brings the built-in close button back.
void MessengerDialogChatView::setHeaderActions(QWidget *actions)
{
    QWidget *row = m_closeButton->parentWidget();
    if (m_headerActions)
        m_headerActions->deleteLater();
    m_headerActions = actions;
    // Given actions carry their own close button: one stands in the bar.
    m_closeButton->setVisible(!actions);
    if (actions) {
        actions->setParent(row);
        static_cast<QHBoxLayout *>(row->layout())->addWidget(actions);
        actions->show();
    }
}

// Puts a custom title above the built-in labels, inside the same column. The labels are only
// hidden by rebuildAppBar, so passing null shows them again.
void MessengerDialogChatView::setTitleWidget(QWidget *title)
{
    QWidget *column = m_titleName->parentWidget();
    if (m_titleWidget)
        m_titleWidget->deleteLater();
    m_titleWidget = title;
    if (title) {
        title->setParent(column);
        // The cast relies on build() giving this column a QVBoxLayout.
        static_cast<QVBoxLayout *>(column->layout())->insertWidget(0, title);
        title->show();
    }
    rebuildAppBar();
}

// Replaces the strip in the lower part of the bar; null removes it, and rebuildAppBar then keeps
// the bar closed.
void MessengerDialogChatView::setBottomStrip(QWidget *strip)
{
    QWidget *lower = m_appBar->findChild<QWidget *>(QStringLiteral("dialogStrip"));
    if (m_bottomStrip)
        m_bottomStrip->deleteLater();
    m_bottomStrip = strip;
    if (strip && lower) {
        strip->setParent(lower);
        lower->layout()->addWidget(strip);
        strip->show();
    }
    rebuildAppBar();
}

void MessengerDialogChatView::setCrmStripShown(bool shown)
{
    m_isCrmStripShown = shown;
    rebuildAppBar();
}

// Derives the whole bar from the last state, the arguments and the custom widgets, so it can be
// called after any of them changes. Before the first state it treats the dialog as loading.
void MessengerDialogChatView::rebuildAppBar()
{
    const MessengerDialogState state = m_state.value_or(MessengerDialogState { MessengerDialogLoadingState {} });
    const MessengerDialogTitle title = messengerDialogTitle(state, m_args);
    m_titleName->setText(title.name);
    m_titleName->setToolTip(title.name);
    m_titleName->setVisible(!m_titleWidget);
    m_titlePhone->setText(title.phone);
    m_titlePhone->setVisible(!m_titleWidget && !title.phone.isEmpty());
    const bool loaded = std::holds_alternative<MessengerDialogLoadedState>(state);
    // Hides the whole action row until the dialog is loaded, whichever close button is in it.
    m_closeButton->parentWidget()->setVisible(loaded);
    // Without a strip there is nothing to open the app bar for.
    m_appBar->setExpanded(m_bottomStrip && messengerDialogAppBarExpanded(state, m_args, m_isCrmStripShown));
}

void MessengerDialogChatView::setBody(QWidget *body)
{
    if (m_body) {
        // Out of the layout it would stay where it was until deleted.
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    // The chat view lived inside the old body. Clearing the pointer makes the next loaded state
    // build a new one.
    m_chat = nullptr;
    m_body = body;
    m_layout->addWidget(body, 1);
}

// Equal states are ignored. Error states compare equal whatever their message, so a repeated
// failure does not rebuild the page.
void MessengerDialogChatView::render(const MessengerDialogState &state)
{
    if (m_state && *m_state == state)
        return;
    // Stored first, because rebuildAppBar and the tap and paging handlers read m_state and not the
    // argument.
    m_state = state;
    rebuildAppBar();
    if (const auto *loaded = std::get_if<MessengerDialogLoadedState>(&state)) {
        showChat(*loaded);
        return;
    }
    if (std::holds_alternative<MessengerDialogErrorState>(state)) {
        QPointer<MessengerDialogChatView> self(this);
        auto *page = new ErrorPage(
            translate("An error occurred while retrieving data. Please reload your data using the button below."),
            [self] {
                if (self)
                    self->dispatch(MessengerDialogLoadEvent {});
            });
        page->setObjectName(QStringLiteral("dialogErrorPage"));
        setBody(page);
        return;
    }
    // This discards an open chat view, but typed text is kept in m_input, which belongs to this
    // widget.
    setBody(new LoadingView);
}

// Updates the existing chat view when there is one and builds it otherwise, so new messages do not
// reset scrolling or input. Callbacks are wired only when the view is built.
void MessengerDialogChatView::showChat(const MessengerDialogLoadedState &loaded)
{
    const bool offersEarlier = !loaded.dialog.isLastMessages;
    QPointer<MessengerDialogChatView> self(this);
    // Left empty when the dialog already holds its last page; an empty function means there is
    // nothing earlier to offer.
    std::function<QCoro::Task<>()> loadEarlier;
    if (offersEarlier) {
        loadEarlier = [self]() -> QCoro::Task<> {
            // The pointer is read only before the first suspension: captures live in the function
            // object and not in the coroutine frame.
            if (self)
                co_await self->loadEarlier();
        };
    }
    if (m_chat) {
        // The same chat: the reader keeps their place, the emoji panel stays.
        m_chat->setMessages(loaded.chatMessages);
        // Replaced only when availability changes: when the last page arrives, the chat still
        // offers earlier messages while the state does not, so the empty function is set.
        if (m_chat->offersEarlier() != offersEarlier)
            m_chat->setOnLoadEarlier(std::move(loadEarlier));
        return;
    }
    chat::ChatView::Args args;
    args.currentUser = loaded.user;
    args.messages = loaded.chatMessages;
    args.inputController = &m_input;
    args.isSms = false;
    args.onSend = [self](const ChatMessage &message, QTextDocument *input) {
        if (input)
            input->clear();
        if (self)
            self->dispatch(MessengerDialogSendTextMessageEvent { message.text });
    };
    args.onTapMedia = [self](const ChatMedia &media) {
        if (self)
            self->tapMedia(media);
    };
    if (messengerDialogTakesAttachments(m_args.dialog.integration())) {
        // Stays unset for channels that take no attachments.
        args.onAttach = [self] {
            if (self)
                self->attach();
        };
    }
    args.onLoadEarlier = std::move(loadEarlier);
    auto *view = new chat::ChatView(std::move(args));
    view->setObjectName(QStringLiteral("dialogChat"));
    // A wrapper may put the chat inside another widget. That widget is the body, while m_chat
    // still points to the chat itself.
    setBody(m_wrapConversation ? m_wrapConversation(view) : view);
    // Has to follow setBody, which resets m_chat to null.
    m_chat = view;
}

// Asks for the page before the oldest message and returns only when the paging handler has
// completed the completer, which keeps the chat's loading indicator on until then. The path is
// completer, queued done() signal, then the co_await below.
QCoro::Task<> MessengerDialogChatView::loadEarlier()
{
    const MessengerDialogLoadedState *loaded = loadedOf(m_state);
    if (!loaded || loaded->chatMessages.isEmpty())
        co_return;
    // The list is newest first, so the last entry is the oldest message. Its service id sits in
    // the custom properties; without a string id there is nothing to page from.
    const Json &properties = loaded->chatMessages.last().customProperties;
    if (!properties.is_object() || !properties.contains("id") || !properties["id"].is_string())
        co_return;
    // Copied out, because dispatching may lead to a new state that invalidates loaded.
    const QString messageId = QString::fromStdString(properties["id"].get<std::string>());
    MessengerDialogCompleter completer;
    auto *signal = new CompletionSignal(this);
    QPointer<CompletionSignal> guard(signal);
    // Always delivered later, also when the completer completes at once.
    completer.onComplete([guard] {
        if (guard)
            QMetaObject::invokeMethod(guard, &CompletionSignal::done, Qt::QueuedConnection);
    });
    // The completer may be completed inside this call. As done() is queued, it still arrives after
    // the co_await has connected to it; a direct emit would be missed.
    dispatch(MessengerDialogLoadMoreEvent { messageId, completer });
    co_await qCoro(signal, &CompletionSignal::done);
    // The signal object is a child of this widget and may be gone on resuming, so no member is
    // touched after the wait.
    if (guard)
        guard->deleteLater();
}

// Shows a notice as a snack bar, or else opens the media pop-up through the opener set from
// outside. Without an opener the request is dropped.
void MessengerDialogChatView::present(const MessengerDialogPresentationEvent &event)
{
    if (const auto *notice = std::get_if<MessengerDialogSnackBarEvent>(&event)) {
        if (notice->type == MessengerDialogSnackBarType::info)
            SnackBarInfo::show(this, notice->message);
        else
            SnackBarAlert::show(this, notice->message);
        return;
    }
    if (m_isMediaPopupOpen || !m_mediaPopupOpener)
        return;
    // Set before the opener runs, so a further request arriving meanwhile does not open a second
    // pop-up.
    m_isMediaPopupOpen = true;
    m_mediaPopupOpener(m_args.dialog.integration());
}

void MessengerDialogChatView::sendText(const QString &text)
{
    m_input.clear();
    dispatch(MessengerDialogSendTextMessageEvent { text });
}

// Only passes the files on. The pop-up opens when MessengerDialogShowMediaPopupEvent comes back to
// present.
void MessengerDialogChatView::addFiles(const QList<PlatformFile> &files, std::optional<AttachmentsType> source)
{
    dispatch(MessengerDialogFilesAddedEvent { files, source });
}

// A handler set from outside replaces the built-in file dialog completely.
void MessengerDialogChatView::attach()
{
    if (!messengerDialogTakesAttachments(m_args.dialog.integration()))
        return;
    if (m_attachHandler) {
        m_attachHandler();
        return;
    }
    const MessengerIntegrations channel = m_args.dialog.integration();
    QStringList patterns;
    // Both spellings are listed because name filters can be case-sensitive: "jpg" gives "*.jpg
    // *.JPG".
    for (const QString &extension : allAllowedExtensions(channel))
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    const QString filter = pickerTitle(channel) + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")");
    QPointer<MessengerDialogChatView> self(this);
    // This call runs its own event loop, during which the widget may be destroyed; self is
    // therefore tested before any member is used again.
    const QStringList chosen = QFileDialog::getOpenFileNames(window(), pickerTitle(channel), QString(), filter);
    if (!self || chosen.isEmpty())
        return;
    QList<PlatformFile> files;
    for (const QString &path : chosen) {
        const QFileInfo info(path);
        files.append(PlatformFile { path, info.fileName(), info.size(), {} });
    }
    addFiles(files, AttachmentsType::files);
}

// A tap handler set from outside takes over entirely. Otherwise the tapped media is traced by its
// id to the item in the loaded dialog, and its condition decides between cancelling and
// downloading.
void MessengerDialogChatView::tapMedia(const ChatMedia &media)
{
    if (m_mediaTapHandler) {
        m_mediaTapHandler(media);
        return;
    }
    const MessengerDialogLoadedState *loaded = loadedOf(m_state);
    if (!loaded || !media.customProperties.is_object() || !media.customProperties.contains("mediaId"))
        return;
    const QString mediaId = QString::fromStdString(media.customProperties["mediaId"].get<std::string>());
    std::optional<MessengerDialogMedia> item;
    for (const MessengerDialogChatMessage &m : loaded->dialog.messages) {
        if (!m.media)
            continue;
        // Neither loop stops at a match, so with a repeated id the last one found is used.
        for (const MessengerDialogMedia &d : *m.media) {
            if (d.id == mediaId)
                item = d;
        }
    }
    if (!item)
        return;
    // Tested first, so a running transfer is cancelled even if the item is also marked as needing
    // a download.
    if (media.isUploading) {
        dispatch(MessengerDialogCancelDownloadEvent { *item });
        return;
    }
    // An item that failed before is requested again by a tap.
    if (media.needsDownload || media.error) {
        dispatch(MessengerDialogDownloadFileEvent { *item });
        return;
    }
    // A downloaded file opens only through the media tap handler, which lets
    // allow-listed kinds through (received_file_opener.h); nothing here opens
    // a file by the desktop's default program.
}

// Asks for confirmation in a dialog shown by the surrounding navigator. Nothing happens without a
// navigator or while a confirmation is already up.
void MessengerDialogChatView::askToClose()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || m_confirmation)
        return;
    auto *dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("closeDialogConfirmation"));
    // The selector names the frame, so the background and rounded corners do not spread to the
    // labels and buttons inside.
    dialog->setStyleSheet(QStringLiteral("#closeDialogConfirmation { background: white; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *title = new QLabel(translate("Are you sure you want to end the conversation?"), dialog);
    TextStyle { .size = styles::getFontSizeLarge(), .weight = 400, .family = QStringLiteral("Open Sans") }.applyTo(
        title);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *buttons = new QHBoxLayout;
    QPointer<MessengerDialogChatView> self(this);
    QPointer<QFrame> guard(dialog);
    // Shared by both buttons. The navigator is looked up from the dialog at the time of the click,
    // so nothing is kept that could have gone by then.
    auto closeConfirmation = [guard] {
        if (guard)
            if (Navigator *n = Navigator::of(guard))
                n->closeRouteOf(guard);
    };
    auto *yes = new PrimaryButton(
        translate("Yes"),
        [self, closeConfirmation] {
            // The confirmation goes first, as finish may lead the owner to remove this view.
            closeConfirmation();
            if (self)
                self->finish(MessengerPopResult { MessengerPopAction::CloseDialog, {}, {} });
        },
        kDialogButtonWidth);
    yes->setObjectName(QStringLiteral("yes"));
    auto *no = new CancelButton(translate("No"), closeConfirmation, kDialogButtonWidth);
    no->setObjectName(QStringLiteral("no"));
    buttons->addWidget(yes);
    buttons->addWidget(no);
    column->addLayout(buttons);
    m_confirmation = dialog;
    navigator->showDialog(dialog);
}

// Reports the result at most once; later calls are ignored, even if no callback was set the first
// time.
void MessengerDialogChatView::finish(std::optional<MessengerPopResult> result)
{
    if (m_finished)
        return;
    m_finished = true;
    // Moved into a local so that the callback survives if it deletes this view; no member is used
    // after the call.
    auto done = std::exchange(m_done, nullptr);
    if (done)
        done(std::move(result));
}

} // namespace telvana

#include "messenger_dialog_chat_view.moc"
