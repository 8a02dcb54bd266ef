/*
 * Checks how contact book records are read, written, filtered and looked up. Fixture JSON is
 * turned into records and back and then compared as text, so values, keys and layout all count.
 * The required-field tests spoil one key of a good sample at a time and look at how the error text
 * begins. The filter and lookup tests fill a ContactBook directly, from hand-built employees or
 * from the fixtures, and then query it.
 */
#include "../service_records/service_fixture.h"
#include "models/contact_book.h"

using namespace telvana;
using namespace telvana::test;

namespace
{

// Reads the employees in the order in which the fixture's object yields them; tests that index the
// list rely on that order. The id passed in decides which employee fromJson marks as the current
// user.
QList<Employee> staffFromFixture(qint64 myStaffId = 1203)
{
    const Json result = serviceFixture("contact_book_staff_list.json");
    QList<Employee> out;
    for (const auto &[key, value] : result.items())
        out.append(Employee::fromJson(value, myStaffId));
    return out;
}

// Gives the raw JSON of one employee as a valid starting point for tests that damage a single
// field. It needs at least one additional direction and one department, because a later test
// overwrites element 0 of both.
Json anEmployee()
{
    return serviceFixture("contact_book_staff_list.json")["1200"];
}
Json aDepartment()
{
    return serviceFixture("contact_book_departments.json")[0];
}

// The extension doubles as the staff id, so employees built here need different extensions if they
// are to have different ids.
Employee employee(const char *fio, const char *email, const char *ext, bool online, QList<QString> departments)
{
    Employee e;
    e.staffId = ext;
    e.fio = QString::fromUtf8(fio);
    e.email = email;
    e.extensionNumber = ext;
    e.status = online ? EmployeeStatus::online : EmployeeStatus::offline;
    e.departments = std::move(departments);
    return e;
}

// Reduces a result to its names but keeps the order, so comparing two such lists checks both who
// was found and in what sequence.
QList<QString> fios(const QList<Employee> &list)
{
    QList<QString> out;
    for (const auto &e : list)
        out.append(e.fio);
    return out;
}

} // namespace

TEST(ContactBookGolden, StaffListRoundTrips)
{
    const Json result = serviceFixture("contact_book_staff_list.json");
    const auto staff = staffFromFixture();
    ASSERT_EQ(staff.size(), 8);
    // The outer keys are rebuilt from each staffId, so the text matches only if every record's id
    // equals the key it was stored under.
    Json back = Json::object();
    for (const auto &e : staff)
        back[e.staffId.toStdString()] = e.toJson();
    EXPECT_EQ(fixtureForm(back), fixtureText("contact_book_staff_list.json"));
}

TEST(ContactBookGolden, DepartmentsRoundTrip)
{
    const Json result = serviceFixture("contact_book_departments.json");
    Json back = Json::array();
    for (const auto &d : json::readList<Department>(result, Department::fromJson))
        back.push_back(d.toJson());
    EXPECT_EQ(fixtureForm(back), fixtureText("contact_book_departments.json"));
}

TEST(ContactBookGolden, CurrentUserIsMarkedByStaffId)
{
    const auto staff = staffFromFixture(1203);
    // The id is passed as a number but held in the record as text, so 1203 has to mark exactly the
    // employee whose staffId is "1203".
    for (const auto &e : staff)
        EXPECT_EQ(e.isCurrentUser, e.staffId == "1203") << e.staffId.toStdString();
}

