/*
 * Builds the dial pad page and connects its number field and keys to the bloc and to the callbacks
 * in the links. Every change of the field's text, from the keyboard, the grid, the clear button or
 * a finished call, passes through textChanged, which remembers the text and adds an event to the
 * bloc. Only keyboard edits and pastes also raise textEdited, where tones are derived and the
 * filter runs; grid keys set the text and send their own tone. Key sizes are recomputed from the
 * page's size at each resize.
 */
#include "bloc/dialer/dialer_view.h"

#include "app/app_logs.h"
#include "bloc/dialer/dialer_bloc.h"
#include "services/localization.h"
#include "ui/buttons/round_icon_button.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace telvana
{

using namespace styles;

namespace
{

constexpr int longPressMs = 500;
// The smallest key a finger still hits; below it the pad scrolls.
constexpr int kMinKeySide = 36;
// Space above and below the key grid.
constexpr int kGridTop = 10;
constexpr int kGridBottom = 10;

// The side of one key as the window's width would have it: a third of the
// row less the gaps. The pad takes it where its height allows.
int keySideForWidth()
{
    // Three keys leave two gaps: a row of 300 with gaps of 30 gives (300 - 60) / 3 = 80.
    return std::max(kMinKeySide, int((getDialPadRowWidth() - 2 * getDialerPadding()) / 3));
}

// A round digit key: the digit and its second line, centred; a press held
// longer than half a second is a long press.
class DialerDigitKey : public QAbstractButton
{
public:
    DialerDigitKey(const DialerKeyInfo &info, std::function<void(bool longPress)> onPressed, QWidget *parent)
        : QAbstractButton(parent)
        , m_info(info)
        , m_onPressed(std::move(onPressed))
    {
        setObjectName(QStringLiteral("dialerKey_") + info.typed);
        setCursor(Qt::PointingHandCursor);
        m_timer.setSingleShot(true);
        m_timer.setInterval(longPressMs);
        // The long press acts while the key is still held, as soon as the timer fires. The flag
        // then makes the click that follows on release do nothing, so one press never types twice.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_long = true;
            m_onPressed(true);
        });
        QObject::connect(this, &QAbstractButton::pressed, this, [this] {
            m_long = false;
            m_timer.start();
        });
        // Qt emits released before clicked, so a short press stops the timer before its tap is
        // handled. Sliding off the key also emits released and cancels a pending long press.
        QObject::connect(this, &QAbstractButton::released, this, [this] { m_timer.stop(); });
        QObject::connect(this, &QAbstractButton::clicked, this, [this] {
            if (!m_long)
                m_onPressed(false);
        });
    }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int side = std::min(width(), height());
        // The circle is the largest that fits, centred, so it stays round even if the widget is
        // not square.
        const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(isDown() ? AppColors::dialKeyPressed : AppColors::dialKey));
        p.drawEllipse(circle);
        p.setPen(AppColors::black85());
        QFont digit(QStringLiteral("Open Sans"));
        // Font sizes follow the key: a side of 80 gives 28 and 11 pixels. The lower bounds keep
        // the text legible on small keys.
        digit.setPixelSize(std::max(10, int(side * 0.36)));
        QFont letters(QStringLiteral("Open Sans"));
        letters.setPixelSize(std::max(8, int(side * 0.14)));
        // Keys without a second line centre their glyph in the whole circle. The "1" key has a
        // blank second line instead, so its digit sits at the same height as those of its
        // neighbours.
        if (!m_info.hasSecondLine) {
            p.setFont(digit);
            // Fonts without the full-width asterisk draw the plain one.
            const QString shown = QFontMetrics(digit).inFont(m_info.label.at(0)) ? m_info.label : m_info.typed;
            p.drawText(circle, Qt::AlignCenter, shown);
            return;
        }
        const QFontMetricsF dm(digit), lm(letters);
        // The two lines overlap slightly, as font heights include empty space. With heights 40 and
        // 15 the block counts as 52, and the letters start 36 below its top.
        const double total = dm.height() + lm.height() * 0.8;
        double top = circle.center().y() - total / 2;
        p.setFont(digit);
        p.drawText(QRectF(circle.left(), top, circle.width(), dm.height()), Qt::AlignCenter, m_info.label);
        p.setFont(letters);
        p.drawText(QRectF(circle.left(), top + dm.height() * 0.9, circle.width(), lm.height()), Qt::AlignCenter,
            m_info.secondLine);
    }

