/*
 * Extends the client repository with employees and departments and serves all three as one
 * ContactBook. Reading can go through a short-lived cache or straight to the providers, and the
 * direct call can take lists the caller already has in place of requests. The cache is this
 * class's own; user handling comes from the base.
 */
#pragma once

#include "data_providers/departments_data_provider.h"
#include "data_providers/employees_api_data_provider.h"
#include "models/contact_book.h"
#include "repositories/mini_crm_repository.h"
#include "services/cache/callback_cache.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// The contact book: the project's employees and departments with one page of mini-CRM clients.
class ContactBookRepository : public MiniCrmRepository
{
public:
    static constexpr int cacheLifetimeSeconds = 5;

    ContactBookRepository(StoredUserAccess users, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm,
        std::shared_ptr<EmployeesAPIDataProvider> employees, std::shared_ptr<DepartmentsDataProvider> departments,
        Clock clock = {}, CacheClock cacheClock = systemCacheClock());

    // What the cache holds; no request.
    std::optional<ContactBook> cachedContactBook() const { return m_cache.cachedValue(); }

    // With currentClientsData, the fetched page is appended to those clients, so a fetch of page 2
    // given page 1's data yields both. onDeferredDone may be left empty.
    QCoro::Task<ContactBook> getCachedContactBookData(QString search = {}, qint64 page = 1,
        std::optional<ClientsData> currentClientsData = std::nullopt,
        std::function<void(const ContactBook &)> onDeferredDone = {});
    // The three requests run together; the first failure fails the call unchanged.
    QCoro::Task<ContactBook> getContactBookData(QString search = {}, qint64 page = 1,
        std::optional<ClientsData> currentClientsData = std::nullopt,
        std::optional<QList<Department>> departmentsFromStore = std::nullopt,
        std::optional<QList<Employee>> employeesFromStore = std::nullopt);
    QCoro::Task<bool> removeClientContact(QString contactId);
    QCoro::Task<> dispose();

private:
    // Refreshes the user before asking for the page, unlike the department and employee requests.
    QCoro::Task<ClientsData> clientsPage(QString search, qint64 page);

    std::shared_ptr<EmployeesAPIDataProvider> m_employees;
    std::shared_ptr<DepartmentsDataProvider> m_departments;
    CallbackCache<ContactBook> m_cache;
};

} // namespace telvana
