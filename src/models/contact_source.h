#pragma once

namespace telvana
{

// Which client list the contact book's client tab shows: the first tab selects crmContacts.
enum class ContactSource { crmContacts, phonebookContacts };

} // namespace telvana
