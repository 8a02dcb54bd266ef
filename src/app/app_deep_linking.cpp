/*
 * Sorts incoming links by scheme and passes their contents to registered handlers.
 * ensureInitialized() subscribes to the source and replays the links it already holds, and each
 * link then goes through handleLink() to exactly one of the sign-in, listen-in or dial paths. Dial
 * and listen-in handlers stay registered, while sign-in handlers are used up by the first code. A
 * dialled number that finds no handler waits in m_initialNumber until getInitialNumber() takes it,
 * so setSource() has to come before ensureInitialized().
 */
#include "app/app_deep_linking.h"

#include "app/app_logs.h"
#include "app/deep_link_source.h"
#include "app/log_mask.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace telvana
{

namespace
{

const QStringList kDialSchemes
    = { QStringLiteral("tel"), QStringLiteral("callto"), QStringLiteral("vextel"), QStringLiteral("vexmsg") };
const QString kSpyScheme = QStringLiteral("vexspy");
const QString kOauthScheme = QStringLiteral("orvanta-oauth");

std::optional<QString> queryValue(const QUrlQuery &query, const QString &key)
{
    // A key with nothing after it ("code=") yields an empty string; only a missing key yields
    // nullopt. Full decoding turns "%2B380" into "+380".
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// Spy and client ids go into SIP headers: no control characters, bounded length.
bool isSafeLinkId(const QString &value)
{
    if (value.size() > AppDeepLinking::maxLinkIdLength)
        return false;
    for (const QChar c : value) {
        // The line and paragraph separators have Unicode categories of their own, so the
        // control-character test alone would let them through.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

} // namespace

AppDeepLinking::AppDeepLinking(QObject *parent)
    : QObject(parent)
{
}

void AppDeepLinking::setSource(DeepLinkSource *source)
{
    m_source = source;
}

bool AppDeepLinking::ensureInitialized()
{
    if (m_initialized)
        return true;
    log.d(this, QStringLiteral("initialization"));
    if (!m_source) {
        log.e(this, QStringLiteral("initialization"), LogError("no link source"));
        return false;
    }
    // Connecting before take() leaves no gap in which a new link could be missed. The flag is set
    // before the replay, so a handler that calls ensureInitialized() again does not subscribe
    // twice.
    connect(m_source, &DeepLinkSource::linkReceived, this, &AppDeepLinking::handleLink);
    m_initialized = true;
    for (const QString &uri : m_source->take())
        handleLink(uri);
    return true;
}

void AppDeepLinking::addVoIPHandler(DialHandler handler)
{
    log.d(this, QStringLiteral("addVoIPHandler"));
    if (handler)
        m_dialHandlers.push_back(std::move(handler));
}

void AppDeepLinking::addVoIPSpyCallHandler(SpyHandler handler)
{
    log.d(this, QStringLiteral("addVoIPSpyCallHandler"));
    if (handler)
        m_spyHandlers.push_back(std::move(handler));
}

AppDeepLinking::HandlerId AppDeepLinking::addOauthHandler(OauthHandler handler)
{
    log.d(this, QStringLiteral("addOauthHandler"));
    // An id is used up even for an empty handler and is not handed out again, so removing an id
    // whose handler has already run cannot hit a newer one.
    const HandlerId id = m_nextOauthId++;
    if (handler)
        m_oauthHandlers.emplace_back(id, std::move(handler));
    return id;
}

void AppDeepLinking::removeOauthHandler(HandlerId id)
{
    log.d(this, QStringLiteral("removeOauthHandler"));
    std::erase_if(m_oauthHandlers, [id](const auto &entry) { return entry.first == id; });
}

std::optional<QString> AppDeepLinking::getInitialNumber()
{
    log.d(this, QStringLiteral("getInitialNumber"));
    return std::exchange(m_initialNumber, std::nullopt);
}

std::optional<QString> AppDeepLinking::tryGetDeepLinkParamFromUri(const QString &uri)
{
    static const QString tag = QStringLiteral("AppDeepLinking");
    log.d(tag, QStringLiteral("tryGetDeepLinkParamFromUri: uri:") + LogMask::maskText(uri));
    const QUrl url(uri);
    if (uri.isEmpty() || url.scheme().isEmpty()) {
        log.d(tag, QStringLiteral("tryGetDeepLinkParamFromUri: Empty uri"));
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (!kDialSchemes.contains(scheme) && scheme != kSpyScheme && scheme != kOauthScheme) {
        log.d(tag, QStringLiteral("tryGetDeepLinkParamFromUri: Unsupported scheme ") + scheme);
        return std::nullopt;
    }
    QString value = url.path(QUrl::FullyDecoded);
    // Brackets and spaces go first so that a leading plus is recognised: "(+1) 234" becomes
    // "+1234" and is filtered as an international number. Tested earlier, it would not start with
    // a plus, and the word filter would drop the sign.
    value.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    value.remove(whiteSpace);
    value = value.trimmed();
    static const QRegularExpression notPlusOrDigit(QStringLiteral("[^+0-9]"));
    static const QRegularExpression notWord(QStringLiteral("[^_A-Za-z0-9]"));
    const bool plus = value.startsWith(QLatin1Char('+'));
    value.remove(plus ? notPlusOrDigit : notWord);
    // A plus needs at least three more characters and other values need two in all: "+12" is
    // refused and "+123" passes, "1" is refused and "12" passes.
    if (value.isEmpty() || (plus && value.size() < 4) || (!plus && value.size() < 2)) {
        log.d(tag, QStringLiteral("tryGetDeepLinkParamFromUri: Empty value"));
        return std::nullopt;
    }
    return value;
}

void AppDeepLinking::handleLink(const QString &uri)
{
    const QUrl url(uri);
    const QString scheme = url.scheme().toLower();
    const QUrlQuery query(url);
    if (scheme == kOauthScheme) {
        // The link carries the provider's one-time code: only its masked form is logged.
        log.d(this, QStringLiteral("_oauthHandlerRunProcess: uri:") + LogMask::maskText(uri));
        m_initialNumber.reset();
        if (auto code = queryValue(query, QStringLiteral("code")))
            runOauth(uri, *code, queryValue(query, QStringLiteral("state")).value_or(QString()));
        return;
    }
    log.d(this, QStringLiteral("AppDeepLinking:uriLinkStream: uri:") + LogMask::maskText(uri));
    // Each link that is not a sign-in replaces the remembered number, even with nothing when it
    // holds no usable one. The listen-in branch clears it again, so that number is not dialled
    // later.
    m_initialNumber = tryGetDeepLinkParamFromUri(uri);
    if (scheme == kSpyScheme) {
        log.d(this, QStringLiteral("_voipSpyCallHandlerRunProcess: uri:") + LogMask::maskText(uri));
        m_initialNumber.reset();
        const auto number = queryValue(query, QStringLiteral("number"));
        const auto spyId = queryValue(query, QStringLiteral("spyId"));
        if (number && spyId)
            runSpy(uri, *number, *spyId, queryValue(query, QStringLiteral("clientId")));
        return;
    }
    runDial(uri);
}

void AppDeepLinking::runOauth(const QString &uri, const QString &code, const QString &state)
{
    if (m_oauthHandlers.empty()) {
        log.w(this, QStringLiteral("_oauthHandlerRunProcess: no sign-in waits for a code, link dropped"));
        return;
    }
    // Each waiting sign-in gets this code and no later one.
    const auto handlers = std::exchange(m_oauthHandlers, {});
    for (const auto &[id, handler] : handlers) {
        try {
            handler(code, state);
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("_oauthHandlerRunProcess"), error);
        }
    }
}

void AppDeepLinking::runSpy(
    const QString &uri, const QString &number, const QString &spyId, const std::optional<QString> &clientId)
{
    // A formatted number ("+380 (50) 111-22-33") is cleaned by the dialling
    // rule; only control characters, over-long values and a number that
    // cleans to nothing are refused.
    const std::optional<QString> cleaned
        = isSafeLinkId(number) ? tryGetDeepLinkParamFromUri(QStringLiteral("tel:") + number) : std::nullopt;
    // The raw number is checked before cleaning, because cleaning would silently strip the control
    // characters that should refuse the link. A missing client id is accepted, but a malformed one
    // refuses the whole link.
    if (!cleaned || !isSafeLinkId(spyId) || (clientId && !isSafeLinkId(*clientId))) {
        log.w(this, QStringLiteral("_voipSpyCallHandlerRunProcess: refused link with a malformed number or id"));
        return;
    }
    const auto handlers = m_spyHandlers;
    for (const auto &handler : handlers) {
        try {
            handler(*cleaned, spyId, clientId);
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("_voipSpyCallHandlerRunProcess"), error);
        }
    }
}

void AppDeepLinking::runDial(const QString &uri)
{
    log.d(this, QStringLiteral("_voipHandlerRunProcess: uri:") + LogMask::maskText(uri));
    const auto number = tryGetDeepLinkParamFromUri(uri);
    if (!number)
        return;
    // A number that reached a dial handler has been handed out: a later
    // sign-in must not dial it again.
    if (!m_dialHandlers.empty())
        m_initialNumber.reset();
    // The loop runs over a copy because a handler may register another one, which could reallocate
    // the vector while it is being walked.
    const auto handlers = m_dialHandlers;
    for (const auto &handler : handlers) {
        try {
            handler(*number);
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("_voipHandlerRunProcess"), error);
        }
    }
}

AppDeepLinking &appDeepLinking()
{
    // The object is never deleted, so its destructor does not run during static destruction at
    // exit.
    static AppDeepLinking *instance = new AppDeepLinking();
    return *instance;
}

} // namespace telvana
