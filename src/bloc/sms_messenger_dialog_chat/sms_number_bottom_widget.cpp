/*
 * Builds the whole strip once in the constructor: the frame's palette gives the colours, and a row
 * layout centres a glyph and the label that holds the translated prefix and the formatted number.
 */
#include "bloc/sms_messenger_dialog_chat/sms_number_bottom_widget.h"

#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace telvana
{

SmsNumberBottomWidget::SmsNumberBottomWidget(const QString &smsNumber, QWidget *parent)
    : QFrame(parent)
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("smsNumberBottomWidget"));
    // A plain child widget does not fill itself with its Window colour; without this the primary
    // background set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppColors::primary));
    // The text label inherits the frame's palette, so this is what makes its text white.
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::white));
    setPalette(palette);
    m_text->setText(
        translate("Sent to") + QStringLiteral(": ") + TransformerHelper::prettyDirectionTransformer(smsNumber));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line: the strip is one line high.
    m_text->setWordWrap(false);
    QFont font = m_text->font();
    font.setPointSizeF(styles::getFontSizeMedium());
    m_text->setFont(font);
    // A white phone glyph ahead of the text; the pair stays centred in the strip.
    auto *glyph = new QLabel(this);
    glyph->setObjectName(QStringLiteral("smsNumberGlyph"));
    // Rendered at 32 by 32 pixels and then given a ratio of 2, the glyph takes 16 by 16 logical
    // units and stays sharp on high-density screens.
    QPixmap phone = QPixmap::fromImage(SvgPicture::render(
        AppIcons::kitIconPath(QStringLiteral("phone")), QSize(32, 32), QColor::fromRgba(AppColors::white)));
    phone.setDevicePixelRatio(2.0);
    glyph->setPixmap(phone);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    // This stretch and the equal one at the end split the spare width.
    row->addStretch(1);
    row->addWidget(glyph);
    row->addWidget(m_text);
    row->addStretch(1);
}

QString SmsNumberBottomWidget::text() const
{
    return m_text->text();
}

} // namespace telvana
