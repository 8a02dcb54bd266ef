/*
 * Fetches the employee's own calls and missed calls. A cached getter gives its cache the matching
 * fetch method to run; that method takes a snapshot of the stored user and settings, requests the
 * list, marks the employee's side of the calls and then fills in missing names of colleagues from
 * the contact book. Naming is optional: without a reader or a book, or when it fails with a
 * standard exception, the calls come back without added names.
 */
#include "repositories/call_history_repository.h"

#include "app/app_logs.h"
#include "repositories/contact_book_repository.h"
#include "services/helpers/transformer_helper.h"

#include <QRegularExpression>
#include <stdexcept>

namespace telvana
{

// Holds copies, so a fetch keeps the same user and settings while its request is suspended, even
// if the stored ones change.
struct CallHistoryRepository::Stored {
    User user;
    Settings settings;
};

namespace
{

bool beginsWithLatinLetter(const QString &text)
{
    // An empty text has no first character to read, so it counts as not beginning with a letter.
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

std::optional<Employee> findEmployeeForCallNumber(const QString &raw, const ContactBook &book)
{
    QString number = raw;
    if (!beginsWithLatinLetter(number))
        number = TransformerHelper::clearedPhoneNumber(number);
    // Five characters or fewer are taken as an extension, letters included. A longer number is
    // looked up only as a SIP name, so a long phone number finds nobody.
    if (number.size() <= 5)
        return book.getEmployeeByExtensionNumber(number);
    if (!beginsWithLatinLetter(number))
        return std::nullopt;
    // Takes the name out of a SIP URI: "sip:user77@host" gives "user77", while a plain "user77"
    // does not match and is searched as it stands.
    static const QRegularExpression sipUri(QStringLiteral("(?:sip:|<sip:)([^@>]+)@?"));
    const auto match = sipUri.match(number);
    if (match.hasMatch())
        number = match.captured(1);
    return book.getEmployeeBySipName(number);
}

CallHistoryRepository::CallHistoryRepository(std::shared_ptr<UserDataProvider> user,
    std::shared_ptr<SettingsDataProvider> settings, std::unique_ptr<CallHistoryDataProvider> provider,
    ContactBookReader contactBook, CacheClock clock)
    : m_user(std::move(user))
    , m_settings(std::move(settings))
    , m_provider(std::move(provider))
    , m_contactBook(std::move(contactBook))
    , m_myCalls(clock)
    , m_missedCalls(clock)
{
}

CallHistoryRepository::~CallHistoryRepository() = default;

CallHistoryRepository::ContactBookReader CallHistoryRepository::contactBookOf(ContactBookRepository *repository)
{
    if (!repository)
        return {};
    // The reader keeps the raw pointer, so the repository must outlive it; each call asks for the
    // book cached at that moment.
    return [repository]() { return repository->cachedContactBook(); };
}

// Empty values are left out and duplicates are kept: extension "101", sipForQor {"a1", ""} and
// qorSip "a1" give "101", "a1", "a1".
QStringList CallHistoryRepository::employeeNumbers(const User &user)
{
    QStringList numbers;
    if (!user.extensionNumber.isEmpty())
        numbers << user.extensionNumber;
    for (const QString &sip : user.sipForQor) {
        if (!sip.isEmpty())
            numbers << sip;
    }
    if (!user.qorSip.isEmpty())
        numbers << user.qorSip;
    return numbers;
}

CallHistoryRepository::Stored CallHistoryRepository::stored() const
{
    const std::optional<User> user = m_user->getUser();
    if (!user)
        throw std::runtime_error("CallHistoryRepository: no stored user");
    const std::optional<Settings> settings = m_settings->getSettings();
    if (!settings)
        throw std::runtime_error("CallHistoryRepository: no stored settings");
    return { *user, *settings };
}

QCoro::Task<CallHistoryRepository::MyCalls> CallHistoryRepository::getCachedMyCallsList(
    std::function<void(const MyCalls &)> onDeferredDone)
{
    co_return co_await m_myCalls.get([this]() { return getMyCallsList(); }, std::move(onDeferredDone));
}

QCoro::Task<CallHistoryRepository::MissedCalls> CallHistoryRepository::getCachedMissedCallsList(
    std::function<void(const MissedCalls &)> onDeferredDone)
{
    co_return co_await m_missedCalls.get([this]() { return getMissedCallsList(); }, std::move(onDeferredDone));
}

namespace
{

template <typename Call>
QList<Call> enrichLogged(
    const CallHistoryRepository *self, const QList<Call> &calls, const CallHistoryRepository::ContactBookReader &reader)
{
    try {
        if (!reader)
            return calls;
        const std::optional<ContactBook> book = reader();
        if (!book) {
            log.d(
                self, QStringLiteral("_enrichCallsWithEmployeeNames: ContactBook not cached yet, skipping enrichment"));
            return calls;
        }
        return CallHistoryRepository::enrichCallsWithEmployeeNames(calls, book);
    } catch (const std::exception &error) {
        log.e(self, QStringLiteral("_enrichCallsWithEmployeeNames"), error);
        return calls;
    }
}

} // namespace

QCoro::Task<CallHistoryRepository::MyCalls> CallHistoryRepository::getMyCallsList()
{
    // Throws inside the coroutine, so a missing user or missing settings reaches whoever awaits
    // the task, before a request is sent.
    const Stored s = stored();
    const auto &history = s.settings.callHistorySettings;
    const MyCalls calls = co_await m_provider->getMyCallList(
        history.periodInDays, history.callsLimit, s.user.extensionNumber, s.user.kongAuthKey);
    // The sides are marked first, so that a call already carries employeeSide when enrichment asks
    // for its caller number.
    co_return enrichLogged(this, markEmployeeSides(calls, employeeNumbers(s.user)), m_contactBook);
}

QCoro::Task<CallHistoryRepository::MissedCalls> CallHistoryRepository::getMissedCallsList()
{
    const Stored s = stored();
    const auto &history = s.settings.callHistorySettings;
    // Missed calls are requested by the user's id and userId, where getMyCallsList() passes the
    // extension number.
    const MissedCalls calls = co_await m_provider->getMissedCallList(
        history.periodInDays, history.callsLimit, s.user.id, s.user.userId, s.user.kongAuthKey);
    co_return enrichLogged(this, markEmployeeSides(calls, employeeNumbers(s.user)), m_contactBook);
}

QCoro::Task<> CallHistoryRepository::refreshCallHistoryCaches()
{
    // The caches are cleared one after the other; if the first clear throws, the second is not
    // reached.
    co_await m_myCalls.clear();
    co_await m_missedCalls.clear();
}

QCoro::Task<> CallHistoryRepository::dispose()
{
    co_await m_myCalls.dispose();
    co_await m_missedCalls.dispose();
}

} // namespace telvana
