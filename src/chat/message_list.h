#pragma once

#include "chat/chat_options.h"
#include "chat/message_row.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QCoroTask>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace telvana::chat
{

class ChatImages;
class RemoteImageLoader;

// The conversation as a list model: row 0 is the oldest message at the top,
// the last row the newest at the bottom (the messages come newest first).
class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setMessages(const QList<ChatMessage> &messages);
    const QList<ChatMessage> &messages() const { return m_messages; }
    int messageIndexOf(int row) const { return int(m_messages.size()) - 1 - row; }
    int rowOf(int messageIndex) const { return int(m_messages.size()) - 1 - messageIndex; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ChatMessage> m_messages;
};

class MessageList;

// Paints rows through the renderer; their geometry is cached per width.
class MessageRowDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    MessageRowDelegate(MessageList *list, MessageListModel *model, MessageRowRenderer *renderer);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The exact layout of a row (computed on first use and kept).
    const RowGeometry &geometry(int row) const;
    bool hasExactGeometry(int row) const;
    // The height the view uses: the exact one once known, else a quick estimate.
    int height(int row) const;
    void invalidate();
    // The list's and the window's widths: the layouts are redone when either changes.
    void setWidths(int width, int windowWidth);
    // Drops a row's layout; it is laid out again when next asked for.
    void forgetRow(int row);
    // After the conversation changed: keeps the layouts of the messages whose
    // row (the message and both neighbours) did not change; the rest are redone.
    void messagesChanged(const QList<ChatMessage> &before, const QList<ChatMessage> &after);

private:
    struct Slot {
        std::unique_ptr<RowGeometry> exact;
        int estimate = -1;
    };
    // Indexed by message (0 = newest), so that older history appended keeps the slots.
    Slot &slot(int row) const;

    MessageList *m_list;
    MessageListModel *m_model;
    MessageRowRenderer *m_renderer;
    mutable std::vector<Slot> m_cache;
    mutable int m_cacheWidth = -1;
    mutable int m_cacheWindowWidth = -1;
};

// The view: pixel scrolling, rows at the bottom when they do not fill it.
class ChatListView : public QListView
{
    Q_OBJECT
public:
    explicit ChatListView(QWidget *parent = nullptr);
    int contentHeight() const { return contentsSize().height(); }

protected:
    void updateGeometries() override;
};

// The scrolling list of messages with date separators, the load-earlier
// trigger at the top (oldest end) and the scroll-to-bottom button.
class MessageList : public QWidget
{
    Q_OBJECT
public:
    MessageList(ChatUserPtr currentUser, const MessageOptions &messageOptions, const MessageListOptions &listOptions,
        QWidget *parent = nullptr);
    ~MessageList() override;

    void setMessages(const QList<ChatMessage> &messages);
    const QList<ChatMessage> &messages() const { return m_model->messages(); }
    void setMessageOptions(const MessageOptions &options);
    void setListOptions(const MessageListOptions &options) { m_listOptions = options; }
    const MessageListOptions &listOptions() const { return m_listOptions; }

    // "Now" for the separator texts (tests and the gallery fix it).
    void setClock(std::function<QDateTime()> clock);
    // Whether an environment reads the clock: a height estimate needs no
    // "now", and reading the local time of day for each of thousands of rows
    // costs a look at the time zone each.
    enum class Clock { read, unread };
    RowEnvironment environment(Clock clock = Clock::read) const;
    int layoutWidth() const;
    int windowWidth() const;

    // Distance from the newest end in pixels (0 at the newest message).
    int position() const;
    void setPosition(int position);
    void scrollToNewest(bool animated = true);

    bool isLoadingEarlier() const { return m_isLoadingEarlier; }
    bool isScrollToBottomVisible() const { return m_scrollToBottomVisible; }

    ChatListView *view() const { return m_view; }
    MessageListModel *model() const { return m_model; }
    MessageRowDelegate *rowDelegate() const { return m_delegate; }
    MessageRowRenderer *renderer() const { return m_renderer.get(); }
    RemoteImageLoader *remoteImages() const { return m_remote; }
    int animationStep() const { return m_animationStep; }
    // Puts the text of the message bubble under a view point on the clipboard
    // (its selected part when it has one); false when there is no text there.
    bool copyTextAt(QPoint viewportPoint);
    // The part of one message's text the reader selected with the mouse.
    int selectedMessage() const { return m_selectedMessage; }
    QString selectedText() const;
    TextSelection selectionOf(int messageIndex) const;
    void clearSelection();
    // Puts the selected text on the clipboard; false without a selection.
    bool copySelection();
    // The view rectangle of a message row (by its index, 0 = newest).
    QRect rowRect(int messageIndex) const;

Q_SIGNALS:
    // The list area was clicked: the input gives up the focus.
    void listTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onScroll();
    QCoro::Task<> loadEarlier();
    void setScrollToBottomVisible(bool visible);
    void layoutOverlays();
    void updateAnimation();
    void handleClick(QPoint viewportPoint);
    void updateCursor(QPoint viewportPoint);
    // The text position under a view point within the given message's row.
    int textPositionIn(int messageIndex, QPoint viewportPoint) const;
    // Lays out exactly the rows in and near the view; when their heights differ
    // from the estimates, the view is laid out again at the same distance from
    // the newest end.
    void measureVisibleRows();

    ChatUserPtr m_currentUser;
    MessageListOptions m_listOptions;
    std::unique_ptr<MessageRowRenderer> m_renderer;
    RemoteImageLoader *m_remote;
    ChatImages *m_images;
    MessageListModel *m_model;
    MessageRowDelegate *m_delegate;
    ChatListView *m_view;
    QWidget *m_loadingBar;
    QWidget *m_scrollToBottom;
    QPropertyAnimation *m_scrollAnimation;
    QTimer m_animationTimer;
    int m_animationStep = 0;
    std::function<QDateTime()> m_clock;
    QLocale m_locale; // the app's language, for the separators
    bool m_isLoadingEarlier = false;
    bool m_scrollToBottomVisible = false;
    bool m_measuring = false;
    bool m_hasIndeterminate = false; // a media of the conversation shows a turning ring
    int m_scrollBarWidth = 0;
    QPoint m_pressPoint;
    bool m_selecting = false; // the left button went down on a text and is held
    int m_selectedMessage = -1;
    int m_selectionAnchor = 0;
    int m_selectionCursor = 0;
};

} // namespace telvana::chat
