// The client editor's state object against the simulator's mini-CRM: a client
// is created, found, edited, given one more number and deleted; the add mode's
// limit of five phones; a failed save and the reloads keep what was typed and
// the opener's arguments.
#include "bloc/contact_book/contact_book_fixture.h"
#include "bloc/contact_page_client_action/contact_page_client_action_args.h"
#include "bloc/contact_page_client_action/contact_page_client_action_bloc.h"
#include "repositories/mini_crm_repository.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Adds a client editor to the contact book fixture. Both talk to the same simulator, so a client
// saved or deleted through one is seen by the other.
struct EditorFixture : ContactBookFixture {
    EditorFixture()
    {
        // The simulator's port is known only at run time, so the endpoints are built from it here.
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        // The repository reads and stores the user through the fixture and takes the time from its
        // `now`, so it shares both with the rest of the test.
        crm = std::make_unique<MiniCrmRepository>(
            StoredUserAccess { [this] { return users->getUser(); }, [this](const User &u) { users->setUser(u); } },
            std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), endpoints), [this] { return now; });
    }
    // Closing is asynchronous and has to finish while the repository and the fakes still exist.
    // This body runs before any member is destroyed.
    ~EditorFixture()
    {
        if (editor)
            waitOrThrow(editor->close());
    }

    // A new editor for `clientId`, loaded as the page loads it.
    void open(std::optional<qint64> clientId, ContactPageClientActionLoadEvent load)
    {
        // The previous editor is closed before it is replaced, so one test can open several in a
        // row and no late answer reaches a dead object.
        if (editor)
            waitOrThrow(editor->close());
        editorStates.clear();
        editor = createBloc<ContactPageClientActionBloc>(clientId, events, *crm, editorLifecycle, editorInternet);
        editor->subscribe(&context, [this](const ContactPageClientActionState &s) { editorStates.append(s); });
        // Filled in here for every load, so tests set only the fields they are about.
        load.repository = crm.get();
        editor->add(std::move(load));
    }

    // Waits until the editor is in state `S` and returns null if that does not happen in time. The
    // pointer leads into the editor's current state, so copy what must outlive the next event. If
    // the editor is already in `S`, it returns at once; a reload from one loaded state to another
    // needs a condition of its own.
    template <class S> const S *waitFor()
    {
        spinUntil([&] { return std::holds_alternative<S>(editor->state()); });
        return std::get_if<S>(&editor->state());
    }
    const ContactPageClientActionLoadedState *waitLoadedEditor()
    {
        return waitFor<ContactPageClientActionLoadedState>();
    }

    // Searches the contact book and returns the client whose full name equals `text`. The result
    // is empty both when no client matches and when no answer comes in time.
    std::optional<Client> search(const QString &text)
    {
        bloc->add(ContactBookClientsSearchEvent { text });
        // The search text shows at once; the searched page follows.
        const bool answered = waitLoaded([&](const ContactBookLoadedState &s) {
            // A state with another search text belongs to an earlier request.
            if (s.search != text)
                return false;
            // A client whose name lacks the text shows that the old page is still displayed under
            // the new search. A page with no clients passes, since that is a valid answer.
            for (const Client &c : s.contactBook.clientsData.clients)
                if (!c.fullName.contains(text))
                    return false;
            return true;
        });
        if (!answered)
            return std::nullopt;
        // The search may also return longer names that contain the text, so the exact name is
        // picked out.
        for (const Client &c : loaded()->contactBook.clientsData.clients)
            if (c.fullName == text)
                return c;
        return std::nullopt;
    }

    std::unique_ptr<MiniCrmRepository> crm;
    FakeEvents events;
    FakeLifecycle editorLifecycle;
    FakeInternet editorInternet;
    // Declared after the repository and the fakes it is built with, so it is destroyed before
    // them.
    std::unique_ptr<ContactPageClientActionBloc> editor;
    QList<ContactPageClientActionState> editorStates;
};

