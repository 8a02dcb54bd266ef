/*
 * Shows the pop-up in which picked files are previewed, removed and sent, together with the sheet
 * that asks for an attachment source and the file picker of a channel. MediaPopupDialog draws only
 * the last state given to render: each call rebuilds the column from scratch, and clicks leave
 * through the links, so a removed or added file shows once the owner renders a new state. The file
 * list decides between one picture, a pair and a scrolling list. The source sheet and the picker
 * answer through callbacks and also report when the user backs out, with no source or an empty
 * list.
 */
#include "bloc/messenger_dialog_chat/components/media_popup_dialog.h"

#include "bloc/messenger_dialog_chat/components/dialog_style_widget.h"
#include "bloc/messenger_dialog_chat/components/qor_drop_region_widget.h"
#include "chat/chat_style.h"
#include "services/helpers/platform_file.h"
#include "services/helpers/size_helper.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/plain_text_default.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

using dialog_style::colour;
using dialog_style::sized;
using dialog_style::tintedIcon;

constexpr int kFilesCountLimit = mediaPopupFilesCountLimit;
constexpr int kDialogRadius = 16;
constexpr int kColumnVertical = 12;
constexpr int kGap = 8;
constexpr int kHeaderIcon = 24;
constexpr int kRowSquare = 50;
constexpr int kRowLeft = 10;
constexpr int kRowRight = 2;
constexpr int kMinImage = 100;
constexpr int kTrashSize = 32;
constexpr int kTrashIcon = 20;
constexpr int kTrashInset = 8;
constexpr int kLimitsRadius = 4;
constexpr int kLimitsPadding = 12;
constexpr int kLimitsSide = 8;
constexpr int kErrorIcon = 16;
constexpr int kSourceIcon = 24;
constexpr int kSheetHeight = 80;
constexpr int kTransitionMs = 200;
constexpr int kTooltipMs = 10000;

// Alpha is written on Qt's scale of 0 to 255, not the 0 to 1 of web CSS: QColor(0, 0, 0, 128)
// becomes rgba(0,0,0,128).
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// A picked file drawn as a picture, at least 100 x 100, kept in proportion.
class ConstrainedImage : public QWidget
{
public:
    ConstrainedImage(const PickedFile &file, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("constrainedImage"));
        setMinimumSize(kMinImage, kMinImage);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QImageReader reader(file.path);
        // Applies the orientation stored in the file, so that photos taken sideways stand upright.
        reader.setAutoTransform(true);
        // Where the format allows, the size is read without decoding the picture. A 4000 x 3000
        // picture is then read at 1200 x 900, and a 1000 x 800 one as it is. If the size can't be
        // told, it is invalid and the picture is decoded in full.
        const QSize natural = reader.size();
        // Large pictures are decoded at a preview size only.
        if (natural.isValid() && (natural.width() > 1200 || natural.height() > 1200))
            reader.setScaledSize(natural.scaled(1200, 1200, Qt::KeepAspectRatio));
        // An unreadable file gives a null image, which drawnRect and paintEvent both check for.
        m_image = reader.read();
    }

    // Where the picture is drawn inside the widget.
    QRect drawnRect() const
    {
        // Without a picture the whole widget counts, so PicturePlate still has an edge to place
        // its button against.
        if (m_image.isNull())
            return rect();
        // Fits the picture inside the widget and centres it: a 400 x 400 picture in a 300 x 200
        // widget becomes 200 x 200 at x = 50, y = 0. Smaller pictures are enlarged in the same
        // way.
        const QSize target = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        return QRect(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect box = drawnRect();
        // The corners are rounded on the picture's own box, since blank bands can lie between it
        // and the widget's edges.
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        painter.setClipPath(clip);
        painter.drawImage(box, m_image);
    }

private:
    QImage m_image;
};

