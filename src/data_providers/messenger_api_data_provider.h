/*
 * Declares the messenger operations as coroutines over the client and endpoints held by
 * APIDataProvider, together with the error type for transfers. Each method sends one request and
 * yields its parsed result when awaited. The provider owns the client, so it must stay alive until
 * its running tasks have finished.
 */
#pragma once

#include "data_providers/service/service_request.h"
#include "models/dialog_template_response.h"
#include "models/messenger_dialog.h"
#include "models/messenger_dialog_chat.h"
#include "models/sms_messenger_integration.h"
#include "models/sms_messenger_number.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// The messenger back-end (JSON-RPC): dialogs, queue, histories, templates, SMS channels.
class MessengerAPIDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;

    // The list is in the reverse of the service's order.
    QCoro::Task<QList<MessengerDialog>> getOpenedDialogsByManager(QString managerId);
    QCoro::Task<qint64> getDialogsWithoutManager(QString managerId);
    QCoro::Task<DialogTemplateResponse> getTemplates(qint64 projectId, qint64 employeeId, QList<qint64> departmentIds);
    QCoro::Task<bool> requestContactDetails(QString managerId, QString dialogId);
    // Holds no value when the service answers null.
    QCoro::Task<std::optional<QString>> fillUpMessengerData(QString fio, QString userName, QString phone,
        QString messengerName, qint64 projectId, qint64 staffId, QString clientId);
    QCoro::Task<bool> requestPhoneNumber(QString managerId, QString dialogId, QString text);
    QCoro::Task<QString> getMediaUploadUrl(QString managerId, QString dialogId);
    QCoro::Task<bool> sendMessage(QString managerId, QString dialogId, QString msg, QString dialogSessionId);
    // Without a messageId a null is sent in its place; one call asks for 25 messages at most.
    QCoro::Task<MessengerDialogChat> getMessages(QString dialogId, std::optional<QString> messageId);
    QCoro::Task<bool> closeDialog(QString managerId, QString dialogId);
    // A failure comes back as a plain TransferDialogError with the failure kind's message.
    QCoro::Task<bool> transferDialog(
        QString dialogId, QString fromManagerId, QString message, qint64 projectId, QString toManagerId);
    QCoro::Task<QString> assignFreeDialogToManager(QString managerId);
    QCoro::Task<QString> initiateSmsDialog(
        qint64 projectId, QString managerId, QString from, QString to, QString text, QString transport);
    QCoro::Task<QList<SMSMessengerNumber>> getNumbersForSms(qint64 projectId, QString managerId);
    // Disabled integrations and those of other kinds are dropped.
    QCoro::Task<QList<SMSMessengerIntegration>> getActiveSMSIntegrations(qint64 projectId);
};

// The plain failure of a dialog transfer: the message of the failure kind it maps to.
class TransferDialogError : public std::runtime_error
{
public:
    // The base class gets a UTF-8 copy for what(), so generic handlers can still print the text.
    explicit TransferDialogError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    // Keeps the QString, so message() needs no conversion back from what().
    QString m_message;
};

} // namespace telvana
