/*
 * Draws the messenger state as one page of a stacked layout and opens dialog chats as named routes
 * on the navigator. States come in through render(), one-off notices through present(), and user
 * actions leave through m_send. The last drawn state is kept in m_previous, which turns a tile's
 * index into a dialog and tells a new error from a repeated one. A chat reports back through its
 * done callback, which removes the route and then sends the close or the transfer.
 */
#include "bloc/messenger/messenger_view.h"

#include "bloc/messenger/components/loaded_view.h"
#include "bloc/messenger/components/no_vrok_id_view.h"
#include "bloc/messenger/messenger_bloc.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/styles.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
constexpr int kPagePadding = 16;
} // namespace

// Stands in for a chat page and offers just its ways out: close, transfer and cancel. Each one
// ends in finish(); the transfer button is there only when a hand-over picker was given.
MessengerDialogPlaceholderPage::MessengerDialogPlaceholderPage(
    const MessengerDialog &dialog, Done done, HandOverPicker handOver, QWidget *parent)
    : QWidget(parent)
    , m_done(std::move(done))
{
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(kPagePadding);
    auto *title = new QLabel(dialog.dialogName(), this);
    TextStyle { .size = styles::getFontSizeExtraLarge(), .weight = 600 }.applyTo(title);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addStretch(1);
    auto *close = new PrimaryButton(
        translate("Close dialog"),
        [this] {
            finish(MessengerPopResult { MessengerPopAction::CloseDialog, {}, {} });
        },
        0, styles::getFontSizeMedium(), 500, this);
    column->addWidget(close);
    if (handOver) {
        // The picker answers through a callback that may come after this page is gone, so both
        // lambdas hold a guarded pointer instead of this.
        QPointer<MessengerDialogPlaceholderPage> self(this);
        const QString dialogId = dialog.id;
        auto *transfer = new SecondaryButton(
            translate("Transfer dialog"),
            [self, handOver, dialogId] {
                if (!self)
                    return;
                handOver(self, dialogId, [self](QString toManagerId, QString message) {
                    if (self)
                        self->finish(MessengerPopResult {
                            MessengerPopAction::TransferDialog, std::move(toManagerId), std::move(message) });
                });
            },
            0, styles::getFontSizeMedium(), 500, this);
        column->addWidget(transfer);
    }
    // An empty result means going back: the route is removed and no event is sent.
    auto *back = new CancelButton(
        translate("Cancel"), [this] { finish(std::nullopt); }, 0, styles::getFontSizeMedium(), 500, this);
    column->addWidget(back);
}

void MessengerDialogPlaceholderPage::finish(std::optional<MessengerPopResult> result)
{
    // The callback is taken out of the member before it runs. It removes this page's route, so the
    // member must not be needed afterwards, and a second press finds it empty and reports nothing.
    auto done = std::exchange(m_done, nullptr);
    if (done)
        done(std::move(result));
}