// A one-line name that ends in an ellipsis when the row is too narrow.
class ElidedName : public QLabel
{
public:
    ElidedName(const QString &text, QWidget *parent)
        : QLabel(text, parent)
        , m_full(text)
    {
        // With the width hint ignored, a long name can't widen the row, and the new text set in
        // resizeEvent doesn't ask for another width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cut from the full name each time, so that letters return when the row gets wider.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

// The file kind's glyph on a faint round badge.
class FileKindBadge : public QWidget
{
public:
    // The glyph is looked up once from the file's path, name and size; paintEvent renders it anew
    // each time.
    FileKindBadge(const PickedFile &file, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kRowSquare, kRowSquare);
        m_glyph = chat::qorIconPath(
            PlatformFileExtension::iconCodePoint(PlatformFile { file.path, file.name, file.size, {} }));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::tint6());
        painter.drawEllipse(rect());
        // The glyph takes half the badge, 25 of 50 px, and starts at (50 - 25) / 2 = 12 px.
        // Rendering at the device pixel ratio keeps it sharp on scaled screens.
        const int icon = kRowSquare / 2;
        painter.drawImage(QRect((width() - icon) / 2, (height() - icon) / 2, icon, icon),
            SvgPicture::render(
                m_glyph, QSize(icon, icon), AppColors::black60(), SvgPicture::Fit::Contain, devicePixelRatioF()));
    }

private:
    QString m_glyph;
};

} // namespace

namespace
{

// A picture with its remove button 8 px from its top and right edges.
class PicturePlate : public QWidget
{
public:
    PicturePlate(const PickedFile &file, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_image = new ConstrainedImage(file, this);
        layout->addWidget(m_image);
    }
    // The button must already be a child of this plate, because place() moves it in the plate's
    // coordinates. It is returned so that the caller can record it in the same expression.
    TrashButton *setTrash(TrashButton *trash)
    {
        m_trash = trash;
        place();
        return trash;
    }

protected:
    // The drawn picture shifts and scales with the plate, so the button has to follow at each new
    // size.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        if (!m_trash)
            return;
        // drawnRect is in the image widget's coordinates; the shift turns it into the plate's.
        const QRect picture = m_image->drawnRect().translated(m_image->pos());
        // QRect::right() is the last pixel inside, hence the + 1. A picture at x = 50 and 200 px
        // wide has right() = 249, so the button goes to 250 - 8 - 32 = 210.
        m_trash->move(picture.right() + 1 - kTrashInset - m_trash->width(), picture.top() + kTrashInset);
        // The button overlaps the image widget, its sibling, and must stay above it to be seen and
        // clicked.
        m_trash->raise();
    }
    ConstrainedImage *m_image = nullptr;
    TrashButton *m_trash = nullptr;
};

} // namespace

// The starting colour is the half-transparent black that leaveEvent returns to; keep the two
// equal, or the first hover would end in a different resting colour.
TrashButton::TrashButton(std::function<void()> onTap, QWidget *parent)
    : QToolButton(parent)
    , m_onTap(std::move(onTap))
    , m_color(0, 0, 0, 128)
{
    setObjectName(QStringLiteral("trashButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kTrashSize, kTrashSize);
    setToolTip(translate("Delete"));
    m_animation.setDuration(kTransitionMs);
    // Each step stores its colour in m_color, which paintEvent draws with and animateTo takes as
    // its next starting point.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_color = value.value<QColor>();
        update();
    });
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

// Starts from the colour now on screen, so a pointer that leaves halfway through the change to red
// turns it back from there without a jump.
void TrashButton::animateTo(const QColor &color)
{
    m_animation.stop();
    m_animation.setStartValue(m_color);
    m_animation.setEndValue(color);
    m_animation.start();
}

void TrashButton::enterEvent(QEnterEvent *event)
{
    // Takes the red at half opacity, close to that of the resting black, so the change is mainly
    // one of hue.
    QColor red = QColor::fromRgba(AppColors::cancelRedText);
    red.setAlphaF(0.5);
    animateTo(red);
    QToolButton::enterEvent(event);
}

void TrashButton::leaveEvent(QEvent *event)
{
    animateTo(QColor(0, 0, 0, 128));
    QToolButton::leaveEvent(event);
}

// Draws the whole button and doesn't call the base class, so no style frame or icon of QToolButton
// appears. The white disc keeps the glyph visible on dark pictures.
void TrashButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 128));
    painter.drawEllipse(rect());
    const QRect icon((width() - kTrashIcon) / 2, (height() - kTrashIcon) / 2, kTrashIcon, kTrashIcon);
    painter.drawImage(icon,
        SvgPicture::render(AppIcons::kitIconPath(QStringLiteral("delete_forever")), QSize(kTrashIcon, kTrashIcon),
            m_color, SvgPicture::Fit::Contain, devicePixelRatioF()));
}

