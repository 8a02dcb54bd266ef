/*
 * Lays out one list row: the leading widget, a stretching column with title, suffix and subtitle,
 * then the trailing widget. Everything is built in the constructor and there are no setters, so a
 * list that needs other text makes a new row. The text getters read the labels back and so return
 * what is displayed, after any shortening by the caller.
 */
#include "bloc/contact_book/components/contact_row_widget.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

// Either side widget may be null and then takes no space. Adding a widget to the layout makes this
// row its parent, so the row deletes it along with itself.
ContactRowWidget::ContactRowWidget(QWidget *leading, const QString &title, const QString &titleTooltip,
    const QString &titleSuffix, const QString &subtitle, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_leading(leading)
    , m_trailing(trailing)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 12, 6);
    row->setSpacing(12);
    if (m_leading)
        row->addWidget(m_leading, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(0);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setToolTip(titleTooltip);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(qRound(styles::getFontSizeMedium()));
    m_title->setFont(titleFont);
    // Markup in a name, such as <b>, is shown as typed instead of being detected as rich text.
    m_title->setTextFormat(Qt::PlainText);
    titleLine->addWidget(m_title);
    m_suffix = new QLabel(titleSuffix, this);
    m_suffix->setObjectName(QStringLiteral("suffix"));
    m_suffix->setFont(titleFont);
    QPalette muted = m_suffix->palette();
    muted.setColor(QPalette::WindowText, AppColors::black60());
    m_suffix->setPalette(muted);
    m_suffix->setVisible(!titleSuffix.isEmpty());
    titleLine->addWidget(m_suffix);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);

    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    QFont subtitleFont = m_subtitle->font();
    subtitleFont.setPixelSize(qRound(styles::getFontSizeSmall()));
    m_subtitle->setFont(subtitleFont);
    m_subtitle->setTextFormat(Qt::PlainText);
    QPalette grey = m_subtitle->palette();
    grey.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::grey));
    m_subtitle->setPalette(grey);
    texts->addWidget(m_subtitle);
    // The stretch gives the texts all spare width and keeps the trailing widget at the right edge.
    row->addLayout(texts, 1);

    if (m_trailing)
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
}

QString ContactRowWidget::title() const
{
    return m_title->text();
}

QString ContactRowWidget::titleSuffix() const
{
    return m_suffix->text();
}

QString ContactRowWidget::subtitle() const
{
    return m_subtitle->text();
}

} // namespace telvana
