#pragma once

#include "app/unimplemented_error.h"

#include <QCoroTask>

namespace telvana
{

// Small platform extensions of the application.
class Tools
{
public:
    // Full-screen use of mobile platforms; on the desktop it fails at once with
    // UnimplementedError("requestUseFullScreen() has not been implemented.").
    static QCoro::Task<> requestUseFullScreen();
};

} // namespace telvana
