#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace telvana
{

// A package the application is built from, as the licences pages list it.
struct PackageRef {
    QString name;
    bool operator==(const PackageRef &) const = default;
};

struct Package {
    QString name;
    QString description;
    QStringList authors;
    bool isMarkdown = false;
    bool isSdk = false;
    QList<PackageRef> dependencies;
    QList<PackageRef> devDependencies;
    std::optional<QString> homepage;
    std::optional<QString> repository;
    QString version;
    std::optional<QString> license;
    // The Debian source packages whose libraries this package stands for.
    QStringList debianSources;

    bool operator==(const Package &) const = default;
};

// The packages of this build in the list's order, read once from
// "assets/licenses/packages.json" with each licence text from its file.
const QList<Package> &ossLicenses();
// The same from another list (tests): `folder` holds packages.json and the texts.
QList<Package> readPackages(const QString &folder);

// The display title of a package: its name with the first character in upper case.
QString packageTitle(const QString &name);

} // namespace telvana
