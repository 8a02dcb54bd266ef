#pragma once

#include "models/crm_entity.h"

#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// The strip under a loaded dialog's app bar; at most one shows.
enum class DialogStrip { none, crmEntities, requestContactDetails, requestPhoneNumber, sendDataToCrm };

// What the choice reads from the loaded chat, the dialog, the user and the
// screen's CRM-strip flag.
struct DialogStripInputs {
    std::optional<QList<CRMEntity>> crmEntity;
    bool crmStripOn = false;
    bool isSuccessRequestContactDetails = false;
    bool needIntroduce = false;
    QString fio;
    QString phone;
    QString integrationName;
    bool disableRequestContactsDataToCRM = false;
    bool crmIntegrationEnabled = false;
};

// The first rule that holds wins: the CRM entity buttons (list present and
// the strip toggled on), the contact-details request, the phone-number
// request (not on the web chat), the hand-off to the CRM, else none.
DialogStrip chooseDialogStrip(const DialogStripInputs &inputs);

} // namespace telvana
