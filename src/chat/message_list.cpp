/*
 * Shows a conversation as a list that holds its place relative to the newest end. The model maps
 * rows to messages, the delegate caches each message's layout and paints it through the renderer,
 * and MessageList handles scrolling, loading, clicks, selection and copying. Row heights begin as
 * estimates and become exact near the visible area. Where the place must survive a new layout, the
 * order is fixed: read position(), block the scroll bar's signals, lay out, then set the position.
 * One timer drives the animations and runs only while something needs it.
 */
#include "chat/message_list.h"

#include "chat/chat_images.h"
#include "chat/chat_style.h"
#include "chat/remote_image_loader.h"
#include "services/localization.h"
#include "ui/url_opener.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace telvana::chat
{

// ---- model ----

void MessageListModel::setMessages(const QList<ChatMessage> &messages)
{
    beginResetModel();
    m_messages = messages;
    endResetModel();
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    // Rows and messages are numbered separately, so each access to a message goes through
    // messageIndexOf().
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_messages.at(messageIndexOf(index.row())).text;
    return {};
}

// ---- delegate ----

MessageRowDelegate::MessageRowDelegate(MessageList *list, MessageListModel *model, MessageRowRenderer *renderer)
    : QAbstractItemDelegate(list)
    , m_list(list)
    , m_model(model)
    , m_renderer(renderer)
{
}

void MessageRowDelegate::invalidate()
{
    m_cache.clear();
}

// A layout holds only for the widths it was made with, so a change of either drops the whole
// cache, while the same pair keeps it. Call this before doItemsLayout(), which asks sizeHint() for
// the width and heights.
void MessageRowDelegate::setWidths(int width, int windowWidth)
{
    if (width == m_cacheWidth && windowWidth == m_cacheWindowWidth)
        return;
    m_cache.clear();
    m_cacheWidth = width;
    m_cacheWindowWidth = windowWidth;
}

// Slots are stored by message index, not by row. A cache whose size differs from the model's is
// emptied first, so a returned reference holds only until the cache is next cleared or resized.
MessageRowDelegate::Slot &MessageRowDelegate::slot(int row) const
{
    if (m_cache.size() != size_t(m_model->rowCount())) {
        m_cache.clear();
        m_cache.resize(size_t(m_model->rowCount()));
    }
    return m_cache[size_t(m_model->messageIndexOf(row))];
}

void MessageRowDelegate::forgetRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        slot(row) = Slot {};
}

// Carries layouts over to a new list where the message and both its neighbours are unchanged, as a
// row is laid out with the whole list at hand. Appending one message to ten keeps indexes 0 to 8;
// index 9 is laid out again because it gained a neighbour. Matching is by index, so an insert at
// the front shifts everything and keeps little.
void MessageRowDelegate::messagesChanged(const QList<ChatMessage> &before, const QList<ChatMessage> &after)
{
    std::vector<Slot> kept(size_t(after.size()));
    // Another size means the cache was cleared or not filled for the old list, so there is nothing
    // to carry over.
    if (m_cache.size() == size_t(before.size())) {
        const auto same = [&](qsizetype i) {
            // An index outside both lists counts as unchanged, which lets the first and last
            // messages keep their slots; one that exists in just one list counts as changed.
            return i < 0
                || (i < before.size() && i < after.size() ? before[i] == after[i]
                                                          : i >= before.size() && i >= after.size());
        };
        const qsizetype common = qMin(before.size(), after.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (same(i) && same(i - 1) && same(i + 1))
                kept[size_t(i)] = std::move(m_cache[size_t(i)]);
        }
    }
    m_cache = std::move(kept);
}

bool MessageRowDelegate::hasExactGeometry(int row) const
{
    return slot(row).exact != nullptr;
}

// Laid out on first use and then kept. The reference dies when the slot is dropped, by
// forgetRow(), invalidate() or new widths, so don't hold it across those.
const RowGeometry &MessageRowDelegate::geometry(int row) const
{
    Slot &s = slot(row);
    if (!s.exact)
        s.exact = std::make_unique<RowGeometry>(
            m_renderer->layout(m_model->messages(), m_model->messageIndexOf(row), m_list->environment()));
    return *s.exact;
}

