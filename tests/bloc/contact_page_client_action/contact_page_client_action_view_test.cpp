// The client editor page over its state object: checks as the user types, the
// Save button's state, rows added and deleted, and a failed save that keeps
// everything typed.
#include "bloc/base/fake_listener_registries.h"
#include "bloc/contact_page_client_action/contact_page_client_action_bloc.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "repositories/mini_crm_repository.h"
#include "support/await.h"
#include "ui/form/contact_page_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Runs the event loop until done() holds or three seconds have passed. The result is a last call
// of done(), so a condition met in the final round still counts, and the predicate must be cheap
// and repeatable.
template <typename F> bool spin(F done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The page wired to a real state object; the repository has no service
// behind it, so every save fails.
struct EditorPage {
    // The order matters: the state object comes first because the view's callback adds events to
    // it, and the view subscribes before the first load event so that it renders the loaded state.
    // The result of the wait is dropped here, so each test asserts loaded() itself.
    explicit EditorPage(AnyContactPageClientActionArgs args)
    {
        bloc = createBloc<ContactPageClientActionBloc>(argsClientId(args), events, crm, lifecycle, internet);
        // The callback captures this, so an EditorPage must stay where it was built.
        view = std::make_unique<ContactPageClientActionView>(
            args, [this](ContactPageClientActionEvent e) { bloc->add(std::move(e)); });
        bloc->subscribe(view.get(), [this](const ContactPageClientActionState &s) { view->render(s); });
        view->resize(400, 700);
        view->show();
        bloc->add(ContactPageClientActionView::firstLoadEvent(args, &crm));
        spin([&] { return loaded(); });
    }
    ~EditorPage()
    {
        // The view goes while the state object it sends events to still exists. Closing is then
        // waited for before the fakes and the repository are destroyed.
        view.reset();
        waitOrThrow(bloc->close());
    }
    // Null while the state is of another kind, such as the error state. The pointer leads into the
    // current state, so fetch it again after events have run instead of keeping it.
    const ContactPageClientActionLoadedState *loaded() const
    {
        return std::get_if<ContactPageClientActionLoadedState>(&bloc->state());
    }
    void type(ContactPageField *field, const QString &text)
    {
        // Clearing with a key press makes the field report an edit by the user, which setText()
        // would not do through textEdited. With an empty text the Backspace is the whole edit.
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), text);
        QCoreApplication::processEvents();
        spin([] { return true; });
    }
    // Returns as soon as the button has the wanted state. If it has it already, nothing is waited
    // for, so a true result does not show that the state lasts.
    bool saveEnabledSoon(bool enabled)
    {
        return spin([&] { return view->saveButton()->isEnabled() == enabled; });
    }

    // Members are destroyed from the last to the first, so the fakes and the repository outlive
    // the state object that was built with them.
    FakeEvents events;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    MiniCrmRepository crm { StoredUserAccess {}, nullptr };
    std::unique_ptr<ContactPageClientActionBloc> bloc;
    std::unique_ptr<ContactPageClientActionView> view;
};

// Arguments for a new client: an empty name and one phone row, blank unless a number is given,
// with Save disabled from the start.
CreateContactPageClientActionArgs createArgs(const QString &phone = {})
{
    CreateContactPageClientActionArgs args;
    args.initialSaveDisabled = true;
    args.client = Client::newClientFromTemplate(
        newClientDirection(ClientContactType::phone, phone), QString(), std::nullopt, 4021);
    return args;
}

// A row that already has an address on the service, made from its id: 100 gives
// "/contact_directions/100", the text the deletion test looks for in the JSON.
ClientContact stored(qint64 id, ClientContactType type, const QString &value)
{
    return ClientContact { QStringLiteral("/contact_directions/%1").arg(id), id, type, QStringLiteral("work"), value };
}

} // namespace

TEST(ContactPageClientActionView, CreateEnablesSaveOnlyWhenNameAndPhoneAreValid)
{
    const CreateContactPageClientActionArgs args = createArgs();
    EditorPage p(args);
    ASSERT_TRUE(p.loaded());
    // The template gave the phone row its id before the page existed, so the field can be looked
    // up by it.
    const qint64 phoneId = args.client->contactDirections.phones[0].id;
    ContactPageField *phone = p.view->fieldOf(phoneId);
    ASSERT_TRUE(phone);
    EXPECT_FALSE(p.view->saveButton()->isEnabled());

    p.type(p.view->nameField(), QStringLiteral("Nadia Petrova"));
    // A valid name is not enough while the phone row is still empty.
    EXPECT_TRUE(p.saveEnabledSoon(false));

    struct Step {
        const char *typed;
        const char *error; // "" for none
        bool enabled;
    };
    // Each text replaces the one before. "+15550170" has 9 characters and is too short;
    // "+155501701a" has 11 but ends in a letter; "+1555017001" also has 11 and passes, which
    // clears the error and enables the button.
    const Step steps[] = {
        { "+15550170", "Value is too short", false },
        { "+155501701a", "Invalid format", false },
        { "+1555017001", "", true },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed);
        p.type(phone, QString::fromUtf8(s.typed));
        EXPECT_EQ(phone->errorText().value_or(QString()), QString::fromUtf8(s.error));
        EXPECT_TRUE(p.saveEnabledSoon(s.enabled));
    }

    // An empty name disables it again.
    p.type(p.view->nameField(), QString());
    EXPECT_TRUE(p.saveEnabledSoon(false));
}

