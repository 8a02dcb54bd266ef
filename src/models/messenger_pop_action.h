#pragma once

namespace telvana
{

// What the dialog chat page or its sheets hand back to the dialog list when they close.
enum class MessengerPopAction { CloseDialog, TransferDialog };

} // namespace telvana