// Prefers the exact height and otherwise an estimate made once per slot, because a layout pass
// asks for the height of every row and laying them all out in full would be slow. The answer for a
// row can therefore change once geometry() has run.
int MessageRowDelegate::height(int row) const
{
    Slot &s = slot(row);
    if (s.exact)
        return s.exact->height;
    if (s.estimate < 0)
        s.estimate = m_renderer->estimateHeight(
            m_model->messages(), m_model->messageIndexOf(row), m_list->environment(MessageList::Clock::unread));
    return s.estimate;
}

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return { m_cacheWidth > 0 ? m_cacheWidth : m_list->layoutWidth(), height(index.row()) };
}

void MessageRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowGeometry &g = geometry(index.row());
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int messageIndex = m_model->messageIndexOf(index.row());
    // The selection is looked up by message index, since that is what the list stores.
    m_renderer->paint(painter, option.rect.topLeft(), m_model->messages(), messageIndex, g, dpr,
        m_list->animationStep(), m_list->selectionOf(messageIndex));
}

// ---- view ----

ChatListView::ChatListView(QWidget *parent)
    : QListView(parent)
{
    setUniformItemSizes(false);
    // Makes the scroll bar count pixels, which position() and the threshold in onScroll() rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // All rows are placed in one pass, so the scroll bar's range is complete when doItemsLayout()
    // returns and a position can be restored at once.
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves would arrive only with a button held and updateCursor() would not
    // follow the mouse.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(24);
}

void ChatListView::updateGeometries()
{
    QListView::updateGeometries();
    // Like a list that starts at its bottom: a short conversation sits on the input bar.
    const int available = height() - 2 * frameWidth();
    // Measured from the view's own height, since the viewport is already shortened by the margin.
    // A view of 600 with 150 pixels of rows gets 450 above them; a longer list gets 0.
    const int margin = qMax(0, available - contentsSize().height());
    // New margins resize the viewport, which leads back here, so they are set only when they
    // differ.
    if (viewportMargins().top() != margin)
        setViewportMargins(0, margin, 0, 0);
}

// ---- overlays ----

namespace
{

// Shows that earlier messages are loading, as a turning disc or as a segment running along a thin
// track. It has no timer: it reads the list's animation step and is repainted by the list.
class LoadEarlierBar : public QWidget
{
public:
    LoadEarlierBar(MessageList *list, bool circular)
        : QWidget(list)
        , m_list(list)
        , m_circular(circular)
    {
        // The bar lies over the first rows, which should still get their clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    int barHeight() const { return m_circular ? 40 : 3; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = QColor::fromRgba(sendEnabled);
        const int step = m_list->animationStep();
        if (m_circular) {
            const MediaGlyph none { glyph::processing, primary, Qt::white, true, std::nullopt };
            paintGlyphDisc(&painter, QRect(width() / 2 - 16, 4, 32, 32), none, devicePixelRatioF(), step);
            return;
        }
        QColor track = primary;
        track.setAlpha(60);
        painter.fillRect(rect(), track);
        const int segment = qMax(20, width() / 3);
        const int travel = width() + segment;
        // The segment enters from beyond the left edge and leaves at the right. At a width of 300
        // it is 100 long and travels 400, so x runs from -100 to 275 and starts over after 16
        // steps.
        const int x = (step * 25) % travel - segment;
        painter.fillRect(QRect(x, 0, segment, height()), primary);
    }

private:
    MessageList *m_list;
    bool m_circular;
};

class ScrollToBottomButton : public QAbstractButton
{
public:
    explicit ScrollToBottomButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // The disc of 30 has 5 pixels around it for the shadow, 40 in all; layoutOverlays() takes
        // that rim into account.
        setFixedSize(30 + 2 * shadow, 30 + 2 * shadow);
        setFocusPolicy(Qt::NoFocus);
    }
    static constexpr int shadow = 5;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(shadow, shadow, 30, 30);
        painter.setPen(Qt::NoPen);
        // Five faint discs, each smaller than the last, overlap so that the shadow is darkest near
        // the button. They sit one pixel low; the largest reaches 5 pixels below the circle and so
        // just fits the widget.
        for (int i = shadow; i > 0; --i) {
            painter.setBrush(QColor(0, 0, 0, 10));
            painter.drawEllipse(circle.adjusted(-i + 1, -i + 2, i - 1, i));
        }
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawEllipse(circle);
        const QImage arrow = ChatImages::chatIcon("arrow_down", QColor::fromRgba(sendEnabled), 18, devicePixelRatioF());
        painter.drawImage(QRectF(circle.center().x() - 9, circle.center().y() - 9, 18, 18), arrow);
    }
};

