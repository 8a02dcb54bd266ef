// The mini-CRM's contacts as a small store of their own: the golden (or demo)
// page seeds it, and creating, changing and deleting a contact change it, so the
// next list or search sees the result. Invalid saves are refused the way the
// service refuses them: 422 with a JSON-LD list of violations. A test that
// scripts new contact data through /_control starts the store again from it.
#include "simulator.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <memory>

namespace telvana::simulator
{

namespace
{

// Returns a copy of the named fixture, or the fallback when there is none. Calls can be nested to
// give an order of preference.
Json loadedData(const Simulator &simulator, const char *name, Json fallback)
{
    if (const auto value = simulator.fixtures().find(QString::fromLatin1(name)))
        return *value;
    return fallback;
}

HttpResponse jsonAnswer(int status, const Json &value)
{
    return HttpResponse::json(status, QByteArray::fromStdString(value.dump()));
}

// Gives the 401 answer for a bearer token that is empty or the word "null", and nothing when the
// request may go on. Handlers call it first, before they touch the store.
std::optional<HttpResponse> refusal(const HttpRequest &request)
{
    const QByteArray authorization = request.header("Authorization");
    if (authorization == "Bearer null" || authorization == "Bearer ")
        return jsonAnswer(401, Json { { "code", 401 }, { "message", "JWT Token not found" } });
    return std::nullopt;
}

// One refused field; the path names it as the client sent it, for example
// "contactDirections[1].value".
struct Violation {
    std::string path;
    std::string message;
};

// Lists the violations twice: as objects for programs and as one text with a "path: message" line
// for each.
HttpResponse violations(const std::vector<Violation> &found)
{
    Json list = Json::array();
    std::string description;
    for (const Violation &v : found) {
        list.push_back(Json { { "propertyPath", v.path }, { "message", v.message }, { "code", nullptr } });
        if (!description.empty())
            description += "\n";
        description += v.path + ": " + v.message;
    }
    return jsonAnswer(422,
        Json { { "@context", "/contexts/ConstraintViolationList" }, { "@type", "ConstraintViolationList" },
            { "hydra:title", "An error occurred" }, { "hydra:description", description }, { "violations", list } });
}

// Gives an empty string for a missing key and for a value that is not a string, so callers treat
// both as blank.
std::string textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool blank(const std::string &text)
{
    return QString::fromStdString(text).trimmed().isEmpty();
}

// Holds the contacts together with copies of the two fixtures they were seeded from. contacts()
// compares those copies with the current fixtures and seeds again on a difference, dropping
// earlier edits. The other methods work on the list as it stands, so a handler calls contacts()
// before find(), remove() or nextContactId().
class MiniCrmStore
{
public:
    explicit MiniCrmStore(const Simulator &simulator)
        : m_simulator(simulator)
    {
    }

    // The contacts now, seeded again whenever the scripted data changed.
    Json &contacts()
    {
        // The golden page is preferred, then the demo's contacts, then an empty object, which
        // gives an empty list.
        Json source = loadedData(
            m_simulator, "minicrm_contacts_page", loadedData(m_simulator, "rest/GET/minicrm/contacts", Json::object()));
        Json single = loadedData(m_simulator, "minicrm_contact", Json());
        if (!m_seeded || source != m_source || single != m_single) {
            m_source = source;
            m_single = single;
            m_contacts = expand(source);
            // The single contact joins the list unless its id is already there, in which case the
            // page's version stays. find() searches the new list, so this has to follow expand().
            if (single.is_object() && single.value("id", Json()).is_number_integer()
                && !find(single["id"].get<qint64>()))
                m_contacts.push_back(single);
            m_seeded = true;
        }
        return m_contacts;
    }

    // The pointer leads into the list itself: a change through it is stored, and adding, removing
    // or seeding contacts makes it invalid. A contact without an id compares as null and is never
    // found.
    Json *find(qint64 id)
    {
        for (Json &contact : m_contacts) {
            if (contact.value("id", Json()) == id)
                return &contact;
        }
        return nullptr;
    }

