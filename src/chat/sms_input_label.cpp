/*
 * Shows either a grey prompt or the character and segment count of an SMS, with a red warning at
 * the far end. set() is the one place that changes what is shown; the constructor calls it last,
 * once the three child widgets it writes to exist.
 */
#include "chat/sms_input_label.h"

#include "chat/chat_style.h"
#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/svg_picture.h"

#include <QHBoxLayout>
#include <QLabel>

namespace telvana::chat
{

namespace
{
// QLabel draws its text in the palette's WindowText colour, so the colour is set there on a copy
// of the current palette.
void setLook(QLabel *label, int pixels, QColor color)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(pixels);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

SmsInputLabel::SmsInputLabel(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_text = new QLabel(this);
    m_icon = new SvgPicture(
        chatIconPath("error"), 18, QColor::fromRgba(errorRed), SvgPicture::Fit::Contain, std::nullopt, this);
    m_limit = new QLabel(QStringLiteral("6 SMS max."), this);
    setLook(m_limit, 12, QColor::fromRgba(errorRed));
    row->addWidget(m_text);
    row->addStretch(1);
    row->addWidget(m_icon);
    row->addWidget(m_limit);
    set(0, 0, false);
}

QString SmsInputLabel::counterText(int characterCount, int segmentCount)
{
    return QStringLiteral("%1/%2 SMS").arg(characterCount).arg(segmentCount);
}

QString SmsInputLabel::text() const
{
    return m_text->text();
}

void SmsInputLabel::set(int characterCount, int segmentCount, bool limitExceeded)
{
    // An empty field is never over the limit, whatever the caller passes, so the warning cannot
    // stand beside the prompt.
    m_exceeded = limitExceeded && characterCount > 0;
    if (characterCount <= 0) {
        m_text->setText(translate("Write message"));
        setLook(m_text, 15, QColor(Qt::gray));
    } else {
        m_text->setText(counterText(characterCount, segmentCount));
        setLook(m_text, 12, m_exceeded ? QColor::fromRgba(errorRed) : AppColors::black75());
    }
    m_icon->setVisible(m_exceeded);
    m_limit->setVisible(m_exceeded);
}

} // namespace telvana::chat
