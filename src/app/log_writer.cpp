/*
 * Runs queued jobs on one thread, with a single mutex guarding the queue and both flags. Posting
 * appends a job and wakes the thread, which runs it unlocked; draining waits until the queue is
 * empty and no job is running.
 */
#include "app/log_writer.h"

#include <cstdio>
#include <exception>

namespace telvana
{

// The thread uses the other members at once, so it must stay the last one declared.
LogWriter::LogWriter()
    : m_thread([this] { run(); })
{
}

LogWriter::~LogWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void LogWriter::post(std::function<void()> job)
{
    // The worker sleeps only on an empty queue, so later posts need no wake-up.
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        wasEmpty = m_jobs.empty();
        m_jobs.push_back(std::move(job));
    }
    if (wasEmpty)
        m_wake.notify_one();
}

void LogWriter::drain()
{
    // A job that waited here would wait for itself to end.
    if (std::this_thread::get_id() == m_thread.get_id())
        return;
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void LogWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Stopping waits for an empty queue, so jobs already posted still run.
        if (m_jobs.empty() && m_stopping)
            break;
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set before unlocking, or a drain could see the empty queue while the last job still
        // runs.
        m_busy = true;
        lock.unlock();
        // An exception leaving the thread function would end the process.
        try {
            job();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "AppLogs: log writer job failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "AppLogs: log writer job failed\n");
        }
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}

} // namespace telvana
