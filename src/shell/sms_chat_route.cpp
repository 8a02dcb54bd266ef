/*
 * Builds the SMS chat page for one number, with a state object that works on the registry's
 * repositories and reports to the core's events. The registry's shared pointer ties its lifetime
 * to theirs.
 */
#include "shell/sms_chat_route.h"

#include "bloc/core/core_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_page.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/user_repository.h"

namespace telvana
{

SMSMessengerDialogChatPage *makeSmsChatPage(
    const QString &phone, std::shared_ptr<RepositoryRegistry> registry, CoreBloc &core)
{
    // These pointers address repositories inside the registry but share the registry's own count,
    // so holding one keeps the whole registry alive.
    auto bloc = createBloc<SMSMessengerDialogChatBloc>(phone,
        std::shared_ptr<UserRepository>(registry, &registry->userRepository()),
        std::shared_ptr<MessengerAPIRepository>(registry, &registry->messengerAPIRepository()),
        registry->eventsRepository(), std::shared_ptr<MiniCrmRepository>(registry, &registry->miniCrmRepository()),
        core.coreEvents());
    auto *page = new SMSMessengerDialogChatPage(phone, std::move(bloc));
    // Moved only now, because the lines above still read through it.
    page->keepUntilClosed(std::move(registry));
    return page;
}

} // namespace telvana