MessengerView::MessengerView(MessengerBloc *bloc, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
{
    QPointer<MessengerBloc> guarded(bloc);
    // The sink outlives neither check: events are dropped once the bloc is destroyed or closed.
    m_send = [guarded](const MessengerEvent &event) {
        if (guarded && !guarded->isClosed())
            guarded->add(event);
    };
    // Needs m_send to be set already, because build() copies it into the button callbacks.
    build();
    bloc->subscribe(this, [this](const MessengerState &state) { render(state); });
    bloc->subscribePresentation(this, [this](const MessengerPresentationEvent &event) { present(event); });
    // Draws the state the bloc already holds, so the page need not wait for the next change.
    render(bloc->state());
}

// Without a bloc nothing is subscribed here: the owner passes states to render() and events to
// present(), and the loading page stays until the first state comes.
MessengerView::MessengerView(MessengerEventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
{
    build();
}

MessengerView::~MessengerView() = default;

// Pushing a chat and removing it must use the same name; id "42" gives "MessengerDialogView:42".
QString MessengerView::dialogRouteName(const QString &dialogId)
{
    return QStringLiteral("MessengerDialogView:") + dialogId;
}

void MessengerView::build()
{
    setObjectName(QStringLiteral("MessengerView"));
    m_stack = new QStackedLayout(this);
    m_loading = new LoadingView(this);
    m_stack->addWidget(m_loading);
    auto send = m_send;
    m_loaded = new LoadedView(
        [send] {
            if (send)
                send(MessengerGetFreeDialogEvent {});
        },
        [this](int index) {
            // The index refers to the list last drawn, so it is looked up in m_previous and
            // checked against its size: with three open dialogs 0 to 2 open a chat and 3 is
            // ignored.
            const auto *loaded = m_previous ? loadedMessenger(*m_previous) : nullptr;
            if (loaded && index >= 0 && index < loaded->openedDialogs.size())
                _openMessengerDialogChat(loaded->openedDialogs[index]);
        },
        this);
    m_stack->addWidget(m_loaded);
    m_stack->setCurrentWidget(m_loading);
}

bool MessengerView::showsLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

void MessengerView::render(const MessengerState &state)
{
    // Must be read before m_previous is overwritten on the next line, or each error would look
    // like a repeat and its snack bar would not show.
    const bool wasError = m_previous && std::holds_alternative<MessengerErrorState>(*m_previous);
    m_previous = state;
    if (std::holds_alternative<MessengerLoadingState>(state)) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (const auto *error = std::get_if<MessengerErrorState>(&state)) {
        // The page is built on the first error and reused for later ones; its reload button asks
        // for a load with no data attached.
        if (!m_error) {
            auto send = m_send;
            m_error = new ErrorPage(
                QStringLiteral(
                    "An error occurred while retrieving data. Please reload your data using the button below."),
                [send] {
                    if (send)
                        send(MessengerLoadEvent {});
                },
                this);
            m_stack->addWidget(m_error);
        }
        m_stack->setCurrentWidget(m_error);
        if (!wasError) {
            QPointer<MessengerView> self(this);
            const QString message = error->message;
            // Waits for the next turn of the event loop, since render() also runs from the
            // constructor, before the view can be on screen. The text is copied because the state
            // may be gone by then.
            QTimer::singleShot(0, this, [self, message] {
                if (self)
                    SnackBarAlert::show(self, message);
            });
        }
        return;
    }
    if (const auto *none = std::get_if<MessengerNoVrokIdState>(&state)) {
        if (!m_noVrokId) {
            m_noVrokId = new NoVrokIdView(none->projectId, this);
            m_stack->addWidget(m_noVrokId);
        }
        m_stack->setCurrentWidget(m_noVrokId);
        return;
    }
    // The other three alternatives have returned above, so std::get cannot throw here; a new state
    // type needs its own branch before this line.
    m_loaded->render(std::get<MessengerLoadedState>(state));
    m_stack->setCurrentWidget(m_loaded);
}

void MessengerView::present(const MessengerPresentationEvent &event)
{
    if (const auto *notice = std::get_if<MessengerPresentationNotification>(&event)) {
        if (notice->type == MessengerNoticeType::info)
            SnackBarInfo::show(this, notice->message);
        else
            SnackBarAlert::show(this, notice->message);
        return;
    }
    const auto &closed = std::get<MessengerDialogAutoClosed>(event);
    // Only that dialog's own chat goes, wherever it lies; nothing when it is not open.
    Navigator *navigator = Navigator::of(this);
    // The message is shown only when a chat was really removed.
    if (!navigator || !navigator->removeRoute(dialogRouteName(closed.dialogId)))
        return;
    SnackBarAlert::show(this, closed.message);
}

void MessengerView::_openMessengerDialogChat(const MessengerDialog &dialog)
{
    if (m_send)
        m_send(MessengerOpenDialogChatEvent { dialog.id });
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const QString dialogId = dialog.id; // always the opened tile's, never the result's
    const QString routeName = dialogRouteName(dialogId);
    QPointer<MessengerView> self(this);
    QPointer<Navigator> nav(navigator);
    // Run by the page when it finishes. The route goes first, even if this view no longer exists;
    // the event follows only for a real result. The ids are captured by value, as the page may be
    // gone by then.
    auto done = [self, nav, dialogId, routeName](std::optional<MessengerPopResult> result) {
        if (nav)
            nav->removeRoute(routeName);
        if (!self || !result || !self->m_send)
            return;
        // Any action other than CloseDialog is sent as a transfer.
        if (result->action == MessengerPopAction::CloseDialog)
            self->m_send(MessengerCloseDialogEvent { dialogId });
        else
            self->m_send(MessengerTransferDialogEvent { dialogId, result->toManagerId, result->message });
    };
    // An SMS dialog opens in the SMS chat: its segment count, limit and sending number.
    QWidget *page = dialog.isSmsMessengerDialog() && m_openSmsChat ? m_openSmsChat(dialog, done) : nullptr;
    if (page) {
        // built by the opener
    } else if (m_dialogChatRepositories && m_bloc) {
        // The real chat needs both the repositories and the bloc, whose user goes into its
        // arguments; with either one absent the placeholder is used.
        auto *chat
            = new MessengerDialogChatView(MessengerDialogArgs { dialog, m_bloc->user() }, *m_dialogChatRepositories);
        chat->setDone(done);
        if (m_decorateDialogChat)
            m_decorateDialogChat(chat);
        page = chat;
    } else {
        page = new MessengerDialogPlaceholderPage(dialog, done, m_handOver);
    }
    // However the chat goes (result, back, window close, auto-close), the dialog is no longer on screen.
    QPointer<MessengerBloc> bloc = m_bloc;
    // Connected without a context object, so the bloc is still told when this view is destroyed
    // before the page.
    connect(page, &QObject::destroyed, [bloc, dialogId] {
        if (bloc && !bloc->isClosed())
            bloc->dialogScreenClosed(dialogId);
    });
    // Pushed last, with the done callback and the destroyed handler already in place.
    navigator->push(page, routeName);
}

} // namespace telvana
