/*
 * Converts one entry of the dialog list between JSON and MessengerDialog, and picks the title
 * shown for it. Reading replaces an empty last message with a translated placeholder, and writing
 * emits that placeholder like ordinary text, so a round trip does not bring the empty value back.
 * The title depends on integrationName first, then on fio and userName.
 */
#include "models/messenger_dialog.h"

#include "models/integration_that_support_sms_message.h"
#include "models/json_read_text.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#define TELVANA_HAS_TEXT_HELPERS 1

namespace telvana
{

using namespace json;

MessengerDialog MessengerDialog::fromJson(const Json &j)
{
    requireObject(j, "dialog");
    MessengerDialog d;
    d.id = reqString(j, "id");
    d.externalChatId = reqString(j, "external_chat_id");
    d.userName = reqString(j, "userName");
    d.integrationName = reqString(j, "integrationName");
    d.googleClientId = reqString(j, "googleClientId");
    d.fio = reqString(j, "fio");
    d.phone = reqString(j, "phone");
    d.lastMessage = optString(j, "lastMessage");
    // The placeholder is translated once, here, and stored, so a later change of language does not
    // reach dialogs already read.
    if (d.lastMessage.isEmpty())
        d.lastMessage = translate("This is not text message");
    d.lastMessageMediaType = optStringOrNone(j, "lastMessageMediaType");
    d.direction = messengerDirectionFromJson(j, "direction");
    d.transferredByFio = optStringOrNone(j, "transferredByFio");
    d.lastMessageTime = optLocalTimeFromUnixSeconds(j, "lastMessageTime");
    return d;
}

Json MessengerDialog::toJson() const
{
    Json j = Json::object();
    j["id"] = str(id);
    j["external_chat_id"] = str(externalChatId);
    j["userName"] = str(userName);
    j["integrationName"] = str(integrationName);
    j["googleClientId"] = str(googleClientId);
    j["fio"] = str(fio);
    j["phone"] = str(phone);
    j["lastMessage"] = str(lastMessage);
    j["lastMessageMediaType"] = orNull(lastMessageMediaType);
    j["direction"] = messengerDirectionToJson(direction);
    j["transferredByFio"] = orNull(transferredByFio);
    // Epoch seconds do not depend on the time zone, so the local time can be written directly; any
    // milliseconds are dropped.
    j["lastMessageTime"] = lastMessageTime ? Json(lastMessageTime->toSecsSinceEpoch()) : Json(nullptr);
    return j;
}

bool MessengerDialog::isSmsMessengerDialog() const
{
    return isSmsIntegrationName(integrationName);
}

#ifdef TELVANA_HAS_TEXT_HELPERS
QString MessengerDialog::dialogName() const
{
    // SMS is tested first, so the formatted number wins even when fio is filled.
    if (isSmsMessengerDialog())
        return TransformerHelper::prettyDirectionTransformer(phone);
    if (isChat() && !fio.isEmpty())
        return fio;
    // Reached for a chat only when fio is empty. The same user name on another channel, such as
    // "telegram", falls through and is returned unchanged.
    if (isChat() && userName == u"Unknown User")
        return QStringLiteral("Orvanta Chat");
    if (!fio.isEmpty())
        return fio;
    return userName;
}
#endif

} // namespace telvana