private:
    DialerKeyInfo m_info;
    std::function<void(bool)> m_onPressed;
    QTimer m_timer;
    bool m_long = false;
};

} // namespace

DialerView::DialerView(DialerBloc &bloc, DialerLinks links, bool isModal, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_links(std::move(links))
{
    setObjectName(QStringLiteral("DialerView"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keys are sized by the space the pad has (fitKeys); only a window lower
    // than the smallest keys need scrolls, and the bar shows that the call
    // row is further down.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content takes the viewport's size and outgrows it only when its minimum size is larger,
    // which is when scrolling begins.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Without a header m_header is not assigned here, and fitKeys then counts no height for it.
    if (isModal) {
        auto *header = new QHBoxLayout;
        m_header = header;
        header->setContentsMargins(8, 8, 8, 8);
        auto *title = new QLabel(translate("Dialer"), content);
        title->setObjectName(QStringLiteral("dialerTitle"));
        header->addWidget(title);
        header->addStretch();
        auto *close = new RoundIconButton(
            [this] {
                // Each link may be unset, and calling an empty std::function throws, so the links
                // are tested before use.
                if (m_links.close)
                    m_links.close();
            },
            AppIcons::kitIconPath(QStringLiteral("close")), QColor(Qt::black), Qt::transparent, 24, 0, 24, 24, content);
        close->setObjectName(QStringLiteral("dialerClose"));
        header->addWidget(close);
        column->addLayout(header);
    }

    // The number field.
    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("dialerNumber"));
    m_field->setMaxLength(dialerMaxLength);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setPlaceholderText(translate("Type phone number"));
    m_field->setFrame(false);
    QFont fieldFont(QStringLiteral("Open Sans"));
    fieldFont.setPixelSize(std::max(14, int(displayWidth() * 0.05)));
    m_field->setFont(fieldFont);
    const int vertical = int(displayWidth() * 0.02);
    m_field->setTextMargins(44, vertical, 16, vertical);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, QColor::fromRgba(AppColors::fieldFill));
    fieldPalette.setColor(QPalette::PlaceholderText, QColor::fromRgba(AppColors::hintText));
    m_field->setPalette(fieldPalette);
    auto *clear = new QToolButton(m_field);
    clear->setObjectName(QStringLiteral("dialerClear"));
    clear->setIcon(QIcon(QStringLiteral(":/assets/images/icons/close.svg")));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::PointingHandCursor);
    // The layout sits on the field itself, which keeps the clear button at its right edge at any
    // width.
    auto *fieldRow = new QHBoxLayout(m_field);
    fieldRow->setContentsMargins(0, 0, 8, 0);
    fieldRow->addStretch();
    fieldRow->addWidget(clear);
    // Clearing raises textChanged but not textEdited, so the bloc is told while the filter and the
    // tones stay out of it.
    connect(clear, &QToolButton::clicked, this, [this] { m_field->clear(); });
    column->addWidget(m_field);

    // The stored number is restored before the signals are connected, so opening the page does not
    // send the bloc its own number back.
    m_field->setText(m_bloc.state().number);
    m_lastText = m_field->text();
    // The user's edits pass through the filter; the grid's keys set the text directly.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &edited) {
        // Keys typed on the keyboard go to the call as tones, as the grid's do
        // (also those the field itself does not keep, such as "#").
        if (m_links.sendTone) {
            // Tones come from the raw edit, before the filter. Typing "#" after "12" sends the
            // tone "#", although the filter then drops it. m_lastText still holds the text before
            // the edit, because textEdited is emitted ahead of textChanged.
            for (const QChar tone : dtmfTonesOf(insertedDialerText(m_lastText, edited, m_field->cursorPosition())))
                m_links.sendTone(QString(tone));
        }
        const auto filtered = filterDialerInput(m_lastText, edited, m_field->cursorPosition());
        if (!filtered) {
            log.e(QStringLiteral("DialerView"), QStringLiteral("NumTextField:TextInputFormatter"));
            // A failed filter puts the old text back. setText does not raise textEdited, so this
            // cannot re-enter the handler.
            m_field->setText(m_lastText);
            return;
        }
        // Text is replaced only when the filter changed it, since setText moves the cursor to the
        // end; the filter's cursor is applied afterwards for the same reason.
        if (filtered->text != edited) {
            m_field->setText(filtered->text);
            m_field->setCursorPosition(filtered->cursor);
        }
    });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_lastText = text;
        m_bloc.add(PhoneNumberChangedDialerEvent { text });
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { callNumber(); });

    // The key grid.
    auto *gridHost = new QWidget(content);
    gridHost->setObjectName(QStringLiteral("dialerKeys"));
    auto *grid = new QGridLayout(gridHost);
    m_grid = grid;
    const int spacing = int(getDialerPadding());
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing);
    const int sidePadding = int(getDialerHorizontalPadding());
    grid->setContentsMargins(sidePadding, kGridTop, sidePadding, kGridBottom);
    // This is a starting size from the window's width alone; fitKeys replaces it once the page is
    // given its real size.
    const int side = keySideForWidth();
    int index = 0;
    for (const DialerKeyInfo &info : dialerKeys()) {
        QWidget *button = nullptr;
        const DialerKey key = info.key;
        // The order of the tests matters: keys that type something become digit keys, and what is
        // left after sms and call is the delete key.
        if (!info.typed.isEmpty()) {
            button = new DialerDigitKey(
                info, [this, key](bool longPress) { pressKey(key, longPress); }, gridHost);
        } else if (key == DialerKey::sms) {
            auto *sms
                = new RoundIconButton([this] { pressKey(DialerKey::sms); }, QStringLiteral("assets/images/smsIcon.svg"),
                    std::nullopt, Qt::transparent, 30, 0, side, side, gridHost);
            sms->setToolTip(translate("Send SMS"));
            sms->setObjectName(QStringLiteral("dialerSms"));
            button = sms;
        } else if (key == DialerKey::call) {
            auto *callKey = new RoundIconButton([this] { pressKey(DialerKey::call); },
                AppIcons::kitIconPath(QStringLiteral("phone")), QColor(Qt::white), QColor::fromRgba(AppColors::primary),
                30, 0, side, side, gridHost);
            callKey->setObjectName(QStringLiteral("dialerCall"));
            // Whatever the window's size, the page keeps it in view (the gallery checks it).
            callKey->setProperty("telvanaKeepInView", true);
            callKey->setPressedColor(QColor::fromRgba(AppColors::dialKeyPressed));
            button = callKey;
        } else {
            auto *remove = new RoundIconButton([this] { pressKey(DialerKey::remove); },
                AppIcons::kitIconPath(QStringLiteral("backspace")), QColor::fromRgba(AppColors::grey), Qt::transparent,
                30, 0, side, side, gridHost);
            remove->setToolTip(translate("Delete symbol"));
            remove->setObjectName(QStringLiteral("dialerDelete"));
            button = remove;
        }
        button->setFixedSize(side, side);
        // fitKeys resizes the keys through this list, so a button left out would keep its starting
        // size.
        m_keys.push_back(button);
        // Three keys per row: the call key has index 13 and lands in row 4, column 1, the middle
        // of the last row.
        grid->addWidget(button, index / 3, index % 3, Qt::AlignCenter);
        ++index;
    }
    auto *gridRow = new QHBoxLayout;
    gridRow->addStretch();
    gridRow->addWidget(gridHost);
    gridRow->addStretch();
    column->addLayout(gridRow);
    // Spare height collects below the grid, which keeps the keys directly under the field.
    column->addStretch();
}

