/*
 * Searches the project's directory held in memory. The two list queries filter by partial match
 * and keep the stored order, while the two single lookups want an exact match and stop at the
 * first employee found. Results are returned by value, so changing them does not change the book.
 */
#include "models/contact_book.h"

namespace telvana
{

QList<Employee> ContactBook::getEmployees(
    const QString &search, bool onlyOnline, const QSet<QString> &onlyDepartments) const
{
    if (search.isEmpty() && !onlyOnline && onlyDepartments.isEmpty())
        return employees;
    const QString needle = search.toLower();
    QList<Employee> out;
    for (const auto &e : employees) {
        // A hit in one of the three fields is enough; the needle is already lower-cased, so names
        // and e-mails are lower-cased to match.
        if (!search.isEmpty()
            && !(e.fio.toLower().contains(needle) || e.extensionNumber.contains(needle)
                || e.email.toLower().contains(needle)))
            continue;
        if (onlyOnline && e.status != EmployeeStatus::online)
            continue;
        if (!onlyDepartments.isEmpty()) {
            // One shared department is enough. With "none" and "7" chosen, employees without a
            // department stay, and so does one in both 7 and 9.
            bool keep = onlyDepartments.contains(QStringLiteral("none")) && e.departments.isEmpty();
            for (const auto &id : e.departments)
                keep = keep || onlyDepartments.contains(id);
            if (!keep)
                continue;
        }
        out.append(e);
    }
    return out;
}

QList<Department> ContactBook::getDepartment(const QString &search) const
{
    if (search.isEmpty())
        return departments;
    const QString needle = search.toLower();
    QList<Department> out;
    for (const auto &d : departments)
        if (d.name.toLower().contains(needle) || d.extensionNumber.contains(needle))
            out.append(d);
    return out;
}

std::optional<Employee> ContactBook::getEmployeeBySipName(const QString &name) const
{
    auto matches = [&name](const QList<EmployeeContact> &list) {
        for (const auto &c : list)
            if ((c.type == EmployeeContactType::sip || c.type == EmployeeContactType::outerSip) && c.direction == name)
                return true;
        return false;
    };
    // Goes employee by employee, so an additional direction of an earlier employee wins over a
    // main one of a later employee.
    for (const auto &e : employees)
        if (matches(e.directions.main) || matches(e.directions.additional))
            return e;
    return std::nullopt;
}

std::optional<Employee> ContactBook::getEmployeeByExtensionNumber(const QString &number) const
{
    for (const auto &e : employees)
        if (e.extensionNumber == number)
            return e;
    return std::nullopt;
}

} // namespace telvana
