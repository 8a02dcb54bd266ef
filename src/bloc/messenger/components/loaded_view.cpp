/*
 * Draws the loaded messenger page: a bar counting the requests no manager has taken, above a
 * scrolling list of tiles or an empty page. LoadedView gets a MessengerLoadedState through render,
 * hands the count and the busy flag to TakeDialogView, and rebuilds the tiles when the open
 * dialogs differ from those drawn before. The widgets do not change the state themselves: a button
 * press or a tap runs a callback given at construction, and a tap reports the dialog's index. What
 * a tile says is chosen by free functions that work on a MessengerDialog alone.
 */
#include "bloc/messenger/components/loaded_view.h"

#include "services/helpers/date_time_helper.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/list_separator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/empty_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// The channel picture and its unread dot.
constexpr int kIconSize = 40;
constexpr int kDotSize = 10;
// Both shifts are negative, so the dot moves left and up from the bottom right corner: its left
// edge is at 40 - 10 - 2 = 28 and its top edge at 40 - 10 - 12 = 18.
constexpr int kDotShiftX = -2;
constexpr int kDotShiftY = -12;
// Tile geometry: the subtitle box, the gap before the time, the row's inner space.
constexpr int kSubtitleHeight = 40;
constexpr int kTitleGap = 10;
constexpr int kTileHorizontal = 16;
constexpr int kTileVertical = 8;
constexpr int kBarPadding = 16;

QLabel *textLabel(const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    style.applyTo(label);
    return label;
}

} // namespace

QString messengerTileChannel(const MessengerDialog &dialog)
{
    // The SMS test comes first, so an integrationName on an SMS dialog is ignored.
    return dialog.isSmsMessengerDialog() ? QStringLiteral("sms") : dialog.integrationName;
}

// The prefix depends on who wrote last. A client's message has none; a manager's message gets the
// colleague's name when transferredByFio is set and not empty, such as "Lee: ", and otherwise the
// translated "You: ".
MessengerTileSubtitle messengerTileSubtitle(const MessengerDialog &dialog)
{
    MessengerTileSubtitle out;
    if (dialog.direction == MessengerDialogChatMessageDirection::fromManager) {
        if (dialog.transferredByFio && !dialog.transferredByFio->isEmpty())
            out.prefix = *dialog.transferredByFio + QStringLiteral(": ");
        else
            out.prefix = translate("You: ");
    }
    // A media type replaces the message text altogether, so a caption in lastMessage is not shown
    // beside it.
    out.message = dialog.lastMessageMediaType ? translate(*dialog.lastMessageMediaType) : dialog.lastMessage;
    return out;
}

IntegrationIcon::IntegrationIcon(const QString &channel, bool unread, QWidget *parent)
    : QWidget(parent)
    , m_picture(AppIcons::messenger(channel, this))
    , m_unread(unread)
{
    m_picture->setGeometry(0, 0, kIconSize, kIconSize);
    setFixedSize(kIconSize, kIconSize);
}

QString IntegrationIcon::assetPath() const
{
    return m_picture->assetPath();
}

QSize IntegrationIcon::sizeHint() const
{
    return QSize(kIconSize, kIconSize);
}

// The unread flag is fixed at construction, so a dialog that becomes read needs a new icon;
// LoadedView gets one by rebuilding its tiles.
void IntegrationIcon::paintEvent(QPaintEvent *)
{
    if (!m_unread)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppColors::hangUpRed));
    // At the icon's bottom end, shifted up and in.
    const QRectF dot(width() - kDotSize + kDotShiftX, height() - kDotSize + kDotShiftY, kDotSize, kDotSize);
    painter.drawEllipse(dot);
}