// Builds the text used by the hover tooltip, by the click on "Learn more" and by limitsTooltip().
// Every translated or looked-up piece is escaped, because a "<" or "&" in it would otherwise be
// read as markup.
QString mediaLimitsTooltipHtml(MessengerIntegrations channel)
{
    QString html = QStringLiteral("<div style=\"line-height:170%\"><b>")
        + translate(QStringLiteral("Messenger File limits"),
            { { QStringLiteral("title"), messengerIntegrationLabel(channel) } })
              .toHtmlEscaped()
        + QStringLiteral(":</b>");
    // Each limit adds one line of the form "label - up to value", with the value in bold.
    for (const auto &[label, value] : mediaLimitLines(channel)) {
        html += QStringLiteral("<br>") + label.toHtmlEscaped() + QStringLiteral(" - ")
            + translate("up to").toHtmlEscaped() + QStringLiteral(" <b>") + value.toHtmlEscaped()
            + QStringLiteral("</b>");
    }
    return html + QStringLiteral("</div>");
}

// The column must exist before the closing render call, since rebuild empties and fills it. The
// drop region is made once and stays; later renders replace only what the column holds.
MediaPopupDialog::MediaPopupDialog(MessengerIntegrations channel, Links links, QWidget *parent)
    : QFrame(parent)
    , m_channel(channel)
    , m_links(std::move(links))
{
    setObjectName(QStringLiteral("mediaPopup"));
    setStyleSheet(QStringLiteral("#mediaPopup { background: white; border-radius: %1px; }").arg(kDialogRadius));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("mediaPopupContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, kColumnVertical, 0, kColumnVertical);
    m_column->setSpacing(0);
    m_region = new QORDropRegion(m_content, channel, [this](const QList<PickedFile> &files) {
        if (m_links.drop)
            m_links.drop(files);
    });
    outer->addWidget(m_region);
    // With no state yet, rebuild finds nothing to remove and leaves the dialog hidden.
    render(std::nullopt);
}

// No value hides the dialog. Any state, even an unchanged one, makes all widgets anew, so pointers
// to old ones must not be kept and the list's scroll position is lost.
void MediaPopupDialog::render(const std::optional<MediaPopupState> &state)
{
    m_state = state;
    rebuild();
}

void MediaPopupDialog::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // Deletion is put off because a rebuild can start inside a click on one of these widgets,
        // such as a trash button whose link leads to a new render. Hiding them makes them vanish
        // at once.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which is separate from its widget and would leak
        // here.
        delete item;
    }
    // Cleared before the early return, so the accessors answer for the new state and never touch
    // widgets about to be deleted.
    m_add = nullptr;
    m_close = nullptr;
    m_send = nullptr;
    m_counter = nullptr;
    m_exceeded = nullptr;
    m_learnMore = nullptr;
    m_preview.reset();
    m_trash.clear();
    m_names.clear();
    m_sizes.clear();
    if (!m_state) {
        setVisible(false);
        return;
    }
    const QList<PickedFile> &files = m_state->files;
    const int n = int(files.size());

    // Header: add (or a blank as wide), "Selected n/10", close.
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kGap, 0, kGap, 0);
    // With 9 files the button is still there; with 10 a blank of 24 + 6 = 30 px takes its place
    // and m_add stays null.
    if (n < kFilesCountLimit) {
        m_add = new QToolButton(header);
        m_add->setObjectName(QStringLiteral("mediaPopupAdd"));
        m_add->setAutoRaise(true);
        m_add->setCursor(Qt::PointingHandCursor);
        m_add->setIconSize(QSize(kHeaderIcon, kHeaderIcon));
        m_add->setIcon(tintedIcon(
            AppIcons::kitIconPath(QStringLiteral("add_circle")), kHeaderIcon, QColor::fromRgba(AppColors::primary)));
        connect(m_add, &QToolButton::clicked, this, [this] {
            if (m_links.add)
                m_links.add();
        });
        row->addWidget(m_add);
    } else {
        row->addSpacing(kHeaderIcon + 6);
    }
    m_counter = new QLabel(header);
    m_counter->setObjectName(QStringLiteral("mediaPopupCounter"));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setFont(sized(m_counter->font(), styles::getFontSizeLarge()));
    m_counter->setTextFormat(Qt::RichText);
    const QString count = QString::number(n) + QLatin1Char('/') + QString::number(kFilesCountLimit);
    const QColor countColor = n >= kFilesCountLimit ? QColor::fromRgba(AppColors::cancelRedText) : AppColors::black75();
    // All four values go into one arg call, so a percent sign in the translated word can't be
    // taken for a place marker by a later one.
    m_counter->setText(
        QStringLiteral("<span style=\"color:%1\">%2 </span><span style=\"color:%3\">%4</span>")
            .arg(cssColor(AppColors::black75()), translate("Selected").toHtmlEscaped(), cssColor(countColor), count));
    // The label holds markup, so counterText and counterIsRed read these properties instead of
    // taking the text apart.
    m_counter->setProperty("plainCounter", translate("Selected") + QLatin1Char(' ') + count);
    m_counter->setProperty("counterRed", n >= kFilesCountLimit);
    row->addWidget(m_counter, 1);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("mediaPopupClose"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setIconSize(QSize(kHeaderIcon, kHeaderIcon));
    m_close->setIcon(tintedIcon(AppIcons::kitIconPath(QStringLiteral("close")), kHeaderIcon, QColor(0, 0, 0, 128)));
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_links.close)
            m_links.close();
    });
    row->addWidget(m_close);
    m_column->addWidget(header);

    // The channel's limits.
    auto *limits = new QFrame;
    limits->setObjectName(QStringLiteral("sizeLimitsLabel"));
    limits->setStyleSheet(QStringLiteral("#sizeLimitsLabel { background: %1; border-radius: %2px; }")
                              .arg(cssColor(QColor::fromRgba(AppColors::paleYellow)))
                              .arg(kLimitsRadius));
    auto *limitsRow = new QHBoxLayout(limits);
    limitsRow->setContentsMargins(kLimitsPadding, kLimitsPadding, kLimitsPadding, kLimitsPadding);
    auto *applies = new QLabel(translate("File size limits apply"), limits);
    applies->setWordWrap(true);
    applies->setFont(sized(applies->font(), styles::getFontSizeMedium()));
    colour(applies, AppColors::black75());
    limitsRow->addWidget(applies, 1);
    m_learnMore = new QToolButton(limits);
    m_learnMore->setObjectName(QStringLiteral("learnMore"));
    m_learnMore->setText(translate("Learn more"));
    m_learnMore->setAutoRaise(true);
    m_learnMore->setCursor(Qt::PointingHandCursor);
    QFont linkFont = sized(m_learnMore->font(), styles::getFontSizeMedium());
    linkFont.setUnderline(true);
    m_learnMore->setFont(linkFont);
    m_learnMore->setStyleSheet(
        QStringLiteral("QToolButton { border: none; color: %1; }").arg(cssColor(QColor::fromRgba(AppColors::primary))));
    PlainTextDefault::setRichToolTip(m_learnMore, mediaLimitsTooltipHtml(m_channel));
    connect(m_learnMore, &QToolButton::clicked, this, [this] {
        // Negative y lies above the button: at a height of 20 px the point is 30 px over its top
        // edge. The click shows the same text as hovering, but for a set 10 seconds.
        const QPoint above = m_learnMore->mapToGlobal(QPoint(0, -10 - m_learnMore->height()));
        QToolTip::showText(above, mediaLimitsTooltipHtml(m_channel), m_learnMore, QRect(), kTooltipMs);
    });
    limitsRow->addWidget(m_learnMore);
    // The holder supplies the gap at the sides; margins on the coloured plate itself would lie
    // inside its background.
    auto *limitsHolder = new QWidget;
    auto *limitsHolderRow = new QHBoxLayout(limitsHolder);
    limitsHolderRow->setContentsMargins(kLimitsSide, 0, kLimitsSide, 0);
    limitsHolderRow->addWidget(limits);
    m_column->addWidget(limitsHolder);

    // A notice only: the files stay listed and the Send button stays in place.
    if (m_state->isFileSizeExceeded) {
        m_column->addSpacing(kGap);
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("sizeLimitExceeded"));
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(kGap, 0, kGap, 0);
        lineRow->addStretch(1);
        lineRow->addWidget(new SvgPicture(AppIcons::kitIconPath(QStringLiteral("error")), kErrorIcon,
            QColor::fromRgba(AppColors::cancelRedText), SvgPicture::Fit::Contain, kErrorIcon, line));
        m_exceeded = new QLabel(translate("Some files are too large and will not be sent"), line);
        m_exceeded->setWordWrap(true);
        m_exceeded->setAlignment(Qt::AlignCenter);
        m_exceeded->setFont(sized(m_exceeded->font(), styles::getFontSizeMedium()));
        colour(m_exceeded, QColor::fromRgba(AppColors::cancelRedText));
        lineRow->addWidget(m_exceeded, 0);
        lineRow->addStretch(1);
        m_column->addWidget(line);
    }
    m_column->addSpacing(kGap);
    m_column->addWidget(buildPreview(files), 1);
    m_column->addSpacing(kColumnVertical);

    // Reads the state at the moment of the click and passes its list on whole; nothing is filtered
    // by size here.
    m_send = new PrimaryButton(translate("Send"), [this] {
        if (m_links.send && m_state)
            m_links.send(m_state->files);
    });
    m_send->setObjectName(QStringLiteral("mediaPopupSend"));
    m_column->addWidget(m_send, 0, Qt::AlignHCenter);
    // Comes last, so that the dialog appears with its column complete.
    setVisible(true);
}