// Tells whether the messages themselves need the timer: a sticker with a URL, a media being
// processed, or an upload without a progress value. Media with an error don't count.
bool needsAnimation(const QList<ChatMessage> &messages)
{
    for (const ChatMessage &message : messages) {
        if (!message.medias)
            continue;
        for (const ChatMedia &media : *message.medias) {
            if (media.error)
                continue;
            if (media.isLottie && media.url)
                return true; // a sticker plays
            if (media.isProcessing || (media.isUploading && !media.progress))
                return true;
        }
    }
    return false;
}

} // namespace

// ---- list ----

MessageList::MessageList(ChatUserPtr currentUser, const MessageOptions &messageOptions,
    const MessageListOptions &listOptions, QWidget *parent)
    : QWidget(parent)
    , m_currentUser(std::move(currentUser))
    , m_listOptions(listOptions)
    , m_remote(new RemoteImageLoader(nullptr, this))
    , m_images(new ChatImages(m_remote, this))
    , m_model(new MessageListModel(this))
{
    // Created before the delegate, which keeps the plain pointer to it.
    m_renderer = std::make_unique<MessageRowRenderer>(messageOptions, m_images);
    m_delegate = new MessageRowDelegate(this, m_model, m_renderer.get());
    m_view = new ChatListView(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // Both are watched because mouse and context menu events arrive at the viewport, while key
    // events arrive at the view.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    // Taken from the size hint so that the width is known even while the bar is hidden.
    m_scrollBarWidth = m_view->verticalScrollBar()->sizeHint().width();
    m_loadingBar = new LoadEarlierBar(this, listOptions.circularLoadEarlierIndicator);
    m_loadingBar->hide();
    m_scrollToBottom = new ScrollToBottomButton(this);
    m_scrollToBottom->hide();
    m_scrollAnimation = new QPropertyAnimation(m_view->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(300);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(static_cast<QAbstractButton *>(m_scrollToBottom), &QAbstractButton::clicked, this,
        [this] { scrollToNewest(true); });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Measuring can change the bar's range, which onScroll() then judges by, so it comes
        // first.
        measureVisibleRows();
        onScroll();
    });
    m_animationTimer.setInterval(80);
    connect(&m_animationTimer, &QTimer::timeout, this, [this] {
        // One counter serves the rows and the loading bar, which keeps their animations in step.
        ++m_animationStep;
        m_view->viewport()->update();
        if (m_loadingBar->isVisible())
            m_loadingBar->update();
    });
    connect(m_images, &ChatImages::changed, this, [this](const QString &url) {
        // A picture arrived or failed: its rows take their new size, the view
        // staying where it was from the newest end.
        const QList<ChatMessage> &all = m_model->messages();
        bool changed = false;
        for (int i = 0; i < all.size(); ++i) {
            if (!all[i].medias)
                continue;
            for (const ChatMedia &media : *all[i].medias) {
                // A row without an exact layout has nothing out of date and is measured when it
                // comes near the view.
                if (media.url == url && m_delegate->hasExactGeometry(m_model->rowOf(i))) {
                    // Read before forgetRow(), which throws the old height away.
                    const int before = m_delegate->height(m_model->rowOf(i));
                    m_delegate->forgetRow(m_model->rowOf(i));
                    changed = changed || m_delegate->geometry(m_model->rowOf(i)).height != before;
                    // One match is enough to lay the whole row out again, even if the same picture
                    // appears in it twice.
                    break;
                }
            }
        }
        if (changed) {
            const int kept = position();
            // Signals are held back so that the bar's passing values don't start a measurement or
            // load earlier messages.
            const QSignalBlocker blocker(m_view->verticalScrollBar());
            m_view->doItemsLayout();
            setPosition(kept);
        }
        updateAnimation();
        // Needed even when no height changed, since the picture itself has to appear.
        m_view->viewport()->update();
    });
    m_clock = [] { return QDateTime::currentDateTime(); };
    m_locale = QLocale(Localization::instance().language());
    connect(&Localization::instance(), &Localization::languageChanged, this, [this](const QString &language) {
        m_locale = QLocale(language);
        // The cached layouts were made with the old locale.
        m_delegate->invalidate();
        m_view->doItemsLayout();
        measureVisibleRows();
    });
}

