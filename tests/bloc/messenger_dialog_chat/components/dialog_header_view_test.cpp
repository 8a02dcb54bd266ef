// The dialog's header pieces and the strip under it, offscreen: the menu's
// entries per dialog kind and what each entry does, the phone line's copy,
// the CRM button, the strips and their requests, and the SMS chat's menu.
#include "bloc/messenger_dialog_chat/components/dialog_bottom_widget.h"
#include "bloc/messenger_dialog_chat/components/dialog_header_widget.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"
#include "ui/url_opener.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Reads the value stored in each action's data, in menu order, so a test can compare entries
// without depending on their labels.
QList<int> menuValues(QMenu *menu)
{
    QList<int> values;
    for (QAction *action : menu->actions())
        values.append(action->data().toInt());
    return values;
}

// A page shown in a navigator, so snack bars and routes have a home.
struct Screen {
    // The page is pushed before the window is shown, so a test starts with a visible route.
    // Widgets placed under the page can then reach the navigator's snack bar host.
    Screen()
    {
        navigator = new Navigator(&window);
        navigator->resize(400, 710);
        page = new QWidget;
        navigator->push(page, QStringLiteral("/dialog"));
        window.resize(400, 710);
        window.show();
    }
    QWidget window;
    Navigator *navigator = nullptr;
    QWidget *page = nullptr;
};

// Holds no client id and no state object. A test that needs either sets it on its own copy.
DialogActionsContext context()
{
    DialogActionsContext c;
    c.phone = QStringLiteral("+380501112233");
    c.title = QStringLiteral("Oksana Petrenko");
    c.googleClientId = QStringLiteral("GA1.2.333");
    c.dialogId = QStringLiteral("d-17");
    c.projectId = 4021;
    return c;
}

} // namespace

// The button keeps no list of its own: it asks its callback for items at each opening, and choose
// also checks a value against the menu before passing it on.
TEST(DialogActionsMenu, EntriesAreBuiltAtEveryOpeningFromTheCurrentState)
{
    DialogMenuInputs inputs { QStringLiteral("+380501112233"), std::nullopt, false, false, false, false };
    QList<int> chosen;
    // The inputs are captured by reference, so changing them between two openings is enough to
    // change the next menu.
    DialogActionsMenuButton button([&] { return dialogActionItems(inputs); }, [&](int v) { chosen.append(v); });
    std::unique_ptr<QMenu> first(button.buildMenu());
    // The numbers are the stored values: 4 call, 1 create, 2 add, 0 info, 6 transfer. Once the
    // client is known, 3 for edit replaces 1 and 2.
    EXPECT_EQ(menuValues(first.get()), (QList<int> { 4, 1, 2, 0, 6 }));
    EXPECT_EQ(first->actions()[0]->text(), "Call");

    // The client became known: the next opening offers "Edit contact".
    inputs.clientId = 42;
    std::unique_ptr<QMenu> second(button.buildMenu());
    EXPECT_EQ(menuValues(second.get()), (QList<int> { 4, 3, 0, 6 }));
    // Index 1 of the second menu is the edit entry, so its value 3 reaches the callback.
    second->actions()[1]->trigger();
    EXPECT_EQ(chosen, (QList<int> { 3 }));
    // A value the current menu does not offer does nothing.
    button.choose(DialogAction::sendClientDataToCrm);
    EXPECT_EQ(chosen, (QList<int> { 3 }));
}

