#pragma once

#include "data_providers/call_history_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "models/contact_book.h"
#include "models/missed_call.h"
#include "models/my_call.h"
#include "services/cache/multi_callback_cache.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class ContactBookRepository;

// The employee's own calls and the missed calls, each through a 5-second
// cache whose background refresh reaches every waiting caller, with the
// names of colleagues filled in from the cached contact book.
class CallHistoryRepository
{
public:
    using MyCalls = QList<MyCall>;
    using MissedCalls = QList<MissedCall>;
    // The contact book as cached now, or none.
    using ContactBookReader = std::function<std::optional<ContactBook>()>;

    CallHistoryRepository(std::shared_ptr<UserDataProvider> user, std::shared_ptr<SettingsDataProvider> settings,
        std::unique_ptr<CallHistoryDataProvider> provider, ContactBookReader contactBook = {},
        CacheClock clock = systemCacheClock());
    ~CallHistoryRepository();

    // The contact book repository's cached book as the reader (none: no reader).
    static ContactBookReader contactBookOf(ContactBookRepository *repository);

    QCoro::Task<MyCalls> getCachedMyCallsList(std::function<void(const MyCalls &)> onDeferredDone = {});
    QCoro::Task<MissedCalls> getCachedMissedCallsList(std::function<void(const MissedCalls &)> onDeferredDone = {});
    // Throw without a stored user or stored settings.
    QCoro::Task<MyCalls> getMyCallsList();
    QCoro::Task<MissedCalls> getMissedCallsList();
    QCoro::Task<> refreshCallHistoryCaches();
    QCoro::Task<> dispose();

    // The numbers that stand for the signed-in employee in call records: the
    // extension and the SIP names.
    static QStringList employeeNumbers(const User &user);
    // Marks which side of each internal call the employee was on, so that the
    // other party is named and called back, never the employee.
    template <typename Call> static QList<Call> markEmployeeSides(QList<Call> calls, const QStringList &ownNumbers);

    // Fills in the names of colleagues (`_enrichCallsWithEmployeeNames`).
    template <typename Call>
    static QList<Call> enrichCallsWithEmployeeNames(const QList<Call> &calls, const std::optional<ContactBook> &book);

private:
    struct Stored;
    Stored stored() const;

    std::shared_ptr<UserDataProvider> m_user;
    std::shared_ptr<SettingsDataProvider> m_settings;
    std::unique_ptr<CallHistoryDataProvider> m_provider;
    ContactBookReader m_contactBook;
    MultiCallbackCache<MyCalls> m_myCalls;
    MultiCallbackCache<MissedCalls> m_missedCalls;
};

// The employee whose extension number or SIP name is the number, if any.
std::optional<Employee> findEmployeeForCallNumber(const QString &number, const ContactBook &book);

template <typename Call>
QList<Call> CallHistoryRepository::markEmployeeSides(QList<Call> calls, const QStringList &ownNumbers)
{
    for (Call &call : calls)
        call.employeeSide = call.sideOf(ownNumbers);
    return calls;
}

template <typename Call>
QList<Call> CallHistoryRepository::enrichCallsWithEmployeeNames(
    const QList<Call> &calls, const std::optional<ContactBook> &book)
{
    if (!book)
        return calls;
    QList<Call> out;
    out.reserve(calls.size());
    for (const Call &call : calls) {
        if (!call.clientName.isEmpty()) {
            out << call;
            continue;
        }
        const std::optional<Employee> employee = findEmployeeForCallNumber(call.getCallerNumber(), *book);
        if (!employee) {
            out << call;
            continue;
        }
        Call named = call;
        named.clientName = employee->fio;
        out << named;
    }
    return out;
}

} // namespace telvana
