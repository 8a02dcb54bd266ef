/*
 * Implements the emoji panel: a grid that reports picks and skin-tone requests, a tab bar with a
 * sliding indicator, and the view that joins them to a message field. A tab click or a change of
 * the search text decides which list the grid receives. Every pick, from the grid or the tone
 * overlay, ends in EmojiView::pick(), which writes to the field and updates the recents shared by
 * the whole process. Only plain emoji are recorded there, so a toned pick is first traced back to
 * its table entry.
 */
#include "chat/emoji_view.h"

#include "chat/chat_images.h"
#include "chat/chat_style.h"
#include "chat/glyph_button.h"
#include "chat/input_toolbar.h"
#include "services/localization.h"
#include "ui/painting/app_colors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace telvana::chat
{

namespace
{
QFont emojiFont(int pixels)
{
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(pixels);
    return font;
}

// One skin-tone variant in the overlay.
class ToneButton : public QAbstractButton
{
public:
    ToneButton(const QString &emoji, QSize size, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(emoji);
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
        // Clicking a variant must not take the keyboard focus away from the message field.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (underMouse())
            painter.fillRect(rect(), QColor(0, 0, 0, 18));
        painter.setFont(emojiFont(EmojiGrid::maxEmojiPixels));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};
} // namespace

// ---- grid ----

EmojiGrid::EmojiGrid(QWidget *parent)
    : QWidget(parent)
{
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(450);
    // Fires when a press has lasted 450 ms. The index is checked again because setEmoji() may have
    // replaced the list since the press. m_longPressed then keeps the release from also picking
    // the plain emoji.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (m_pressed >= 0 && m_pressed < m_emoji.size() && m_emoji[m_pressed].hasSkinTone) {
            m_longPressed = true;
            Q_EMIT skinToneRequested(m_emoji[m_pressed], cellRect(m_pressed));
        }
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The number of rows follows the list, so the geometry is renewed along with the contents to let
// the scroll area adapt.
void EmojiGrid::setEmoji(const QList<Emoji> &emoji)
{
    m_emoji = emoji;
    updateGeometry();
    adjustSize();
    update();
}

// Integer division leaves a remainder: a width of 325 gives cells of 32 and 5 unused pixels on the
// right. The minimum of 1 keeps indexAt() from dividing by zero.
int EmojiGrid::cellSize() const
{
    return qMax(1, width() / columns);
}

QRect EmojiGrid::cellRect(int index) const
{
    const int cell = cellSize();
    // Index 23 with cells of 32 is column 3, row 2, hence the point (96, 64).
    return QRect((index % columns) * cell, (index / columns) * cell, cell, cell);
}

int EmojiGrid::indexAt(QPoint point) const
{
    const int cell = cellSize();
    // Negative coordinates are rejected before dividing, as -5 / 32 is 0 and would hit the first
    // row or column. The unused strip on the right belongs to no cell either.
    if (point.x() < 0 || point.y() < 0 || point.x() >= cell * columns)
        return -1;
    const int index = (point.y() / cell) * columns + point.x() / cell;
    return index < m_emoji.size() ? index : -1;
}

int EmojiGrid::heightForWidth(int width) const
{
    const int cell = qMax(1, width / columns);
    // Rounds up to whole rows: 21 emoji give (21 + 9) / 10 = 3 rows, and an empty list gives
    // height 0.
    return int((m_emoji.size() + columns - 1) / columns) * cell;
}

QSize EmojiGrid::sizeHint() const
{
    return { 320, heightForWidth(qMax(width(), 320)) };
}

void EmojiGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const int cell = cellSize();
    // The glyph takes 72% of the cell, up to the maximum: a cell of 30 gives 21 pixels, and from
    // 34 on it stays at 24.
    painter.setFont(emojiFont(qMin(maxEmojiPixels, int(cell * 0.72))));
    const QRect dirty = event->rect();
    for (int i = 0; i < m_emoji.size(); ++i) {
        const QRect rect = cellRect(i);
        if (!rect.intersects(dirty))
            continue;
        if (i == m_pressed) {
            painter.fillRect(rect, QColor(0, 0, 0, 18));
        }
        painter.drawText(rect, Qt::AlignCenter, m_emoji[i].emoji);
    }
}

// A right click asks for the skin tones at once; other buttons start the long-press timer. A press
// outside the cells leaves m_pressed at -1 and starts nothing.
void EmojiGrid::mousePressEvent(QMouseEvent *event)
{
    m_pressed = indexAt(event->position().toPoint());
    m_longPressed = false;
    update();
    if (m_pressed < 0)
        return;
    if (event->button() == Qt::RightButton) {
        if (m_emoji[m_pressed].hasSkinTone) {
            m_longPressed = true;
            Q_EMIT skinToneRequested(m_emoji[m_pressed], cellRect(m_pressed));
        }
        return;
    }
    m_longPress.start();
}

void EmojiGrid::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress.stop();
    const int index = indexAt(event->position().toPoint());
    // Kept before the reset, because a pick requires the release to land on the same cell as the
    // press.
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (event->button() == Qt::LeftButton && !m_longPressed && index >= 0 && index == pressed)
        Q_EMIT picked(m_emoji[index]);
}

