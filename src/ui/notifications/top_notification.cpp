/*
 * Draws a coloured strip with a centred icon and text. The translation key stays in m_text, and
 * the label gets a fresh translation at construction and on each language change.
 */
#include "ui/notifications/top_notification.h"

#include "services/localization.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace telvana
{

TopNotification::TopNotification(const QString &text, const QString &icon, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_label(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    // This stretch and the one at the end share the spare width, which keeps icon and text
    // together in the middle.
    layout->addStretch(1);
    // The icon is 8 larger than the text: a font size of 14 gives 22.
    const double size = styles::getFontSizeMedium() + 8;
    layout->addWidget(AppIcons::kitIcon(icon, size, QColor(Qt::white), this), 0, Qt::AlignVCenter);
    followDisplaySize(m_label, [this] {
        TextStyle { QColor(Qt::white), styles::getFontSizeMedium(), 400, 0, QStringLiteral("Roboto") }.applyTo(m_label);
    });
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
    connect(&Localization::instance(), &Localization::languageChanged, this, &TopNotification::retranslate);
}

QString TopNotification::shownText() const
{
    return m_label->text();
}

void TopNotification::retranslate()
{
    // Translated from the key, not from the label, whose text is already in the previous language.
    m_label->setText(translate(m_text));
}

void TopNotification::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}

} // namespace telvana
