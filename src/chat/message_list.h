#pragma once

#include "chat/chat_options.h"
#include "chat/message_row.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QCoroTask>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace telvana::chat {

class ChatImages;
class RemoteImageLoader;

// The conversation as a list model: row 0 is the oldest message at the top,
// the last row the newest at the bottom (the messages come newest first).
class MessageListModel : public QAbstractListModel {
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
class MessageRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    MessageRowDelegate(MessageList *list, MessageListModel *model, MessageRowRenderer *renderer);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    const RowGeometry &geometry(int row) const;
    void invalidate();
    void invalidateRow(int row);

private:
    MessageList *m_list;
    MessageListModel *m_model;
    MessageRowRenderer *m_renderer;
    mutable std::vector<std::optional<RowGeometry>> m_cache;
    mutable int m_cacheWidth = -1;
};

// The view: pixel scrolling, rows at the bottom when they do not fill it.
class ChatListView : public QListView {
    Q_OBJECT
public:
    explicit ChatListView(QWidget *parent = nullptr);
    int contentHeight() const { return contentsSize().height(); }

protected:
    void updateGeometries() override;
};

// The scrolling list of messages with date separators, the load-earlier
// trigger at the top (oldest end) and the scroll-to-bottom button.
class MessageList : public QWidget {
    Q_OBJECT
public:
    MessageList(ChatUserPtr currentUser, const MessageOptions &messageOptions,
                const MessageListOptions &listOptions, QWidget *parent = nullptr);
    ~MessageList() override;

    void setMessages(const QList<ChatMessage> &messages);
    const QList<ChatMessage> &messages() const { return m_model->messages(); }
    void setMessageOptions(const MessageOptions &options);
    void setListOptions(const MessageListOptions &options) { m_listOptions = options; }

    // "Now" for the separator texts (tests and the gallery fix it).
    void setClock(std::function<QDateTime()> clock);
    RowEnvironment environment() const;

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
    bool m_isLoadingEarlier = false;
    bool m_scrollToBottomVisible = false;
    QPoint m_pressPoint;
};

} // namespace telvana::chat
