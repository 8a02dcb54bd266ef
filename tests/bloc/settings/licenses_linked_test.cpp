// The licences list names every library the application binary links: each
// shared library the binary needs belongs to a Debian source package that one
// of the listed packages stands for.
#include "bloc/license/license_package.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Gives the tool's standard output, or an empty string when it cannot start, crashes or runs past
// 30 seconds. The exit code is not looked at, because dpkg exits non-zero when one of several
// patterns finds nothing, yet still prints the matches for the others.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList neededLibraries(const QString &binary)
{
    QStringList libraries;
    // A line ending in "(NEEDED) Shared library: [libm.so.6]" yields "libm.so.6". The dot does not
    // match a newline, so each match stays within one line.
    static const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\).*\[(.+)\])"));
    auto matches = needed.globalMatch(run(QStringLiteral("readelf"), { QStringLiteral("-d"), binary }));
    while (matches.hasNext())
        libraries.append(matches.next().captured(1));
    return libraries;
}

// The Debian source package that ships each library (one dpkg query for all).
QHash<QString, QString> sourcePackagesOf(const QStringList &libraries)
{
    QStringList patterns;
    for (const QString &library : libraries)
        patterns.append(QStringLiteral("*/") + library);
    QHash<QString, QString> packageOfLibrary;
    for (const QString &line :
        run(QStringLiteral("dpkg"), QStringList { QStringLiteral("-S") } + patterns).split(QLatin1Char('\n'))) {
        // The space matters: in "libc6:amd64: /lib/libc.so.6" the first colon belongs to the
        // architecture, and only the second ends the package part.
        const int colon = line.indexOf(QStringLiteral(": "));
        if (colon < 0)
            continue;
        // Keeps the first package when several share the path, then drops the architecture:
        // "libc6:amd64" becomes "libc6".
        const QString package
            = line.left(colon).section(QLatin1Char(','), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
        const QString library = line.mid(colon + 2).trimmed().section(QLatin1Char('/'), -1);
        // The first package reported for a library wins; later paths with the same file name are
        // ignored.
        if (libraries.contains(library) && !packageOfLibrary.contains(library))
            packageOfLibrary.insert(library, package);
    }
    QStringList packages(packageOfLibrary.values());
    packages.removeDuplicates();
    QHash<QString, QString> sourceOfPackage;
    const QString sources = run(QStringLiteral("dpkg-query"),
        QStringList { QStringLiteral("-W"), QStringLiteral("-f=${Package} ${source:Package}\n") } + packages);
    for (const QString &line : sources.split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 2)
            sourceOfPackage.insert(parts[0], parts[1]);
    }
    QHash<QString, QString> result;
    for (auto it = packageOfLibrary.begin(); it != packageOfLibrary.end(); ++it)
        result.insert(it.key(), sourceOfPackage.value(it.value(), it.value()));
    return result;
}

} // namespace

TEST(LicensesLinked, EveryLinkedLibraryHasAnEntry)
{
    const QStringList libraries = neededLibraries(QStringLiteral(TELVANA_BINARY));
    // A failed readelf gives an empty list, and the loop over the libraries would then pass
    // without checking anything.
    ASSERT_GE(libraries.size(), 10) << "readelf found too few libraries in " TELVANA_BINARY;
    QSet<QString> listed;
    for (const Package &package : ossLicenses()) {
        ASSERT_TRUE(package.license.has_value()) << package.name.toStdString();
        for (const QString &source : package.debianSources)
            listed.insert(source);
    }
    const QHash<QString, QString> sources = sourcePackagesOf(libraries);
    for (const QString &library : libraries) {
        const QString source = sources.value(library);
        // An unowned library ends the test at once, while a missing entry is only recorded, so one
        // run reports every unlisted source up to that point.
        ASSERT_FALSE(source.isEmpty()) << "no Debian package ships " << library.toStdString();
        EXPECT_TRUE(listed.contains(source)) << library.toStdString() << " (from " << source.toStdString()
                                             << ") has no entry in assets/licenses/packages.json";
    }
}
