/*
 * Builds a white message box with an optional picture, a text and a capsule button, stacked by a
 * layout. The closing cross stands outside that layout, and each resize puts it back in the
 * top-right corner. Closing asks the navigator first and falls back to closing the window.
 */
#include "ui/elements/popup_dialog.h"

#include "ui/buttons/capsule_button.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/text_style.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace telvana
{

PopupDialog::PopupDialog(QWidget *picture, const QString &buttonText, const QString & /*furtherText*/,
    const QString &message, std::function<void()> onPressed, QWidget *parent)
    : QFrame(parent)
    , m_message(new QLabel(message, this))
    , m_button(new CapsuleButton(std::move(onPressed), buttonText, this))
{
    // paintEvent fills only the rounded shape, so the corners have to stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 36, 24, 24);
    layout->setSpacing(16);
    // The picture may be null; otherwise the dialog becomes its parent and deletes it.
    if (picture) {
        picture->setParent(this);
        layout->addWidget(picture, 0, Qt::AlignHCenter);
    }
    TextStyle { AppColors::black85(), 16, 300, 0, QStringLiteral("Roboto") }.applyTo(m_message);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_message);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);

    auto *close = new QToolButton(this);
    // Drawn at twice the shown size of 24, which keeps it sharp at a pixel ratio of 2.
    close->setIcon(
        SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("close")), QSize(48, 48), AppColors::black60()));
    close->setIconSize(QSize(24, 24));
    close->setFixedSize(40, 40);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Only the cross is connected to closing here; the capsule button is given onPressed alone.
    connect(close, &QToolButton::clicked, this, [this] { closeDialogOf(this); });
    m_close = close;
}

QString PopupDialog::message() const
{
    return m_message->text();
}

void PopupDialog::closeDialogOf(QWidget *view)
{
    // The window is closed only if there is no navigator or it reports that it closed no route for
    // the view.
    if (Navigator *navigator = Navigator::of(view); navigator && navigator->closeRouteOf(view))
        return;
    view->window()->close();
}

void PopupDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

void PopupDialog::resizeEvent(QResizeEvent *)
{
    // At a width of 400 the cross sits at x = 400 - 40 - 4 = 356.
    m_close->move(width() - m_close->width() - 4, 4);
    // Keeps the cross above the widgets of the layout, so that they can't cover it or take its
    // clicks.
    m_close->raise();
}

} // namespace telvana