// Makes the preview and fills m_trash, m_names and m_sizes, which rebuild has just emptied. The
// single case reads files[0] and the pair case also files[1], so mediaPopupPreview must give those
// answers only for lists long enough.
QWidget *MediaPopupDialog::buildPreview(const QList<PickedFile> &files)
{
    m_preview = mediaPopupPreview(files);
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("mediaPreview"));
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(kGap, 0, kGap, 0);
    layout->setSpacing(kGap);
    // Binds a button to the file's place in this list. Once A is removed from A, B, C, file B
    // moves from 1 to 0, so a new render has to replace the buttons before the next removal.
    auto removeLink = [this](int index) {
        return [this, index] {
            if (m_links.remove)
                m_links.remove(index);
        };
    };
    switch (*m_preview) {
    case MediaPopupPreview::single:
        layout->addWidget(new ConstrainedImage(files[0], window));
        break;
    case MediaPopupPreview::pair:
        for (int i = 0; i < 2; ++i) {
            auto *plate = new PicturePlate(files[i], window);
            // The button is made as a child of the plate, as setTrash requires, and is recorded in
            // file order.
            m_trash.append(plate->setTrash(new TrashButton(removeLink(i), plate)));
            layout->addWidget(plate, 1);
        }
        break;
    case MediaPopupPreview::list: {
        auto *scroll = new QScrollArea(window);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A list taller than the dialog shows a thin scroll bar: more files lie below.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto *list = new QWidget(scroll);
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kGap);
        for (int i = 0; i < files.size(); ++i) {
            const PickedFile &file = files[i];
            auto *entry = new QWidget(list);
            entry->setObjectName(QStringLiteral("mediaRow"));
            auto *row = new QHBoxLayout(entry);
            row->setContentsMargins(kRowLeft, 0, kRowRight, 0);
            if (pickedFileRendersAsImage(file)) {
                auto *square = new ConstrainedImage(file, entry);
                // Lowers the 100 x 100 minimum from the constructor, which would otherwise make
                // picture rows taller than those with a badge.
                square->setMinimumSize(kRowSquare, kRowSquare);
                square->setFixedSize(kRowSquare, kRowSquare);
                row->addWidget(square);
            } else {
                row->addWidget(new FileKindBadge(file, entry));
            }
            auto *texts = new QVBoxLayout;
            auto *name = new ElidedName(file.name, entry);
            name->setObjectName(QStringLiteral("mediaRowName"));
            texts->addWidget(name);
            const QString size = SizeHelper::readableSize(file.size);
            auto *sizeLabel = new QLabel(size, entry);
            colour(sizeLabel, AppColors::black60());
            texts->addWidget(sizeLabel);
            row->addLayout(texts, 1);
            // The full name is recorded, not the shortened text the row may show; the size is the
            // same string as on its label.
            m_names.append(file.name);
            m_sizes.append(size);
            // A lone file gets no remove button, as in the single preview. With two or more files
            // each row has one, so positions in m_trash match those in the file list.
            if (files.size() >= 2) {
                auto *trash = new TrashButton(removeLink(i), entry);
                m_trash.append(trash);
                row->addWidget(trash);
            }
            column->addWidget(entry);
        }
        // Takes up the spare height, so a short list stays at the top with its rows close
        // together.
        column->addStretch(1);
        scroll->setWidget(list);
        layout->addWidget(scroll);
        break;
    }
    }
    return window;
}

