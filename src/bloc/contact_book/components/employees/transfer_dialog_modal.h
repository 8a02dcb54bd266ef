#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QPlainTextEdit;

namespace telvana
{

class CustomButtonWithoutBg;

// The accompanying message of a dialog handed to a colleague: a text of at
// most six lines; "Send" (enabled only while the text is not empty) closes the
// dialog and hands the colleague's messenger id and the text on; "Cancel"
// only closes the dialog.
class TransferDialogModal : public QFrame
{
    Q_OBJECT
public:
    using OnSend = std::function<void(const QString &toManagerId, const QString &message)>;

    TransferDialogModal(
        const QString &toManagerFio, const QString &toManagerId, OnSend onSend, QWidget *parent = nullptr);

    bool sendEnabled() const;
    QString message() const { return m_message; }
    QPlainTextEdit *textEdit() const { return m_edit; }
    CustomButtonWithoutBg *sendButton() const { return m_send; }
    CustomButtonWithoutBg *cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void close();

    QString m_toManagerId;
    OnSend m_onSend;
    QString m_message;
    QPlainTextEdit *m_edit;
    CustomButtonWithoutBg *m_send;
    CustomButtonWithoutBg *m_cancel;
};

// Shows the accompanying-message dialog over the context's route.
TransferDialogModal *transferDialogModal(
    QWidget *context, const QString &toManagerFio, const QString &toManagerId, TransferDialogModal::OnSend onSend);

} // namespace telvana