MessageList::~MessageList() = default;

void MessageList::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    // Exact layouts take "now" from the clock, so those made with the old one are dropped.
    m_delegate->invalidate();
    m_view->doItemsLayout();
    measureVisibleRows();
}

// Never below 1, also before the view has a size. A frameless view of 400 with a scroll bar of 14
// gives rows of 386.
int MessageList::layoutWidth() const
{
    // The scroll bar's room is always kept, so that rows do not change width when it comes and goes.
    return qMax(1, m_view->width() - 2 * m_view->frameWidth() - m_scrollBarWidth);
}

int MessageList::windowWidth() const
{
    const QWidget *top = window();
    return top ? top->width() : width();
}

RowEnvironment MessageList::environment(Clock clock) const
{
    RowEnvironment env;
    env.width = layoutWidth();
    const QWidget *top = window();
    env.windowWidth = windowWidth();
    env.windowHeight = top ? top->height() : height();
    // Height estimates pass Clock::unread and leave the time unset, so that estimating a long list
    // does not call the clock for every row.
    if (clock == Clock::read)
        env.now = m_clock ? m_clock() : QDateTime::currentDateTime();
    env.locale = m_locale;
    env.currentUserId = m_currentUser ? m_currentUser->id : QString();
    return env;
}

// Swaps in a new list while keeping the distance from the newest end. The position and the old
// messages have to be read before the model changes, as both are lost afterwards.
void MessageList::setMessages(const QList<ChatMessage> &messages)
{
    const int kept = position();
    {
        const QSignalBlocker blocker(m_view->verticalScrollBar());
        m_delegate->setWidths(layoutWidth(), windowWidth());
        const QList<ChatMessage> before = m_model->messages();
        // A selection stays only on the very same message at the same place.
        if (m_selectedMessage >= 0
            && (m_selectedMessage >= messages.size() || m_selectedMessage >= before.size()
                || !(before[m_selectedMessage] == messages[m_selectedMessage])))
            clearSelection();
        m_model->setMessages(messages);
        // Must follow the model's change and precede the layout: once heights are asked for,
        // slot() would empty a cache of the wrong size, or serve stale slots if the count stayed
        // the same.
        m_delegate->messagesChanged(before, messages);
        m_view->doItemsLayout();
        setPosition(kept);
    }
    // The blocker is gone by now, so the scroll bar's signals work again; the new list may have
    // started or ended animations.
    m_hasIndeterminate = needsAnimation(messages);
    measureVisibleRows();
    updateAnimation();
}

// Replaces estimates by exact heights around the visible rows. Doing so moves rows and may bring
// unmeasured ones into view, so it repeats, at most four times, until no height changes.
// m_measuring turns away nested calls.
void MessageList::measureVisibleRows()
{
    if (m_measuring || m_model->rowCount() == 0)
        return;
    m_measuring = true;
    // Rows well beyond the view are measured too, so that scrolling lays the view out again only now and then.
    const int margin = 10;
    for (int round = 0; round < 4; ++round) {
        const QRect area = m_view->viewport()->rect();
        // A view that has no real height yet shows no rows to measure.
        if (area.height() <= 1)
            break;
        const QModelIndex top = m_view->indexAt(QPoint(1, area.top()));
        const QModelIndex bottom = m_view->indexAt(QPoint(1, area.bottom()));
        // With rows 20 to 30 in view, rows 10 to 40 are measured. Where no row lies at an edge,
        // the first or last row of the list stands in.
        const int first = qMax(0, (top.isValid() ? top.row() : 0) - margin);
        const int last
            = qMin(m_model->rowCount() - 1, (bottom.isValid() ? bottom.row() : m_model->rowCount() - 1) + margin);
        bool changed = false;
        for (int row = first; row <= last; ++row) {
            if (m_delegate->hasExactGeometry(row))
                continue;
            // Must be read first: after geometry() has run, height() returns the exact value and
            // the comparison would find no difference.
            const int guessed = m_delegate->height(row);
            if (m_delegate->geometry(row).height != guessed)
                changed = true;
        }
        // If the estimates were right, no row moves and a new layout would change nothing.
        if (!changed)
            break;
        const int kept = position();
        const QSignalBlocker blocker(m_view->verticalScrollBar());
        m_view->doItemsLayout();
        setPosition(kept);
    }
    m_measuring = false;
    updateAnimation();
}

