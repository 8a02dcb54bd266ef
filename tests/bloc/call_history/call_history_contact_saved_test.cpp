// A contact created from an open row of the call history: the contact page
// opens over the history, saves the client to the simulator's mini-CRM, and
// the call history loads again so that the row can show the new name.
#include "call_history_fixture.h"

#include "bloc/call_history/call_history_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "repositories/mini_crm_repository.h"
#include "ui/form/contact_page_field.h"
#include "ui/navigator/navigator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

TEST(CallHistoryContactActions, ASavedContactReloadsTheHistory)
{
    HistoryFixture f;
    f.loadAndWait();
    const ApiEndpoints endpoints =
        ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(f.server.sim.httpPort())));
    MiniCrmRepository crm(
        StoredUserAccess{[&f] { return f.users->getUser(); }, [&f](const User &u) { f.users->setUser(u); }},
        std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), endpoints), [&f] { return f.now; });
    FakeEvents events;

    Navigator navigator;
    navigator.resize(600, 700);
    auto *history = new QWidget;
    navigator.push(history, QStringLiteral("/core"));
    navigator.show();

    const MenuTile::Actions actions =
        callHistoryContactActions(QPointer<CallHistoryBloc>(f.history.get()), history, events, crm, nullptr, false);
    MenuTile row(std::nullopt, QString(), QString(), QStringLiteral("380445557788"), false, testUser().id, actions);
    row.trigger(MenuTileItem::Kind::createContact);
    auto *editor = qobject_cast<ContactPageClientActionView *>(navigator.currentPage());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(spinUntil([&] { return editor->nameField() && editor->nameField()->isVisible(); }));

    editor->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(editor->nameField()->lineEdit(), QStringLiteral("Nadia Petrova"));
    ASSERT_TRUE(spinUntil([&] { return editor->saveButton()->isEnabled(); }));
    const int loadsBefore = f.loadingStates();
    editor->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.loadingStates() == loadsBefore + 1 && f.shown(); }));
    int created = 0;
    for (const Json &r : f.server.sim.receivedRequests())
        created += r["method"] == "POST" && r["path"] == "/minicrm/contacts" ? 1 : 0;
    EXPECT_EQ(created, 1);
}