// Gives an empty string while there is no state, because rebuild then leaves no counter.
QString MediaPopupDialog::counterText() const
{
    return m_counter ? m_counter->property("plainCounter").toString() : QString();
}

bool MediaPopupDialog::counterIsRed() const
{
    return m_counter && m_counter->property("counterRed").toBool();
}
// The label exists only when the last state reported a file over the limit, so its presence is the
// answer.
bool MediaPopupDialog::showsSizeExceeded() const
{
    return m_exceeded != nullptr;
}
QString MediaPopupDialog::limitsTooltip() const
{
    return mediaLimitsTooltipHtml(m_channel);
}
QList<QString> MediaPopupDialog::listedNames() const
{
    return m_names;
}
QList<QString> MediaPopupDialog::listedSizes() const
{
    return m_sizes;
}

MediaSourceButton::MediaSourceButton(
    AttachmentsType type, std::function<void(AttachmentsType)> onChosen, QWidget *parent)
    : QToolButton(parent)
    , m_type(type)
{
    setObjectName(QStringLiteral("mediaSourceButton"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setText(attachmentsTypeLabel(type));
    setIconSize(QSize(kSourceIcon, kSourceIcon));
    colour(this, QColor::fromRgba(AppColors::grey));
    // The end colours stay fixed; enterEvent and leaveEvent only change the direction in which the
    // animation runs between them.
    m_animation.setDuration(kTransitionMs);
    m_animation.setStartValue(AppColors::black75());
    m_animation.setEndValue(QColor::fromRgba(AppColors::primary));
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { paintIcon(); });
    paintIcon();
    connect(this, &QToolButton::clicked, this, [this, onChosen = std::move(onChosen)] {
        if (onChosen)
            onChosen(m_type);
    });
}

void MediaSourceButton::paintIcon()
{
    // Indexed by the numeric value of the type, so AttachmentsType must run from 0 in the order of
    // this table, and a new type needs its glyph here.
    static const char16_t glyphs[] = { 59400, 59408, 59406 };
    // While the animation runs, its colour counts; before the first run and after each end,
    // m_hovered decides.
    const QColor color = m_animation.state() == QAbstractAnimation::Running
        ? m_animation.currentValue().value<QColor>()
        : (m_hovered ? QColor::fromRgba(AppColors::primary) : AppColors::black75());
    setIcon(tintedIcon(chat::qorIconPath(glyphs[int(m_type)]), kSourceIcon, color));
}

// m_hovered is set first because paintIcon reads it whenever the animation isn't running.
void MediaSourceButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_animation.setDirection(QAbstractAnimation::Forward);
    m_animation.start();
    paintIcon();
    QToolButton::enterEvent(event);
}