void MessageList::setMessageOptions(const MessageOptions &options)
{
    m_renderer->setOptions(options);
    m_delegate->invalidate();
    m_view->doItemsLayout();
    measureVisibleRows();
}

// The distance in pixels from the newest end, 0 at the bottom. A value of 700 out of 1000 is
// position 300; when older messages raise the maximum to 1500, setPosition(300) gives 1200 and the
// same rows stay in view.
int MessageList::position() const
{
    const QScrollBar *bar = m_view->verticalScrollBar();
    return bar->maximum() - bar->value();
}

void MessageList::setPosition(int position)
{
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum() - position);
}

void MessageList::scrollToNewest(bool animated)
{
    QScrollBar *bar = m_view->verticalScrollBar();
    // Stopped for a direct jump too, or a running animation would go on moving the bar away from
    // the end.
    m_scrollAnimation->stop();
    if (!animated) {
        bar->setValue(bar->maximum());
        return;
    }
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(bar->maximum());
    m_scrollAnimation->start();
}

QRect MessageList::rowRect(int messageIndex) const
{
    return m_view->visualRect(m_model->index(m_model->rowOf(messageIndex)));
}

void MessageList::onScroll()
{
    const QScrollBar *bar = m_view->verticalScrollBar();
    const int pos = position();
    // A list that fits the view has a maximum of 0 and is at both ends at once, so it does not ask
    // for earlier messages.
    const bool atOldestEnd = bar->maximum() > 0 && bar->value() <= bar->minimum();
    if (atOldestEnd && m_listOptions.onLoadEarlier && !m_isLoadingEarlier) {
        loadEarlier();
        return;
    }
    // In pixels: the button appears once the view is more than 200 away from the newest end.
    setScrollToBottomVisible(pos > 200);
}

// Shows the loading state, waits for the callback and then takes the state back. Everything before
// co_await runs within the call, so m_isLoadingEarlier is set before onScroll() can ask again.
QCoro::Task<> MessageList::loadEarlier()
{
    // The callback is kept in this frame for as long as its task runs.
    const std::function<QCoro::Task<>()> callback = m_listOptions.onLoadEarlier;
    QPointer<MessageList> self(this);
    m_isLoadingEarlier = true;
    m_loadingBar->show();
    m_loadingBar->raise();
    updateAnimation();
    // onScroll() returns right after starting a load and skips its own rule for the button, so it
    // is shown here.
    setScrollToBottomVisible(true);
    co_await callback();
    // The list may be destroyed while the task waits, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    m_isLoadingEarlier = false;
    m_loadingBar->hide();
    updateAnimation();
}

void MessageList::setScrollToBottomVisible(bool visible)
{
    if (m_scrollToBottomVisible == visible)
        return;
    m_scrollToBottomVisible = visible;
    m_scrollToBottom->setVisible(visible);
    // Keeps the button above the view and the loading bar.
    if (visible)
        m_scrollToBottom->raise();
}

// The one place that starts and stops the timer. Call it after a change to any of the three
// conditions; otherwise an animation stands still or the timer runs for nothing.
void MessageList::updateAnimation()
{
    const bool run = m_isLoadingEarlier || m_hasIndeterminate || m_remote->hasLoading();
    if (run && !m_animationTimer.isActive())
        m_animationTimer.start();
    else if (!run)
        m_animationTimer.stop();
}

void MessageList::layoutOverlays()
{
    auto *bar = static_cast<LoadEarlierBar *>(m_loadingBar);
    m_loadingBar->setGeometry(0, 0, width(), bar->barHeight());
    // Places the visible circle, not the widget, 10 pixels above the lower edge: the widget starts
    // at height - 45, the circle 5 further down, and with its 30 it ends at height - 10.
    m_scrollToBottom->move((width() - m_scrollToBottom->width()) / 2,
        height() - 10 - m_scrollToBottom->height() + ScrollToBottomButton::shadow);
}

