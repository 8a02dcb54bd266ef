/*
 * Offers a fixed list of language names and maps each to the sentence sent to the client. The
 * names double as lookup keys, so text from options() can go straight to getMessage().
 */
#include "models/request_phone_number_options.h"

namespace telvana
{

namespace
{

const char *const english = "Please, press the button in the chat menu to share your contact info";

} // namespace

QList<QString> RequestPhoneNumberOptions::options()
{
    // A name added here needs a branch in getMessage(), or choosing it throws.
    return { QStringLiteral("English"), QStringLiteral("Ukrainian"), QStringLiteral("Bulgarian"),
        QStringLiteral("Russian") };
}

QString RequestPhoneNumberOptions::getMessage(const QString &option)
{
    // The comparison is exact: "english" would reach the throw below.
    if (option == u"English" || option == u"Bulgarian") // there is no Bulgarian sentence
        return QString::fromUtf8(english);
    if (option == u"Ukrainian")
        return QString::fromUtf8(
            "Будь ласка, натисніть на кнопку в меню чату, щоб поділитися вашими контактними даними");
    if (option == u"Russian")
        return QString::fromUtf8(
            "Пожалуйста, нажмите на кнопку в меню чата, чтобы поделиться вашими контактными данными");
    throw std::invalid_argument("Unknown option: " + option.toStdString());
}

} // namespace telvana
