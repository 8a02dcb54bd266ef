/*
 * Stands between the application and the event provider: listener calls pass straight through,
 * while connect() first gives the provider the stored user. Closing runs detached, in one form
 * that leaves the listeners alone and a final one that removes them.
 */
#include "repositories/events_repository.h"

#include "app/app_logs.h"
#include "app/detached_task.h"

#include <stdexcept>

namespace telvana
{

EventsRepository::EventsRepository(UserReader user, std::unique_ptr<BaseEventsDataProvider> provider)
    : m_user(std::move(user))
    , m_provider(std::move(provider))
{
}

EventsRepository::~EventsRepository() = default;

void EventsRepository::addListener(std::shared_ptr<const EventsListener> listener)
{
    m_provider->addListener(std::move(listener));
}

void EventsRepository::removeListener(const std::shared_ptr<const EventsListener> &listener)
{
    m_provider->removeListener(listener);
}

QCoro::Task<> EventsRepository::connect()
{
    log.d(this, QStringLiteral("connect"));
    // A missing reader counts as no user; calling an empty std::function would throw a different
    // exception.
    const std::optional<User> user = m_user ? m_user() : std::nullopt;
    if (!user)
        throw std::runtime_error("EventsRepository:connect: no stored user");
    m_provider->setup(*user);
    co_await m_provider->connect();
}

void EventsRepository::dispose()
{
    log.d(this, QStringLiteral("dispose"));
    runDetached(m_provider->dispose(false), this, QStringLiteral("dispose"));
}

void EventsRepository::destroy()
{
    log.d(this, QStringLiteral("destroy"));
    // Removed first, so the closing starts with no listeners registered.
    m_provider->removeAllListeners();
    runDetached(m_provider->dispose(true), this, QStringLiteral("destroy"));
}

} // namespace telvana
