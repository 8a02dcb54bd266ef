/*
 * Sends messenger requests on behalf of the stored user. Where a request needs the messenger id,
 * vrokId() supplies it or throws, which stops the coroutine before the provider is called. Caches
 * sit on top for the count of dialogs without a manager, for the opened dialogs and, one per
 * dialog, for messages; their fetches use the provider, except that the opened-dialogs cache can
 * also be offered a list the caller already has. dispose() ends them all and forgets the
 * per-dialog ones.
 */
#include "repositories/messenger_api_repository.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{

constexpr const char *kMessengerAPIRepositoryTag = "MessengerAPIRepository";

// Only the ids go into the log text: dialogs 7 and 9 give [7, 9], and an empty list gives [].
QString dialogsText(const QList<MessengerDialog> &dialogs)
{
    QStringList ids;
    for (const MessengerDialog &dialog : dialogs)
        ids << dialog.id;
    return QLatin1Char('[') + ids.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// The clock is copied into both caches and also kept, because the message caches are made later,
// on a dialog's first use, and need the same clock.
MessengerAPIRepository::MessengerAPIRepository(StoredUserAccess users, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm,
    std::shared_ptr<MessengerAPIDataProvider> messenger, CacheClock cacheClock)
    : MiniCrmRepository(std::move(users), std::move(miniCrm))
    , m_messenger(std::move(messenger))
    , m_cacheClock(cacheClock)
    , m_countCache(countCacheLifetimeSeconds, cacheClock)
    , m_openedDialogsCache(openedDialogsCacheLifetimeSeconds, cacheClock)
{
}

QString MessengerAPIRepository::vrokId() const
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("_getVrokId"));
    // Read on each call, so a newly stored user or id counts at once. An id that is present but
    // empty is returned as it is; only an absent one throws.
    const User user = storedUser();
    if (!user.vrokId)
        throw NullValueError(QStringLiteral("vrokId"));
    return *user.vrokId;
}

QCoro::Task<QList<MessengerDialog>> MessengerAPIRepository::getOpenedDialogsByManager()
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("getOpenedDialogsByManager"));
    co_return co_await m_messenger->getOpenedDialogsByManager(vrokId());
}

QCoro::Task<QList<MessengerDialog>> MessengerAPIRepository::getCachedOpenedDialogsByManager(
    std::function<void(const QList<MessengerDialog> &)> onDeferredDone)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("getCachedOpenedDialogsByManager"));
    co_return co_await m_openedDialogsCache.get([this] { return getOpenedDialogsByManager(); }, onDeferredDone);
}

QCoro::Task<> MessengerAPIRepository::updateCachedOpenedDialogs(QList<MessengerDialog> openedDialogs)
{
    log.d(kMessengerAPIRepositoryTag,
        QStringLiteral("updateCachedOpenedDialogs: openedDialogs:%1").arg(dialogsText(openedDialogs)));
    // The list is already at hand, so this fetch completes without a request. It owns a copy,
    // independent of the caller's list.
    auto fetch
        = [openedDialogs]() -> QCoro::Task<QList<MessengerDialog>> { co_return QList<MessengerDialog>(openedDialogs); };
    co_await m_openedDialogsCache.get(fetch);
}

QCoro::Task<qint64> MessengerAPIRepository::getDialogsWithoutManager()
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("getDialogsWithoutManager"));
    co_return co_await m_messenger->getDialogsWithoutManager(vrokId());
}

QCoro::Task<qint64> MessengerAPIRepository::getCachedDialogsWithoutManager(
    std::function<void(const qint64 &)> onDeferredDone)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("getCachedDialogsWithoutManager"));
    co_return co_await m_countCache.get([this] { return getDialogsWithoutManager(); }, onDeferredDone);
}

QCoro::Task<DialogTemplateResponse> MessengerAPIRepository::getTemplates(qint64 projectId)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("getTemplates: projectId:%1").arg(projectId));
    // Reads through the accessor instead of storedUser(), so an absent reader and an absent user
    // end in the same error below.
    const std::optional<User> user = users().read ? users().read() : std::nullopt;
    if (!user)
        throw std::runtime_error("User not found");
    // Departments with ids 3 and 8 give the list 3, 8. For a user without departments the list is
    // empty and the request still goes out.
    QList<qint64> departmentIds;
    for (const AccountDepartment &department : user->departments)
        departmentIds << department.id;
    co_return co_await m_messenger->getTemplates(projectId, user->userId, departmentIds);
}

QCoro::Task<bool> MessengerAPIRepository::requestContactDetails(QString dialogId)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("requestContactDetails: dialogId:%1").arg(dialogId));
    co_return co_await m_messenger->requestContactDetails(vrokId(), dialogId);
}

QCoro::Task<bool> MessengerAPIRepository::requestPhoneNumber(QString dialogId, QString message)
{
    // Passing both strings to one arg() call fills them in a single pass, so a %2 inside dialogId
    // stays plain text. Chained calls would replace it.
    log.d(kMessengerAPIRepositoryTag,
        QStringLiteral("requestPhoneNumber: dialogId:%1 message:%2").arg(dialogId, message));
    co_return co_await m_messenger->requestPhoneNumber(vrokId(), dialogId, message);
}

QCoro::Task<QString> MessengerAPIRepository::getMediaUploadUrl(QString dialogId)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("getMediaUploadUrl"));
    co_return co_await m_messenger->getMediaUploadUrl(vrokId(), dialogId);
}