// ---- category bar ----

EmojiCategoryBar::EmojiCategoryBar(QWidget *parent)
    : QWidget(parent)
    , m_icons { "clock", "smile", "paw", "fastfood", "city", "running", "lightbulb", "symbols" }
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    // m_indicator is measured in tabs, not pixels, so it stays right when the bar is resized
    // during a slide.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_indicator = value.toDouble();
        update();
    });
    setFixedHeight(barHeight);
    setCursor(Qt::PointingHandCursor);
}

QSize EmojiCategoryBar::sizeHint() const
{
    return { 320, barHeight };
}

void EmojiCategoryBar::setCurrent(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_animation->stop();
    m_animation->setStartValue(m_indicator);
    m_animation->setEndValue(double(index));
    m_current = index;
    m_animation->start();
    update();
}

void EmojiCategoryBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // A fractional width lets the tabs fill the bar exactly. At 320 pixels each of the eight is 40
    // wide and its icon starts 9 pixels in.
    const double tab = double(width()) / count();
    const QColor primary = QColor::fromRgba(AppColors::primary);
    for (int i = 0; i < count(); ++i) {
        const QColor color = i == m_current ? primary : QColor(Qt::gray);
        const QImage icon = ChatImages::chatIcon(m_icons[i], color, 22, devicePixelRatioF());
        painter.drawImage(QRectF(i * tab + (tab - 22) / 2, (barHeight - 22) / 2.0, 22, 22), icon);
    }
    painter.fillRect(QRectF(m_indicator * tab, barHeight - 2, tab, 2), primary);
}

void EmojiCategoryBar::mousePressEvent(QMouseEvent *event)
{
    const int index = int(event->position().x() / (double(width()) / count()));
    if (index >= 0 && index < count()) {
        setCurrent(index);
        // Emitted even for the tab that is already current, so clicking it again still ends a
        // search.
        Q_EMIT selected(index);
    }
}

// ---- panel ----