// Every link is replaced by a recorder, and the actions run one after another on a single context.
// Callers get the dialog's values through these links, so the test checks what is passed along,
// not what a page does with it.
TEST(DialogActions, EachValueReachesItsLinkWithTheDialogsValues)
{
    Screen screen;
    QList<QString> log;
    std::optional<CreateContactPageClientActionArgs> created;
    std::optional<EditContactPageClientActionArgs> edited;
    std::optional<ModalBottomSheet> addSheet;
    std::optional<CallTheNumberVoipEvent> called;
    std::optional<MessengerPopResult> closedWith;
    std::function<void(std::optional<MessengerPopResult>)> transferDone;
    std::optional<ModalBottomSheet> transferSheet;

    DialogActionLinks links;
    // Links that pass plain text share one log. Each check takes its entry out again, so the next
    // takeFirst sees only what the following action wrote.
    links.openInsight
        = [&](const QString &visitor, const QString &number) { log.append("insight " + visitor + " " + number); };
    links.openClientCreate = [&](const CreateContactPageClientActionArgs &a, auto) { created = a; };
    links.openClientEdit = [&](const EditContactPageClientActionArgs &a, auto) { edited = a; };
    links.openAddToExisting = [&](const ModalBottomSheet &s, auto) { addSheet = s; };
    links.addVoipEvent = [&](const CallTheNumberVoipEvent &e) { called = e; };
    links.openCallScreen = [&](const QString &number) { log.append("call screen " + number); };
    links.createEntityInCrm = [&] { log.append("crm"); };
    links.openTransferSheet
        = [&](const ModalBottomSheet &s, std::function<void(std::optional<MessengerPopResult>)> done) {
              transferSheet = s;
              transferDone = std::move(done);
          };
    links.closeWithResult = [&](const MessengerPopResult &r) { closedWith = r; };

    DialogActionsContext c = context();
    // Stands in for the object behind the screen. The create arguments must carry this same
    // pointer so the editor knows which one called it.
    QObject stateObject;
    c.stateObject = &stateObject;

    runDialogAction(DialogAction::vistrelInfo, c, links, screen.page);
    EXPECT_EQ(log.takeFirst(), "insight GA1.2.333 +380501112233");

    runDialogAction(DialogAction::createContact, c, links, screen.page);
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->crmIntegrationExists);
    EXPECT_FALSE(created->initialSaveDisabled);
    EXPECT_EQ(created->callerBloc.data(), &stateObject);
    // A new client is prefilled from the context: title as full name, visitor id, project, and the
    // phone as a single direction named "work".
    ASSERT_TRUE(created->client);
    EXPECT_EQ(created->client->fullName, "Oksana Petrenko");
    EXPECT_EQ(created->client->googleClientId, "GA1.2.333");
    EXPECT_EQ(created->client->projectId, 4021);
    ASSERT_EQ(created->client->contactDirections.phones.size(), 1);
    EXPECT_EQ(created->client->contactDirections.phones[0].value, "+380501112233");
    EXPECT_EQ(created->client->contactDirections.phones[0].name, "work");

    runDialogAction(DialogAction::addToExisting, c, links, screen.page);
    ASSERT_TRUE(addSheet);
    EXPECT_EQ(addSheet->number, "+380501112233");
    // Adding to an existing contact passes the number only. The dialog id is left unset, although
    // the context has one.
    EXPECT_FALSE(addSheet->dialogId);

    // Set only now, because editing needs an id while the actions above were run for an unknown
    // client.
    c.clientId = 42;
    runDialogAction(DialogAction::editContact, c, links, screen.page);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->id, 42);
    EXPECT_EQ(edited->number, "+380501112233");

    runDialogAction(DialogAction::call, c, links, screen.page);
    ASSERT_TRUE(called);
    EXPECT_EQ(called->number, "+380501112233");
    // The event's client id is empty even though the context holds 42 at this point, so the call
    // is identified by its number alone.
    EXPECT_EQ(called->clientId, "");
    EXPECT_EQ(called->type, ExtendedCallTypes::outgoing);
    EXPECT_EQ(log.takeFirst(), "call screen +380501112233");

    // This context has a phone, for which the menu would not offer the hand-off. runDialogAction
    // carries out the value it is given, since the filtering happens in the button's choose.
    runDialogAction(DialogAction::sendClientDataToCrm, c, links, screen.page);
    EXPECT_EQ(log.takeFirst(), "crm");

    // The hand-over sheet returns a colleague: the dialog screen leaves with it.
    runDialogAction(DialogAction::transferDialog, c, links, screen.page);
    ASSERT_TRUE(transferSheet);
    EXPECT_EQ(transferSheet->dialogId, "d-17");
    // The recorder kept the sheet's callback, and calling it here plays the part of the sheet
    // closing with a colleague chosen.
    transferDone(MessengerPopResult {
        MessengerPopAction::TransferDialog, QStringLiteral("vr-2002"), QStringLiteral("Please take over") });
    ASSERT_TRUE(closedWith);
    EXPECT_EQ(closedWith->toManagerId, "vr-2002");
    EXPECT_EQ(closedWith->message, "Please take over");

    // Closed without a colleague: the screen stays.
    closedWith.reset();
    runDialogAction(DialogAction::transferDialog, c, links, screen.page);
    transferDone(std::nullopt);
    EXPECT_FALSE(closedWith);
}