QCoro::Task<bool> MessengerAPIRepository::sendMessage(QString dialogId, QString message, QString dialogSessionId)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("sendMessage: dialogId:%1 message:%2").arg(dialogId, message));
    co_return co_await m_messenger->sendMessage(vrokId(), dialogId, message, dialogSessionId);
}

QCoro::Task<bool> MessengerAPIRepository::closeDialog(QString dialogId)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("closeDialog: dialogId:%1").arg(dialogId));
    co_return co_await m_messenger->closeDialog(vrokId(), dialogId);
}

QCoro::Task<QString> MessengerAPIRepository::assignFreeDialogToManager()
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("assignFreeDialogToManager"));
    co_return co_await m_messenger->assignFreeDialogToManager(vrokId());
}

QCoro::Task<bool> MessengerAPIRepository::transferDialog(
    QString dialogId, QString message, qint64 projectId, QString toManagerId)
{
    log.d(kMessengerAPIRepositoryTag,
        QStringLiteral("transferDialog: dialogId:%1 toManagerId:%2 message:%3 projectId:%4")
            .arg(dialogId, toManagerId, message)
            .arg(projectId));
    // dialogId comes before vrokId() here, the reverse of calls such as closeDialog(). Both are
    // QString, so a swap would compile unnoticed.
    co_return co_await m_messenger->transferDialog(dialogId, vrokId(), message, projectId, toManagerId);
}

QCoro::Task<std::optional<QString>> MessengerAPIRepository::fillUpMessengerData(
    MessengerDialog dialog, QString phone, QString fio)
{
    log.d(kMessengerAPIRepositoryTag,
        QStringLiteral("fillUpMessengerData: dialog:%1 phone:%2 fio:%3").arg(dialog.id, phone, fio));
    const User user = storedUser();
    // The name in the dialog wins over the fio argument: with dialog.fio "Ann" and fio "Bob", Ann
    // is sent; Bob is sent only if dialog.fio is empty.
    co_return co_await m_messenger->fillUpMessengerData(dialog.fio.isEmpty() ? fio : dialog.fio, dialog.userName, phone,
        dialog.integrationName, user.id, user.staffId, dialog.googleClientId);
}

QCoro::Task<MessengerDialogChat> MessengerAPIRepository::getMessages(QString dialogId, std::optional<QString> messageId)
{
    log.d(kMessengerAPIRepositoryTag,
        QStringLiteral("getMessages: dialogId: %1, messageId: %2")
            .arg(dialogId, messageId.value_or(QStringLiteral("null"))));
    co_return co_await m_messenger->getMessages(dialogId, messageId);
}

QCoro::Task<MessengerDialogChat> MessengerAPIRepository::getCachedMessages(
    QString dialogId, std::function<void(const MessengerDialogChat &)> onDeferredDone, std::optional<QString> messageId)
{
    log.d(kMessengerAPIRepositoryTag,
        QStringLiteral("getCachedMessages: dialogId:%1 messageId:%2")
            .arg(dialogId, messageId.value_or(QStringLiteral("null"))));
    // value() yields a null pointer for an unknown dialog without adding an entry. The local
    // shared_ptr keeps the cache alive across the await below, even if dispose() clears the map
    // meanwhile.
    std::shared_ptr<CallbackCache<MessengerDialogChat>> cache = m_messageCaches.value(dialogId);
    if (!cache) {
        cache = std::make_shared<CallbackCache<MessengerDialogChat>>(messagesCacheLifetimeSeconds, m_cacheClock);
        m_messageCaches.insert(dialogId, cache);
    }
    // Goes straight to the provider, so getMessages() doesn't log the same request again. The ids
    // are captured by value and don't depend on this coroutine's frame.
    auto fetch = [this, dialogId, messageId] { return m_messenger->getMessages(dialogId, messageId); };
    co_return co_await cache->get(fetch, onDeferredDone);
}

QCoro::Task<QString> MessengerAPIRepository::initiateSmsDialog(
    qint64 projectId, QString from, QString to, QString text, QString transport)
{
    // The number fills %1; the strings then take the lowest places left, so from, to, text and
    // transport land in %2 to %5.
    log.d(kMessengerAPIRepositoryTag,
        QStringLiteral("initiateSmsDialog: id:%1 from:%2 to:%3 text:%4 transport:%5")
            .arg(projectId)
            .arg(from, to, text, transport));
    co_return co_await m_messenger->initiateSmsDialog(projectId, vrokId(), from, to, text, transport);
}

QCoro::Task<QList<SMSMessengerNumber>> MessengerAPIRepository::getNumbersForSms(qint64 projectId)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("getNumbersForSms: id:%1").arg(projectId));
    co_return co_await m_messenger->getNumbersForSms(projectId, vrokId());
}

QCoro::Task<QList<SMSMessengerIntegration>> MessengerAPIRepository::getActiveSMSIntegrations(qint64 projectId)
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("getActiveSMSIntegrations: id:%1").arg(projectId));
    // Unlike getNumbersForSms(), this asks for no vrokId(), so a missing id doesn't make it throw.
    co_return co_await m_messenger->getActiveSMSIntegrations(projectId);
}

QCoro::Task<> MessengerAPIRepository::dispose()
{
    log.d(kMessengerAPIRepositoryTag, QStringLiteral("dispose"));
    co_await m_countCache.dispose();
    co_await m_openedDialogsCache.dispose();
    // Iterates a separate list, because getCachedMessages() can insert a cache while one of the
    // awaits is suspended, and changing the map during a loop over it could invalidate the
    // iterators.
    const auto caches = m_messageCaches.values();
    for (const auto &cache : caches)
        co_await cache->dispose();
    m_messageCaches.clear();
}

} // namespace telvana