// Works out key side, gap and side margin for a page of the given size without touching any
// widget. Width sets the largest side; height can only reduce it, and the gaps shrink along with
// the keys.
DialerView::KeyFit DialerView::keyFit(QSize room, int headerHeight, int fieldHeight)
{
    KeyFit fit;
    // This must match the key table: fifteen keys at three per row.
    const int rows = 5;
    const int sidePadding = int(getDialerHorizontalPadding(room.width()));
    fit.margin = sidePadding;
    fit.spacing = int(getDialerPadding(room.width()));
    // The narrower of two widths wins: the intended row width, or what the page really has after
    // margins and gaps.
    const int across = std::min(int((getDialPadRowWidth(room.width()) - 2 * fit.spacing) / 3),
        (room.width() - 2 * sidePadding - 2 * fit.spacing) / 3);
    // This may become negative on a very low page; the lower bounds on gap and side below absorb
    // that.
    const int down = room.height() - headerHeight - fieldHeight - kGridTop - kGridBottom;
    // The gaps shrink with the keys: a fifth of a key at most.
    int side = std::min(across, (down - (rows - 1) * fit.spacing) / rows);
    if (side < across) {
        // Five keys of five parts each and four gaps of one part make 29 parts. With 400 down, a
        // gap of 20 and a width limit of 80, the side is first 64; the gap then becomes 400 / 29 =
        // 13 and the side (400 - 52) / 5 = 69, using 397 of the 400.
        fit.spacing = std::max(4, std::min(fit.spacing, down / (rows * 5 + rows - 1)));
        side = std::min(across, (down - (rows - 1) * fit.spacing) / rows);
    }
    // Below the smallest side the grid becomes taller than the room, and the scroll area takes
    // over.
    fit.side = std::max(kMinKeySide, side);
    return fit;
}

