#include "bloc/sms_messenger_dialog_chat/sms_number_bottom_widget.h"

#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace telvana {

SmsNumberBottomWidget::SmsNumberBottomWidget(const QString &smsNumber, QWidget *parent)
    : QFrame(parent), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("smsNumberBottomWidget"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppColors::primary));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::white));
    setPalette(palette);
    m_text->setText(translate("Sent to") + QStringLiteral(": ") +
                    TransformerHelper::prettyDirectionTransformer(smsNumber));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setWordWrap(true);
    QFont font = m_text->font();
    font.setPointSizeF(styles::getFontSizeMedium());
    m_text->setFont(font);
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_text, 1);
}

QString SmsNumberBottomWidget::text() const { return m_text->text(); }

} // namespace telvana
