/*
 * Loads the list of third-party packages, with their licence texts, from a folder holding
 * packages.json. Small helpers read the JSON leniently, so a missing or mistyped text or list
 * field becomes an empty value instead of an error. readPackages builds one Package per JSON
 * object in list order, and ossLicenses keeps the result for the bundled resource folder for the
 * rest of the run.
 */
#include "bloc/license/license_package.h"

#include "app/app_logs.h"
#include "models/json_read.h"

#include <QDir>
#include <QFile>

namespace telvana
{

namespace
{

QString textOf(const Json &j, const char *key)
{
    // The contains check comes first, so the lookup runs only on a key that is there. A missing
    // key and a value that is not a string both give a null QString.
    return j.contains(key) && j[key].is_string() ? QString::fromStdString(j[key].get<std::string>()) : QString();
}

std::optional<QString> optionalTextOf(const Json &j, const char *key)
{
    const QString text = textOf(j, key);
    // An absent key, a wrong type and an empty string all end as nullopt, so a caller has one case
    // to test.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QStringList textsOf(const Json &j, const char *key)
{
    QStringList texts;
    if (j.contains(key) && j[key].is_array()) {
        for (const Json &item : j[key])
            if (item.is_string())
                texts.append(QString::fromStdString(item.get<std::string>()));
    }
    return texts;
}

QList<PackageRef> refsOf(const Json &j, const char *key)
{
    QList<PackageRef> refs;
    for (const QString &name : textsOf(j, key))
        refs.append({ name });
    return refs;
}

} // namespace

QList<Package> readPackages(const QString &folder)
{
    QList<Package> packages;
    QFile file(QDir(folder).filePath(QStringLiteral("packages.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        log.e("licenses", QStringLiteral("readPackages: cannot open ") + file.fileName());
        return packages;
    }
    // Unparsable content becomes a null Json, which is not an array and so takes the same logged
    // exit as a valid document of the wrong shape.
    const Json list = json::tryParse(file.readAll()).value_or(Json());
    if (!list.is_array()) {
        log.e("licenses", QStringLiteral("readPackages: not a list: ") + file.fileName());
        return packages;
    }
    for (const Json &entry : list) {
        // The field reads below need an object, so other items are dropped and the rest of the
        // list still loads.
        if (!entry.is_object())
            continue;
        Package package;
        package.name = textOf(entry, "name");
        package.description = textOf(entry, "description");
        package.authors = textsOf(entry, "authors");
        package.isMarkdown = entry.value("isMarkdown", false);
        package.isSdk = entry.value("isSdk", false);
        package.dependencies = refsOf(entry, "dependencies");
        package.devDependencies = refsOf(entry, "devDependencies");
        package.homepage = optionalTextOf(entry, "homepage");
        package.repository = optionalTextOf(entry, "repository");
        package.version = textOf(entry, "version");
        package.debianSources = textsOf(entry, "debianSources");
        // The file name is relative to the folder. A package without one, or whose text cannot be
        // opened, stays in the list with an unset license.
        const QString licenseFile = textOf(entry, "licenseFile");
        if (!licenseFile.isEmpty()) {
            QFile text(QDir(folder).filePath(licenseFile));
            if (text.open(QIODevice::ReadOnly))
                package.license = QString::fromUtf8(text.readAll());
            else
                log.e("licenses", QStringLiteral("readPackages: no licence text ") + text.fileName());
        }
        packages.append(package);
    }
    return packages;
}

const QList<Package> &ossLicenses()
{
    // Read on the first call only. Later calls return the same list, also when that first read
    // failed and left it empty.
    static const QList<Package> packages = readPackages(QStringLiteral(":/assets/licenses"));
    return packages;
}

QString packageTitle(const QString &name)
{
    if (name.isEmpty())
        return name;
    // Only the first character changes: "openSSL" becomes "OpenSSL".
    return name.left(1).toUpper() + name.mid(1);
}

} // namespace telvana
