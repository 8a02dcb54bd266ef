/*
 * Stacks a label, a box holding the line edit and an error text, and draws the frame or underline
 * around the box itself. Text, focus, label and hint changes all lead to refreshLabel(), which
 * decides whether the label sits above the field or stands in as its placeholder. The error state
 * in m_error is set by setErrorText(), directly or through validate(), and paintEvent() reads it
 * for the line's colour. Subclasses set the field up through the setters after the base
 * constructor has run.
 */
#include "ui/form/kit_text_field.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
constexpr QRgb kErrorColor = 0xFFB3261E;
}

KitTextField::KitTextField(Decoration decoration, int maxLength, QWidget *parent)
    : QWidget(parent)
    , m_decoration(decoration)
    , m_labelColor(AppColors::black60())
    , m_floatingLabel(new QLabel(this))
    , m_box(new QWidget(this))
    , m_boxLayout(new QHBoxLayout(m_box))
    , m_edit(new QLineEdit(m_box))
    , m_errorLabel(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QFont labelFont(QStringLiteral("Roboto"));
    labelFont.setPixelSize(12);
    m_floatingLabel->setFont(labelFont);
    layout->addWidget(m_floatingLabel);

    m_boxLayout->setContentsMargins(decoration == Decoration::Outlined ? 12 : 0, 4, 4, 4);
    m_boxLayout->setSpacing(10);
    m_edit->setFrame(false);
    m_edit->setMaxLength(maxLength);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // Focus events go to the inner edit, not to this widget; the filter is how the label and the
    // border learn of them.
    m_edit->installEventFilter(this);
    m_boxLayout->addWidget(m_edit, 1);
    layout->addWidget(m_box);

    QFont errorFont(QStringLiteral("Roboto"));
    errorFont.setPixelSize(12);
    m_errorLabel->setFont(errorFont);
    QPalette palette = m_errorLabel->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kErrorColor));
    m_errorLabel->setPalette(palette);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    setTextStyle(16, AppColors::black85());
    // User edits reach the change handler first and the signal's listeners second.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_onChanged)
            m_onChanged(text);
        Q_EMIT textEdited(text);
    });
    // Unlike textEdited, textChanged also fires for setText(), so the label moves up when code
    // fills an empty field.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { refreshLabel(); });
    setFocusProxy(m_edit);
    refreshLabel();
}

QString KitTextField::text() const
{
    return m_edit->text();
}

void KitTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

int KitTextField::maxLength() const
{
    return m_edit->maxLength();
}

void KitTextField::setLabel(const QString &label)
{
    m_label = label;
    refreshLabel();
}

void KitTextField::setLabelAlwaysFloating(bool floating)
{
    m_labelAlwaysFloating = floating;
    refreshLabel();
}

void KitTextField::setHint(const QString &hint)
{
    m_hint = hint;
    refreshLabel();
}

void KitTextField::setErrorText(const std::optional<QString> &error)
{
    m_error = error;
    m_errorLabel->setText(error.value_or(QString()));
    // An empty error string counts as no error, here as well as in the colour choices of
    // refreshLabel() and paintEvent().
    m_errorLabel->setVisible(error.has_value() && !error->isEmpty());
    // The border is drawn by this widget, so a new error state needs a repaint of its own.
    update();
}

void KitTextField::setReservesErrorSpace(bool reserve)
{
    // With the size retained, the layout keeps the row while the label is hidden; the minimum
    // height below makes that row one text line high.
    QSizePolicy policy = m_errorLabel->sizePolicy();
    policy.setRetainSizeWhenHidden(reserve);
    m_errorLabel->setSizePolicy(policy);
    m_errorLabel->setMinimumHeight(reserve ? m_errorLabel->fontMetrics().height() : 0);
}

std::optional<QString> KitTextField::validate()
{
    // Without a validator the result is nullopt, which also clears an error set earlier through
    // setErrorText().
    const std::optional<QString> error = m_validator ? m_validator(text()) : std::nullopt;
    setErrorText(error);
    return error;
}

void KitTextField::setLeadingIcon(const QString &kitIcon, double size, const QColor &color)
{
    // Index 0 puts the icon before the edit and before anything inserted there earlier.
    m_boxLayout->insertWidget(0, AppIcons::kitIcon(kitIcon, size, color, m_box), 0, Qt::AlignVCenter);
}