// The rows the page keeps for a loaded client, as it first shows them.
QList<TextFieldData> rowsOf(const Client &client)
{
    QList<TextFieldData> rows;
    // Phones first, then e-mails, then messengers. Tests index the rows by this order: with one
    // phone and one e-mail, `rows[1]` is the e-mail.
    for (const QList<ClientContact> *kind :
        { &client.contactDirections.phones, &client.contactDirections.emails, &client.contactDirections.messengers }) {
        for (const ClientContact &c : *kind) {
            TextFieldData row;
            row.controller->text = c.value;
            row.id = c.id;
            row.type = c.type;
            row.name = c.name;
            // A contact the service has not stored yet has no "@id", and that is what marks its
            // row as new.
            row.isNew = !c.atId;
            // Keeping the loaded value beside the editable text makes it possible to tell a
            // changed row from an untouched one.
            row.initialValue = c.value;
            row.atId = c.atId;
            rows.append(row);
        }
    }
    return rows;
}

QStringList values(const QList<ClientContact> &contacts)
{
    QStringList out;
    for (const ClientContact &c : contacts)
        out << c.value;
    return out;
}

// A client that is not stored yet, with one phone that may be empty, as the opener passes it to
// the editor.
Client templateClient(const QString &phone, const QString &name = {})
{
    return Client::newClientFromTemplate(
        newClientDirection(ClientContactType::phone, phone), name, std::nullopt, testUser().id);
}

} // namespace

