/*
 * Translates between the server's error texts and the enum. The two directions are not exact
 * inverses: two texts share expiredUrl, and unrecognised wording is lost.
 */
#include "models/messenger_message_error.h"

namespace telvana
{

MessengerMessageError messengerMessageErrorFromMessage(const QString &text)
{
    if (text == u"Uploaded file is too big")
        return MessengerMessageError::tooBigFile;
    if (text == u"Unsupported media extension error")
        return MessengerMessageError::unsupportedFileExtension;
    // Both texts give the same value, and messengerMessageErrorText returns the first of them for
    // it.
    if (text == u"Media already loaded or timed out" || text == u"Media timed out")
        return MessengerMessageError::expiredUrl;
    if (text == u"Error opening file")
        return MessengerMessageError::cantOpen;
    return MessengerMessageError::unknown;
}

QString messengerMessageErrorText(MessengerMessageError error)
{
    switch (error) {
    case MessengerMessageError::tooBigFile:
        return QStringLiteral("Uploaded file is too big");
    case MessengerMessageError::unsupportedFileExtension:
        return QStringLiteral("Unsupported media extension error");
    case MessengerMessageError::expiredUrl:
        return QStringLiteral("Media already loaded or timed out");
    case MessengerMessageError::cantOpen:
        return QStringLiteral("Error opening file");
    case MessengerMessageError::unknown:
        break;
    }
    // This word matches none of the texts compared above, so reading it back gives unknown again.
    return QStringLiteral("unknown");
}

} // namespace telvana