// Two ways of losing the screen are covered: the page is deleted while the hand-over sheet is
// still open, and an action is started with no page at all. In both, nothing may be opened or
// closed.
TEST(DialogActions, EditorAndHandOverDoNothingOnceTheScreenIsGone)
{
    int opened = 0;
    std::optional<MessengerPopResult> closedWith;
    std::function<void(std::optional<MessengerPopResult>)> transferDone;
    DialogActionLinks links;
    links.openClientCreate = [&](const CreateContactPageClientActionArgs &, auto) { ++opened; };
    links.openClientEdit = [&](const EditContactPageClientActionArgs &, auto) { ++opened; };
    links.openTransferSheet = [&](const ModalBottomSheet &, auto done) { transferDone = std::move(done); };
    links.closeWithResult = [&](const MessengerPopResult &r) { closedWith = r; };
    DialogActionsContext c = context();
    c.clientId = 1;
    // Allocated on the heap without a parent so that the test can delete it between opening the
    // sheet and receiving its result.
    auto *page = new QWidget;
    runDialogAction(DialogAction::transferDialog, c, links, page);
    delete page;
    // A null page stands for a screen already gone. The client id is set in the context, so
    // editing stops because of the page and not for want of an id.
    runDialogAction(DialogAction::createContact, c, links, nullptr);
    runDialogAction(DialogAction::editContact, c, links, nullptr);
    EXPECT_EQ(opened, 0);
    // A colleague was chosen, which would normally close the dialog screen, but the page is gone
    // and the result must be dropped.
    transferDone(MessengerPopResult { MessengerPopAction::TransferDialog, QStringLiteral("vr-1"), QString() });
    EXPECT_FALSE(closedWith);
}

// The formatted number is for reading and the copied one is for pasting elsewhere, so the plus,
// spaces, brackets and dashes are all removed: "+38 (050) 111-22-33" becomes 380501112233.
TEST(DialogTitle, PhoneLineShowsTheDisplayFormAndCopiesOnlyTheDigits)
{
    Screen screen;
    // Created under the page, so that the notice about copying has a navigator above it to appear
    // in.
    auto *title
        = new DialogTitleWidget(QStringLiteral("Oksana Petrenko"), QStringLiteral("+38 (050) 111-22-33"), screen.page);
    title->show();
    EXPECT_EQ(title->title(), "Oksana Petrenko");
    ASSERT_NE(title->phoneLine(), nullptr);
    title->phoneLine()->copyNumber();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "380501112233");
    // Lets pending events run before the snack bar is looked for.
    QApplication::processEvents();
    SnackBarHost *host = screen.navigator->snackBarHost();
    ASSERT_TRUE(host->isShowing());
    EXPECT_EQ(host->current()->message, "Number copied to clipboard");

    // With no phone there is no phone line at all, so callers must check phoneLine for null before
    // using it.
    DialogTitleWidget noPhone(QStringLiteral("Visitor"), std::nullopt);
    EXPECT_EQ(noPhone.phoneLine(), nullptr);
}

// Both buttons share one counter, so a final count of 1 shows that the click on the disabled one
// was ignored.
TEST(CrmButton, GreyAndInertWithoutEntities)
{
    int pressed = 0;
    CrmButtonWidget disabled([&] { ++pressed; }, false);
    EXPECT_FALSE(disabled.isEnabled());
    disabled.click();
    CrmButtonWidget enabled([&] { ++pressed; }, true);
    EXPECT_EQ(enabled.toolTip(), "CRM");
    enabled.click();
    EXPECT_EQ(pressed, 1);
}

