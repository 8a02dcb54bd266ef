#pragma once

#include "bloc/contact_page_client_action/contact_page_client_action_args.h"
#include "bloc/contact_page_client_action/contact_page_client_action_event.h"
#include "bloc/contact_page_client_action/contact_page_client_action_state.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace telvana
{

class ContactPageClientActionBloc;
class ContactPageField;
class EventsListenerRegistry;
class MiniCrmRepository;
class SimplePage;
class VoIPBloc;

// The client editor's title key: "Create new contact" for create arguments,
// "Edit contact" for edit and add arguments.
QString contactPageClientActionTitleKey(const AnyContactPageClientActionArgs &args);

// The client editor: the full name and up to five phones, e-mail addresses and
// messenger links, each checked as the user types, and the Save button. Rows
// keep what was typed across every state of the editor, a failed save too.
class ContactPageClientActionView : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(ContactPageClientActionEvent)>;

    ContactPageClientActionView(AnyContactPageClientActionArgs args, EventSink sink, QWidget *parent = nullptr);
    ~ContactPageClientActionView() override;

    // Pushes the editor with its own state object (closed with the page) and
    // loads the client at once. `voip` (optional) is told the saved name.
    static ContactPageClientActionView *route(const AnyContactPageClientActionArgs &args, QWidget *context,
        EventsListenerRegistry &events, MiniCrmRepository &miniCrm, VoIPBloc *voip = nullptr);

    void render(const ContactPageClientActionState &state);

    // The first load event, as the page adds it.
    static ContactPageClientActionLoadEvent firstLoadEvent(
        const AnyContactPageClientActionArgs &args, MiniCrmRepository *miniCrm);

    SimplePage *page() const { return m_page; }
    ContactPageField *nameField() const { return m_name; }
    ContactPageField *fieldOf(qint64 directionId) const { return m_fields.value(directionId); }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *addButton(ClientContactType type) const;
    QLabel *limitNotice(ClientContactType type) const;
    const QList<TextFieldData> &rows() const { return m_rows; }
    // The Delete item of a row's menu.
    void deleteRow(qint64 directionId);
    void addRow(ClientContactType type);
    void setVoip(VoIPBloc *voip) { m_voip = voip; }

Q_SIGNALS:
    // After a save, with the client as the service returned it; the page then closes.
    void saved(const Client &client);

private:
    void buildForm();
    void layoutDirections(const ContactPageClientActionLoadedState &loaded);
    ContactPageField *fieldFor(const ClientContact &direction);
    void recomputeSaveFlag(bool isDisabled = false);
    void onSaved(const Client &client);
    void close(int popCount);

    AnyContactPageClientActionArgs m_args;
    EventSink m_sink;
    ContactPageClientActionState m_state;
    std::optional<ContactPageClientActionState> m_previous;
    SimplePage *m_page = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_errorHolder = nullptr;
    QWidget *m_form = nullptr;
    ContactPageField *m_name = nullptr;
    bool m_nameSet = false;
    QVBoxLayout *m_directions = nullptr;
    QList<QWidget *> m_transient; // dividers, add buttons and notices of the last layout
    QHash<int, QWidget *> m_addButtons;
    QHash<int, QLabel *> m_notices;
    QPushButton *m_save = nullptr;
    QHash<qint64, ContactPageField *> m_fields;
    QList<TextFieldData> m_rows;
    VoIPBloc *m_voip = nullptr;
    bool m_savedHandled = false;
    std::unique_ptr<ContactPageClientActionBloc> m_bloc; // when the page made its own
};

} // namespace telvana