TakeDialogView::TakeDialogView(std::function<void()> onTake, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(kBarPadding, kBarPadding / 2, kBarPadding, kBarPadding / 2);
    m_count = textLabel(TextStyle { .size = styles::getFontSizeLarge(), .weight = 600 }, this);
    m_count->setObjectName(QStringLiteral("messengerQueueCount"));
    m_count->setMinimumWidth(0);
    row->addWidget(m_count, 1);
    m_take
        = new PrimaryButton(translate("Take a dialog"), std::move(onTake), 0, styles::getFontSizeMedium(), 500, this);
    m_take->setObjectName(QStringLiteral("takeDialog"));
    row->addWidget(m_take, 0);
    column->addLayout(row);
    m_progress = new QProgressBar(this);
    // An equal minimum and maximum put QProgressBar in its busy mode, which fits a request whose
    // progress is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar{border:none;background:%1;}QProgressBar::chunk{background:%2;}")
            .arg(QColor::fromRgba(AppColors::lightGreen).name(), QColor::fromRgba(AppColors::primary).name()));
    column->addWidget(m_progress);
    m_divider = new QFrame(this);
    m_divider->setFixedHeight(1);
    m_divider->setStyleSheet(QStringLiteral("background:%1;").arg(AppColors::black12().name(QColor::HexArgb)));
    column->addWidget(m_divider);
    // Gives every part a defined look before the first real state arrives: count 0, button
    // disabled, divider shown. It must stay last because render uses all four widgets.
    render(0, false);
}

void TakeDialogView::render(qint64 dialogsWithoutManager, bool isTakingDialog)
{
    m_count->setText(translate("New requests") + QStringLiteral(": ") + QString::number(dialogsWithoutManager));
    // The button needs at least one waiting request and no take under way: 0 requests disable it,
    // 1 enables it, and 5 while taking disable it again, which stops a second press.
    m_take->setEnabled(!isTakingDialog && dialogsWithoutManager >= 1);
    // The progress line and the divider take turns at the bottom edge, so exactly one of them is
    // shown.
    m_progress->setVisible(isTakingDialog);
    m_divider->setVisible(!isTakingDialog);
}

QString TakeDialogView::countText() const
{
    return m_count->text();
}

bool TakeDialogView::showsProgress() const
{
    // isHidden reads the widget's own flag, so the answer is right even while the parent window is
    // not on screen; isVisible would be false then.
    return !m_progress->isHidden();
}

