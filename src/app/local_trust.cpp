/*
 * Adds certificate authorities from a PEM file to the process-wide TLS defaults, for the local
 * profile only. The first overload gathers the build profile and the environment variable; the
 * second decides.
 */
#include "app/local_trust.h"

#include "app/app_logs.h"
#include "env_values.h"

#include <QSslConfiguration>

namespace telvana
{

bool trustLocalAuthorities()
{
    return trustLocalAuthorities(QString::fromUtf8(env_values::profile), qEnvironmentVariable("TELVANA_LOCAL_CA_FILE"));
}

bool trustLocalAuthorities(const QString &profile, const QString &file)
{
    // Comes before the profile check, so a run without the variable logs no warning.
    if (file.isEmpty())
        return false;
    if (profile != QLatin1String("local")) {
        log.w(QStringLiteral("trustLocalAuthorities"), QStringLiteral("ignored outside the local profile"));
        return false;
    }
    // A copy: failure below leaves the defaults untouched.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const bool added = configuration.addCaCertificates(file, QSsl::Pem);
    if (!added) {
        log.w(QStringLiteral("trustLocalAuthorities"), QStringLiteral("no certificate in ") + file);
        return false;
    }
    // Connections that already exist keep their old configuration, so call this before opening
    // any.
    QSslConfiguration::setDefaultConfiguration(configuration);
    log.w(QStringLiteral("trustLocalAuthorities"), QStringLiteral("trusting the local authorities of ") + file);
    return true;
}

} // namespace telvana
