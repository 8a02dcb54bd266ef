#pragma once

#include "models/client.h"
#include "models/contact_book.h"
#include "models/telephony_data.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// Caller display data in memory, one entry per caller, keyed so that every
// written form of one number (or SIP name) meets the same entry.
class TelephonyDataStoreRepository
{
public:
    // The contact book repository's cached book (nullptr while none is cached).
    using CachedContactBook = std::function<std::shared_ptr<const ContactBook>()>;

    // `contactBook`: empty when the registry has no contact book repository.
    explicit TelephonyDataStoreRepository(CachedContactBook contactBook = {});

    // Never fails: a caller without an entry gets a dummy named by its number.
    TelephonyData getTelephonyData(const std::optional<QString> &number) const;
    void setTelephonyData(const QString &number, const TelephonyData &data);
    void populateFromPhonebookClients(const QList<Client> &clients);
    // Forgets every entry of a deleted client: its numbers show as numbers again.
    void removeContact(qint64 contactId);
    void clear();

    // The key of a number: the name itself for a name, the SIP user name, the
    // extension (up to 5 digits) or the last nine digits. Throws
    // std::out_of_range for 6 to 8 digits.
    struct Key {
        QString key;
        QString working; // the SIP text or the digits
        bool isName = false;
    };
    static Key keyFor(const QString &number);

    qsizetype size() const { return m_entries.size(); }

private:
    CachedContactBook m_contactBook;
    QHash<QString, TelephonyData> m_entries;
};

} // namespace telvana