namespace
{

// The table's entry of an emoji without its skin tone; the bare emoji when the table has none.
Emoji tableEntryOf(const QString &plain)
{
    for (const CategoryEmoji &category : getQOREmojiSet()) {
        for (const Emoji &candidate : category.emoji) {
            // The second comparison finds entries whose selector was lost to a tone: U+261D U+FE0F
            // becomes U+261D plus the tone, which strips to a bare U+261D. An empty modifier drops
            // the selector from the candidate in the same way.
            if (candidate.emoji == plain || removeSkinTone(applySkinTone(candidate.emoji, QString())) == plain)
                return candidate;
        }
    }
    return Emoji { plain, QString(), false };
}

// The settings hold only the emoji texts; name and skin-tone flag are looked up in the table
// again. Empty texts are skipped, and nothing is added beyond maxRecents.
QList<Emoji> readRecents()
{
    QList<Emoji> list;
    const QStringList stored = QSettings().value(EmojiView::recentsKey()).toStringList();
    for (const QString &text : stored) {
        if (text.isEmpty() || list.size() >= EmojiView::maxRecents)
            continue;
        list.append(tableEntryOf(removeSkinTone(text)));
    }
    return list;
}

void writeRecents(const QList<Emoji> &list)
{
    QStringList texts;
    for (const Emoji &e : list)
        texts.append(e.emoji);
    QSettings().setValue(EmojiView::recentsKey(), texts);
}

} // namespace

// Returns the shared list itself, so pick() edits it in place. A grid holds its own copy and shows
// a change only after the next refresh().
QList<Emoji> &EmojiView::recents()
{
    static QList<Emoji> list = readRecents();
    return list;
}

void EmojiView::reloadRecents()
{
    recents() = readRecents();
}

EmojiView::EmojiView(ChatInputField *field, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
{
    setFixedHeight(panelHeight);
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(8, 4, 4, 0);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(translate("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border-radius: 4px; padding: 4px 8px; }")
                                .arg(QColor::fromRgba(searchFill).name()));
    m_backspace = new GlyphButton(
        chatIconPath("backspace"), QColor::fromRgba(AppColors::primary), 22, QMargins(8, 6, 8, 6), this);
    actions->addWidget(m_search, 1);
    actions->addWidget(m_backspace);
    column->addLayout(actions);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new EmojiGrid;
    m_grid->setAutoFillBackground(true);
    m_grid->setPalette(page);
    m_scroll->setWidget(m_grid);
    // The scroll area and the "No Recents" label take the same place in the column; refresh() and
    // search() show exactly one of them.
    column->addWidget(m_scroll, 1);

    m_noRecents = new QLabel(QStringLiteral("No Recents"), this);
    m_noRecents->setAlignment(Qt::AlignCenter);
    QFont noRecentsFont(QStringLiteral("Roboto"));
    noRecentsFont.setPixelSize(20);
    m_noRecents->setFont(noRecentsFont);
    QPalette dim = m_noRecents->palette();
    dim.setColor(QPalette::WindowText, blackAlpha(0.26));
    m_noRecents->setPalette(dim);
    column->addWidget(m_noRecents, 1);

    m_bar = new EmojiCategoryBar(this);
    m_bar->setPalette(page);
    column->addWidget(m_bar);

    connect(m_grid, &EmojiGrid::picked, this, [this](const Emoji &emoji) { pick(emoji.emoji); });
    connect(m_grid, &EmojiGrid::skinToneRequested, this, &EmojiView::showSkinTones);
    // The bar has already switched tabs here. Clearing a search text triggers search(), which then
    // refreshes to the new tab.
    connect(m_bar, &EmojiCategoryBar::selected, this, [this](int tab) {
        m_search->clear();
        showCategory(tab);
    });
    connect(m_backspace, &QAbstractButton::clicked, this, [this] { backspace(); });
    connect(m_search, &QLineEdit::textChanged, this, &EmojiView::search);
    // The panel opens on the recently used tab.
    showCategory(0);
}

void EmojiView::showCategory(int tab)
{
    m_bar->setCurrent(tab);
    refresh();
}

void EmojiView::refresh()
{
    const int tab = m_bar->current();
    QList<Emoji> shown;
    if (tab == 0)
        shown = recents();
    else
        shown = getQOREmojiSet().at(tab - 1).emoji;
    m_grid->setEmoji(shown);
    const bool empty = tab == 0 && shown.isEmpty();
    m_noRecents->setVisible(empty);
    m_scroll->setVisible(!empty);
}

// Looks through every category regardless of the current tab, which stays unchanged so that
// emptying the text returns to it. An emoji listed in several categories appears once, at its
// first match. Without a match the grid is simply empty.
void EmojiView::search(const QString &text)
{
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        refresh();
        return;
    }
    QList<Emoji> found;
    QSet<QString> seen;
    for (const CategoryEmoji &category : getQOREmojiSet()) {
        for (const Emoji &emoji : category.emoji) {
            if (emoji.name.contains(query, Qt::CaseInsensitive) && !seen.contains(emoji.emoji)) {
                seen.insert(emoji.emoji);
                found.append(emoji);
            }
        }
    }
    m_grid->setEmoji(found);
    m_noRecents->hide();
    m_scroll->show();
}

