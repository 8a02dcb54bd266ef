#pragma once

#include "app/app.h"
#include "models/app_info.h"

#include <QObject>
#include <functional>
#include <optional>

namespace telvana
{

// What the build says about itself: the application's name and version as
// the package information gives them and the two build assets.
struct BuildFacts {
    QString name;
    QString version;
    QString branch; // content of the asset "git.branch", untrimmed
    QString commit; // content of the asset "git.commit", untrimmed
};

// The running build, described once: name, version, branch, commit and
// platform; composes the texts that identify the application to the service.
class AppVersion : public QObject, public App
{
    Q_OBJECT
public:
    // Reads the facts; throws std::runtime_error when an asset is missing.
    using FactsReader = std::function<BuildFacts()>;

    // `readFacts`: empty reads this build's package information and assets.
    explicit AppVersion(FactsReader readFacts = {}, QObject *parent = nullptr);

    const std::optional<AppInfo> &appInfo() const { return m_appInfo; }

    // platform, name, version, branch and commit, joined by one blank.
    QString fullName() const;
    // The platform with its first character upper-cased, name, version,
    // branch and the first seven characters of the commit.
    QString sipFullName() const;
    // "JsSIP" and sipFullName: the SIP user agent's name.
    QString sipUserAgent() const;
    // "JsSIP" and fullName: the "user-agent" header of the HTTP client.
    QString httpUserAgent() const;
    // The AppInfo map; an empty object while uninitialised.
    Json asJson() const;

    // The package information and build assets of this build.
    static BuildFacts readBuildFacts();

protected:
    QCoro::Task<bool> initialization() override;

private:
    const AppInfo &info() const;

    FactsReader m_readFacts;
    std::optional<AppInfo> m_appInfo;
};

// The process-wide application version.
AppVersion &appVersion();

} // namespace telvana
