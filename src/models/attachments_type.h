/*
 * Maps each attachment source to its translated label; templates shares the final return, which
 * also answers for a value outside the enum.
 */
#pragma once

#include "services/localization.h"

namespace telvana
{

// The source of an attachment.
enum class AttachmentsType { gallery, files, templates };

inline QString attachmentsTypeLabel(AttachmentsType type)
{
    switch (type) {
    case AttachmentsType::gallery:
        return translate("Gallery");
    case AttachmentsType::files:
        return translate("file");
    case AttachmentsType::templates:
        break;
    }
    return translate("Templates");
}

} // namespace telvana
