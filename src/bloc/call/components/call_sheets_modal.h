#pragma once

#include "bloc/contact_book/contact_book_view_args.h"
#include "models/telephony_data.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace telvana
{

class CallActions;
class ContactBookBloc;
class DialerBloc;
class EventsListenerRegistry;
class MiniCrmRepository;
class VoIPBloc;

// The existing state objects and repositories the call screen's sheets pass on.
// None is created here.
struct CallSheetsContext {
    VoIPBloc *voip = nullptr;
    ContactBookBloc *contactBook = nullptr;
    DialerBloc *dialer = nullptr;
    // The contact rows' view of the telephony (new-call rows).
    CallActions *callActions = nullptr;
    EventsListenerRegistry *events = nullptr;
    MiniCrmRepository *miniCrm = nullptr;
    // A blind transfer was asked for from the transfer sheet (the call screen
    // follows its outcome).
    std::function<void(const QString &number)> transferStarted;
    // Builds the sheets' contact book; empty: the contact book state object's view.
    std::function<QWidget *(const ContactBookViewArgs &args, CallActions *actions)> contactBookView;
    // The SMS chat with a number (the dial-pad sheet's SMS key); empty: no SMS key action.
    std::function<void(const QString &phone)> openSms;
};

// The sheets of the call screen. Each opens on the navigator of `context`
// and returns its content (null when there is no navigator).
QWidget *transferCallModal(QWidget *context, const CallSheetsContext &sheets);
QWidget *newCallModal(QWidget *context, const CallSheetsContext &sheets);
QWidget *dialerModal(QWidget *context, const CallSheetsContext &sheets);
QWidget *createContactModal(QWidget *context, const CallSheetsContext &sheets, bool crmIntegrationExists,
    const QString &number, qint64 projectId, const TelephonyData &entry);
// Pushes the client editor in edit mode for the caller's client.
QWidget *editContactPage(qint64 contactId, QWidget *context, const CallSheetsContext &sheets, bool crmIntegrationExists,
    const QString &number);

// The create-contact sheet: "Select action" (create a new client or add the
// number to an existing one) and "Select contact" (the clients to add it to).
class CallCreateContactSheet : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { action, select };

    CallCreateContactSheet(QWidget *context, CallSheetsContext sheets, bool crmIntegrationExists, QString number,
        qint64 projectId, TelephonyData entry, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString titleText() const;
    QSize sizeHint() const override;
    // The rows as a tap makes them.
    void tapCreateNew();
    void tapAddToExisting();

private:
    void rebuild();

    QPointer<QWidget> m_context;
    CallSheetsContext m_sheets;
    bool m_crmIntegrationExists;
    QString m_number;
    qint64 m_projectId;
    TelephonyData m_entry;
    Mode m_mode = Mode::action;
    int m_height = 0;
    QWidget *m_body = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_back = nullptr;
};

} // namespace telvana
