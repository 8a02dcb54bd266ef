#pragma once

#include <QString>

namespace telvana
{

// A dialog handed over to a colleague: the colleague's messenger id and the
// accompanying message (what the transfer sheet closes with).
struct TransferDialog {
    QString toManagerId;
    QString message;
    bool operator==(const TransferDialog &) const = default;
};

} // namespace telvana