void MessageList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Read before the view is resized below, which changes the scroll bar's range.
    const int kept = position();
    {
        const QSignalBlocker blocker(m_view->verticalScrollBar());
        m_view->setGeometry(rect());
        m_delegate->setWidths(layoutWidth(), windowWidth());
        m_view->doItemsLayout();
        setPosition(kept);
    }
    measureVisibleRows();
    layoutOverlays();
}

// Handles a click in order of precedence: a link, then a picture that failed to load, which opens
// its address, then the media callback. listTapped is emitted first, also for clicks on empty
// space.
void MessageList::handleClick(QPoint viewportPoint)
{
    Q_EMIT listTapped();
    const QModelIndex index = m_view->indexAt(viewportPoint);
    if (!index.isValid())
        return;
    const RowGeometry &g = m_delegate->geometry(index.row());
    // A row's geometry is relative to its own top left corner, so the point is moved into the row
    // first.
    const QPoint local = viewportPoint - m_view->visualRect(index).topLeft();
    const ChatMessage &message = m_model->messages().at(m_model->messageIndexOf(index.row()));
    if (const TextMatch *link = m_renderer->linkAt(message, g, local)) {
        // A failed launch is the opener's to report; the chat ignores it.
        UrlOpener::launch(this, link->target);
        return;
    }
    const int media = m_renderer->mediaAt(g, local);
    if (media < 0)
        return;
    for (const MediaTile &tile : g.tiles) {
        if (tile.mediaIndex == media && tile.remoteFailed) {
            UrlOpener::launch(this, *message.medias->at(media).url);
            return;
        }
    }
    if (m_renderer->options().onTapMedia)
        m_renderer->options().onTapMedia(message.medias->at(media));
}

bool MessageList::copyTextAt(QPoint viewportPoint)
{
    const QModelIndex index = m_view->indexAt(viewportPoint);
    if (!index.isValid())
        return false;
    const RowGeometry &g = m_delegate->geometry(index.row());
    const QPoint local = viewportPoint - m_view->visualRect(index).topLeft();
    const int messageIndex = m_model->messageIndexOf(index.row());
    const ChatMessage &message = m_model->messages().at(messageIndex);
    const bool onText = g.bubbleRect.contains(local) || (g.autoclosed && g.noticeRect.contains(local));
    if (!onText || message.text.isEmpty())
        return false;
    // A selection in this message takes precedence; one in another message is ignored and the
    // whole text is copied.
    if (messageIndex == m_selectedMessage && !selectionOf(messageIndex).isEmpty())
        return copySelection();
    QGuiApplication::clipboard()->setText(message.text);
    return true;
}

TextSelection MessageList::selectionOf(int messageIndex) const
{
    // The second test covers selectedText(), which passes -1 while nothing is selected and would
    // match here.
    if (messageIndex != m_selectedMessage || m_selectedMessage < 0)
        return {};
    // Dragging backwards puts the cursor before the anchor: anchor 12 and cursor 5 give a start of
    // 5 and a length of 7.
    const int start = qMin(m_selectionAnchor, m_selectionCursor);
    return { start, qAbs(m_selectionCursor - m_selectionAnchor) };
}

QString MessageList::selectedText() const
{
    const TextSelection selection = selectionOf(m_selectedMessage);
    if (selection.isEmpty() || m_selectedMessage >= m_model->messages().size())
        return {};
    return m_model->messages().at(m_selectedMessage).text.mid(selection.start, selection.length);
}

void MessageList::clearSelection()
{
    if (m_selectedMessage < 0)
        return;
    m_selectedMessage = -1;
    m_selectionAnchor = m_selectionCursor = 0;
    m_view->viewport()->update();
}

