/*
 * Centres a fixed-width logo between two stretches, over the gradient that the base class paints.
 */
#include "bloc/splash/splash_page.h"

#include "ui/painting/svg_picture.h"

#include <QVBoxLayout>

namespace telvana
{

SplashPage::SplashPage(QWidget *parent)
    : BrandGradientWidget(parent)
{
    setObjectName(QStringLiteral("SplashPage"));
    auto *layout = new QVBoxLayout(this);
    // Created without a parent; adding it to the layout makes the page its owner.
    auto *logo = new SvgPicture(QStringLiteral("assets/images/logo/logo_big.svg"), 60.0);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedWidth(210);
    layout->addStretch();
    layout->addWidget(logo, 0, Qt::AlignCenter);
    layout->addStretch();
}

} // namespace telvana
