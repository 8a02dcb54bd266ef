#pragma once

#include <QString>
#include <memory>

namespace telvana
{

class CoreBloc;
class RepositoryRegistry;
class SMSMessengerDialogChatPage;

// The SMS chat page for one number, its state object over the registry's
// repositories and the route's core (which hears the chat's events).
SMSMessengerDialogChatPage *makeSmsChatPage(
    const QString &phone, std::shared_ptr<RepositoryRegistry> registry, CoreBloc &core);

} // namespace telvana