    // One above the highest id in the list, and at least 9901: with 100012 as the highest, the
    // next is 100013.
    qint64 nextContactId()
    {
        qint64 top = 9900;
        for (const Json &contact : m_contacts) {
            if (contact.value("id", Json()).is_number_integer())
                top = std::max(top, contact["id"].get<qint64>());
        }
        return top + 1;
    }

    // The first number given out is 990001. The counter is saved with the contacts, so a restart
    // does not hand out the same ids again.
    qint64 nextDirectionId() { return ++m_directionCounter; }

    // The contacts as they stand, and the same again after a restart.
    Json saved() { return Json { { "contacts", contacts() }, { "directionCounter", m_directionCounter } }; }
    void restore(const Json &saved)
    {
        if (!saved.is_object() || !saved.value("contacts", Json()).is_array())
            return;
        // Called for its side effect: it records the current fixtures as the source. Without it,
        // the next contacts() would see a difference and seed over the restored list.
        contacts();
        m_contacts = saved["contacts"];
        m_directionCounter = saved.value("directionCounter", m_directionCounter);
    }

    // Returns right after the erase, which invalidates the iterator; false tells the caller that
    // no contact has this id.
    bool remove(qint64 id)
    {
        for (auto it = m_contacts.begin(); it != m_contacts.end(); ++it) {
            if (it->value("id", Json()) == id) {
                m_contacts.erase(it);
                return true;
            }
        }
        return false;
    }

private:
    // A page that counts more items than it holds stands for the whole
    // collection: the missing contacts are made in the shape of its members,
    // each a client of its own (own id, name, phone and e-mail), so that a
    // list shows every client once and a search finds one client once.
    static Json expand(const Json &page)
    {
        Json members = page.is_object() && page.contains("hydra:member") ? page["hydra:member"] : Json::array();
        const size_t held = members.size();
        // A count that is missing, negative or not an integer falls back to the members held, so
        // nothing is added.
        const size_t total = page.is_object() && page.value("hydra:totalItems", Json(0)).is_number_unsigned()
            ? page["hydra:totalItems"].get<size_t>()
            : held;
        // With 50 members and a total of 120, this makes 70 clients, for i from 50 to 119. The
        // test of `held` guards the divisions below against an empty page.
        for (size_t i = held; held > 0 && i < total; ++i) {
            Json client = members[i % held];
            if (client.value("id", Json()).is_number_integer()) {
                // Each round through the members adds another 100000: with 50 held, i = 120 copies
                // member 20 and raises its id by 200000. The ids stay distinct as long as those on
                // the page lie less than 100000 apart.
                const qint64 id = client["id"].get<qint64>() + qint64(i / held) * 100000;
                client["id"] = id;
                client["@id"] = "/contacts/" + std::to_string(id);
            }
            made(client, i - held);
            members.push_back(client);
        }
        return members;
    }