TEST(ContactBookRequired, WrongTypeNullAndMissingFail)
{
    // One row names a reader, a maker of valid input, the key to damage and a value of the wrong
    // type for that key.
    struct Case {
        std::function<void(const Json &)> read;
        std::function<Json()> sample;
        const char *key;
        Json bad;
    };
    // The readers drop the parsed record because only success or the error text matters here.
    const auto readEmployee = [](const Json &j) { Employee::fromJson(j, 1); };
    const auto readDepartment = [](const Json &j) { Department::fromJson(j); };
    const auto aDirection = [] { return Json::parse(R"({"type": "sip", "direction": "sip301"})"); };
    const auto readDirection = [](const Json &j) { EmployeeContact::fromJson(j); };
    const auto someDirections = [] { return Json::parse(R"({"main": [], "additional": []})"); };
    const auto readDirections = [](const Json &j) { EmployeeContacts::fromJson(j); };
    const Case cases[] = {
        { readEmployee, anEmployee, "staffId", 1200 },
        { readEmployee, anEmployee, "status", "online" },
        { readEmployee, anEmployee, "fio", 1 },
        { readEmployee, anEmployee, "email", false },
        { readEmployee, anEmployee, "extensionNumber", 101 },
        { readEmployee, anEmployee, "directions", Json::array() },
        { readEmployee, anEmployee, "departments", "d-1" },
        { readDepartment, aDepartment, "id", 1 },
        { readDepartment, aDepartment, "name", 1 },
        { readDepartment, aDepartment, "project_id", 5021 },
        { readDepartment, aDepartment, "extension_number", 500 },
        { readDirection, aDirection, "type", 0 },
        { readDirection, aDirection, "direction", 301 },
        { readDirections, someDirections, "main", Json::object() },
        { readDirections, someDirections, "additional", "x" },
    };
    for (const auto &c : cases) {
        // The undamaged sample has to read first; otherwise a later error might come from the
        // sample and not from the damaged key.
        ASSERT_EQ(failureOf([&] { c.read(c.sample()); }), "") << c.key;
        for (const Json &bad : { c.bad, Json(nullptr), missing() }) {
            const std::string error = failureOf([&] { c.read(with(c.sample(), c.key, bad)); });
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test: a damaged staffId must give an error that begins with "staffId:".
            EXPECT_EQ(error.rfind(std::string(c.key) + ":", 0), 0u) << c.key << " " << bad.dump() << ": " << error;
        }
    }
}

TEST(ContactBookRequired, DirectionTypesMustMatchExactly)
{
    for (const char *type : { "sip", "outerSip", "phone", "unknown" })
        EXPECT_EQ(failureOf([&] {
            EmployeeContact::fromJson({ { "type", type }, { "direction", "x" } });
        }),
            "")
            << type;
    for (const char *type : { "outersip", "SIP", "email", "" })
        EXPECT_NE(failureOf([&] {
            EmployeeContact::fromJson({ { "type", type }, { "direction", "x" } });
        }),
            "")
            << type;

    // An error inside nested data carries the whole path with the array index, so the faulty
    // element can be found from the text alone.
    Json e = anEmployee();
    e["directions"]["additional"][0]["type"] = "outersip";
    EXPECT_EQ(failureOf([&] { Employee::fromJson(e, 1); }),
        "directions.additional[0].type: unknown direction type \"outersip\"");
    // Takes a fresh employee, since e already holds a bad direction type that could be reported in
    // place of the department.
    Json dep = anEmployee();
    dep["departments"][0] = 1;
    EXPECT_EQ(failureOf([&] { Employee::fromJson(dep, 1); }), "departments[0]: expected string, got integer");
}

TEST(ContactBookDefaults, VrokIdIsOptional)
{
    // A missing key and an explicit null both leave the value unset, while a number in its place
    // is still an error.
    EXPECT_FALSE(Employee::fromJson(with(anEmployee(), "vrokId", missing()), 1).vrokId);
    EXPECT_FALSE(Employee::fromJson(with(anEmployee(), "vrokId", nullptr), 1).vrokId);
    EXPECT_NE(failureOf([] { Employee::fromJson(with(anEmployee(), "vrokId", 9000), 1); }), "");
}

