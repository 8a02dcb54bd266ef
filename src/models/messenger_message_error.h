#pragma once

#include <QString>

namespace telvana
{

// Why a message's media failed on the server.
enum class MessengerMessageError { unsupportedFileExtension, tooBigFile, cantOpen, expiredUrl, unknown };

// Exact comparison with the server's texts; any other text is unknown.
MessengerMessageError messengerMessageErrorFromMessage(const QString &text);

// The server text that names the error ("unknown" for unknown).
QString messengerMessageErrorText(MessengerMessageError error);

} // namespace telvana