// One list records the requests of three strips in the order they are clicked, and a single
// comparison at the end checks content, order and that nothing was sent twice.
TEST(DialogBottomStrip, EachStripSendsItsRequest)
{
    QList<QString> sent;
    DialogStripLinks links;
    links.requestContactDetails = [&] { sent.append("details"); };
    // The link receives the finished sentence, not a language code, so the choice of text is made
    // inside the widget.
    links.requestPhoneNumber = [&](const QString &sentence) { sent.append(sentence); };
    links.createEntityInCrm = [&] { sent.append("crm"); };

    DialogStripInputs details;
    details.integrationName = QStringLiteral("chat");
    details.needIntroduce = true;
    DialogBottomWidget detailsStrip(details, links);
    ASSERT_EQ(detailsStrip.strip(), DialogStrip::requestContactDetails);
    detailsStrip.bar()->click();

    DialogStripInputs phone;
    phone.integrationName = QStringLiteral("telegram");
    phone.fio = QStringLiteral("Oksana");
    DialogBottomWidget phoneStrip(phone, links);
    ASSERT_EQ(phoneStrip.strip(), DialogStrip::requestPhoneNumber);
    // The phone request goes out only after a language is picked, so this strip is driven through
    // its menu and not by clicking the bar.
    std::unique_ptr<QMenu> menu(phoneStrip.buildLanguageMenu());
    QList<QString> options;
    for (QAction *action : menu->actions())
        options.append(action->text());
    EXPECT_EQ(options, (QList<QString> { "English", "Ukrainian", "Bulgarian", "Russian" }));
    menu->actions()[2]->trigger(); // Bulgarian sends the English sentence
    // Ukrainian is picked second, after Bulgarian, so its sentence comes after the English one in
    // the expected list.
    menu->actions()[1]->trigger();

    DialogStripInputs crm;
    crm.integrationName = QStringLiteral("viber");
    crm.phone = QStringLiteral("+380501112233");
    crm.crmIntegrationEnabled = true;
    DialogBottomWidget crmStrip(crm, links);
    ASSERT_EQ(crmStrip.strip(), DialogStrip::sendDataToCrm);
    crmStrip.bar()->click();

    EXPECT_EQ(sent,
        (QList<QString> { "details", "Please, press the button in the chat menu to share your contact info",
            QString::fromUtf8("Будь ласка, натисніть на кнопку в меню чату, щоб поділитися "
                              "вашими контактними даними"),
            "crm" }));

    // Starts from the strip that offered the hand-off and changes one flag, so the empty result is
    // due to that flag. The widget then asks for no space, which keeps a gap from appearing under
    // the header.
    DialogStripInputs none = crm;
    none.disableRequestContactsDataToCRM = true;
    DialogBottomWidget empty(none, links);
    EXPECT_EQ(empty.strip(), DialogStrip::none);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
}

// The widget creates a button for each entity whatever its link is. The scheme is checked when the
// link is opened, so the three clicks lead to two opened addresses.
TEST(DialogBottomStrip, EntityButtonsOpenTheirLinksThroughTheOneOpener)
{
    QList<QUrl> opened;
    // The opener is shared by the whole process, and this one writes to a local list. It must be
    // reset before the test returns, or a later open would use a list that no longer exists.
    UrlOpener::setOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    DialogStripInputs in;
    in.integrationName = QStringLiteral("telegram");
    in.phone = QStringLiteral("+380501112233");
    in.crmStripOn = true;
    // The entity with the unsupported scheme sits in the middle, so the one after it also shows
    // that a rejected link does not stop the others.
    in.crmEntity = QList<CRMEntity> { CRMEntityLead(QStringLiteral("https://crm.example/lead/7")),
        CRMEntityDeal(QStringLiteral("javascript:alert(1)")),
        CRMEntityContact(QStringLiteral("https://crm.example/contact/9")) };
    // Empty links are enough here, because entity buttons go to the opener and not through
    // DialogStripLinks.
    DialogBottomWidget strip(in, {});
    ASSERT_EQ(strip.strip(), DialogStrip::crmEntities);
    ASSERT_EQ(strip.entityButtons().size(), 3);
    EXPECT_EQ(strip.entityButtons()[0]->text(), "Lead");
    EXPECT_EQ(strip.entityButtons()[2]->text(), "Contact");
    for (QPushButton *button : strip.entityButtons())
        button->click();
    UrlOpener::setOpener({});
    // A link of another scheme never reaches the system.
    EXPECT_EQ(opened,
        (QList<QUrl> { QUrl(QStringLiteral("https://crm.example/lead/7")),
            QUrl(QStringLiteral("https://crm.example/contact/9")) }));
}