// One client goes through its whole life against the same simulator, so each stage relies on what
// the stage before it saved.
TEST(ContactPageClientActionBloc, CreateFindEditAddNumberAndDelete)
{
    EditorFixture f;
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());
    const QString name = QStringLiteral("Nadia Petrova");

    // Create: the template's phone, a second phone and an e-mail typed in.
    ContactPageClientActionLoadEvent create;
    create.client = templateClient(QString());
    // No id and a ready client: the editor starts from the template.
    f.open(std::nullopt, create);
    const auto *loaded = f.waitLoadedEditor();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->client, *create.client); // nothing fetched
    QList<TextFieldData> rows = rowsOf(loaded->client);
    // Typed text goes into the rows and not into the editor's client. The save event brings the
    // two together.
    rows[0].controller->text = QStringLiteral("+15550170001");
    const ClientContact secondPhone = newClientDirection(ClientContactType::phone, QString());
    const ClientContact email = newClientDirection(ClientContactType::email, QString());
    for (const ClientContact &added : { secondPhone, email }) {
        f.editor->add(ContactPageClientActionAddNewDirectionEvent { added });
        // `rowsOf` takes a client, so the single contact is put into a temporary one. Its phone
        // list serves for the e-mail too, because the row takes its type from the contact itself.
        TextFieldData row = rowsOf(Client { .contactDirections = { .phones = { added } } })[0];
        row.type = added.type;
        rows.append(row);
    }
    // Events are handled later than `add` returns, so wait until both directions have arrived in
    // the client before going on to save.
    ASSERT_TRUE(spinUntil([&] {
        const auto *l = std::get_if<ContactPageClientActionLoadedState>(&f.editor->state());
        return l && l->client.contactDirections.phones.size() == 2 && l->client.contactDirections.emails.size() == 1;
    }));
    rows[1].controller->text = QStringLiteral("+15550170002");
    rows[2].controller->text = QStringLiteral("nadia@example.com");
    f.editor->add(ContactPageClientActionSaveEvent { rows, std::nullopt, name });
    const auto *saved = f.waitFor<ContactPageClientActionSavedState>();
    ASSERT_TRUE(saved);
    // The template had no id; the service assigns one on the first save.
    ASSERT_TRUE(saved->client.id);
    // Copied out because `saved` points into the editor's state, and this editor is replaced
    // further down.
    const qint64 id = *saved->client.id;
    EXPECT_EQ(values(saved->client.contactDirections.phones),
        QStringList({ QStringLiteral("+15550170001"), QStringLiteral("+15550170002") }));
    EXPECT_EQ(values(saved->client.contactDirections.emails), QStringList({ QStringLiteral("nadia@example.com") }));

    // The next search finds it.
    std::optional<Client> found = f.search(name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id);
    EXPECT_EQ(found->contactDirections.phones.size(), 2);

    // Edit: the second phone removed, a messenger link added; untouched rows go as their "@id".
    ContactPageClientActionLoadEvent edit;
    // An id without a client makes the editor fetch it from the service.
    f.open(id, edit);
    loaded = f.waitLoadedEditor();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->client.fullName, name);
    rows = rowsOf(loaded->client);
    // A copy, because the removal below changes the list that this contact is taken from.
    const ClientContact dropped = loaded->client.contactDirections.phones[1];
    f.editor->add(ContactPageClientActionRemoveDirectionEvent { dropped.id, ClientContactType::phone });
    // The editor's client and the page's rows are separate, so the removed phone has to leave
    // both. A row left behind would be sent with the save.
    rows.removeIf([&](const TextFieldData &r) { return r.id == dropped.id; });
    const ClientContact link = newClientDirection(ClientContactType::messenger, QString());
    f.editor->add(ContactPageClientActionAddNewDirectionEvent { link });
    TextFieldData linkRow;
    linkRow.id = link.id;
    linkRow.type = ClientContactType::messenger;
    linkRow.name = link.name;
    linkRow.controller->text = QStringLiteral("https://t.me/nadia_p");
    rows.append(linkRow);
    // The removal and the addition are separate events; one phone together with one messenger
    // shows that both have been handled.
    ASSERT_TRUE(spinUntil([&] {
        const auto *l = std::get_if<ContactPageClientActionLoadedState>(&f.editor->state());
        return l && l->client.contactDirections.phones.size() == 1
            && l->client.contactDirections.messengers.size() == 1;
    }));
    // The first phone was not touched, so its row is sent as a reference of the form {"@id": ...}
    // without a value, and the service keeps what it has.
    EXPECT_EQ(rows[0].toJson(), Json({ { "@id", rows[0].atId->toStdString() } }));
    f.editor->add(ContactPageClientActionSaveEvent { rows, id, name });
    // This editor was newly opened for the edit, so a saved state can come only from this save and
    // not from the creation.
    saved = f.waitFor<ContactPageClientActionSavedState>();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->client.id, id);
    EXPECT_EQ(values(saved->client.contactDirections.phones), QStringList({ QStringLiteral("+15550170001") }));
    EXPECT_EQ(values(saved->client.contactDirections.emails), QStringList({ QStringLiteral("nadia@example.com") }));
    EXPECT_EQ(
        values(saved->client.contactDirections.messengers), QStringList({ QStringLiteral("https://t.me/nadia_p") }));

    // Add a number to it, as a call-history row does.
    AddContactPageClientActionArgs add;
    add.id = id;
    add.contact = newClientDirection(ClientContactType::phone, QStringLiteral("+15550170009"));
    ContactPageClientActionLoadEvent addLoad;
    addLoad.contact = add.contact;
    // `argsClientId` takes the client's id out of whichever kind of arguments opened the page;
    // here that is the add mode's own id.
    f.open(argsClientId(AnyContactPageClientActionArgs { add }), addLoad);
    loaded = f.waitLoadedEditor();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->phoneLimitReached);
    // The stored phone comes first and the new one is appended, before anything is saved.
    EXPECT_EQ(values(loaded->client.contactDirections.phones),
        QStringList({ QStringLiteral("+15550170001"), QStringLiteral("+15550170009") }));
    f.editor->add(ContactPageClientActionSaveEvent { rowsOf(loaded->client), id, name });
    saved = f.waitFor<ContactPageClientActionSavedState>();
    ASSERT_TRUE(saved);
    EXPECT_EQ(values(saved->client.contactDirections.phones),
        QStringList({ QStringLiteral("+15550170001"), QStringLiteral("+15550170009") }));
    // Saving an added phone must not lose the contacts of other kinds that were stored earlier.
    EXPECT_EQ(saved->client.contactDirections.messengers.size(), 1);

    // Delete it from the contact book: the next search no longer finds it, and the editor cannot load it.
    f.bloc->add(ContactBookMiniCrmRemoveContactEvent { id });
    // The book still shows the search for the name at this point, so an empty search text marks
    // the list reloaded after the deletion.
    ASSERT_TRUE(f.waitLoaded([](const ContactBookLoadedState &s) { return s.search.isEmpty(); }));
    EXPECT_FALSE(f.search(name));
    f.open(id, ContactPageClientActionLoadEvent {});
    // The id no longer exists, so the fetch fails and the editor reports an error instead of
    // opening an empty form.
    EXPECT_TRUE(f.waitFor<ContactPageClientActionErrorState>());
}

