// A contact created from an open row of the call history: the contact page
// opens over the history, saves the client to the simulator's mini-CRM, and
// the call history loads again so that the row can show the new name. And
// each visit of the call-history tab has a state object of its own.
#include "bloc/call_history/call_history_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "call_history_fixture.h"
#include "repositories/mini_crm_repository.h"
#include "shell/core_scope.h"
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
    const ApiEndpoints endpoints
        = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(f.server.sim.httpPort())));
    MiniCrmRepository crm(
        StoredUserAccess { [&f] { return f.users->getUser(); }, [&f](const User &u) { f.users->setUser(u); } },
        std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), endpoints), [&f] { return f.now; });
    FakeEvents events;

    Navigator navigator;
    navigator.resize(600, 700);
    auto *history = new QWidget;
    navigator.push(history, QStringLiteral("/core"));
    navigator.show();

    const MenuTile::Actions actions
        = callHistoryContactActions(QPointer<CallHistoryBloc>(f.history.get()), history, events, crm, nullptr, false);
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

TEST(CallHistoryInCoreScope, EachVisitOfTheTabHasItsOwnStateObject)
{
    HistoryFixture f;
    CoreScope::Factories factories;
    factories.callHistory = [&f] {
        return createBloc<CallHistoryBloc>(*f.historyRepository, *f.userRepository, f.telephony, *f.voipBloc, *f.bloc,
            f.historyLifecycle, f.historyInternet);
    };
    CoreScope scope(factories);
    QPointer<CallHistoryBloc> first(&scope.openCallHistory());
    const CallHistoryBloc *firstAddress = first.data();
    first->add(CallHistoryLoadEvent {});
    // Coming back to the tab: a new one, and the one before is closed and gone.
    QPointer<CallHistoryBloc> second(&scope.openCallHistory());
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); }));
    ASSERT_TRUE(second);
    // The page of the earlier visit going away leaves the current one alone.
    scope.closeCallHistory(firstAddress);
    EXPECT_FALSE(second->isClosed());
    second->add(CallHistoryLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<CallHistoryLoadedState>(second->state()); }));
    scope.closeCallHistory(second.data());
    ASSERT_TRUE(spinUntil([&] { return second.isNull(); }));
    waitOrThrow(scope.close());
}
