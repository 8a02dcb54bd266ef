/*
 * Builds a one-line search input and relays user edits and clear clicks to the handlers given at
 * construction; either handler may be empty. The constructor lays out the row, hooks up the
 * signals and installs an event filter on the whole application. That filter ends the field's
 * focus when the mouse is pressed elsewhere in the same window. The hint text is set once at
 * construction and again on each language change.
 */
#include "ui/elements/search.h"

#include "services/localization.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace telvana
{

Search::Search(std::function<void(const QString &)> onChanged, bool autofocus, std::function<void()> onClear,
    bool showClear, QWidget *parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
    , m_onClear(std::move(onClear))
    , m_autofocus(autofocus)
    , m_edit(new QLineEdit(this))
{
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(8);
    layout->addWidget(AppIcons::kitIcon(QStringLiteral("search"), 22, QColor::fromRgba(AppColors::grey), this));

    followDisplaySize(m_edit, [this] {
        QFont font(QStringLiteral("Roboto"));
        // QFont::setPixelSize needs a size above zero, so a scaled size that rounds to 0 is raised
        // to 1.
        font.setPixelSize(qMax(1, qRound(BuildContextExtension::largeFontSize(styles::displayWidth()))));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.44);
        m_edit->setFont(font);
    });
    m_edit->setFrame(false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, AppColors::black75());
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(AppColors::grey));
    m_edit->setPalette(palette);
    layout->addWidget(m_edit, 1);
    // QLineEdit emits textEdited for user input but not for setText(), so filling the field from
    // code does not call the handler.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_onChanged)
            m_onChanged(text);
    });

    // Without the flag m_clear stays null, so callers of clearButton() must check it.
    if (showClear) {
        m_clear = new QToolButton(this);
        m_clear->setIcon(SvgPicture::icon(
            AppIcons::kitIconPath(QStringLiteral("close")), QSize(48, 48), QColor::fromRgba(AppColors::grey)));
        m_clear->setIconSize(QSize(24, 24));
        m_clear->setAutoRaise(true);
        m_clear->setCursor(Qt::PointingHandCursor);
        m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        // The click leaves the text as it is; emptying the field is up to the clear handler.
        connect(m_clear, &QToolButton::clicked, this, [this] {
            if (m_onClear)
                m_onClear();
        });
        layout->addWidget(m_clear);
    }
    setFocusProxy(m_edit);
    qApp->installEventFilter(this);
    retranslate();
    connect(&Localization::instance(), &Localization::languageChanged, this, &Search::retranslate);
}

void Search::retranslate()
{
    m_edit->setPlaceholderText(translate("Search"));
}

void Search::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::tint6());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void Search::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is used up by the first show, so showing the widget again later does not pull the
    // focus back.
    if (m_autofocus) {
        m_autofocus = false;
        m_edit->setFocus();
    }
}

bool Search::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere else in the window takes the focus from the field.
    if (event->type() == QEvent::MouseButtonPress && m_edit->hasFocus()) {
        auto *target = qobject_cast<QWidget *>(watched);
        // A press on the clear button or the edit itself passes isAncestorOf() and keeps the
        // focus, as does a press in another top-level window.
        if (target && target != this && !isAncestorOf(target) && target->window() == window())
            m_edit->clearFocus();
    }
    // The base filter returns false, so the press still reaches the widget it was aimed at.
    return QWidget::eventFilter(watched, event);
}

} // namespace telvana
