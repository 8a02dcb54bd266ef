#pragma once

#include "bloc/messenger_dialog_chat/components/dialog_header_widget.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_event.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_state.h"

#include <QPointer>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace telvana
{

namespace chat
{
class ChatView;
}
class DialogAppBar;
class SmsSenderSheet;

// The app-bar button that shows or hides the dialog's SMS number.
class SmsNumberButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SmsNumberButton(QWidget *parent = nullptr);
};

// The SMS chat with one phone number. It shows the states of the SMS chat
// state object and hands the employee's actions back as its events; the
// sender sheet opens when the first SMS needs a sender chosen.
class SMSMessengerDialogChatView : public QWidget
{
    Q_OBJECT
public:
    using Dispatch = std::function<void(SMSMessengerDialogChatEvent)>;

    SMSMessengerDialogChatView(QString phone, Dispatch dispatch, QWidget *parent = nullptr);
    ~SMSMessengerDialogChatView() override;

    void render(const SMSMessengerDialogChatState &state);
    // Where the actions menu leads (calls, client editor, insight, hand-over);
    // the opener's visitor id and the chat's state object go to the pages it opens.
    void setActionLinks(DialogActionLinks links, QString googleClientId = {}, QPointer<QObject> stateObject = {});
    const DialogActionLinks &actionLinks() const { return m_links; }
    // The client's visitor id the menu's insight action opens (may be empty).
    QString googleClientId() const { return m_googleClientId; }
    // The actions menu of the loaded chat; none in other states.
    DialogActionsMenuButton *actionsMenu() const { return m_actionsMenu; }
    void runAction(int value);

    // Sending a typed text by the send rule (what the chat's send button does).
    void sendText(const QString &text);

    // Ending the conversation: called with the dialog's id after the employee
    // confirms; without it no close button is offered.
    void setOnCloseDialog(std::function<void(const QString &dialogId)> onClose)
    {
        m_onCloseDialog = std::move(onClose);
    }
    // How long the phone in the title is held before it is copied.
    void setLongPressDelay(int milliseconds) { m_longPressDelay = milliseconds; }
    // The phone as digits to the clipboard, with "Number copied to clipboard".
    void copyPhone();
    // The confirmation of the close button; "Yes" ends the conversation.
    void askToCloseDialog();

    const QString &phone() const { return m_phone; }
    QLabel *phoneLabel() const { return m_title; }
    QWidget *closeDialogButton() const { return m_closeButton; }
    // The band across the top of the chat while an older page loads.
    QWidget *loadingMoreBand() const { return m_loadingMore; }
    bool isSmsNumberShown() const { return m_isSmsNumberShown; }
    // The open sender sheet; null once it is closed.
    SmsSenderSheet *senderSheet() const;
    chat::ChatView *chatView() const { return m_chat; }
    SmsNumberButton *smsNumberButton() const { return m_smsNumberButton; }
    QWidget *body() const { return m_body; }
    QTextDocument *input() { return &m_input; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeSheet();
    void setBody(QWidget *body);
    void rebuildAppBar();
    void toggleSmsNumber();
    // The failure's own text as an alert, with the support link when the
    // failure asks for one; once per error state shown.
    void showErrorAlert(const TranslatableError &error);

    QString m_phone;
    Dispatch m_dispatch;
    std::optional<SMSMessengerDialogChatState> m_state;
    QVBoxLayout *m_layout = nullptr;
    DialogAppBar *m_appBar = nullptr;
    QLabel *m_title = nullptr;
    SmsNumberButton *m_smsNumberButton = nullptr;
    QWidget *m_body = nullptr;
    chat::ChatView *m_chat = nullptr;
    QPointer<SmsSenderSheet> m_sheet;
    QTextDocument m_input;
    bool m_isSmsNumberShown = false;
    DialogActionLinks m_links;
    QString m_googleClientId;
    QPointer<QObject> m_stateObject;
    DialogActionsMenuButton *m_actionsMenu = nullptr;
    std::function<void(const QString &)> m_onCloseDialog;
    QWidget *m_closeButton = nullptr;
    QWidget *m_loadingMore = nullptr;
    QTimer *m_pressTimer = nullptr;
    int m_longPressDelay = 500;
};

// The sheet of sender numbers: the title "Send SMS from number:" with a close
// control and one entry per sender (its country's flag unless it is a sender
// name); choosing one starts the dialog with the kept text. The close
// control, Escape and a click outside the sheet close it without sending.
class SmsSenderSheet : public QWidget
{
    Q_OBJECT
public:
    // The content's height.
    static constexpr int kHeight = 185;

    SmsSenderSheet(const QList<SMSMessengerNumber> &numbers, std::function<void(const SMSMessengerNumber &)> onChosen,
        QWidget *parent = nullptr);
    int entryCount() const { return m_entries.size(); }
    QString entryText(int index) const;
    // The entry's flag picture; null for a sender name.
    QWidget *entryFlag(int index) const { return m_flags.value(index); }
    QAbstractButton *closeButton() const { return m_close; }
    void choose(int index);
    // Closes the sheet; nothing is sent.
    void dismiss();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SMSMessengerNumber> m_numbers;
    QList<QAbstractButton *> m_entries;
    QList<QWidget *> m_flags;
    QAbstractButton *m_close = nullptr;
    std::function<void(const SMSMessengerNumber &)> m_onChosen;
};

} // namespace telvana