void EmojiView::pick(const QString &emoji)
{
    if (m_tones) {
        // pick() may be running inside the click of a button in this overlay, so deleting it
        // directly would destroy the sender and the captured string still in use.
        m_tones->deleteLater();
        m_tones = nullptr;
    }
    if (m_field) {
        QTextCursor cursor = m_field->textCursor();
        cursor.insertText(emoji); // replaces the selection; the cursor stays behind the emoji
        m_field->setTextCursor(cursor);
    }
    // The head of the recently used list, without its skin tone.
    const Emoji entry = tableEntryOf(removeSkinTone(emoji));
    QList<Emoji> &list = recents();
    // Removing the old entry first keeps the list free of duplicates: picking C from A, B, C gives
    // C, A, B.
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Emoji &e) { return e.emoji == entry.emoji; }), list.end());
    list.prepend(entry);
    while (list.size() > maxRecents)
        list.removeLast();
    writeRecents(list);
    // The grid shows the recents only on tab 0 without a search text. The emoji argument may refer
    // to the grid's own list, which refresh() replaces, so it must not be read after this.
    if (m_bar->current() == 0 && m_search->text().isEmpty())
        refresh();
    if (m_field)
        m_field->setFocus(Qt::OtherFocusReason);
}

void EmojiView::backspace()
{
    if (!m_field)
        return;
    QTextCursor cursor = m_field->textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
    } else {
        // One grapheme: a whole emoji sequence counts as one character.
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    m_field->setTextCursor(cursor);
}

// The cell arrives in grid coordinates and is mapped to the panel below, which takes the scroll
// position into account. One overlay exists at a time.
void EmojiView::showSkinTones(const Emoji &emoji, QRect cell)
{
    if (m_tones)
        m_tones->deleteLater();
    auto *overlay = new QWidget(this);
    m_tones = overlay;
    overlay->setAutoFillBackground(true);
    QPalette white = overlay->palette();
    white.setColor(QPalette::Window, Qt::white);
    overlay->setPalette(white);
    auto *row = new QHBoxLayout(overlay);
    row->setContentsMargins(2, 2, 2, 4);
    row->setSpacing(0);
    for (const QString &tone : skinToneModifiers()) {
        const QString variant = applySkinTone(emoji.emoji, tone);
        auto *button = new ToneButton(variant, cell.size().expandedTo(QSize(32, 32)), overlay);
        connect(button, &QAbstractButton::clicked, this, [this, variant] { pick(variant); });
        row->addWidget(button);
    }
    // The size must be settled before the position is calculated from it.
    overlay->adjustSize();
    const QPoint at = m_grid->mapTo(this, cell.topLeft());
    // Centres the overlay above the cell and keeps it inside the panel. With an overlay 164 wide,
    // a panel of 320 and cells of 32, a cell at x = 0 gives -66, raised to 0, and one at 288 gives
    // 222, lowered to 156. The inner qMax keeps the upper bound from going negative in a narrow
    // panel.
    overlay->move(qBound(0, at.x() - overlay->width() / 2 + cell.width() / 2, qMax(0, width() - overlay->width())),
        qMax(0, at.y() - overlay->height()));
    // A child added to a visible parent stays hidden until it is shown explicitly.
    overlay->show();
    overlay->raise();
}

} // namespace telvana::chat
