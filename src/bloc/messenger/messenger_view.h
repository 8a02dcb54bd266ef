#pragma once

#include "bloc/messenger/messenger_event.h"
#include "bloc/messenger/messenger_presentation_event.h"
#include "bloc/messenger/messenger_state.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedLayout;

namespace telvana
{

class ErrorPage;
class LoadedView;
class MessengerBloc;
class NoVrokIdView;

using MessengerEventSink = std::function<void(const MessengerEvent &)>;

// Until the dialog chat exists: a page with the dialog's title that closes
// with a close or a hand-over result, or with none (back).
class MessengerDialogPlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<MessengerPopResult>)>;
    // Picks the colleague for a hand-over (the contact book's hand-over sheet)
    // and calls back with their messenger id and the accompanying text.
    using HandOverPicker
        = std::function<void(QWidget *context, const QString &dialogId, std::function<void(QString, QString)> picked)>;
    MessengerDialogPlaceholderPage(
        const MessengerDialog &dialog, Done done, HandOverPicker handOver = {}, QWidget *parent = nullptr);
    void finish(std::optional<MessengerPopResult> result);

private:
    Done m_done;
};

// Tab 0 of the main page: the queue with "Take a dialog" over the open
// dialogs; opens a dialog's chat and turns its result into a close or a
// hand-over.
class MessengerView : public QWidget
{
    Q_OBJECT
public:
    explicit MessengerView(MessengerBloc *bloc, QWidget *parent = nullptr);
    // Draws what it is given and sends input to `send` (tests, gallery).
    explicit MessengerView(MessengerEventSink send, QWidget *parent = nullptr);
    ~MessengerView() override;

    void render(const MessengerState &state);
    void present(const MessengerPresentationEvent &event);

    // Where a dialog's hand-over picks the colleague; without one the
    // stand-in chat offers no hand-over.
    void setHandOverPicker(MessengerDialogPlaceholderPage::HandOverPicker picker) { m_handOver = std::move(picker); }
    // With the repositories a dialog opens in its chat screen; without them
    // (a view that only draws) in the stand-in page.
    void setDialogChatRepositories(std::optional<MessengerDialogChatRepositories> repositories)
    {
        m_dialogChatRepositories = std::move(repositories);
    }
    // Called with every dialog chat screen this view opens, before it is shown
    // (where the dialog's extra components are placed into it).
    void setDialogChatDecorator(std::function<void(MessengerDialogChatView *)> decorate)
    {
        m_decorateDialogChat = std::move(decorate);
    }

    // Builds the SMS chat page of an SMS dialog; `done` ends it with a close
    // or a hand-over. Without one an SMS dialog opens like any other.
    using SmsChatOpener
        = std::function<QWidget *(const MessengerDialog &dialog, MessengerDialogPlaceholderPage::Done done)>;
    void setSmsChatOpener(SmsChatOpener open) { m_openSmsChat = std::move(open); }

    // The route name of a dialog's chat.
    static QString dialogRouteName(const QString &dialogId);

    LoadedView *loadedView() const { return m_loaded; }
    ErrorPage *errorPage() const { return m_error; }
    NoVrokIdView *noVrokIdView() const { return m_noVrokId; }
    bool showsLoading() const;

private:
    void build();
    void _openMessengerDialogChat(const MessengerDialog &dialog);

    QPointer<MessengerBloc> m_bloc;
    MessengerEventSink m_send;
    std::optional<MessengerState> m_previous;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    ErrorPage *m_error = nullptr;
    LoadedView *m_loaded = nullptr;
    NoVrokIdView *m_noVrokId = nullptr;
    MessengerDialogPlaceholderPage::HandOverPicker m_handOver;
    std::optional<MessengerDialogChatRepositories> m_dialogChatRepositories;
    std::function<void(MessengerDialogChatView *)> m_decorateDialogChat;
    SmsChatOpener m_openSmsChat;
};

} // namespace telvana