TEST(ContactPageClientActionBloc, AddModeAppendsWhileFewerThanFivePhones)
{
    // `stored` phones before loading, `shown` phones after it, and whether the limit is reported.
    struct Case {
        int stored;
        int shown;
        bool limit;
    };
    // With 4 stored the new phone still fits, which makes 5 and no limit. With 5 it is left out
    // and the limit is reported, and 6 stored phones stay 6: the limit blocks adding but removes
    // nothing.
    for (const Case c : { Case { 0, 1, false }, Case { 4, 5, false }, Case { 5, 5, true }, Case { 6, 6, true } }) {
        SCOPED_TRACE(c.stored);
        EditorFixture f;
        Client client;
        client.id = 9101;
        client.fullName = QStringLiteral("Olivia Brooks");
        for (int i = 0; i < c.stored; ++i)
            client.contactDirections.phones.append(ClientContact { QStringLiteral("/contact_directions/%1").arg(i),
                i + 1, ClientContactType::phone, QStringLiteral("work"), QStringLiteral("+1555010000%1").arg(i) });
        ContactPageClientActionLoadEvent load;
        // The client is given along with its id, so the case decides how many phones there are and
        // not the simulator's data.
        load.client = client;
        load.contact = newClientDirection(ClientContactType::phone, QStringLiteral("+15550179999"));
        f.open(9101, load);
        const auto *loaded = f.waitLoadedEditor();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->client.contactDirections.phones.size(), c.shown);
        EXPECT_EQ(loaded->phoneLimitReached, c.limit);
    }
}

TEST(ContactPageClientActionBloc, StatesDifferingOnlyInThePhoneLimitAreEqual)
{
    ContactPageClientActionLoadedState a { false, false, false, templateClient(QStringLiteral("+15550170001")) };
    ContactPageClientActionLoadedState b = a;
    b.phoneLimitReached = true;
    // Code that compares two states sees no change when the limit alone differs, so the flag has
    // to arrive together with the load it belongs to.
    EXPECT_EQ(a, b);
    // A field that does count, to show that the comparison is not simply true for all loaded
    // states.
    b.isDisabledSaveBtn = true;
    EXPECT_NE(a, b);
}

