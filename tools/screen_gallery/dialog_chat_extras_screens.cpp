// A dialog's chat with everything around the conversation: the title block
// with the phone, the header actions, the strip under the app bar and the
// drop region around the conversation.
#include "screen_gallery.h"
#include "shell/dialog_chat_extras.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

using namespace telvana;

namespace
{

// One argument sets both CRM flags, so the case where an integration exists but is switched off
// does not occur here. The dialog id and vrokId must match those in conversation(), which names
// the client and the manager by the same values.
MessengerDialogArgs args(const char *channel, bool crm)
{
    MessengerDialogArgs a;
    a.dialog.id = QStringLiteral("dlg-40210");
    a.dialog.integrationName = QString::fromLatin1(channel);
    a.dialog.userName = QStringLiteral("oksana_p");
    a.dialog.fio = gallery::outside("Oksana Petrenko");
    a.user.vrokId = QStringLiteral("vr-1");
    a.user.crmIntegrationExists = crm;
    a.user.crmIntegrationEnabled = crm;
    return a;
}

// Times count back from a fixed 10:30, so 2 minutes ago is 10:28 on every run. The id is stored in
// the custom properties because that is where this message carries it.
ChatMessage message(const ChatUserPtr &user, const QString &text, int minutesAgo, const QString &id)
{
    ChatMessage m;
    m.user = user;
    m.text = text;
    m.createdAt = QDateTime(QDate(2026, 12, 17), QTime(10, 30)).addSecs(-60 * minutesAgo);
    m.customProperties = Json { { "id", id.toStdString() }, { "isAutoclosed", false } };
    return m;
}

MessengerDialogLoadedState conversation(const char *phone)
{
    auto manager = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("vr-1") });
    auto client = std::make_shared<const ChatUser>(
        ChatUser { QStringLiteral("dlg-40210"), gallery::outside("Oksana Petrenko") });
    MessengerDialogLoadedState state;
    state.user = manager;
    state.dialog.dialogId = QStringLiteral("dlg-40210");
    state.dialog.fio = gallery::outside("Oksana Petrenko");
    state.dialog.phone = QString::fromLatin1(phone);
    state.dialog.isLastMessages = true;
    // Newest first, as 10:28 and then 10:26. The manager is also the user of the state, so the
    // first message is the user's own and the second is the client's.
    state.chatMessages = {
        message(manager, QStringLiteral("Let me check that for you, one moment please."), 2, QStringLiteral("m2")),
        message(
            client, QStringLiteral("Good afternoon! Can I order a delivery for tomorrow?"), 4, QStringLiteral("m1")),
    };
    return state;
}

// The steps depend on each other: the plain view is created, then decorated, and only then given
// its state through the decorated renderer, so that the added parts receive it too.
QWidget *decorated(const MessengerDialogArgs &a, const MessengerDialogState &state)
{
    auto *view = new MessengerDialogChatView(a, MessengerDialogChatView::Dispatch {});
    decorateDialogChat(view, DialogChatExtrasDeps {});
    renderDecoratedDialogChat(view, state);
    // Let the replaced parts go and the strip's box open as it would on screen.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400) {
        // Objects released with deleteLater are not removed by processEvents alone when no event
        // loop is running around it, so their deletion is delivered explicitly. Otherwise replaced
        // parts could still be there when the screen is captured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(dialog_chat_extras)
{
    gallery.add(QStringLiteral("dialog_chat_extras_phone_request"),
        [] { return decorated(args("telegram", false), conversation("")); });
    gallery.add(QStringLiteral("dialog_chat_extras_with_phone"),
        [] { return decorated(args("viber", false), conversation("380671234567")); });
    // Same channel and phone as the screen above, so any difference between the two comes from the
    // CRM flags.
    gallery.add(QStringLiteral("dialog_chat_extras_crm"),
        [] { return decorated(args("viber", true), conversation("380671234567")); });
}