    // Gives a client made from a member the name, phone and e-mail number `n`.
    static void made(Json &client, size_t n)
    {
        static const char *const first[] = { "Amelia", "Bruno", "Chloe", "Daniel", "Elena", "Felix", "Grace", "Hugo",
            "Irene", "Jonas", "Klara", "Leon", "Mila", "Nathan", "Oksana", "Pavel", "Rita", "Stefan", "Taras", "Vera" };
        static const char *const last[] = { "Adler", "Bauer", "Carter", "Dvorak", "Evans", "Fischer", "Hale",
            "Ivanenko", "Jensen", "Kowal", "Lambert", "Moroz", "Novak" };
        constexpr size_t firstCount = sizeof(first) / sizeof(first[0]);
        constexpr size_t lastCount = sizeof(last) / sizeof(last[0]);
        const std::string given = first[n % firstCount];
        // Adding n / firstCount shifts the pairing after each round of first names, so all 260
        // pairs occur before one repeats. For n = 21 the indexes are 1 and (1 + 21) % 13 = 9,
        // which gives "Bruno Kowal".
        const std::string family = last[(n / firstCount + n) % lastCount];
        // From the 261st client on the pairs repeat, and a number tells them apart: n = 260 gives
        // "Amelia Adler 2".
        const std::string suffix
            = n >= firstCount * lastCount ? " " + std::to_string(n / (firstCount * lastCount) + 1) : "";
        client["fullName"] = given + " " + family + suffix;
        // Padded to at least four digits, so 7 becomes "0007"; larger numbers keep all their
        // digits.
        const std::string digits = QStringLiteral("%1").arg(qulonglong(n), 4, 10, QLatin1Char('0')).toStdString();
        if (!client.contains("contactDirections") || !client["contactDirections"].is_array())
            return;
        // Ten ids are set aside per client: n = 3 starts at 5000030, and its first direction gets
        // 5000031. An eleventh direction would run into the next client's ids.
        qint64 directionId = 5000000 + qint64(n) * 10;
        for (Json &direction : client["contactDirections"]) {
            if (!direction.is_object())
                continue;
            direction["id"] = ++directionId;
            direction["@id"] = "/contact_directions/" + std::to_string(directionId);
            const std::string type = textOf(direction, "type");
            if (type == "phone")
                direction["value"] = "+1555020" + digits;
            else if (type == "email")
                direction["value"] = QString::fromStdString(given + "." + family + "." + digits + "@northwind.example")
                                         .toLower()
                                         .toStdString();
            else
                direction["value"] = "@" + QString::fromStdString(given + family + digits).toLower().toStdString();
        }
    }