bool MessageList::copySelection()
{
    const QString text = selectedText();
    // Returning false lets the key event go on to the view, and an empty selection leaves the
    // clipboard as it was.
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

// Takes the message rather than the row under the point, because a drag may leave the row while
// the selection stays in its message. Gives -1 for an index outside the list.
int MessageList::textPositionIn(int messageIndex, QPoint viewportPoint) const
{
    if (messageIndex < 0 || messageIndex >= m_model->messages().size())
        return -1;
    const QModelIndex index = m_model->index(m_model->rowOf(messageIndex));
    const RowGeometry &g = m_delegate->geometry(index.row());
    const QPoint local = viewportPoint - m_view->visualRect(index).topLeft();
    return m_renderer->textPositionAt(m_model->messages().at(messageIndex), g, local);
}

void MessageList::updateCursor(QPoint viewportPoint)
{
    bool pointing = false;
    const QModelIndex index = m_view->indexAt(viewportPoint);
    if (index.isValid()) {
        const RowGeometry &g = m_delegate->geometry(index.row());
        const QPoint local = viewportPoint - m_view->visualRect(index).topLeft();
        const ChatMessage &message = m_model->messages().at(m_model->messageIndexOf(index.row()));
        // Links always show the hand; media show it only when a tap on them has a handler.
        pointing = m_renderer->linkAt(message, g, local) != nullptr
            || (m_renderer->mediaAt(g, local) >= 0 && m_renderer->options().onTapMedia);
    }
    m_view->viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool MessageList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // The selected text to the clipboard with the platform's copy keys.
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy) && copySelection())
            return true;
    }
    if (watched == m_view && event->type() == QEvent::ShortcutOverride) {
        // Ahead of any window shortcut on the same keys while a text is selected.
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
            // Qt asks this way before it runs a shortcut; accepting makes it deliver an ordinary
            // key press, which the branch above turns into a copy.
            event->accept();
            return true;
        }
    }
    if (watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Kept for every button, since the release is compared with it.
            m_pressPoint = mouse->position().toPoint();
            if (mouse->button() != Qt::LeftButton)
                break;
            // A press on a message's text starts selecting in it; anywhere else clears the selection.
            clearSelection();
            const QModelIndex index = m_view->indexAt(m_pressPoint);
            if (!index.isValid())
                break;
            const RowGeometry &g = m_delegate->geometry(index.row());
            const QPoint local = m_pressPoint - m_view->visualRect(index).topLeft();
            if (!g.textRect.contains(local))
                break;
            const int messageIndex = m_model->messageIndexOf(index.row());
            const int position = textPositionIn(messageIndex, m_pressPoint);
            if (position < 0)
                break;
            m_selecting = true;
            m_selectedMessage = messageIndex;
            // Anchor and cursor start equal, which is an empty selection until the mouse moves.
            m_selectionAnchor = m_selectionCursor = position;
            break;
        }
        case QEvent::MouseButtonRelease: {
            const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
            m_selecting = false;
            // Less than 6 pixels, across and down added, is a click: 3 and 2 make 5 and click, 4
            // and 2 make 6 and count as a drag.
            if ((point - m_pressPoint).manhattanLength() < 6) {
                clearSelection();
                handleClick(point);
            }
            break;
        }
        case QEvent::MouseMove: {
            const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
            // The same limit as on release, so that a slightly shaky click does not select a
            // character.
            if (m_selecting && (point - m_pressPoint).manhattanLength() >= 6) {
                const int position = textPositionIn(m_selectedMessage, point);
                if (position >= 0 && position != m_selectionCursor) {
                    m_selectionCursor = position;
                    m_view->viewport()->update();
                }
            }
            updateCursor(point);
            break;
        }
        case QEvent::ContextMenu: {
            // The text of a message can be copied from its bubble.
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            const QPoint point = menuEvent->pos();
            const QModelIndex index = m_view->indexAt(point);
            if (!index.isValid())
                break;
            const RowGeometry &g = m_delegate->geometry(index.row());
            const QPoint local = point - m_view->visualRect(index).topLeft();
            if (!g.bubbleRect.contains(local) && !(g.autoclosed && g.noticeRect.contains(local)))
                break;
            // "Copy" takes the selected part of this message when there is one, else all of it.
            QMenu menu(this);
            QAction *copy = menu.addAction(translate("Copy"));
            // exec() runs its own event loop, in which the messages may change and g may go stale.
            // copyTextAt() therefore looks the row up again from the point.
            if (menu.exec(menuEvent->globalPos()) == copy)
                copyTextAt(point);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace telvana::chat
