#pragma once

#include "bloc/contact_page_client_action/contact_page_client_action_args.h"
#include "models/client.h"
#include "services/helpers/unset_links.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace telvana
{

class CallActions;
class ContactBookBloc;
class ContactPageRow;
class SimplePage;

struct ContactPageClientArgs {
    Client client;
    bool crmIntegrationExists = false; // the project works with an external CRM
};

// What the client page's buttons and rows do with a direction of each kind.
enum class ClientDirectionAction { call, mail, openLink, none };
ClientDirectionAction clientDirectionAction(ClientContactType type);
// The text a long press copies, and the notice key shown after it.
QString clientDirectionCopiedText(const ClientContact &direction);
QString clientDirectionCopiedNotice(ClientContactType type);
// The number the call screen opens with: a SIP address unchanged, any other reduced to its digits.
QString clientCallScreenNumber(const QString &value);

// One mini-CRM client as the clients tab lists it: photo or initials, name,
// organisations, the SMS, call and insight buttons and the directions by kind.
// Without an external CRM its menu edits or deletes the client; a delete is
// confirmed first, and when the service refuses it the page stays with the
// service's message. The screens it opens that other parts provide are given
// as callbacks; one left unset only logs.
class ContactPageClientView : public QWidget
{
    Q_OBJECT
public:
    struct Openers {
        std::function<void(const QString &phone, const QString &googleClientId)> sms;
        std::function<void(const QString &googleClientId, const std::optional<QString> &number,
            const std::optional<QString> &clientId, const std::optional<QString> &leadId,
            const std::optional<QString> &externalId)>
            insight;
        std::function<void(const EditContactPageClientActionArgs &)> editor;
        std::function<void(const QString &number)> callScreen;

        QStringList unsetLinks() const
        {
            return UnsetLinks()("sms", sms)("insight", insight)("editor", editor)("callScreen", callScreen).names();
        }
    };

    ContactPageClientView(ContactPageClientArgs args, CallActions *calls, ContactBookBloc *book, Openers openers,
        QWidget *parent = nullptr);

    // Pushes the page named "ContactPageClientView" on the context's navigator.
    static ContactPageClientView *route(const ContactPageClientArgs &args, QWidget *context, CallActions *calls,
        ContactBookBloc *book, Openers openers);

    // Shows the client as it is now (after an edit saved elsewhere).
    void showClient(const Client &client);
    const Client &client() const { return m_args.client; }

    SimplePage *page() const { return m_page; }
    const Openers &openers() const { return m_openers; }
    QList<ContactPageRow *> rows() const { return m_rows; }
    QWidget *menuButton() const { return m_menuButton; }
    QWidget *smsButton() const { return m_sms; }
    QWidget *callButton() const { return m_call; }
    QWidget *insightButton() const { return m_insight; }

    void pressSms();
    void pressCall();
    void pressInsight();
    void tapDirection(const ClientContact &direction);
    void copyDirection(const ClientContact &direction);
    void editContact();
    // The "Delete contact?" dialog; "Yes" removes the client through the contact book.
    void askToRemove();
    void removeConfirmed();

private:
    void fill();
    void call(const QString &value);

    ContactPageClientArgs m_args;
    CallActions *m_calls;
    ContactBookBloc *m_book;
    Openers m_openers;
    SimplePage *m_page = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_menuButton = nullptr;
    QWidget *m_sms = nullptr;
    QWidget *m_call = nullptr;
    QWidget *m_insight = nullptr;
    QList<ContactPageRow *> m_rows;
};

} // namespace telvana
