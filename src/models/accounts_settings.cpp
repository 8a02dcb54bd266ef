/*
 * Keeps the account list under one key, passing each element through Account's own reader and
 * writer; no accounts are written as [], not null.
 */
#include "models/accounts_settings.h"

namespace telvana
{

AccountsSettings AccountsSettings::fromJson(const Json &j)
{
    return AccountsSettings { json::reqList<Account>(j, "accounts", Account::fromJson) };
}

Json AccountsSettings::toJson() const
{
    Json list = Json::array();
    for (const auto &account : accounts)
        list.push_back(account.toJson());
    Json j = Json::object();
    j["accounts"] = std::move(list);
    return j;
}

} // namespace telvana
