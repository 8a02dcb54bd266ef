/*
 * Picks the one strip to show by testing the rules in a fixed order, so an earlier strip hides a
 * later one that would also apply.
 */
#include "bloc/messenger_dialog_chat/components/dialog_strip_rules.h"

namespace telvana
{

DialogStrip chooseDialogStrip(const DialogStripInputs &in)
{
    if (in.crmEntity && in.crmStripOn)
        return DialogStrip::crmEntities;
    if (!in.isSuccessRequestContactDetails && in.needIntroduce && in.fio.isEmpty() && in.phone.isEmpty())
        return DialogStrip::requestContactDetails;
    // A "chat" dialog without a phone passes this rule, fails the next and ends with none.
    if (in.integrationName != u"chat" && in.phone.isEmpty())
        return DialogStrip::requestPhoneNumber;
    // The hand-off does not look at whether the CRM integration exists.
    if (!in.disableRequestContactsDataToCRM && in.crmIntegrationEnabled && !in.phone.isEmpty())
        return DialogStrip::sendDataToCrm;
    return DialogStrip::none;
}

} // namespace telvana
