#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace telvana
{

// The log's one worker thread: runs posted jobs one after another, in the
// order they were posted. Every file (and console) write of the log happens
// here, so a logging call never waits for the disk, and two file outputs of
// one log never write or rotate the same file at the same time.
class LogWriter
{
public:
    LogWriter();
    ~LogWriter(); // runs the jobs still waiting, then stops
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    void post(std::function<void()> job);
    // Blocks until every job posted before this call has run.
    void drain();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace telvana