void DialerView::fitKeys()
{
    const int headerHeight = m_header ? m_header->sizeHint().height() : 0;
    // The page's own size is measured, not the scrolled content's, because the content's height
    // depends on the keys being sized here.
    const KeyFit fit = keyFit(size(), headerHeight, m_field->sizeHint().height());
    m_grid->setHorizontalSpacing(fit.spacing);
    m_grid->setVerticalSpacing(fit.spacing);
    m_grid->setContentsMargins(fit.margin, kGridTop, fit.margin, kGridBottom);
    for (QWidget *key : m_keys)
        key->setFixedSize(fit.side, fit.side);
}

void DialerView::resizeEvent(QResizeEvent *event)
{
    fitKeys();
    QWidget::resizeEvent(event);
}

void DialerView::typeText(const QString &text)
{
    // Text that would pass the limit is refused as a whole; without this test the field would cut
    // it off by itself. At 120 characters a further key adds nothing.
    if (m_field->text().size() + text.size() > dialerMaxLength)
        return;
    // Text goes to the end, wherever the cursor stands. Setting it directly bypasses textEdited,
    // so the tone is not sent a second time by the edit handler.
    m_field->setText(m_field->text() + text);
}

void DialerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is taken at each showing, so the keyboard types into the number without a click first.
    m_field->setFocus(Qt::OtherFocusReason);
}

void DialerView::pressKey(DialerKey key, bool longPress)
{
    const DialerKeyInfo &info = dialerKeyInfo(key);
    switch (key) {
    case DialerKey::sms:
        openSms();
        return;
    case DialerKey::call:
        callNumber();
        return;
    case DialerKey::remove: {
        const QString text = m_field->text();
        // Delete takes the last character, not the one before the cursor.
        if (!text.isEmpty())
            m_field->setText(text.left(text.size() - 1));
        return;
    }
    default:
        break;
    }
    const QString typed = longPress ? info.longTyped : info.typed;
    typeText(typed);
    // Holding 5 types "5" and sends its tone, while holding zero types "+" silently; a tap sends
    // its tone whenever the link is set.
    if ((!longPress || info.longSendsTone) && m_links.sendTone)
        m_links.sendTone(typed);
}

// Shared by the call key and the Return key, so both obey the same checks.
void DialerView::callNumber()
{
    const QString text = m_field->text();
    // Without a link to count calls the number is taken as zero, and the call limit does not
    // apply.
    const int live = m_links.liveCalls ? m_links.liveCalls() : 0;
    switch (dialerCallDecision(text, live)) {
    case DialerCallDecision::fillNumber:
        SnackBarInfo::show(this, translate("Please fill phone number"));
        return;
    case DialerCallDecision::tooManyCalls:
        SnackBarAlert::show(this, translate("You have reached maximum active calls"));
        return;
    case DialerCallDecision::call:
        if (m_links.call)
            m_links.call(text);
        // The field is emptied only on this path; a refused call leaves the number in place for
        // another try. Clearing also empties the number in the bloc through textChanged.
        m_field->clear();
        return;
    }
}

// Each outcome leaves the number in the field, unlike a call. The chat opens only for a number
// that passes the fullness check; the other two cases show different hints.
void DialerView::openSms()
{
    const QString text = m_field->text();
    switch (dialerSmsDecision(text)) {
    case DialerSmsDecision::enterNumber:
        SnackBarAlert::show(this, translate("Enter recipient's number"));
        return;
    case DialerSmsDecision::enterFullNumber:
        SnackBarAlert::show(this, translate("Enter full recipient's number"));
        return;
    case DialerSmsDecision::openChat:
        if (m_links.openSms)
            m_links.openSms(text);
        return;
    }
}

} // namespace telvana