// Reversing a running animation turns it back from the colour it has reached; a finished one runs
// back from the hover colour.
void MediaSourceButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_animation.setDirection(QAbstractAnimation::Backward);
    m_animation.start();
    paintIcon();
    QToolButton::leaveEvent(event);
}

AttachSourceSheet::AttachSourceSheet(const QList<AttachmentsType> &sources, Done done, QWidget *parent)
    : QWidget(parent)
    , m_done(std::move(done))
{
    setObjectName(QStringLiteral("attachSourceSheet"));
    setFixedHeight(kSheetHeight);
    // Without this a plain child widget would not paint the white set in the palette, and what
    // lies behind it would show through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppColors::white));
    setPalette(palette);
    auto *row = new QHBoxLayout(this);
    // One stretch before the first button and one after each spread them evenly: two sources give
    // three equal gaps.
    row->addStretch(1);
    for (AttachmentsType type : sources) {
        auto *button = new MediaSourceButton(
            type, [this](AttachmentsType chosen) { choose(chosen); }, this);
        m_buttons.append(button);
        row->addWidget(button);
        row->addStretch(1);
    }
}

// Covers every way the sheet can go without a choice: the caller then hears nullopt. After choose
// has run, m_finished keeps this from answering a second time.
AttachSourceSheet::~AttachSourceSheet()
{
    if (!m_finished && m_done) {
        m_finished = true;
        m_done(std::nullopt);
    }
}

