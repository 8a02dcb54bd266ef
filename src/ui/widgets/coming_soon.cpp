/*
 * Stacks a picture over a translated line of text, centred between equal stretches.
 */
#include "ui/widgets/coming_soon.h"

#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/retranslate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

ComingSoon::ComingSoon(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new SvgPicture(QStringLiteral("assets/images/plumo/Plumo9.svg"), 200, std::nullopt,
                          SvgPicture::Fit::Contain, 200, this),
        0, Qt::AlignHCenter);
    auto *label = new QLabel(this);
    // The label is the context as well as the target, so the connection ends with it and the
    // captured pointer is not used after the label is gone.
    retranslateOnLanguageChange(label, [label] { label->setText(translate("coming_soon")); });
    TextStyle { AppColors::black85(), 14, 400, 0, QStringLiteral("Roboto") }.applyTo(label);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addStretch(1);
}

} // namespace telvana
