/*
 * Adds a visibility toggle and a submit action to the outlined base field. The flag m_obscure is
 * the one source of the toggle's state: a click flips it, and applyObscure() then brings the echo
 * mode, the icon and the button's object name in line with it.
 */
#include "ui/form/password_field.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"

#include <QLineEdit>
#include <QToolButton>

namespace telvana
{

PasswordField::PasswordField(const QString &hint, const QString &label, int /*maxLength*/, Validator validator,
    ChangeHandler onChanged, std::function<void(const QString &)> onSubmitted, const std::optional<QString> &errorText,
    QWidget *parent)
    : KitTextField(Decoration::Outlined, kMaxLength, parent)
    , m_eye(new QToolButton(this))
    , m_onSubmitted(std::move(onSubmitted))
{
    setHint(hint);
    setLabel(label);
    setValidator(std::move(validator));
    setChangeHandler(std::move(onChanged));
    setErrorText(errorText);
    setLeadingIcon(QStringLiteral("lock"), 22, QColor::fromRgba(AppColors::darkText));
    setTextStyle(16, AppColors::black85());
    setUnfocusOnOutsideClick(true);

    m_eye->setAutoRaise(true);
    // Without focus of its own, the button leaves the cursor in the edit when it is clicked and is
    // skipped by Tab.
    m_eye->setFocusPolicy(Qt::NoFocus);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setIconSize(QSize(22, 22));
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    setTrailing(m_eye);
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_obscure = !m_obscure;
        applyObscure();
    });
    // The handler gets the text as typed, whatever the echo mode; the validator is not run first.
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_onSubmitted)
            m_onSubmitted(text());
    });
    // The button has no icon and the edit shows plain text until this first call.
    applyObscure();
}

void PasswordField::applyObscure()
{
    lineEdit()->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
    // Hidden text offers the open eye (show); shown text the crossed-out eye (hide).
    const QString icon = m_obscure ? QStringLiteral("eye") : QStringLiteral("eye_off");
    m_eye->setIcon(SvgPicture::icon(AppIcons::kitIconPath(icon), QSize(44, 44), AppColors::black60()));
    // The object name follows the icon, so it names the action on offer: "eye" while the text is
    // hidden.
    m_eye->setObjectName(icon);
}

} // namespace telvana