TEST(ContactPageClientActionBloc, FailedSaveKeepsTheFormAndReloadsKeepTheArguments)
{
    EditorFixture f;
    ContactPageClientActionLoadEvent create;
    // Set on purpose, so that both reloads below can be checked for keeping it.
    create.crmIntegrationExists = false;
    create.client = templateClient(QStringLiteral("+15550170001"), QStringLiteral("Ivo Marin"));
    f.open(std::nullopt, create);
    const auto *loaded = f.waitLoadedEditor();
    ASSERT_TRUE(loaded);
    const ClientContact email = newClientDirection(ClientContactType::email, QString());
    f.editor->add(ContactPageClientActionAddNewDirectionEvent { email });
    ASSERT_TRUE(spinUntil([&] {
        const auto *l = std::get_if<ContactPageClientActionLoadedState>(&f.editor->state());
        return l && l->client.contactDirections.emails.size() == 1;
    }));
    // A copy, because the state behind the pointer is replaced by the failed save and is needed
    // for comparison after the reload.
    const ContactPageClientActionLoadedState editing
        = *std::get_if<ContactPageClientActionLoadedState>(&f.editor->state());

    // The service refuses a blank name: the error carries its answer.
    QList<TextFieldData> rows = rowsOf(editing.client);
    // Row 0 is the template's phone, so row 1 is the e-mail just added.
    rows[1].controller->text = QStringLiteral("ivo@example.com");
    f.editor->add(ContactPageClientActionSaveEvent { rows, std::nullopt, QStringLiteral("   ") });
    const auto *error = f.waitFor<ContactPageClientActionErrorState>();
    ASSERT_TRUE(error);
    // The text comes from the service, so the test asks only that there is one and not how it is
    // worded.
    EXPECT_FALSE(error->message.isEmpty());

    // The error page's reload brings back the client as it was being edited.
    f.editor->add(ContactPageClientActionReloadEvent {});
    loaded = f.waitLoadedEditor();
    ASSERT_TRUE(loaded);
    // The added e-mail direction is still there, so this reload starts from the edited client and
    // not from the opener's template.
    EXPECT_EQ(loaded->client, editing.client);
    EXPECT_FALSE(loaded->crmIntegrationExists);

    // The connection back reloads with the opener's template, not a fetch of an absent id,
    // and neither claims an external CRM nor enables saving.
    f.editorInternet.notify(&InternetConnectionListener::onInternetOnline);
    // The editor is already loaded, so waiting for a loaded state would end at once on the old
    // one. The disabled save button marks the state that the reconnection brings.
    ASSERT_TRUE(spinUntil([&] {
        const auto *l = std::get_if<ContactPageClientActionLoadedState>(&f.editor->state());
        return l && l->isDisabledSaveBtn;
    }));
    // Read again, because the earlier pointer was taken before the state changed.
    loaded = std::get_if<ContactPageClientActionLoadedState>(&f.editor->state());
    // Unlike the error page's reload, this one returns to the template, and the e-mail direction
    // added since then is gone.
    EXPECT_EQ(loaded->client, *create.client);
    EXPECT_FALSE(loaded->crmIntegrationExists);
}

TEST(ContactPageClientActionBloc, ReloadInAddModeKeepsTheAppendedPhone)
{
    EditorFixture f;
    ContactPageClientActionLoadEvent load;
    load.contact = newClientDirection(ClientContactType::phone, QStringLiteral("+15550179999"));
    // Only the id and the new phone are given, so the client is fetched and the phone is appended
    // to what the service returns.
    f.open(9101, load);
    const auto *loaded = f.waitLoadedEditor();
    ASSERT_TRUE(loaded);
    // A number and not a reference, since the list it counts is replaced by the reload.
    const int phones = loaded->client.contactDirections.phones.size();
    ASSERT_EQ(loaded->client.contactDirections.phones.last().value, QStringLiteral("+15550179999"));
    f.editorInternet.notify(&InternetConnectionListener::onInternetOnline);
    // As in the test above, the disabled save button tells the reloaded state from the one before
    // it.
    ASSERT_TRUE(spinUntil([&] {
        const auto *l = std::get_if<ContactPageClientActionLoadedState>(&f.editor->state());
        return l && l->isDisabledSaveBtn;
    }));
    loaded = std::get_if<ContactPageClientActionLoadedState>(&f.editor->state());
    // The same count, with the new phone still last, shows that the reload appended it again to a
    // freshly loaded client: it was neither lost nor added twice.
    EXPECT_EQ(loaded->client.contactDirections.phones.size(), phones);
    EXPECT_EQ(loaded->client.contactDirections.phones.last().value, QStringLiteral("+15550179999"));
    EXPECT_FALSE(loaded->crmIntegrationExists);
}
