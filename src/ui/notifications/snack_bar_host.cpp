/*
 * Shows one snack bar at a time and keeps its data in m_current, which the size hint, painting and
 * click handlers read. showSnackBar() clears the old bar, fills the label and buttons, and starts
 * the hide timer. The timer, the close button and the action button all end in
 * hideCurrentSnackBar(). The host does not position itself: changed() tells the navigator to lay
 * it out again from its size hint.
 */
#include "ui/notifications/snack_bar_host.h"

#include "ui/navigator/navigator.h"
#include "ui/painting/icons.h"
#include "ui/url_opener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <limits>

namespace telvana
{

SnackBarHost::SnackBarHost(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_action(new QPushButton(this))
    , m_close(new QToolButton(this))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarHost::hideCurrentSnackBar);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Link clicks go to the handler below, which opens the address of the current bar.
    m_label->setOpenExternalLinks(false);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    m_label->setFont(font);
    connect(m_label, &QLabel::linkActivated, this, [this](const QString &) {
        if (m_current)
            UrlOpener::launch(this, m_current->link);
    });
    layout->addWidget(m_label, 1);

    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    QFont actionFont(QStringLiteral("Roboto"));
    actionFont.setPixelSize(14);
    actionFont.setWeight(QFont::Medium);
    m_action->setFont(actionFont);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Copied out before the bar is cleared, since that destroys the action. It runs after the
        // hide, so a bar that the callback shows is not closed at once.
        std::function<void()> onPressed = m_current && m_current->action ? m_current->action->onPressed : nullptr;
        hideCurrentSnackBar();
        if (onPressed)
            onPressed();
    });
    layout->addWidget(m_action);

    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setIconSize(QSize(20, 20));
    connect(m_close, &QToolButton::clicked, this, &SnackBarHost::hideCurrentSnackBar);
    layout->addWidget(m_close);

    hide();
}

SnackBarHost *SnackBarHost::of(const QWidget *context)
{
    if (Navigator *navigator = Navigator::of(context))
        return navigator->snackBarHost();
    if (context && context->window())
        return context->window()->findChild<SnackBarHost *>();
    return nullptr;
}

void SnackBarHost::showSnackBar(const SnackBar &bar)
{
    // Replacing a visible bar emits changed() twice: here and at the end of this method.
    hideCurrentSnackBar();
    m_current = bar;

    if (!bar.link.isEmpty()) {
        m_label->setTextFormat(Qt::RichText);
        // The href is a placeholder, as the handler takes the address from m_current. Message and
        // link text are escaped, so markup in them appears as plain characters. The single arg()
        // call fills all places in one pass, so a "%1" inside the message stays as it is.
        m_label->setText(QStringLiteral("<span style=\"color:%1\">%2</span><a href=\"link\" style=\"color:%1; "
                                        "text-decoration: underline\">%3</a>")
                             .arg(bar.textColor.name(), bar.message.toHtmlEscaped(), bar.linkText.toHtmlEscaped()));
    } else {
        m_label->setTextFormat(Qt::PlainText);
        m_label->setText(bar.message);
    }
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, bar.textColor);
    m_label->setPalette(palette);

    if (bar.action) {
        m_action->setText(bar.action->label);
        m_action->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; background: transparent; }")
                .arg(bar.action->color.name(QColor::HexArgb)));
        m_action->show();
    } else {
        m_action->hide();
    }
    if (bar.showCloseIcon) {
        m_close->setIcon(
            SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("close")), QSize(20, 20), bar.textColor));
        m_close->show();
    } else {
        m_close->hide();
    }

    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bar.effectiveDisplayTime()).count();
    // QTimer takes an int of milliseconds. 4 seconds give 4000, but the 31,536,000 seconds of no
    // time limit give 31,536,000,000, above the int maximum of 2,147,483,647.
    if (ms <= std::numeric_limits<int>::max())
        m_timer.start(int(ms));
    // A longer time (no time limit) needs no timer: the bar stays until dismissed or replaced.

    show();
    raise();
    Q_EMIT changed();
}

void SnackBarHost::hideCurrentSnackBar()
{
    // Stopped before the check, so a timer from an earlier bar cannot hide a later one.
    m_timer.stop();
    if (!m_current)
        return;
    m_current.reset();
    hide();
    Q_EMIT changed();
}

QSize SnackBarHost::sizeHint() const
{
    if (!m_current)
        return QSize(0, 0);
    // Measured at the parent's width, because the host's own width may not be set yet when the
    // navigator asks.
    const int width = parentWidget() ? parentWidget()->width() : 400;
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height();
    // A one-line bar is still 48 high; a message that wraps to more makes it taller.
    return QSize(width, qMax(48, height));
}

void SnackBarHost::paintEvent(QPaintEvent *)
{
    if (!m_current)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_current->backgroundColor);
}

} // namespace telvana
