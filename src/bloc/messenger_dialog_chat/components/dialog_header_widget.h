#pragma once

#include "bloc/contact_page_client_action/contact_page_client_action_args.h"
#include "bloc/messenger/messenger_presentation_event.h"
#include "bloc/messenger_dialog_chat/components/dialog_header_rules.h"
#include "bloc/voip/voip_event.h"
#include "models/modal_bottom_sheet.h"
#include "services/helpers/unset_links.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;

namespace telvana
{

class VoIPBloc;

// The dialog's phone under its title: the display form, selectable; a long
// press copies the digits of the number and says so.
class HeaderUserPhoneNumber : public QLabel
{
    Q_OBJECT
public:
    explicit HeaderUserPhoneNumber(QString phone, QWidget *parent = nullptr);
    // What a long press does.
    void copyNumber();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_phone;
    QTimer m_longPress;
};

// The title block of a dialog: the title on one line (the whole title as a
// tooltip) and, when given, the phone under it.
class DialogTitleWidget : public QWidget
{
    Q_OBJECT
public:
    DialogTitleWidget(const QString &title, const std::optional<QString> &phone, QWidget *parent = nullptr);
    QString title() const;
    HeaderUserPhoneNumber *phoneLine() const { return m_phone; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_fullTitle;
    QLabel *m_title = nullptr;
    HeaderUserPhoneNumber *m_phone = nullptr;
};

// The app bar's CRM button: green and pressable while the chat has CRM
// entities, grey and inert otherwise; tooltip "CRM".
class CrmButtonWidget : public QToolButton
{
    Q_OBJECT
public:
    CrmButtonWidget(std::function<void()> onPressed, bool enabled, QWidget *parent = nullptr);

private:
    std::function<void()> m_onPressed;
};

// The green "more" button of a dialog's app bar. The entries are asked for
// at every opening, so they follow the current state; the chosen value goes
// to `onChosen`.
class DialogActionsMenuButton : public QToolButton
{
    Q_OBJECT
public:
    DialogActionsMenuButton(
        std::function<QList<DialogActionItem>()> items, std::function<void(int)> onChosen, QWidget *parent = nullptr);
    // The menu of the current state (built as an opening builds it).
    QMenu *buildMenu();
    QList<DialogActionItem> currentItems() const { return m_items ? m_items() : QList<DialogActionItem> {}; }
    // Runs a value as if chosen from the menu; disabled and absent values do nothing.
    void choose(int value);

private:
    std::function<QList<DialogActionItem>()> m_items;
    std::function<void(int)> m_onChosen;
};

// Where a dialog's actions lead: the state objects and screens that other
// parts of the application own. A link left empty is logged and skipped.
struct DialogActionLinks {
    std::function<void(const CallTheNumberVoipEvent &)> addVoipEvent;
    std::function<void(const QString &number)> openCallScreen;
    std::function<void(const QString &googleClientId, const QString &number)> openInsight;
    // The client editor; `saved` (may be empty) hears whether it closed after a save.
    std::function<void(const CreateContactPageClientActionArgs &, std::function<void(bool saved)>)> openClientCreate;
    std::function<void(const EditContactPageClientActionArgs &, std::function<void(bool saved)>)> openClientEdit;
    // The sheet that adds the number to a stored client; `closed` (may be empty) runs when it goes.
    std::function<void(const ModalBottomSheet &, std::function<void()> closed)> openAddToExisting;
    // Opens the hand-over sheet; `done` gets the colleague's messenger id and
    // the accompanying text, or nothing when the sheet closes otherwise.
    std::function<void(const ModalBottomSheet &, std::function<void(std::optional<MessengerPopResult>)> done)>
        openTransferSheet;
    std::function<void()> createEntityInCrm; // the chat's "send client data to CRM"
    std::function<void(const MessengerPopResult &)> closeWithResult; // leaves the dialog screen
    std::function<int()> liveCallCount; // the calls in the VoIP state's map (the SMS chat's limit)

    QStringList unsetLinks() const
    {
        return UnsetLinks()("addVoipEvent", addVoipEvent)("openCallScreen", openCallScreen)("openInsight", openInsight)(
            "openClientCreate", openClientCreate)("openClientEdit", openClientEdit)(
            "openAddToExisting", openAddToExisting)("openTransferSheet", openTransferSheet)(
            "createEntityInCrm", createEntityInCrm)("closeWithResult", closeWithResult)("liveCallCount", liveCallCount)
            .names();
    }
};

// A link that adds the event to a live VoIP state object.
std::function<void(const CallTheNumberVoipEvent &)> voipEventLink(VoIPBloc *voip);

// What the dialog's menu acts on: the loaded chat and the dialog.
struct DialogActionsContext {
    QString phone; // the loaded chat's phone
    std::optional<qint64> clientId; // the mini-CRM client held by the chat
    QString title; // the title block's text
    QString googleClientId; // the dialog's visitor id
    QString dialogId;
    bool crmIntegrationExists = false;
    qint64 projectId = 0;
    QPointer<QObject> stateObject; // the dialog's chat state object
};

// Carries out a value of the dialog's menu while `screen` is shown.
void runDialogAction(int value, const DialogActionsContext &context, const DialogActionLinks &links, QWidget *screen);

// The app-bar actions of a loaded dialog, in order: the CRM button (only when
// the project has an external CRM; enabled while the chat holds CRM entities),
// the close button, the actions menu. `menuInputs` is asked at every opening
// of the menu; the chosen value goes to `onChosen`.
struct DialogHeaderActionsArgs {
    bool crmIntegrationExists = false;
    bool hasCrmEntities = false;
    std::function<void()> toggleCrmStrip;
    std::function<void()> closeDialog;
    std::function<DialogMenuInputs()> menuInputs;
    std::function<void(int)> onChosen;
};
QList<QWidget *> dialogHeaderActions(const DialogHeaderActionsArgs &args);

// What the SMS chat's menu acts on.
struct SmsActionsContext {
    QString phone; // the number the chat was opened with
    std::optional<QString> dialogPhone; // the open SMS dialog's number
    std::optional<QString> dialogId;
    std::optional<qint64> clientId;
    QString googleClientId; // the state's, else the opener's
    bool crmIntegrationExists = false;
    qint64 projectId = 0;
    QPointer<QObject> stateObject;
};

// Carries out a value of the SMS chat's menu; `reload` asks the chat to load
// again (after the client editor saved, or the add-to-existing sheet closed).
void runSmsDialogAction(int value, const SmsActionsContext &context, const DialogActionLinks &links, QWidget *screen,
    std::function<void()> reload);

} // namespace telvana
