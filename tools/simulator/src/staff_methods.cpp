// The staff directory of the demo project (an object keyed by staff id, as the
// service answers): the demo colleagues followed by a
// generated staff of a few dozen, spread over the departments, some offline,
// some without a messenger id or a department. Presence follows the events a
// test pushes: {"eventid": "staffPresence", "text": {"staffId": "7002",
// "status": false}} (or "extensionNumber" in place of "staffId") makes the
// next staff list report that colleague offline. Golden data, when loaded,
// replaces the demo staff; pushed presence applies to it too.
#include "simulator.h"

#include <QHash>
#include <cctype>
#include <memory>

namespace telvana::simulator
{

namespace
{

Json loaded(const Simulator &simulator, const char *name, Json fallback)
{
    if (const auto value = simulator.fixtures().find(QString::fromLatin1(name)))
        return *value;
    return fallback;
}

const char *const kFirstNames[] = { "Elena", "Farid", "Greta", "Hugo", "Ines", "Jonas", "Kira", "Leon", "Mila",
    "Nikolai", "Olga", "Pavel", "Quinn", "Rosa", "Stefan", "Tara" };
const char *const kLastNames[] = { "Novak", "Haddad", "Lindqvist", "Moreau", "Castillo", "Becker", "Sato", "Kowalski" };

// 32 colleagues after the demo ones: extension numbers 1100 and up.
Json generatedStaff(const Json &departments)
{
    QStringList departmentIds;
    if (departments.is_array()) {
        for (const Json &d : departments)
            departmentIds << QString::fromStdString(d.value("id", std::string()));
    }
    Json staff = Json::array();
    for (int i = 0; i < 32; ++i) {
        const std::string first = kFirstNames[i % 16];
        const std::string last = kLastNames[(i * 3 + i / 16) % 8];
        std::string login = first + "." + last;
        for (char &c : login)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string ext = std::to_string(1100 + i);
        Json employee = Json::object();
        employee["staffId"] = std::to_string(7100 + i);
        employee["status"] = i % 3 != 2;
        employee["fio"] = first + " " + last;
        employee["email"] = login + "@northwind.example";
        employee["vrokId"] = i % 5 == 4 ? Json(nullptr) : Json("vrok-" + ext);
        employee["extensionNumber"] = ext;
        Json main = Json::array({ Json { { "type", "sip" }, { "direction", login + "_" + ext } } });
        Json additional = Json::array();
        if (i % 4 == 1)
            additional.push_back(Json { { "type", "phone" }, { "direction", "+1555200" + std::to_string(1000 + i) } });
        employee["directions"] = Json { { "main", main }, { "additional", additional } };
        Json memberOf = Json::array();
        if (!departmentIds.isEmpty() && i % 6 != 5)
            memberOf.push_back(departmentIds[i % departmentIds.size()].toStdString());
        employee["departments"] = memberOf;
        staff.push_back(employee);
    }
    return staff;
}

} // namespace

void registerStaffMethods(Simulator &simulator)
{
    // staff id or extension number -> online
    auto presence = std::make_shared<QHash<QString, bool>>();
    simulator.addPushObserver([presence](const QString &, const Json &message) {
        if (!message.is_object() || message.value("eventid", Json()) != "staffPresence")
            return;
        const Json text = message.value("text", Json::object());
        if (!text.is_object() || !text.value("status", Json()).is_boolean())
            return;
        for (const char *key : { "staffId", "extensionNumber" }) {
            if (text.value(key, Json()).is_string())
                presence->insert(QString::fromStdString(text[key].get<std::string>()), text["status"].get<bool>());
        }
    });
    simulator.addRpcMethod(
        QStringLiteral("/v3"), QStringLiteral("getProjectStaffList"), [presence](const RpcCall &call) {
            // The service answers an object of colleagues keyed by staff id.
            Json staff = loaded(call.simulator, "contact_book_staff_list", Json());
            if (staff.is_null()) {
                staff = Json::object();
                Json list = loaded(call.simulator, "rpc/v3/getProjectStaffList", Json::array());
                const Json departments = loaded(call.simulator, "rpc/v3/getDepartments", Json::array());
                if (!list.is_array())
                    list = Json::array();
                for (const Json &employee : generatedStaff(departments))
                    list.push_back(employee);
                for (const Json &employee : list) {
                    if (employee.is_object() && employee.value("staffId", Json()).is_string())
                        staff[employee["staffId"].get<std::string>()] = employee;
                }
            }
            if (!staff.is_object())
                return staff;
            for (auto &[id, employee] : staff.items()) {
                for (const char *key : { "staffId", "extensionNumber" }) {
                    if (!employee.is_object() || !employee.value(key, Json()).is_string())
                        continue;
                    const QString value = QString::fromStdString(employee[key].get<std::string>());
                    if (presence->contains(value))
                        employee["status"] = presence->value(value);
                }
            }
            return staff;
        });
}

} // namespace telvana::simulator
