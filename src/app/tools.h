#pragma once

#include <QCoroTask>
#include <stdexcept>

namespace telvana {

// An operation the platform does not implement.
class UnimplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Small platform extensions of the application.
class Tools {
public:
    // Full-screen use of mobile platforms; on the desktop it fails at once with
    // UnimplementedError("requestUseFullScreen() has not been implemented.").
    static QCoro::Task<> requestUseFullScreen();
};

} // namespace telvana
