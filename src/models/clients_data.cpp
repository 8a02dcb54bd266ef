/*
 * Turns one Hydra collection page into clients plus the page numbers that paging relies on.
 */
#include "models/clients_data.h"

#include <QUrl>
#include <QUrlQuery>

namespace telvana
{

using namespace json;

namespace
{

// The "page" query parameter of an address, as a whole number.
std::optional<qint64> pageOf(const QString &address)
{
    // Works on the query part alone, so a relative address will do: "/contacts?page=3" gives 3.
    // Without the parameter the result is none, while "page=" or "page=abc" throws.
    const QUrlQuery query(QUrl(address).query());
    if (!query.hasQueryItem(QStringLiteral("page")))
        return std::nullopt;
    bool ok = false;
    const qint64 page = query.queryItemValue(QStringLiteral("page")).toLongLong(&ok);
    if (!ok)
        throw FormatError("page", "expected a whole page number in \"" + address.left(80).toStdString() + "\"");
    return page;
}

} // namespace

ClientsData ClientsData::fromHydraPage(const Json &page, qint64 requestedPage)
{
    requireObject(page, "clients page");
    ClientsData data;
    data.clients = reqList<Client>(page, "hydra:member", Client::fromJson);
    data.total = optInt(page, "hydra:totalItems");
    std::optional<qint64> current;
    std::optional<qint64> next;
    // The results leave through the captured current and next; the returned 0 is not used.
    optNested(page, "hydra:view", [&](const Json &view) {
        requireObject(view, "hydra:view");
        if (const auto id = optStringOrNone(view, "@id"))
            current = pageOf(*id);
        if (const auto n = optStringOrNone(view, "hydra:next"))
            next = pageOf(*n);
        return 0;
    });
    // Asked for page 3, fifty clients and a next link to page 4 give current 3 and next 4. With
    // twenty clients both become 3, which ends the paging.
    const bool fullPage = data.clients.size() == miniCrmPageSize;
    data.currentPage = fullPage && current ? *current : requestedPage;
    // Falls back on currentPage, so that has to be set first.
    data.nextPage = fullPage && next ? *next : data.currentPage;
    return data;
}

} // namespace telvana