// A tile is a snapshot of the dialog: it keeps the labels and the callback but no reference to the
// dialog, and has no update method.
MessengerTile::MessengerTile(const MessengerDialog &dialog, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("messengerTile:") + dialog.id);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kTileHorizontal, kTileVertical, kTileHorizontal, kTileVertical);
    row->setSpacing(kTileHorizontal);
    m_icon = new IntegrationIcon(
        messengerTileChannel(dialog), dialog.direction == MessengerDialogChatMessageDirection::fromClient, this);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(kTitleGap);
    m_title = textLabel(TextStyle { .size = styles::getFontSizeLarge() }, this);
    m_title->setMinimumWidth(0);
    // With the Ignored policy a long name does not widen the tile; the label takes the width left
    // beside the time, and the tooltip holds the full name.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QString name = dialog.dialogName();
    m_title->setText(name);
    m_title->setToolTip(name);
    titleRow->addWidget(m_title, 1);
    auto *time
        = textLabel(TextStyle { .color = QColor::fromRgba(AppColors::grey), .size = styles::getFontSizeSmall() }, this);
    time->setText(DateTimeHelper::formatLastMessageTime(dialog.lastMessageTime));
    titleRow->addWidget(time, 0);
    texts->addLayout(titleRow);

    const MessengerTileSubtitle subtitle = messengerTileSubtitle(dialog);
    m_subtitle = textLabel(TextStyle { .color = AppColors::black60(), .size = styles::getFontSizeMedium() }, this);
    // Rich text is needed to colour the prefix alone, and it is why both parts are escaped before
    // they are joined.
    m_subtitle->setTextFormat(Qt::RichText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFixedHeight(kSubtitleHeight);
    m_subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Line breaks and runs of spaces become single spaces, so they do not use up the two lines or
    // the character limit.
    QString message = subtitle.message.simplified();
    // At most two lines: the label clips the rest; long texts end with an ellipsis.
    constexpr int kMaxChars = 90;
    // The cut is made before escaping, so it cannot split an entity such as &amp;. A text of 90
    // characters stays whole; one of 91 keeps its first 90 and gets the ellipsis.
    if (message.size() > kMaxChars)
        message = message.left(kMaxChars) + QStringLiteral("…");
    QString html;
    if (!subtitle.prefix.isEmpty())
        html = QStringLiteral("<span style=\"color:%1\">%2</span>")
                   .arg(QColor::fromRgba(AppColors::primary).name(), subtitle.prefix.toHtmlEscaped());
    m_subtitle->setText(html + message.toHtmlEscaped());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

QString MessengerTile::titleText() const
{
    return m_title->text();
}

QString MessengerTile::subtitleText() const
{
    // The label returns the HTML it was given, so a document parses it back to the plain text with
    // entities decoded and the colour span gone.
    QTextDocument doc;
    doc.setHtml(m_subtitle->text());
    return doc.toPlainText();
}

void MessengerTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap counts on release and only inside the tile, so dragging off before letting go cancels
    // it. An empty callback is skipped, since calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

LoadedView::LoadedView(std::function<void()> onTake, std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_take = new TakeDialogView(std::move(onTake), this);
    column->addWidget(m_take);
    m_empty = new EmptyPage(QStringLiteral("empty_messengers"), this);
    column->addWidget(m_empty, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(content);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // This stretch stays the last layout item for good. It pushes the tiles to the top, and render
    // relies on it when it clears and inserts.
    m_listLayout->addStretch(1);
    scroll->setWidget(content);
    m_scroll = scroll;
    column->addWidget(m_scroll, 1);
}

bool LoadedView::showsEmptyPage() const
{
    return !m_empty->isHidden();
}

void LoadedView::render(const MessengerLoadedState &state)
{
    // The bar and the choice of page are updated before the early return below, because the count
    // and the busy flag can change while the dialogs stay the same.
    m_take->render(state.dialogsWithoutManager, state.isTakingDialog);
    const bool empty = state.openedDialogs.isEmpty();
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
    // Equal lists keep their tiles, which avoids needless rebuilding. Only openedDialogs is
    // compared, so the other fields of m_shown may be older than the state on screen.
    if (m_shown && m_shown->openedDialogs == state.openedDialogs)
        return;
    m_shown = state;
    QWidget *content = static_cast<QScrollArea *>(m_scroll)->widget();
    // Takes items from the front until only the stretch is left. Three dialogs make 3 tiles, 2
    // separators and the stretch, so five items go.
    while (m_listLayout->count() > 1) {
        QLayoutItem *item = m_listLayout->takeAt(0);
        // A tap callback may lead back into render while the tile's mouse handler is still
        // running, so the widget is deleted later, from the event loop.
        if (QWidget *w = item->widget())
            w->deleteLater();
        // takeAt hands the layout item over to the caller, and deleting it does not delete the
        // widget.
        delete item;
    }
    m_tiles.clear();
    for (int i = 0; i < state.openedDialogs.size(); ++i) {
        // A separator goes before each tile but the first. Inserting at count() - 1 places it just
        // ahead of the stretch, which keeps the order of the list.
        if (i > 0)
            m_listLayout->insertWidget(m_listLayout->count() - 1, new ListSeparator(content));
        // The tile's callback holds its own copy of the function and the index, not the view. The
        // index matches the list drawn here and stays valid because a changed list replaces all
        // tiles.
        auto onTap = m_onTap;
        auto *tile = new MessengerTile(
            state.openedDialogs[i],
            [onTap, i] {
                if (onTap)
                    onTap(i);
            },
            content);
        m_tiles << tile;
        m_listLayout->insertWidget(m_listLayout->count() - 1, tile);
    }
}

} // namespace telvana
