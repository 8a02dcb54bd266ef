#pragma once

// Fakes and a harness for the telephony state object: an in-memory store
// with a signed-in employee, a manual clock, a recording sound player and a
// power dialer whose answers the test sets.

#include "../base/fake_listener_registries.h"
#include "bloc/voip/voip_bloc.h"
#include "data_providers/local_storage/local_storage.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/audioplayer/app_player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace telvana::test
{

class VoIPMemoryStorage : public LocalStorage
{
public:
    QCoro::Task<> init() override { co_return; }
    std::optional<Json> get(const QString &key) override
    {
        const auto found = entries.find(key);
        if (found == entries.end())
            return std::nullopt;
        return *found;
    }
    QCoro::Task<> set(const QString &key, const Json &map) override
    {
        entries.insert(key, map);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override
    {
        entries.remove(key);
        co_return;
    }
    QCoro::Task<> reload() override { co_return; }
    QString filePath() const override { return {}; }
    bool flush() override { return true; }

    QMap<QString, Json> entries;
};

// Time moves only when the test says so; due timers fire in order of time.
class ManualVoIPClock : public VoIPClock
{
public:
    struct Slot {
        bool active = false;
        qint64 due = 0;
        std::function<void()> action;
    };
    class Timer : public OneShotTimer
    {
    public:
        Timer(ManualVoIPClock *clock, std::shared_ptr<Slot> slot)
            : m_clock(clock)
            , m_slot(std::move(slot))
        {
        }
        void start(int ms, std::function<void()> action) override
        {
            m_slot->active = true;
            m_slot->due = m_clock->now + ms;
            m_slot->action = std::move(action);
        }
        void stop() override
        {
            m_slot->active = false;
            m_slot->action = nullptr;
        }
        bool isActive() const override { return m_slot->active; }

    private:
        ManualVoIPClock *m_clock;
        std::shared_ptr<Slot> m_slot;
    };

    qint64 nowMs() const override { return now; }
    std::unique_ptr<OneShotTimer> makeTimer() override
    {
        auto slot = std::make_shared<Slot>();
        m_slots.push_back(slot);
        return std::make_unique<Timer>(this, slot);
    }

    // Moves the clock on, firing every timer that falls due on the way.
    void advance(qint64 ms)
    {
        const qint64 target = now + ms;
        for (;;) {
            std::shared_ptr<Slot> next;
            for (const auto &weak : m_slots) {
                const auto slot = weak.lock();
                if (slot && slot->active && slot->due <= target && (!next || slot->due < next->due))
                    next = slot;
            }
            if (!next)
                break;
            now = next->due;
            next->active = false;
            auto action = std::move(next->action);
            next->action = nullptr;
            if (action)
                action();
            QCoreApplication::processEvents();
        }
        now = target;
    }

    qint64 now = 1'700'000'000'000;

private:
    std::vector<std::weak_ptr<Slot>> m_slots;
};

// Records what the call engine asks the player to do.
class RecordingPlayer : public AppPlayer
{
public:
    explicit RecordingPlayer(QStringList *journal)
        : m_journal(journal)
    {
    }
    void setRingtoneVolume(double percent) override { m_volume = percent; }
    QCoro::Task<> play(const QString &fileName, bool isLoop) override
    {
        m_journal->append(QStringLiteral("play ") + fileName + (isLoop ? QStringLiteral(" loop") : QString()));
        co_return;
    }
    QCoro::Task<> playAsset(const QString &fileName) override
    {
        m_journal->append(QStringLiteral("asset ") + fileName);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        m_journal->append(QStringLiteral("stop"));
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        m_journal->append(QStringLiteral("dispose"));
        co_return;
    }

private:
    QStringList *m_journal;
};

class FakePowerDialer : public PowerDialerLink
{
public:
    bool isPowerDialerStarted() const override { return started; }
    bool isLoaded() const override { return loaded; }
    bool isLoadedAndRunning() const override { return loaded && started; }
    bool isCurrentRowLast() const override { return lastRow; }
    void setPause(bool paused) override { journal.append(paused ? QStringLiteral("pause") : QStringLiteral("resume")); }
    void callEnded() override { journal.append(QStringLiteral("callEnded")); }
    void start() override { journal.append(QStringLiteral("start")); }
    void sendCallStatus(bool ok) override
    {
        journal.append(ok ? QStringLiteral("status ok") : QStringLiteral("status fail"));
    }

    bool started = false;
    bool loaded = false;
    bool lastRow = false;
    QStringList journal;
};

inline User storedEmployee(const QString &qorSip, const QString &qorPassword, AppStatus status = OnlineStatus())
{
    Account account;
    account.id = 4021;
    return User::fromAccount(account, status, QStringLiteral("anna"), QStringLiteral("pw"), qorPassword, qorSip,
        std::nullopt, std::nullopt, std::nullopt, LoginType::credentials);
}

// The repositories and services of a VoIPBloc over an in-memory store.
struct VoIPHarness {
    explicit VoIPHarness(
        SIPUARepository::UserAgentFactory userAgents = {}, std::optional<SipUaUserData> sipUser = std::nullopt)
        : storage(std::make_shared<VoIPMemoryStorage>())
        , userData(std::make_shared<UserDataProvider>(storage))
        , settingsData(std::make_shared<SettingsDataProvider>(storage))
        , users(
              userData, [](QString, QString, bool, std::optional<qint64>) -> QCoro::Task<bool> { co_return true; },
              [](qint64) -> QCoro::Task<QList<CustomStatus>> { co_return QList<CustomStatus> {}; })
        , settings(settingsData, userData)
        , sipua([this] { return sipSettings; }, [sipUser] { return sipUser; },
              userAgents ? std::move(userAgents) : SIPUARepository::UserAgentFactory([] { return nullptr; }),
              QStringLiteral("Telvana test"), QStringList {})
        , clock(std::make_shared<ManualVoIPClock>())
    {
        userData->setUser(storedEmployee(QStringLiteral("alice"), QStringLiteral("alicepw")));
        Settings tree = Settings::defaultState();
        tree.voIPSettings.declineInbound = false;
        settingsData->setSettings(tree);
    }

    void changeSettings(const std::function<void(Settings &)> &change)
    {
        Settings tree = settings.getSettings();
        change(tree);
        settingsData->setSettings(tree);
    }

    VoIPBlocServices services()
    {
        VoIPBlocServices s;
        s.makePlayer = [this](double) { return std::make_unique<RecordingPlayer>(&sounds); };
        s.notifications = notifications;
        s.showWindow = [this] { ++windowShown; };
        s.clock = clock;
        s.crmLookup = crmLookup;
        s.lifecycle = &lifecycle;
        s.internet = &internet;
        return s;
    }

    std::unique_ptr<VoIPBloc> makeBloc()
    {
        return createBloc<VoIPBloc>(
            sipua, users, settings, nullptr, telephony, nullptr, nullptr, &powerDialer, services());
    }

    std::shared_ptr<VoIPMemoryStorage> storage;
    std::shared_ptr<UserDataProvider> userData;
    std::shared_ptr<SettingsDataProvider> settingsData;
    UserRepository users;
    SettingsRepository settings;
    TelephonyDataStoreRepository telephony;
    std::optional<SipUaSettingsData> sipSettings = SipUaSettingsData {};
    SIPUARepository sipua;
    std::shared_ptr<ManualVoIPClock> clock;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    FakePowerDialer powerDialer;
    WindowsNotificationsManager *notifications = nullptr;
    std::function<QCoro::Task<CRMCallData>(QString)> crmLookup;
    QStringList sounds;
    int windowShown = 0;
};

inline bool waitFor(const std::function<bool()> &condition, int boundMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

} // namespace telvana::test
