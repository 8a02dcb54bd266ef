#include "bloc/contact_page_client_action/contact_page_client_action_args.h"

#include <QUuid>

namespace telvana
{

ClientContact newClientDirection(ClientContactType type, const QString &value)
{
    ClientContact contact;
    contact.type = type;
    contact.name = QStringLiteral("work");
    contact.value = value;
    contact.isNew = true;
    // A temporary id: the hash of a fresh unique key, kept positive and apart
    // from the service's ids by its size.
    contact.id = qint64(qHash(QUuid::createUuid()) & 0x7fffffffffffLL) + 1000000000000LL;
    return contact;
}

} // namespace telvana
