#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace telvana
{

class DeepLinkSource;

// Receives the custom-scheme links handed to the application and turns them
// into dial, listen-in and sign-in requests for the handlers registered here.
class AppDeepLinking : public QObject
{
    Q_OBJECT
public:
    using DialHandler = std::function<void(const QString &number)>;
    using SpyHandler
        = std::function<void(const QString &number, const QString &spyId, const std::optional<QString> &clientId)>;
    // The code and the "state" the link carried (empty when it had none): the
    // handler compares it with the state it asked with.
    using OauthHandler = std::function<void(const QString &code, const QString &state)>;
    using HandlerId = quint64;

    // Longest spy id or client id taken from a link: they end up in SIP headers.
    static constexpr int maxLinkIdLength = 64;

    explicit AppDeepLinking(QObject *parent = nullptr);

    // Subscribes to the link source (once); false when there is none to subscribe to.
    bool ensureInitialized();
    bool isInitialized() const { return m_initialized; }
    void setSource(DeepLinkSource *source);

    void addVoIPHandler(DialHandler handler);
    void addVoIPSpyCallHandler(SpyHandler handler);
    // An OAuth handler receives at most one code: it is removed once called.
    HandlerId addOauthHandler(OauthHandler handler);
    void removeOauthHandler(HandlerId id);

    // The number of the last dial link, handed out once.
    std::optional<QString> getInitialNumber();

    static std::optional<QString> tryGetDeepLinkParamFromUri(const QString &uri);

    // One delivered link.
    void handleLink(const QString &uri);

private:
    void runOauth(const QString &uri, const QString &code, const QString &state);
    void runSpy(
        const QString &uri, const QString &number, const QString &spyId, const std::optional<QString> &clientId);
    void runDial(const QString &uri);

    std::vector<DialHandler> m_dialHandlers;
    std::vector<SpyHandler> m_spyHandlers;
    std::vector<std::pair<HandlerId, OauthHandler>> m_oauthHandlers;
    HandlerId m_nextOauthId = 1;
    std::optional<QString> m_initialNumber;
    QPointer<DeepLinkSource> m_source;
    bool m_initialized = false;
};

// The process-wide link receiver.
AppDeepLinking &appDeepLinking();

} // namespace telvana
