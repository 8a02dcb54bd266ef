/*
 * Builds a contact book from departments, employees and one page of clients. The cached entry
 * point gives the cache a fetch that calls the direct one, which starts three eager tasks, awaits
 * them all and only then reports a failure or joins the results. The tasks share a failure list,
 * so the error that happened first wins, whatever the order of the awaits.
 */
#include "repositories/contact_book_repository.h"

#include "app/app_logs.h"

#include <exception>
#include <vector>

namespace telvana
{

namespace
{

constexpr const char *kContactBookRepositoryTag = "ContactBookRepository";

using Failures = std::shared_ptr<std::vector<std::exception_ptr>>; // in the order they happened

// Turns an exception into an empty result plus an entry in failures, so that awaiting one task
// can't throw past the others. Both parameters are taken by value and live in the coroutine frame
// across suspensions.
template <typename T> QCoro::Task<std::optional<T>> captured(QCoro::Task<T> task, Failures failures)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        failures->push_back(std::current_exception());
    }
    co_return std::nullopt;
}

// Wraps a value already at hand as a finished task, so both branches of the choices below have the
// same type.
template <typename T> QCoro::Task<T> ready(T value)
{
    co_return value;
}

} // namespace

ContactBookRepository::ContactBookRepository(StoredUserAccess users, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm,
    std::shared_ptr<EmployeesAPIDataProvider> employees, std::shared_ptr<DepartmentsDataProvider> departments,
    Clock clock, CacheClock cacheClock)
    : MiniCrmRepository(std::move(users), std::move(miniCrm), std::move(clock))
    , m_employees(std::move(employees))
    , m_departments(std::move(departments))
    , m_cache(cacheLifetimeSeconds, std::move(cacheClock))
{
}

QCoro::Task<ClientsData> ContactBookRepository::clientsPage(QString search, qint64 page)
{
    const User user = co_await refreshUser();
    co_return co_await miniCrm().getClientsList(page, search, user);
}

QCoro::Task<ContactBook> ContactBookRepository::getContactBookData(QString search, qint64 page,
    std::optional<ClientsData> currentClientsData, std::optional<QList<Department>> departmentsFromStore,
    std::optional<QList<Employee>> employeesFromStore)
{
    log.d(kContactBookRepositoryTag, QStringLiteral("getContactBookData: search:%1 page:%2").arg(search).arg(page));
    const User user = storedUser();
    auto failures = std::make_shared<std::vector<std::exception_ptr>>();
    // Started together; each runs until its first suspension right here.
    auto departmentsTask = captured<QList<Department>>(departmentsFromStore
            ? ready(*departmentsFromStore)
            : m_departments->getDepartmentsList(user.id, user.qorSip, user.kongAuthKey),
        failures);
    auto employeesTask = captured<QList<Employee>>(employeesFromStore
            ? ready(*employeesFromStore)
            : m_employees->getEmployeesList(user.id, user.qorSip, user.kongAuthKey, user.staffId),
        failures);
    auto clientsTask = captured<ClientsData>(clientsPage(search, page), failures);
    const std::optional<QList<Department>> departments = co_await std::move(departmentsTask);
    const std::optional<QList<Employee>> employees = co_await std::move(employeesTask);
    std::optional<ClientsData> clients = co_await std::move(clientsTask);
    // Checked after all three awaits, so none of the tasks is still running when the call throws.
    // If employees fail before departments do, the employees error is thrown. An empty list means
    // that each optional holds a value, which the dereferences below need.
    if (!failures->empty())
        std::rethrow_exception(failures->front());
    // Earlier clients come first: 20 held plus 10 fetched give 30, duplicates included. Other
    // fields keep the new page's values.
    if (currentClientsData)
        clients->clients = currentClientsData->clients + clients->clients;
    co_return ContactBook { *employees, *departments, *clients };
}

QCoro::Task<ContactBook> ContactBookRepository::getCachedContactBookData(QString search, qint64 page,
    std::optional<ClientsData> currentClientsData, std::function<void(const ContactBook &)> onDeferredDone)
{
    log.d(kContactBookRepositoryTag,
        QStringLiteral("getCachedContactBookData: onlyOnline:false search:%1 page:%2").arg(search).arg(page));
    // This lambda is no coroutine itself; its captures are copied into getContactBookData's
    // parameters, so the task doesn't depend on the lambda's lifetime.
    auto fetch = [this, search, page, currentClientsData]() -> QCoro::Task<ContactBook> {
        return getContactBookData(search, page, currentClientsData);
    };
    auto deferred = [onDeferredDone](const ContactBook &book) {
        if (onDeferredDone)
            onDeferredDone(book);
    };
    co_return co_await m_cache.get(fetch, deferred);
}

QCoro::Task<bool> ContactBookRepository::removeClientContact(QString contactId)
{
    log.d(kContactBookRepositoryTag, QStringLiteral("removeClientContact: contactId:%1").arg(contactId));
    const User user = co_await refreshUser();
    co_await miniCrm().removeClientContact(user, contactId);
    // Never false: a failed refresh or removal leaves as an exception.
    co_return true;
}

QCoro::Task<> ContactBookRepository::dispose()
{
    log.d(kContactBookRepositoryTag, QStringLiteral("dispose"));
    co_await m_cache.dispose();
}

} // namespace telvana