void KitTextField::setLeadingSpace(double size)
{
    auto *space = new QWidget(m_box);
    space->setFixedSize(qRound(size), qRound(size));
    // Presses on the gap go to the box beneath instead of stopping at this empty widget.
    space->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_boxLayout->insertWidget(0, space, 0, Qt::AlignVCenter);
}

void KitTextField::setTrailing(QWidget *view)
{
    // The view becomes a child of the box, so the box deletes it and isAncestorOf() counts a press
    // on it as inside the field.
    view->setParent(m_box);
    m_boxLayout->addWidget(view, 0, Qt::AlignVCenter);
}

void KitTextField::setTextStyle(double fontSize, const QColor &color, double lineHeight)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(qMax(1, qRound(fontSize)));
    m_edit->setFont(font);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 110));
    m_edit->setPalette(palette);
    // The line height scales the font's height and 8 pixels are added: a font 19 high with
    // lineHeight 2.0 gives 38 + 8 = 46.
    m_edit->setMinimumHeight(qRound(QFontMetricsF(font).height() * lineHeight) + 8);
}

void KitTextField::setUnfocusOnOutsideClick(bool enabled)
{
    // Repeating the current setting changes nothing; the application filter is installed or
    // removed just when the value flips.
    if (enabled == m_unfocusOnOutsideClick)
        return;
    m_unfocusOnOutsideClick = enabled;
    if (enabled)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool KitTextField::hasFieldFocus() const
{
    return m_edit->hasFocus();
}

bool KitTextField::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already switched the focus widget when these events arrive, so hasFocus() gives the
    // new state to refreshLabel() and to the repaint.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        refreshLabel();
        update();
    }
    if (m_unfocusOnOutsideClick && event->type() == QEvent::MouseButtonPress && m_edit->hasFocus()) {
        auto *target = qobject_cast<QWidget *>(watched);
        // A press on the edit, the leading icon or the trailing view lies inside this widget and
        // keeps the focus; so does one in another window.
        if (target && target != this && !isAncestorOf(target) && target->window() == window())
            m_edit->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void KitTextField::refreshLabel()
{
    const bool focused = m_edit->hasFocus();
    // An empty label counts as floating, so that the hint can still show. With label "Name" and
    // hint "Full name", an empty unfocused field shows "Name" as its placeholder; on focus "Name"
    // moves above and "Full name" takes its place.
    const bool floating = m_labelAlwaysFloating || focused || !m_edit->text().isEmpty() || m_label.isEmpty();
    // A resting label sits in the field in place of the hint; it floats above
    // once the field has focus or text, and the hint shows in its place.
    m_floatingLabel->setText(floating ? m_label : QString());
    // Just a missing label hides the widget; a resting one stays visible with blank text.
    m_floatingLabel->setVisible(!m_label.isEmpty());
    m_edit->setPlaceholderText(floating ? m_hint : m_label);
    QPalette palette = m_floatingLabel->palette();
    // An error colour wins over focus, and focus over the set colour. A label that is always
    // floating keeps its set colour on focus.
    palette.setColor(QPalette::WindowText,
        m_error && !m_error->isEmpty()          ? QColor::fromRgba(kErrorColor)
            : focused && !m_labelAlwaysFloating ? QColor::fromRgba(AppColors::primary)
                                                : m_labelColor);
    m_floatingLabel->setPalette(palette);
}

void KitTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    const bool error = m_error && !m_error->isEmpty();
    // The half-pixel inset puts a 1 pixel pen on pixel centres and keeps it inside the box: a box
    // from 0 to 100 is stroked from 0.5 to 99.5.
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_decoration == Decoration::Outlined) {
        QColor color = error ? QColor::fromRgba(kErrorColor)
            : focused        ? QColor::fromRgba(AppColors::primary)
                             : QColor(0, 0, 0, 97);
        // Focus doubles the width even while an error decides the colour, so both states can be
        // seen together.
        painter.setPen(QPen(color, focused ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 4, 4);
    } else {
        QColor color = error ? QColor::fromRgba(kErrorColor)
            : focused        ? QColor::fromRgba(AppColors::primary)
                             : AppColors::black12();
        painter.setPen(QPen(color, focused ? 2 : 1));
        painter.drawLine(box.bottomLeft(), box.bottomRight());
    }
}

} // namespace telvana