    // Held by reference, so the simulator must outlive the store.
    const Simulator &m_simulator;
    bool m_seeded = false;
    // The fixtures as they were at the last seeding; edits never touch them, so they show whether
    // the scripted data has changed.
    Json m_source;
    Json m_single;
    Json m_contacts = Json::array();
    qint64 m_directionCounter = 990000;
};

// Searches the contact's whole JSON text, so a name, a phone, an e-mail or an id can match, and so
// can a key.
bool matches(const Json &client, const QString &search)
{
    if (search.isEmpty())
        return true;
    const QString text = QString::fromStdString(client.dump());
    if (text.contains(search, Qt::CaseInsensitive))
        return true;
    // A phone number may be typed with spaces or brackets: "(555) 0200" is searched again as
    // "5550200". A search without digits stops here, since an empty string is contained in every
    // text.
    QString digits = search;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return !digits.isEmpty() && text.contains(digits);
}

// The directions of a save: an element with "@id" keeps that stored direction
// (with a new "value" when one is sent); any other element is a new direction.
// Stored directions the body leaves out are removed.
std::optional<Json> savedDirections(
    MiniCrmStore &store, const Json &body, const Json &previous, std::vector<Violation> &found)
{
    // A body without the key counts as an empty list, so an update that sends just a name removes
    // the stored directions.
    const Json sent = body.value("contactDirections", Json::array());
    // Nothing is returned in this case alone, and a violation is always added with it. The caller
    // therefore has to check `found` before it uses the result.
    if (!sent.is_array()) {
        found.push_back({ "contactDirections", "This value should be of type array." });
        return std::nullopt;
    }
    Json result = Json::array();
    for (size_t i = 0; i < sent.size(); ++i) {
        const Json &element = sent[i];
        // Counted from zero, so the third element is reported as "contactDirections[2]".
        const std::string at = "contactDirections[" + std::to_string(i) + "]";
        if (!element.is_object()) {
            found.push_back({ at, "This value should be of type object." });
            continue;
        }
        const std::string atId = textOf(element, "@id");
        if (!atId.empty()) {
            const Json *stored = nullptr;
            for (const Json &direction : previous) {
                if (textOf(direction, "@id") == atId)
                    stored = &direction;
            }
            // A new contact has no previous directions, so any "@id" sent with one is refused
            // here.
            if (!stored) {
                found.push_back({ at, "Item not found for \"" + atId + "\"." });
                continue;
            }
            // Works on a copy of the stored direction and takes just the value from the body; a
            // type or name sent along has no effect.
            Json kept = *stored;
            if (element.contains("value")) {
                // The loop goes on after a violation, so that one answer can report every bad
                // field. The result built meanwhile is not used, because the caller refuses the
                // save.
                if (blank(textOf(element, "value")))
                    found.push_back({ at + ".value", "This value should not be blank." });
                kept["value"] = textOf(element, "value");
            }
            result.push_back(kept);
            continue;
        }
        const std::string type = textOf(element, "type");
        if (type != "phone" && type != "email" && type != "messenger")
            found.push_back({ at + ".type", "The value you selected is not a valid choice." });
        const std::string value = textOf(element, "value");
        if (blank(value))
            found.push_back({ at + ".value", "This value should not be blank." });
        // Drawn even if this element has just been refused, so a failed save leaves gaps in the
        // numbering.
        const qint64 id = store.nextDirectionId();
        const std::string name = textOf(element, "name");
        result.push_back(Json { { "@id", "/contact_directions/" + std::to_string(id) }, { "id", id }, { "type", type },
            { "name", name.empty() ? std::string("work") : name }, { "value", value } });
    }
    return result;
}

} // namespace

void registerMiniCrmMethods(Simulator &simulator)
{
    // The handlers share this store and keep it alive after the function returns.
    auto store = std::make_shared<MiniCrmStore>(simulator);
    simulator.addStatePart(
        QStringLiteral("miniCrm"), [store] { return store->saved(); },
        [store](const Json &saved) { store->restore(saved); });

    simulator.addRestRoute("GET", QStringLiteral("/minicrm/contacts"),
        [store](const HttpRequest &request, const QRegularExpressionMatch &) {
            if (auto refused = refusal(request))
                return *refused;
            const QString search = request.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
            // A missing or unreadable number converts to 0, which leads to 50 items per page and
            // to page 1.
            const int asked = request.query.queryItemValue(QStringLiteral("itemsPerPage")).toInt();
            const int perPage = asked > 0 ? asked : 50;
            const int page = qMax(1, request.query.queryItemValue(QStringLiteral("page")).toInt());
            Json matching = Json::array();
            // The whole list is filtered before the page is cut out, because the answer also gives
            // the total number of matches.
            for (const Json &client : store->contacts()) {
                if (matches(client, search))
                    matching.push_back(client);
            }
            Json members = Json::array();
            // With 120 matches and 50 per page, page 3 starts at index 100 and holds 20 contacts;
            // a page beyond the end is empty. The casts make the product a size_t, so that it does
            // not overflow an int.
            for (size_t i = size_t(page - 1) * perPage; i < matching.size() && members.size() < size_t(perPage); ++i)
                members.push_back(matching[i]);
            Json view = Json::object();
            view["@id"] = QStringLiteral("/contacts?itemsPerPage=%1&page=%2").arg(perPage).arg(page).toStdString();
            view["@type"] = "hydra:PartialCollectionView";
            // With 120 matches, page 2 has a next page, since 100 < 120, and page 3 has none,
            // since 150 is not.
            if (size_t(page) * perPage < matching.size())
                view["hydra:next"]
                    = QStringLiteral("/contacts?itemsPerPage=%1&page=%2").arg(perPage).arg(page + 1).toStdString();
            Json answer = Json::object();
            answer["@context"] = "/contexts/Contact";
            answer["@id"] = "/contacts";
            answer["@type"] = "hydra:Collection";
            answer["hydra:member"] = members;
            answer["hydra:totalItems"] = matching.size();
            answer["hydra:view"] = view;
            return jsonAnswer(200, answer);
        });
    simulator.addRestRoute("GET", QStringLiteral("/minicrm/contacts/(\\d+)"),
        [store](const HttpRequest &request, const QRegularExpressionMatch &match) {
            if (auto refused = refusal(request))
                return *refused;
            // The result is dropped; the call makes sure the list is seeded and current before
            // find() searches it.
            store->contacts();
            if (const Json *client = store->find(match.captured(1).toLongLong()))
                return jsonAnswer(200, *client);
            return jsonAnswer(404, Json { { "message", "Not Found" } });
        });
    // Serves both creating and changing. It checks everything before it writes, so a refused save
    // leaves the contacts as they were.
    auto save = [store](const HttpRequest &request, const QRegularExpressionMatch &match) {
        if (auto refused = refusal(request))
            return *refused;
        // Parsing with exceptions off turns broken JSON into a discarded value, which is no object
        // and is answered with 400.
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object())
            return jsonAnswer(400, Json { { "message", "Syntax error" } });
        store->contacts();
        // The PUT pattern captures an id and the POST pattern has no group, so the captured index
        // tells the two apart.
        const bool update = match.lastCapturedIndex() >= 1;
        Json *stored = nullptr;
        if (update) {
            stored = store->find(match.captured(1).toLongLong());
            if (!stored)
                return jsonAnswer(404, Json { { "message", "Not Found" } });
        }
        std::vector<Violation> found;
        if (!body.value("fullName", Json()).is_string() || blank(body["fullName"].get<std::string>()))
            found.push_back({ "fullName", "This value should not be blank." });
        const Json previous = stored ? stored->value("contactDirections", Json::array()) : Json::array();
        const std::optional<Json> directions = savedDirections(*store, body, previous, found);
        // This also guards the use of `*directions` below, which has no value when the sent list
        // was not an array.
        if (!found.empty())
            return violations(found);
        // An update starts from the stored contact, so fields other than the name and the
        // directions keep their values, whatever the body says.
        Json client = stored ? *stored : Json::object();
        if (!stored) {
            const qint64 id = store->nextContactId();
            client = Json { { "@id", "/contacts/" + std::to_string(id) }, { "@type", "Contact" }, { "id", id },
                { "projectId", body.value("projectId", Json(0)) }, { "fullName", "" }, { "contactLink", nullptr },
                { "leadLink", nullptr }, { "dealLink", nullptr }, { "responsible", nullptr }, { "externalId", nullptr },
                { "leadId", nullptr }, { "staffId", nullptr }, { "googleClientId", nullptr }, { "origin", nullptr },
                { "syncedAt", nullptr }, { "contactDirections", Json::array() }, { "organizations", Json::array() },
                { "isImportedFromPhone", false } };
        }
        client["fullName"] = body["fullName"];
        client["contactDirections"] = *directions;
        if (stored) {
            *stored = client;
        } else {
            // The list may be moved in memory by this, but `stored` is null on this path, so no
            // pointer into it is still in use.
            store->contacts().push_back(client);
        }
        return jsonAnswer(update ? 200 : 201, client);
    };
    simulator.addRestRoute("POST", QStringLiteral("/minicrm/contacts"), save);
    simulator.addRestRoute("PUT", QStringLiteral("/minicrm/contacts/(\\d+)"), save);
    simulator.addRestRoute("DELETE", QStringLiteral("/minicrm/contacts/(\\d+)"),
        [store](const HttpRequest &request, const QRegularExpressionMatch &match) {
            if (auto refused = refusal(request))
                return *refused;
            store->contacts();
            // Deleting the same contact a second time finds nothing and answers 404.
            if (!store->remove(match.captured(1).toLongLong()))
                return jsonAnswer(404, Json { { "message", "Not Found" } });
            return HttpResponse::text(204, QByteArray());
        });
}

} // namespace telvana::simulator