TEST(ContactPageClientActionView, AddingAndDeletingRowsFollowTheLimitOfFive)
{
    EditContactPageClientActionArgs args;
    args.id = 9101;
    Client client;
    client.id = 9101;
    client.fullName = QStringLiteral("Olivia Brooks");
    // Four stored phones with ids 100 to 103, one below the limit, so that a single click reaches
    // it.
    for (int i = 0; i < 4; ++i)
        client.contactDirections.phones.append(
            stored(100 + i, ClientContactType::phone, QStringLiteral("+1555010010%1").arg(i)));
    args.client = client; // shown without a fetch
    EditorPage p(args);
    ASSERT_TRUE(p.loaded());
    EXPECT_TRUE(p.view->saveButton()->isEnabled());

    ASSERT_TRUE(p.view->addButton(ClientContactType::phone));
    p.view->addButton(ClientContactType::phone)->click();
    ASSERT_TRUE(spin([&] { return p.loaded() && p.loaded()->client.contactDirections.phones.size() == 5; }));
    EXPECT_TRUE(p.saveEnabledSoon(false)); // the new row is empty
    // At five rows the add button is gone, not just disabled, and the notice stands for it.
    EXPECT_FALSE(p.view->addButton(ClientContactType::phone));
    ASSERT_TRUE(p.view->limitNotice(ClientContactType::phone));
    EXPECT_EQ(p.view->limitNotice(ClientContactType::phone)->text(),
        QStringLiteral("You can add up to 5 numbers to the contact"));

    // The new row's id is made when the row is added, so it can only be read from the state
    // afterwards; the row is the last of its kind.
    const qint64 added = p.loaded()->client.contactDirections.phones.last().id;
    p.type(p.view->fieldOf(added), QStringLiteral("+15550170009"));
    EXPECT_TRUE(p.saveEnabledSoon(true));

    // Deleting a stored row brings the add button back and takes it out of the save.
    p.view->deleteRow(101);
    ASSERT_TRUE(spin([&] { return p.loaded() && p.loaded()->client.contactDirections.phones.size() == 4; }));
    EXPECT_TRUE(p.view->addButton(ClientContactType::phone));
    QStringList sent;
    for (const TextFieldData &row : p.view->rows())
        sent << QString::fromStdString(row.toJson().dump());
    // Four rows remain to be sent: 100, 102, 103 and the one just added.
    EXPECT_EQ(sent.size(), 4);
    EXPECT_FALSE(sent.join(QLatin1Char(' ')).contains(QStringLiteral("/contact_directions/101")));
    // The brace right after the address shows that an untouched stored row is sent as a bare
    // reference, without its type or value. The comparison relies on dump() writing no spaces.
    EXPECT_TRUE(sent.join(QLatin1Char(' ')).contains(QStringLiteral("{\"@id\":\"/contact_directions/100\"}")));
}

TEST(ContactPageClientActionView, FailedSaveKeepsEverythingTyped)
{
    const CreateContactPageClientActionArgs args = createArgs();
    EditorPage p(args);
    ASSERT_TRUE(p.loaded());
    const qint64 phoneId = args.client->contactDirections.phones[0].id;
    p.type(p.view->nameField(), QStringLiteral("Nadia Petrova"));
    p.type(p.view->fieldOf(phoneId), QStringLiteral("+15550170001"));
    // The e-mail row is not part of the arguments, so it can come back after the failure only if
    // the state object kept it.
    p.view->addButton(ClientContactType::email)->click();
    ASSERT_TRUE(spin([&] { return p.loaded() && p.loaded()->client.contactDirections.emails.size() == 1; }));
    const qint64 emailId = p.loaded()->client.contactDirections.emails[0].id;
    p.type(p.view->fieldOf(emailId), QStringLiteral("nadia@example.com"));
    // A disabled button ignores click(), so the save below would not start without this.
    ASSERT_TRUE(p.saveEnabledSoon(true));

    p.view->saveButton()->click();
    ASSERT_TRUE(spin([&] { return std::holds_alternative<ContactPageClientActionErrorState>(p.bloc->state()); }));

    // The error page's reload: the form comes back as it was typed.
    p.bloc->add(ContactPageClientActionReloadEvent {});
    ASSERT_TRUE(spin([&] { return p.loaded() != nullptr; }));
    EXPECT_EQ(p.view->nameField()->text(), QStringLiteral("Nadia Petrova"));
    ASSERT_TRUE(p.view->fieldOf(phoneId));
    EXPECT_EQ(p.view->fieldOf(phoneId)->text(), QStringLiteral("+15550170001"));
    ASSERT_TRUE(p.view->fieldOf(emailId));
    EXPECT_EQ(p.view->fieldOf(emailId)->text(), QStringLiteral("nadia@example.com"));
    // Asks whether the field would show once the page itself is shown, so a field that exists but
    // stayed hidden in the form fails.
    EXPECT_TRUE(p.view->fieldOf(emailId)->isVisibleTo(p.view.get()));
    // The reload neither drops the added row nor adds it a second time.
    EXPECT_EQ(p.loaded()->client.contactDirections.emails.size(), 1);
    EXPECT_TRUE(p.saveEnabledSoon(true));
}
