/*
 * Builds the round leading button of a client row by laying an Avatar over a QAbstractButton that
 * paints nothing itself, so the picture comes from the child while the clicks and the enabled
 * state belong to the button.
 */
#include "bloc/contact_book/components/clients/components/avatar_button_widget.h"

#include "ui/painting/app_colors.h"
#include "ui/widgets/avatar.h"

#include <QHBoxLayout>

namespace telvana
{

AvatarButton::AvatarButton(const QString &name, std::function<void()> onPressed, bool isImportedFromPhone,
    const std::optional<QByteArray> &photo, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(kSize, kSize);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_avatar = new Avatar(name, photo, kSize, isImportedFromPhone, QColor::fromRgba(AppColors::lightGreen));
    // The avatar covers the whole button, so mouse events have to pass through it for the button
    // to see its own presses.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_avatar);
    setEnabled(bool(onPressed));
    if (onPressed) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
    }
}

QSize AvatarButton::sizeHint() const
{
    return QSize(kSize, kSize);
}

void AvatarButton::paintEvent(QPaintEvent *)
{
    // The avatar draws the circle; the button itself has no surface.
}

} // namespace telvana
