#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace telvana
{

class SMSMessengerDialogChatBloc;
class SMSMessengerDialogChatView;

// The SMS chat route: a state object of its own for one number, shown by
// SMSMessengerDialogChatView, loaded at once and closed when the page goes.
class SMSMessengerDialogChatPage : public QWidget
{
    Q_OBJECT
public:
    static QString routeName() { return QStringLiteral("SMSMessengerDialogChatView"); }

    SMSMessengerDialogChatPage(
        QString phone, std::unique_ptr<SMSMessengerDialogChatBloc> bloc, QWidget *parent = nullptr);
    ~SMSMessengerDialogChatPage() override;

    // Called with the dialog's id once the employee ends the conversation;
    // the page closes itself afterwards.
    void setOnCloseDialog(std::function<void(const QString &dialogId)> onClose) { m_onClose = std::move(onClose); }

    // Kept until the state object has closed (the repositories it reads).
    void keepUntilClosed(std::shared_ptr<void> keep) { m_keep = std::move(keep); }

    SMSMessengerDialogChatView *view() const { return m_view; }
    SMSMessengerDialogChatBloc *bloc() const { return m_bloc.get(); }

private:
    void closeDialog(const QString &dialogId);

    std::shared_ptr<void> m_keep; // the repositories outlive the state object
    std::unique_ptr<SMSMessengerDialogChatBloc> m_bloc;
    SMSMessengerDialogChatView *m_view = nullptr;
    std::function<void(const QString &)> m_onClose;
};

} // namespace telvana
