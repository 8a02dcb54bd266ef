// The messenger records (dialogs, history pages, events payloads, templates, SMS),
// the contact book, the mini-CRM clients, the CRM data and the visitor insight.
#include "fuzz_registry.h"
#include "models/client_on_site.h"
#include "models/clients_data.h"
#include "models/crm_entity.h"
#include "models/department.h"
#include "models/dialog_template_response.h"
#include "models/employee.h"
#include "models/inside_info.h"
#include "models/messenger_dialog.h"
#include "models/messenger_dialog_chat.h"
#include "models/messenger_wss_dialog_chat.h"
#include "models/messenger_wss_media_error.h"
#include "models/messenger_wss_media_uploaded.h"
#include "models/sms_messenger_integration.h"
#include "models/sms_messenger_number.h"

using namespace telvana;

namespace
{

// Lets the entries below call check() unqualified, as the using directive brings in telvana but
// not telvana::fuzz. A false condition aborts the process, so it cannot be mistaken for a
// FormatError rejection.
void check(bool condition, const char *what)
{
    fuzz::check(condition, what);
}

// Reads the value with extra arguments, then checks that its JSON form reads back equal.
template <typename T, typename Read> void roundTripWith(const Json &j, Read read)
{
    // Malformed input leaves here with FormatError, so the comparison runs just for input that was
    // accepted once.
    const T value = read(j);
    // The same callable does both reads, so arguments that come from outside the JSON are equal on
    // both sides and cannot cause a difference.
    check(read(value.toJson()) == value, "fromJson(toJson()) differs");
}

// File names are percent-decoded on reading, so a name that still holds "%" after
// decoding reads differently the second time; every other value must round-trip.
bool stableName(const QString &name)
{
    // For example, "a%2525.png" is read as "a%25.png", and reading that again would give "a%.png".
    return !name.contains(u'%');
}

// The names share one map with the other entry files, and a duplicate aborts at startup. Without a
// fixed entry, the first byte modulo the map's size picks by sorted name, so adding or renaming an
// entry can change where a saved input goes.
const fuzz::Registrar entries[] = {
    { "messenger_dialog", fuzz::jsonEntry(fuzz::roundTrip<MessengerDialog>) },
    { "messenger_dialog_chat", fuzz::jsonEntry([](const Json &j) {
         roundTripWith<MessengerDialogChat>(j, [](const Json &x) { return MessengerDialogChat::fromJson(x, "d"); });
     }) },
    { "messenger_message", fuzz::jsonEntry([](const Json &j) {
         const auto m = MessengerDialogChatMessage::fromJson(j);
         bool stable = true;
         // A message without media uses the empty list and stays stable, so it is still compared.
         // One name with "%" is enough to skip the comparison for the whole message.
         for (const auto &media : m.media.value_or(QList<MessengerDialogMedia> {}))
             stable = stable && stableName(media.fileName);
         if (stable)
             check(MessengerDialogChatMessage::fromJson(m.toJson()) == m, "message round trip differs");
     }) },
    { "messenger_media", fuzz::jsonEntry([](const Json &j) {
         const auto media = MessengerDialogMedia::fromMap(j);
         if (stableName(media.fileName))
             check(MessengerDialogMedia::fromMap(media.toJson()) == media, "media round trip differs");
     }) },
    { "messenger_wss_dialog_chat", fuzz::jsonEntry([](const Json &j) { MessengerWSSDialogChat::fromJson(j); }) },
    { "messenger_wss_media_uploaded", fuzz::jsonEntry([](const Json &j) {
         const auto event = MessengerWSSMediaUploaded::fromJson(j);
         // The conversion result is dropped; it runs before the name test so that names with "%"
         // go through it too.
         MessengerDialogMedia::fromMediaEvent(event);
         if (stableName(event.fileName))
             check(MessengerWSSMediaUploaded::fromJson(event.toJson()) == event, "upload round trip differs");
     }) },
    { "messenger_wss_media_error", fuzz::jsonEntry(fuzz::roundTrip<MessengerWSSMediaError>) },
    { "dialog_template_response", fuzz::jsonEntry(fuzz::roundTrip<DialogTemplateResponse>) },
    { "sms_messenger_records", fuzz::jsonEntry([](const Json &j) {
         // One entry serves two record shapes. An object with "n_alias" goes to the number reader;
         // the rest, arrays and scalars included, goes to the integration reader, which has to
         // reject what it cannot read.
         if (j.is_object() && j.contains("n_alias"))
             fuzz::roundTrip<SMSMessengerNumber>(j);
         else
             fuzz::roundTrip<SMSMessengerIntegration>(j);
     }) },
    { "contact_book_employee", fuzz::jsonEntry([](const Json &j) {
         roundTripWith<Employee>(j, [](const Json &x) { return Employee::fromJson(x, 1203); });
     }) },
    { "contact_book_department", fuzz::jsonEntry(fuzz::roundTrip<Department>) },
    { "minicrm_client", fuzz::jsonEntry(fuzz::roundTrip<Client>) },
    { "minicrm_page", fuzz::jsonEntry([](const Json &j) { ClientsData::fromHydraPage(j, 1); }) },
    { "crm_call_data", fuzz::jsonEntry([](const Json &j) {
         const auto data = CRMCallData::fromJson(j);
         check(CRMCallData::fromJson(data.toJson()) == data, "CRM data round trip differs");
         // The derived values are not compared. These calls run the code that works on a record
         // already accepted, where odd but valid content could still crash.
         data.getClientName();
         CRMEntity::listFromCRMCallData(data);
     }) },
    { "insight", fuzz::jsonEntry([](const Json &j) {
         roundTripWith<InsideInfo>(j, [](const Json &x) { return InsideInfo::fromJson(x, "5021", "c"); });
     }) },
    { "clients_on_site", fuzz::jsonEntry(fuzz::roundTrip<ClientOnSite>) },
};

} // namespace
