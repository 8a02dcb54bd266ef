// The SMS chat: an open dialog with its number strip, the empty chat before
// the first SMS, the sender sheet, no SMS numbers in the project, an error.
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "screen_gallery.h"

#include <QEventLoop>
#include <QTimer>

using namespace telvana;

namespace
{

const QString phone = QStringLiteral("+380501234567");

MessengerDialogChatMessage message(const char *id, const char *text, bool fromManager)
{
    MessengerDialogChatMessage m;
    m.id = QString::fromLatin1(id);
    m.text = QString::fromUtf8(text);
    m.timestamp.date = QStringLiteral("2026-12-17 09:30:00.000000");
    m.direction = fromManager ? MessengerDialogChatMessageDirection::fromManager
                              : MessengerDialogChatMessageDirection::fromClient;
    return m;
}

SMSMessengerDialogChatLoadedState loadedState(bool withDialog, int senders)
{
    SMSMessengerDialogChatLoadedState state;
    state.currentUser
        = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("vr-1"), QStringLiteral("Manager") });
    state.clientUser
        = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("sms-7"), gallery::outside("Mila Horak") });
    const QList<SMSMessengerNumber> all = { { QStringLiteral("380441110000"), QStringLiteral("telnyx") },
        { QStringLiteral("48221230000"), QStringLiteral("didww") },
        { QStringLiteral("MyShop"), QStringLiteral("turbosms") } };
    state.numbers = all.mid(0, senders);
    if (withDialog) {
        MessengerDialogChat dialog;
        dialog.dialogId = QStringLiteral("sms-7");
        dialog.client = gallery::outside("Mila Horak");
        dialog.smsNumber = QStringLiteral("380441110000");
        dialog.messages = { message("m3", "Thank you, see you tomorrow at ten.", false),
            message("m2", "Your order is ready for pickup.", true), message("m1", "Hello! Is my order ready?", false) };
        state.dialog = dialog;
        state.dialogId = dialog.dialogId;
    }
    return state;
}

// A failure's alert shows while its state is drawn: the snack-bar place is there first.
SMSMessengerDialogChatView *view()
{
    auto *v = new SMSMessengerDialogChatView(phone, [](SMSMessengerDialogChatEvent) {});
    gallery::hostSnackBars(v);
    return v;
}

} // namespace

TELVANA_GALLERY_SCREENS(sms_chat)
{
    gallery.add(QStringLiteral("sms_chat_dialog"), [] {
        auto *v = view();
        v->render(loadedState(true, 1));
        return v;
    });
    gallery.add(QStringLiteral("sms_chat_number_strip"), [] {
        auto *v = view();
        v->render(loadedState(true, 1));
        v->smsNumberButton()->click();
        // The strip slides in: picture it once it is all there.
        QEventLoop wait;
        QTimer::singleShot(400, &wait, &QEventLoop::quit);
        wait.exec();
        return v;
    });
    gallery.add(QStringLiteral("sms_chat_empty"), [] {
        auto *v = view();
        v->render(loadedState(false, 1));
        return v;
    });
    gallery.add(QStringLiteral("sms_chat_sender_sheet"), [] {
        auto *v = view();
        v->resize(400, 700);
        v->render(loadedState(false, 3));
        v->sendText(QStringLiteral("Hello"));
        return v;
    });
    // No sender number at all: the sheet's title alone, resting on the input bar.
    gallery.add(QStringLiteral("sms_chat_sender_sheet_none"), [] {
        auto *v = view();
        v->resize(400, 700);
        v->render(loadedState(false, 0));
        v->sendText(QStringLiteral("Hello"));
        return v;
    });
    // The service said why: its reason on the page.
    gallery.add(QStringLiteral("sms_chat_error_funds"), [] {
        auto *v = view();
        v->render(SMSMessengerDialogChatErrorState {
            {}, TranslatableError::getErrorByException(QStringLiteral("Project does not have enough money")) });
        return v;
    });
    gallery.add(QStringLiteral("sms_chat_disabled"), [] {
        auto *v = view();
        v->render(SMSMessengerIsEnabledState { {}, false });
        return v;
    });
    gallery.add(QStringLiteral("sms_chat_error"), [] {
        auto *v = view();
        v->render(
            SMSMessengerDialogChatErrorState { {}, TranslatableError { QStringLiteral("Failed to send message") } });
        return v;
    });
    // Opened where the conversation can be ended, while an older page loads.
    gallery.add(QStringLiteral("sms_chat_close_button_loading_more"), [] {
        auto *v = view();
        v->setOnCloseDialog([](const QString &) {});
        SMSMessengerDialogChatLoadedState state = loadedState(true, 1);
        state.isLoadingMore = true;
        v->render(state);
        return v;
    });
}