void AttachSourceSheet::choose(std::optional<AttachmentsType> source)
{
    if (m_finished)
        return;
    // Must be set before the route closes: closing may destroy the sheet, and its destructor would
    // then report nullopt ahead of the real choice.
    m_finished = true;
    // A local copy, because the sheet and its members may be gone after closeRouteOf; nothing
    // below may touch a member.
    const Done done = m_done;
    if (Navigator *navigator = Navigator::of(this))
        navigator->closeRouteOf(this);
    if (done)
        done(source);
}

// Without a navigator around `host`, the sheet becomes a plain child of it. setParent hides a
// widget, so show() has to follow.
AttachSourceSheet *showAttachSourceSheet(QWidget *host, AttachSourceSheet::Done done)
{
    auto *sheet = new AttachSourceSheet({ AttachmentsType::files, AttachmentsType::templates }, std::move(done));
    if (Navigator *navigator = Navigator::of(host)) {
        navigator->showBottomSheet(sheet, true);
    } else {
        sheet->setParent(host);
        sheet->show();
    }
    return sheet;
}

// Returns at once; `done` is called later, with the picked files or with an empty list when the
// user cancels. The dialog deletes itself on closing, so the returned pointer must not be kept
// past that.
QFileDialog *pickFilesForChannel(
    QWidget *host, MessengerIntegrations channel, std::function<void(const QList<PickedFile> &)> done)
{
    auto *dialog = new QFileDialog(host, pickerTitle(channel));
    dialog->setObjectName(QStringLiteral("channelFilePicker"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QStringList patterns;
    // An extension may be listed more than once, so repeats are dropped. "jpg" and "png" end up in
    // the filter as "*.jpg *.png".
    for (const QString &extension : allAllowedExtensions(channel)) {
        const QString pattern = QStringLiteral("*.") + extension;
        if (!patterns.contains(pattern))
            patterns.append(pattern);
    }
    dialog->setNameFilter(
        translate("Files") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    // Shared by both handlers, so that files already reported are never followed by an empty
    // answer.
    auto finished = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [done, finished](const QStringList &paths) {
        *finished = true;
        QList<PickedFile> files;
        for (const QString &path : paths) {
            const QFileInfo info(path);
            // Folders and paths that no longer exist are left out, so the reported list can be
            // shorter than the selection, or empty.
            if (info.isFile())
                files.append(PickedFile { info.fileName(), info.size(), info.absoluteFilePath() });
        }
        if (done)
            done(files);
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, finished] {
        if (!*finished && done)
            done({});
    });
    dialog->open();
    return dialog;
}

} // namespace telvana
