#pragma once

#include "bloc/contact_book/contact_book_modes.h"
#include "models/client.h"
#include "models/client_contact.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class CallActions;
class Debouncer;
class OneShotTimer;

// The small icon button at the end of a contact row: one of the pop-up menu
// icons ("call", "transfer_call", ...) 28 high, tinted, with a round press
// highlight of radius 20. A button without a press action ignores presses.
class TileIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    TileIconButton(const QString &iconName, const QColor &color, QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }
    QColor iconColor() const { return m_color; }
    void setIconColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
    bool m_hovered = false;
};

// Calls a number. Its "Call" tooltip appears only 2 s after the button was
// built, so a pointer over a fresh list shows none. A press with five live
// calls shows "You have reached maximum active calls" and sends nothing.
class TileCallButton : public TileIconButton
{
    Q_OBJECT
public:
    TileCallButton(CallActions *calls, std::optional<QString> id, QString phoneNumber, bool disabled,
        bool popAfterCall = false, const TimerFactory &timers = {}, QWidget *parent = nullptr);
    ~TileCallButton() override;

    // The number the press dials: a SIP login unchanged, else its digits.
    static QString numberToDial(const QString &phoneNumber);
    bool showsTooltip() const { return m_showTooltip; }

private:
    void press();

    CallActions *m_calls;
    std::optional<QString> m_id;
    QString m_phoneNumber;
    bool m_popAfterCall;
    bool m_showTooltip = false;
    std::unique_ptr<Debouncer> m_tooltipDelay;
};

// Transfers the active call to the number (blind), then closes the sheet.
class TileTransferButton : public TileIconButton
{
    Q_OBJECT
public:
    TileTransferButton(CallActions *calls, QString number, bool enabled, QWidget *parent = nullptr);

private:
    CallActions *m_calls;
    QString m_number;
};

// Hands a messenger dialog to a colleague: opens the accompanying-message dialog.
class TileTransferDialogButton : public TileIconButton
{
    Q_OBJECT
public:
    // Called with the colleague's messenger id and the message when "Send" is pressed.
    using OnTransfer = std::function<void(const QString &toManagerId, const QString &message)>;

    TileTransferDialogButton(std::optional<QString> dialogId, std::optional<QString> vrokId, std::optional<QString> fio,
        bool isMe, OnTransfer onTransfer, QWidget *parent = nullptr);

private:
    std::optional<QString> m_vrokId;
    std::optional<QString> m_fio;
    OnTransfer m_onTransfer;
};

// Adds the phone number to an existing client: hands the contact editor a new
// phone direction named "work" holding exactly the number.
class TileAddButton : public TileIconButton
{
    Q_OBJECT
public:
    struct Request {
        bool crmIntegrationExists = false;
        qint64 clientId = 0;
        ClientContact contact;
    };
    using OpenEditor = std::function<void(const Request &request)>;

    TileAddButton(std::optional<QString> phone, bool crmIntegrationExists, Client client, OpenEditor openEditor,
        QWidget *parent = nullptr);

    // A new phone direction: a fresh id unique in this run, named "work", marked new.
    static ClientContact newPhoneContact(const QString &phone);

private:
    std::optional<QString> m_phone;
    bool m_crmIntegrationExists;
    Client m_client;
    OpenEditor m_openEditor;
};

// A labelled icon button of the action strips: the icon over a small centred
// label, black while hovered, else 60 % black. No action: disabled.
class TileMenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    TileMenuButton(
        const QString &iconName, const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QColor labelColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QString m_label;
    bool m_hovered = false;
};

} // namespace telvana
