#pragma once

#include "bloc/contact_book/contact_book_modes.h"
#include "ui/buttons/tile/tile_buttons.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class CallActions;
class Debouncer;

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

} // namespace telvana
