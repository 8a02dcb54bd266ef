#include "repositories/telephony_data_store_repository.h"

#include "app/app_logs.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"

#include <stdexcept>

namespace telvana
{

namespace
{

bool containsLetter(const QString &text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

QString optionalText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

} // namespace

TelephonyDataStoreRepository::TelephonyDataStoreRepository(CachedContactBook contactBook)
    : m_contactBook(std::move(contactBook))
{
}

TelephonyDataStoreRepository::Key TelephonyDataStoreRepository::keyFor(const QString &number)
{
    const bool sip = checkNumberIsSip(number);
    if (checkIsName(number) && !sip)
        return Key { number, number, true };
    Key key;
    key.working = sip ? number : TransformerHelper::clearedPhoneNumber(number);
    if (sip)
        key.key = StrHelper::getSipUsername(key.working);
    else if (key.working.size() <= 5)
        key.key = key.working;
    else
        key.key = StrHelper::extractNineDigits(key.working);
    return key;
}

TelephonyData TelephonyDataStoreRepository::getTelephonyData(const std::optional<QString> &number) const
{
    if (!number || number->isEmpty())
        return TelephonyData::dummy();
    try {
        const Key key = keyFor(*number);
        const auto found = m_entries.constFind(key.key);
        if (found != m_entries.cend())
            return *found;
        return TelephonyData::dummy(key.working);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("getTelephonyData: number: ") + *number, error);
    }
    return TelephonyData::dummy(*number);
}

void TelephonyDataStoreRepository::setTelephonyData(const QString &number, const TelephonyData &data)
{
    log.d(this,
        QStringLiteral("setTelephonyData: number:%1 name:%2 clientId:%3")
            .arg(number, data.name, optionalText(data.clientId)));
    Key key;
    try {
        key = keyFor(number);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("setTelephonyData: number: ") + number, error);
        return;
    }
    if (key.isName) {
        m_entries.insert(key.key, data);
        return;
    }

    TelephonyData next = data;
    const std::shared_ptr<const ContactBook> book = m_contactBook ? m_contactBook() : nullptr;
    if (book) {
        try {
            const bool sip = checkNumberIsSip(key.working);
            if (sip && key.working.size() > 5) {
                const QString sipName = StrHelper::getSipUsername(key.working);
                if (const auto employee = book->getEmployeeBySipName(sipName)) {
                    next.name = employee->fio;
                    log.d(this,
                        QStringLiteral("setTelephonyData: found employee name: %1 for SIP: %2")
                            .arg(employee->fio, sipName));
                }
            } else if (key.working.size() <= 5) {
                if (const auto employee = book->getEmployeeByExtensionNumber(key.working)) {
                    next.name = employee->fio;
                    log.d(this,
                        QStringLiteral("setTelephonyData: found employee name: %1 for extension: %2")
                            .arg(employee->fio, key.working));
                }
            }
        } catch (const std::exception &error) {
            log.w(this, QStringLiteral("setTelephonyData: failed to lookup employee for: ") + key.working, error);
            next = data;
        }
    }

    if (containsLetter(next.name)) {
        m_entries.insert(key.key, next);
        return;
    }
    const auto existing = m_entries.constFind(key.key);
    TelephonyData merged;
    merged.clientId = next.clientId;
    merged.from = next.from;
    merged.to = next.to;
    if (existing != m_entries.cend()) {
        merged.name = existing->name;
        merged.organizations = existing->organizations;
        merged.contactId = existing->contactId ? existing->contactId : next.contactId;
    } else {
        merged.name = key.working;
        merged.organizations = std::nullopt;
        merged.contactId = next.contactId;
    }
    m_entries.insert(key.key, merged);
}

void TelephonyDataStoreRepository::populateFromPhonebookClients(const QList<Client> &clients)
{
    log.d(this, QStringLiteral("populateFromPhonebookClients: %1 clients").arg(clients.size()));
    for (const Client &client : clients) {
        if (client.fullName.isEmpty())
            continue;
        for (const ClientContact &phone : client.contactDirections.phones) {
            if (phone.value.isEmpty())
                continue;
            const TelephonyData current = getTelephonyData(phone.value);
            if (!current.name.isEmpty() && current.name != phone.value && containsLetter(current.name))
                continue;
            TelephonyData filled;
            filled.clientId = current.clientId;
            filled.from = current.from;
            filled.to = current.to;
            filled.name = client.fullName;
            filled.organizations = client.organizations.getNames();
            filled.contactId = client.id;
            setTelephonyData(phone.value, filled);
        }
    }
}

void TelephonyDataStoreRepository::removeContact(qint64 contactId)
{
    const qsizetype removed
        = m_entries.removeIf([contactId](const auto &entry) { return entry.value().contactId == contactId; });
    log.d(this, QStringLiteral("removeContact: %1 entries").arg(removed));
}

void TelephonyDataStoreRepository::clear()
{
    log.d(this, QStringLiteral("clear"));
    m_entries.clear();
}

} // namespace telvana
