#pragma once

#include "app/mobile_call_screen.h"

#include <memory>

namespace telvana
{

// Builds the native call screen of the running platform.
class AppMobileCallScreen
{
public:
    static std::unique_ptr<MobileCallScreen> create();
};

// The process-wide native call screen.
MobileCallScreen &appMobileCallScreen();

} // namespace telvana
