#pragma once

#include <atomic>
#include <chrono>
#include <thread>

struct xcb_connection_t;

// Watches the X server for the first frame a newly started program puts on
// screen, as the server sees it: the first damage to the first top-level
// window mapped after start() (the DAMAGE extension). Nothing but the program
// measured may create windows on that display meanwhile.
class FirstDamageWatch
{
public:
    FirstDamageWatch();
    ~FirstDamageWatch();
    FirstDamageWatch(const FirstDamageWatch &) = delete;
    FirstDamageWatch &operator=(const FirstDamageWatch &) = delete;

    // False without a display or without the DAMAGE extension.
    bool available() const { return m_connection != nullptr; }

    // Starts watching; `origin` is the moment the figure counts from.
    void start(std::chrono::steady_clock::time_point origin);
    // Milliseconds from the origin to the first damage, or -1 if none came
    // within `timeoutMs`. Stops watching.
    double waitMs(int timeoutMs);

private:
    void run();

    xcb_connection_t *m_connection = nullptr;
    unsigned m_root = 0;
    unsigned m_damageEvent = 0;
    std::chrono::steady_clock::time_point m_origin;
    std::atomic<double> m_resultMs { -1 };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};