TEST(ContactBookFilters, SearchLowerCasesNameAndEmailButNotTheExtension)
{
    ContactBook book;
    book.employees = { employee("Anna Kovalenko", "a.k@x.example", "201", true, {}),
        employee("Petro Koval", "ANNETTE@x.example", "202", true, {}),
        employee("Olena", "o@x.example", "110", false, {}), employee("Taras", "t@x.example", "305", true, {}) };
    EXPECT_EQ(fios(book.getEmployees("ann")), (QList<QString> { "Anna Kovalenko", "Petro Koval" }));
    // An extension matches on any part of it: "10" is found inside 110.
    EXPECT_EQ(fios(book.getEmployees("10")), (QList<QString> { "Olena" }));
    // The blank belongs to the search text and matches the one between first name and surname.
    EXPECT_EQ(fios(book.getEmployees(" kov")), (QList<QString> { "Anna Kovalenko", "Petro Koval" }));
    EXPECT_TRUE(book.getEmployees(" anna").isEmpty()) << "the leading blank is kept";
    EXPECT_EQ(fios(book.getEmployees()), fios(book.employees));
}

TEST(ContactBookFilters, DepartmentsAndOnlineCombineAsAnd)
{
    ContactBook book;
    book.employees = { employee("A", "a@x", "1", true, {}), employee("B", "b@x", "2", true, { "d-1" }),
        employee("C", "c@x", "3", false, { "d-2", "d-1" }), employee("D", "d@x", "4", false, {}),
        employee("E", "e@x", "5", true, { "d-2" }) };
    // The word "none" selects employees with an empty department list, here A and D.
    EXPECT_EQ(fios(book.getEmployees({}, false, { "none" })), (QList<QString> { "A", "D" }));
    // Several department entries widen the choice: "none" adds A and D, while "d-1" adds B and
    // also C, whose d-1 is only second in the list.
    EXPECT_EQ(fios(book.getEmployees({}, false, { "none", "d-1" })), (QList<QString> { "A", "B", "C", "D" }));
    EXPECT_EQ(fios(book.getEmployees({}, true, { "none", "d-1" })), (QList<QString> { "A", "B" }));
    EXPECT_EQ(fios(book.getEmployees({}, true)), (QList<QString> { "A", "B", "E" }));
    // Text, online state and department must all agree; B is online too, but has neither the text
    // nor the department.
    EXPECT_EQ(fios(book.getEmployees("e@", true, { "d-2" })), (QList<QString> { "E" }));
}

TEST(ContactBookFilters, DepartmentSearch)
{
    ContactBook book;
    book.departments
        = json::readList<Department>(serviceFixture("contact_book_departments.json"), Department::fromJson);
    EXPECT_EQ(book.getDepartment().size(), 3);
    // The size is asserted before element 0 is read, because indexing an empty list is out of
    // range.
    ASSERT_EQ(book.getDepartment("SUPP").size(), 1);
    EXPECT_EQ(book.getDepartment("SUPP")[0].id, "d-2");
    ASSERT_EQ(book.getDepartment("52").size(), 1);
    EXPECT_EQ(book.getDepartment("52")[0].id, "d-3");
}

TEST(ContactBookLookups, SipNameFindsAdditionalSipButNotPhones)
{
    ContactBook book;
    book.employees = staffFromFixture();
    // Employee 1200 has an outer SIP name only among the additional directions.
    const auto outer = book.getEmployeeBySipName("ext301@pbx.orvanta.example");
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->staffId, "1200");
    ASSERT_TRUE(book.getEmployeeBySipName("sip302_orvanta"));
    EXPECT_EQ(book.getEmployeeBySipName("sip302_orvanta")->staffId, "1203");
    EXPECT_FALSE(book.getEmployeeBySipName("380671000000")) << "a phone direction does not match";
    // SIP names are compared with regard to case, unlike names and emails in the search.
    EXPECT_FALSE(book.getEmployeeBySipName("SIP302_ORVANTA"));
    ASSERT_TRUE(book.getEmployeeByExtensionNumber("104"));
    EXPECT_EQ(book.getEmployeeByExtensionNumber("104")->staffId, "1209");
    // The lookup wants the whole extension, so "10" does not find 104, although the search filter
    // would accept such a part.
    EXPECT_FALSE(book.getEmployeeByExtensionNumber("10"));
}

TEST(ContactBookLookups, DerivedFlags)
{
    const auto staff = staffFromFixture();
    EXPECT_TRUE(staff[0].hasMainContacts());
    EXPECT_TRUE(staff[0].hasAdditionalContacts());
    EXPECT_FALSE(staff[1].hasAdditionalContacts());
}
