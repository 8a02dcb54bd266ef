/*
 * Gathers what identifies this build at initialization and composes the user-agent texts from the
 * stored copy. Until then the text methods work on a default-constructed record and asJson() gives
 * an empty object, so they can be called early but say little.
 */
#include "app/app_version.h"

#include "app/app_logs.h"
#include "env_values.h"

#include <QFile>
#include <stdexcept>

#ifndef TELVANA_APP_NAME
#define TELVANA_APP_NAME "Telvana"
#endif
#ifndef TELVANA_APP_VERSION
#define TELVANA_APP_VERSION "1.0.0"
#endif

namespace telvana
{

namespace
{
// An asset that cannot be opened throws; through initialization() the exception reaches whoever
// awaits it.
QString readAsset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("missing build asset " + path).toStdString());
    return QString::fromUtf8(file.readAll());
}

const AppInfo kNoInfo {};
} // namespace

BuildFacts AppVersion::readBuildFacts()
{
    BuildFacts facts;
    facts.name = QStringLiteral(TELVANA_APP_NAME);
    facts.version = QStringLiteral(TELVANA_APP_VERSION);
    facts.branch = readAsset(QStringLiteral(":/assets/git.branch"));
    facts.commit = readAsset(QStringLiteral(":/assets/git.commit"));
    return facts;
}

AppVersion::AppVersion(FactsReader readFacts, QObject *parent)
    : QObject(parent)
    , m_readFacts(readFacts ? std::move(readFacts) : FactsReader(readBuildFacts))
{
}

QCoro::Task<bool> AppVersion::initialization()
{
    log.d(this, QStringLiteral("initialization"));
    const BuildFacts facts = m_readFacts();
    // The first facts are kept, so references from info() and appInfo() still show the same values
    // when initialization runs again, although the facts are read each time.
    if (!m_appInfo) {
        m_appInfo = AppInfo { facts.name, facts.version, facts.branch.trimmed(), facts.commit.trimmed(),
            QString::fromUtf8(env_values::servicePlatformName) };
    }
    co_return true;
}

const AppInfo &AppVersion::info() const
{
    return m_appInfo ? *m_appInfo : kNoInfo;
}

QString AppVersion::fullName() const
{
    const AppInfo &i = info();
    return QStringList { i.platform, i.name, i.version, i.branch, i.commit }.join(QLatin1Char(' '));
}

QString AppVersion::sipFullName() const
{
    // Platform linux, name Telvana, version 1.0.0, branch main and commit 0123456789 give "Linux
    // Telvana 1.0.0 main 0123456". An empty platform is left as it is, since it has no first
    // character to index.
    const AppInfo &i = info();
    QString platform = i.platform;
    if (!platform.isEmpty())
        platform[0] = platform[0].toUpper();
    return QStringList { platform, i.name, i.version, i.branch, i.commit.left(7) }.join(QLatin1Char(' '));
}

QString AppVersion::sipUserAgent() const
{
    return QStringLiteral("JsSIP ") + sipFullName();
}

QString AppVersion::httpUserAgent() const
{
    return QStringLiteral("JsSIP ") + fullName();
}

Json AppVersion::asJson() const
{
    return m_appInfo ? m_appInfo->toJson() : Json::object();
}

AppVersion &appVersion()
{
    static AppVersion instance;
    return instance;
}

} // namespace telvana
