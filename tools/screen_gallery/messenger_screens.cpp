// The dialog list in its states: loading, empty, error, no messenger id,
// loaded with each channel icon, and taking a dialog.
#include "bloc/messenger/messenger_view.h"
#include "screen_gallery.h"

#include <QDateTime>

using namespace telvana;

namespace
{

// Registers the dialog list in each of its states, all drawn by viewOf, which renders one state
// into a new view. The dialog helper fills a single entry and loaded collects five of them,
// differing in channel, direction, age and optional fields. The ages are counted back from the
// current clock, so the times shown depend on when a screen is built.
MessengerDialog dialog(const char *id, const char *channel, const char *name, const char *last, bool fromClient,
    int minutesAgo, const char *transferredBy = nullptr, const char *media = nullptr)
{
    MessengerDialog d;
    d.id = QString::fromLatin1(id);
    d.integrationName = QString::fromLatin1(channel);
    d.userName = gallery::outside(name);
    d.fio = gallery::outside(name);
    d.lastMessage = QString::fromUtf8(last);
    d.direction = fromClient ? MessengerDialogChatMessageDirection::fromClient
                             : MessengerDialogChatMessageDirection::fromManager;
    // A null argument leaves the field at its default; the media type below works the same way.
    if (transferredBy)
        d.transferredByFio = QString::fromUtf8(transferredBy);
    if (media)
        d.lastMessageMediaType = QString::fromLatin1(media);
    // For 60 * 24 * 10 minutes this goes back 864,000 seconds, which is ten days.
    d.lastMessageTime = QDateTime::currentDateTime().addSecs(-60LL * minutesAgo);
    return d;
}

MessengerLoadedState loaded(bool taking)
{
    MessengerLoadedState s;
    // Set independently of openedDialogs, which holds five entries.
    s.dialogsWithoutManager = 3;
    s.isTakingDialog = taking;
    s.openedDialogs = {
        dialog("d1", "telegram", "Oksana Petrenko", "Thank you, I am waiting for the invoice for order 4471", true, 5),
        dialog("d2", "viber", "Andrii", "When will the courier arrive?", false, 60 * 26),
        dialog("d3", "facebookMessenger", "Maria Kowalska", "The price list for the spring collection", false,
            60 * 24 * 3, "Serhii Lytvyn"),
        dialog("d4", "chat", "", "Hi, I need help with my account", true, 60 * 24 * 10),
        dialog("d5", "telnyx", "+14155550132", "", false, 30, nullptr, "image"),
    };
    // The helper sets userName and fio from one argument and takes no phone, so these values are
    // written afterwards. Indexes 3 and 4 are d4 and d5: reordering the list means changing them
    // too.
    s.openedDialogs[3].userName = QStringLiteral("Visitor 3391");
    s.openedDialogs[4].phone = QStringLiteral("+14155550132");
    return s;
}

MessengerView *viewOf(const MessengerState &state)
{
    auto *view = new MessengerView(MessengerEventSink {});
    view->render(state);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(messenger)
{
    gallery.add(QStringLiteral("messenger_loading"), [] { return viewOf(MessengerLoadingState {}); });
    // Emptiness is not a state type of its own but a loaded state with a zero count and no
    // dialogs.
    gallery.add(QStringLiteral("messenger_empty"), [] { return viewOf(MessengerLoadedState { 0, {}, false }); });
    gallery.add(QStringLiteral("messenger_error"),
        [] { return viewOf(MessengerErrorState { QStringLiteral("Network is unreachable") }); });
    gallery.add(QStringLiteral("messenger_no_messenger_id"), [] { return viewOf(MessengerNoVrokIdState { 4021 }); });
    gallery.add(QStringLiteral("messenger_loaded"), [] { return viewOf(loaded(false)); });
    // Uses the same dialogs as messenger_loaded, with only isTakingDialog changed.
    gallery.add(QStringLiteral("messenger_taking"), [] { return viewOf(loaded(true)); });
}
