/*
 * Supplies one shared call screen, built on first use and kept until exit; the variant built is
 * always the unsupported one.
 */
#include "app/app_mobile_call_screen.h"

#include "app/unsupported_mobile_call_screen.h"

namespace telvana
{

std::unique_ptr<MobileCallScreen> AppMobileCallScreen::create()
{
    return std::make_unique<UnsupportedMobileCallScreen>();
}

MobileCallScreen &appMobileCallScreen()
{
    static const std::unique_ptr<MobileCallScreen> instance = AppMobileCallScreen::create();
    return *instance;
}

} // namespace telvana