// The SMS view is driven through its own actions menu, with links that record what they receive.
// The state changes in steps: first no dialog, then the call limit, then a newly saved client.
TEST(SmsChatActionsMenu, ItemsWithoutADialogAndTheCallLimit)
{
    Screen screen;
    QList<SMSMessengerDialogChatEvent> sent;
    auto *view = new SMSMessengerDialogChatView(
        QStringLiteral("+380501112233"), [&](SMSMessengerDialogChatEvent e) { sent.append(std::move(e)); });
    screen.navigator->push(view, QStringLiteral("/sms"));
    // Read through the link each time a call is chosen, so changing this variable later lifts the
    // limit without building the view again.
    int calls = 5;
    QList<QString> log;
    DialogActionLinks links;
    links.liveCallCount = [&] { return calls; };
    links.addVoipEvent = [&](const CallTheNumberVoipEvent &e) { log.append("call " + e.number); };
    links.openCallScreen = [&](const QString &) { log.append("screen"); };
    // Reports the client as saved at once, which makes the view send its reload event before
    // choose returns.
    links.openClientCreate = [&](const CreateContactPageClientActionArgs &a, std::function<void(bool)> saved) {
        // The flag is written as a number, so the expected "create 1" means that saving starts out
        // disabled here, unlike in the ordinary dialog's create action.
        log.append(QStringLiteral("create %1").arg(a.initialSaveDisabled));
        saved(true);
    };
    links.openInsight = [&](const QString &, const QString &) { log.append("insight"); };
    view->setActionLinks(links, QStringLiteral("GA1.2.9"));

    // No dialog is set in this state, which is what turns off the last two entries and changes the
    // info label.
    SMSMessengerDialogChatLoadedState state;
    state.currentUser
        = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("vr-1"), QStringLiteral("Manager") });
    state.clientUser = std::make_shared<const ChatUser>(ChatUser { QStringLiteral("id"), QString() });
    view->render(state);
    ASSERT_NE(view->actionsMenu(), nullptr);
    std::unique_ptr<QMenu> menu(view->actionsMenu()->buildMenu());
    QList<QString> labels;
    for (QAction *action : menu->actions())
        labels.append(action->text() + (action->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(labels,
        (QList<QString> {
            "Call", "Create contact", "Add to existing", "No vistrel info (off)", "Transfer dialog (off)" }));
    // Disabled entries cannot be chosen.
    view->actionsMenu()->choose(SmsDialogAction::vistrelInfo);
    EXPECT_TRUE(log.isEmpty());

    // Five calls: refused with the alert.
    view->actionsMenu()->choose(SmsDialogAction::call);
    // A refused call leaves no trace in the log: neither the event nor the call screen went out,
    // only the alert is shown.
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(screen.navigator->snackBarHost()->isShowing());
    EXPECT_EQ(screen.navigator->snackBarHost()->current()->message, "You have reached maximum active calls");
    // The limit is reached at five, so with four live calls a fifth is still allowed. The event is
    // sent before the screen opens.
    calls = 4;
    view->actionsMenu()->choose(SmsDialogAction::call);
    EXPECT_EQ(log, (QList<QString> { "call +380501112233", "screen" }));

    // A saved new client reloads the chat.
    log.clear();
    // Dropping earlier events lets the size check below count only what saving the client caused.
    sent.clear();
    view->actionsMenu()->choose(SmsDialogAction::createContact);
    EXPECT_EQ(log, (QList<QString> { "create 1" }));
    ASSERT_EQ(sent.size(), 1);
    // The reload uses the number the view was created with.
    EXPECT_EQ(std::get<SMSMessengerDialogChatLoadEvent>(sent[0]).phone, "+380501112233");
}

// The actions come back as a plain list in display order, so the indexes below carry meaning: with
// the CRM button present the order is CRM, close, menu, and without it the list starts at close.
TEST(DialogHeaderActions, CrmButtonOnlyWithAnExternalCrmThenCloseAndMenu)
{
    int toggled = 0;
    int closed = 0;
    QList<int> chosen;
    DialogHeaderActionsArgs args;
    args.hasCrmEntities = true;
    args.toggleCrmStrip = [&] { ++toggled; };
    args.closeDialog = [&] { ++closed; };
    // Asked for through a callback, so the menu follows the dialog's current state and not the one
    // at the time the header was built.
    args.menuInputs = [] { return DialogMenuInputs { QString(), std::nullopt, false, true, true, false }; };
    args.onChosen = [&](int value) { chosen.append(value); };

    QList<QWidget *> without = dialogHeaderActions(args);
    ASSERT_EQ(without.size(), 2);
    // The widgets were given no parent, so the test has to delete them. The second call builds a
    // new set.
    qDeleteAll(without);

    args.crmIntegrationExists = true;
    QList<QWidget *> with = dialogHeaderActions(args);
    ASSERT_EQ(with.size(), 3);
    auto *crm = qobject_cast<CrmButtonWidget *>(with[0]);
    ASSERT_NE(crm, nullptr);
    crm->click();
    EXPECT_EQ(toggled, 1);
    // The close button is a plain tool button with no class of its own to check, so it is found by
    // position between the other two.
    static_cast<QToolButton *>(with[1])->click();
    EXPECT_EQ(closed, 1);
    auto *menu = qobject_cast<DialogActionsMenuButton *>(with[2]);
    ASSERT_NE(menu, nullptr);
    // No phone, both CRM flags: the CRM hand-off is offered in the menu.
    menu->choose(DialogAction::sendClientDataToCrm);
    EXPECT_EQ(chosen, (QList<int> { DialogAction::sendClientDataToCrm }));
    qDeleteAll(with);
}
