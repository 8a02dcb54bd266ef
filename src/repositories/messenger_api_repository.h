/*
 * Declares the messenger operations as coroutines on top of MiniCrmRepository, so one object
 * carries both the inherited token renewal and the messenger calls. The dialog list, the count and
 * the messages each come in a plain and a cached form; the cached form also accepts a callback
 * that takes the same type as the result. The cache objects are members, so what they hold belongs
 * to this one instance.
 */
#pragma once

#include "data_providers/messenger_api_data_provider.h"
#include "repositories/mini_crm_repository.h"
#include "services/cache/callback_cache.h"

#include <QCoroTask>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// The messenger back-end for the signed-in employee: adds the employee's messenger id
// (vrok id) and project data, with short-lived caches for the dialog list, the queue
// count and the first history page of each dialog.
class MessengerAPIRepository : public MiniCrmRepository
{
public:
    static constexpr int countCacheLifetimeSeconds = 1;
    static constexpr int openedDialogsCacheLifetimeSeconds = 1;
    static constexpr int messagesCacheLifetimeSeconds = 0;

    // cacheClock is separate from the Clock of the base class, which judges token expiry and has
    // no parameter here.
    MessengerAPIRepository(StoredUserAccess users, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm,
        std::shared_ptr<MessengerAPIDataProvider> messenger, CacheClock cacheClock = systemCacheClock());

    QCoro::Task<QList<MessengerDialog>> getOpenedDialogsByManager();
    QCoro::Task<QList<MessengerDialog>> getCachedOpenedDialogsByManager(
        std::function<void(const QList<MessengerDialog> &)> onDeferredDone = {});
    QCoro::Task<> updateCachedOpenedDialogs(QList<MessengerDialog> openedDialogs);
    QCoro::Task<qint64> getDialogsWithoutManager();
    QCoro::Task<qint64> getCachedDialogsWithoutManager(std::function<void(const qint64 &)> onDeferredDone = {});
    QCoro::Task<DialogTemplateResponse> getTemplates(qint64 projectId);
    // Text arguments are taken by value here and below because a coroutine may outlive the
    // caller's strings: its frame keeps its own copy across a suspension.
    QCoro::Task<bool> requestContactDetails(QString dialogId);
    QCoro::Task<bool> requestPhoneNumber(QString dialogId, QString message);
    QCoro::Task<QString> getMediaUploadUrl(QString dialogId);
    QCoro::Task<bool> sendMessage(QString dialogId, QString message, QString dialogSessionId);
    QCoro::Task<bool> closeDialog(QString dialogId);
    QCoro::Task<QString> assignFreeDialogToManager();
    QCoro::Task<bool> transferDialog(QString dialogId, QString message, qint64 projectId, QString toManagerId);
    QCoro::Task<std::optional<QString>> fillUpMessengerData(MessengerDialog dialog, QString phone, QString fio);
    QCoro::Task<MessengerDialogChat> getMessages(QString dialogId, std::optional<QString> messageId);
    // messageId comes after the callback, so a caller who names a message must also pass a
    // callback, {} for none.
    QCoro::Task<MessengerDialogChat> getCachedMessages(QString dialogId,
        std::function<void(const MessengerDialogChat &)> onDeferredDone = {},
        std::optional<QString> messageId = std::nullopt);
    QCoro::Task<QString> initiateSmsDialog(qint64 projectId, QString from, QString to, QString text, QString transport);
    QCoro::Task<QList<SMSMessengerNumber>> getNumbersForSms(qint64 projectId);
    QCoro::Task<QList<SMSMessengerIntegration>> getActiveSMSIntegrations(qint64 projectId);
    QCoro::Task<> dispose();

private:
    // The stored user's vrok id; a NullValueError (and no request) without one.
    QString vrokId() const;

    std::shared_ptr<MessengerAPIDataProvider> m_messenger;
    CacheClock m_cacheClock;
    CallbackCache<qint64> m_countCache;
    CallbackCache<QList<MessengerDialog>> m_openedDialogsCache;
    // Held by shared pointer, so a cache keeps its address when the hash grows and can outlive its
    // entry while someone still holds it.
    QHash<QString, std::shared_ptr<CallbackCache<MessengerDialogChat>>> m_messageCaches;
};

} // namespace telvana
