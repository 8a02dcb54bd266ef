#pragma once

#include "bloc/splash/brand_gradient_widget.h"

namespace telvana
{

// The page of route "/": the brand gradient and the logo in the middle,
// shown until the authentication status decides where to go. No controls.
class SplashPage : public BrandGradientWidget
{
    Q_OBJECT
public:
    explicit SplashPage(QWidget *parent = nullptr);
};

} // namespace telvana
