#pragma once

#include "services/helpers/one_shot_timer.h"

#include <functional>
#include <memory>

namespace telvana
{

// A resettable delay: only the last run() within the delay fires, the delay
// after that call. The owner cancels it when it is disposed.
class Debouncer
{
public:
    explicit Debouncer(int milliseconds, std::unique_ptr<OneShotTimer> timer = std::make_unique<QtOneShotTimer>());

    void run(std::function<void()> action);
    void cancel();

    int milliseconds() const { return m_milliseconds; }

private:
    int m_milliseconds;
    std::unique_ptr<OneShotTimer> m_timer;
};

} // namespace telvana
