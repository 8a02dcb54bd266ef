/*
 * Adds a title, header actions, a bottom strip, attachments, media handling and menu actions to a
 * chat screen. decorateDialogChat() attaches one DialogChatExtras object to the screen; it
 * subscribes to the chat's state object, and render() turns each state into plain input structs,
 * replacing a widget only when its inputs changed. User actions travel the other way, as events
 * sent through a guarded function or as calls to the action links. Those links come from a shared
 * set, to which dialog chats and SMS chats each add their own. Most callbacks can run after the
 * screen has gone, so they hold guarded pointers and then do nothing.
 */
#include "shell/dialog_chat_extras.h"

#include "app/app_logs.h"
#include "bloc/contact_book/components/add_contact_to_existing_modal_bottom_sheet.h"
#include "bloc/contact_book/components/transfer_dialod_modal_bottom_sheet.h"
#include "bloc/contact_book/contact_book_modes.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "bloc/messenger/messenger_view.h"
#include "bloc/messenger_dialog_chat/components/dialog_bottom_widget.h"
#include "bloc/messenger_dialog_chat/components/media_popup_dialog.h"
#include "bloc/messenger_dialog_chat/components/on_tap_media_widget.h"
#include "bloc/messenger_dialog_chat/components/qor_drop_region_widget.h"
#include "bloc/messenger_dialog_chat/components/templates_sheet.h"
#include "repositories/events_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/repository_registry.h"
#include "shell/caller_insight_route.h"
#include "shell/client_screens.h"
#include "ui/buttons/close_dialog_button.h"
#include "ui/navigator/navigator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <tuple>

namespace telvana
{

namespace
{

// Null for every state but the loaded one. The result points into the given state, so it must not
// be kept past the next assignment to that state.
const MessengerDialogLoadedState *loadedOf(const MessengerDialogState &state)
{
    return std::get_if<MessengerDialogLoadedState>(&state);
}

// The two file types list the same fields in different orders: path, name, size here and name,
// size, path in pickedFiles(). Both use positional initialisation, so a changed member order has
// to be followed here.
QList<PlatformFile> platformFiles(const QList<PickedFile> &files)
{
    QList<PlatformFile> out;
    for (const PickedFile &file : files)
        out.append(PlatformFile { file.path, file.name, file.size, {} });
    return out;
}

QList<PickedFile> pickedFiles(const QList<PlatformFile> &files)
{
    QList<PickedFile> out;
    for (const PlatformFile &file : files)
        out.append(PickedFile { file.name, file.size, file.path });
    return out;
}

// Decides whether render() may keep the current strip. A field added to DialogStripInputs has to
// be added to both sides, or a change in it alone would leave the old strip on screen.
bool sameStrip(const DialogStripInputs &a, const DialogStripInputs &b)
{
    return std::tie(a.crmEntity, a.crmStripOn, a.isSuccessRequestContactDetails, a.needIntroduce, a.fio, a.phone,
               a.integrationName, a.disableRequestContactsDataToCRM, a.crmIntegrationEnabled)
        == std::tie(b.crmEntity, b.crmStripOn, b.isSuccessRequestContactDetails, b.needIntroduce, b.fio, b.phone,
            b.integrationName, b.disableRequestContactsDataToCRM, b.crmIntegrationEnabled);
}

// Does the same for the title: a field missing from this comparison would not refresh it.
bool sameTitle(const DialogTitleInputs &a, const DialogTitleInputs &b)
{
    return std::tie(a.loaded, a.miniCrmClientName, a.crmIntegrationExists, a.chatFio, a.chatPhone, a.dialogName)
        == std::tie(b.loaded, b.miniCrmClientName, b.crmIntegrationExists, b.chatFio, b.chatPhone, b.dialogName);
}

// Adds an event to the screen's chat state object while it is open.
std::function<void(const MessengerDialogEvent &)> sendTo(MessengerDialogChatView *screen)
{
    // The state object is looked up once, here, and then watched by the guarded pointer. Events
    // are dropped without notice if the screen had none, or once it is closed or deleted.
    QPointer<MessengerDialogChatBloc> bloc(screen->bloc());
    return [bloc](const MessengerDialogEvent &event) {
        if (bloc && !bloc->isClosed())
            bloc->add(event);
    };
}

// The extras of one screen; a child of the screen, so it goes with it.
class DialogChatExtras : public QObject
{
public:
    DialogChatExtras(MessengerDialogChatView *screen, DialogChatExtrasDeps deps)
        : QObject(screen)
        , m_screen(screen)
        , m_deps(std::move(deps))
        , m_send(sendTo(screen))
        , m_transferComment(new SearchTextController(this))
    {
        setObjectName(QStringLiteral("dialogChatExtras"));
        // Has to come before the first render() below, because the strip takes its CRM link from
        // m_links.
        m_links = dialogChatActionLinks(screen, m_deps);
        if (m_deps.transferSheet || m_deps.book) {
            // The screen's own comment field for the hand-over sheet.
            const auto transferSheet = m_deps.transferSheet;
            ContactBookSheetScope scope { m_deps.book, m_deps.calls, clientLinks() };
            // The links can be copied out through installedDialogChatLinks() and outlive this
            // object, so this function captures guarded pointers and copies rather than `this`.
            QPointer<SearchTextController> comment(m_transferComment);
            QPointer<MessengerDialogChatView> mounted(screen);
            m_links.openTransferSheet = [mounted, transferSheet, scope, comment](const ModalBottomSheet &sheet,
                                            std::function<void(std::optional<MessengerPopResult>)> done) {
                if (!mounted)
                    return;
                // Translates the sheet's answer into the chat's result. Closing the sheet without
                // a choice is reported as an empty optional, so the caller hears of both outcomes.
                auto closed = [done](const std::optional<TransferDialog> &transfer) {
                    if (!done)
                        return;
                    if (!transfer) {
                        done(std::nullopt);
                        return;
                    }
                    done(MessengerPopResult {
                        MessengerPopAction::TransferDialog, transfer->toManagerId, transfer->message });
                };
                // A sheet supplied by the caller replaces the standard one and does not receive
                // the comment field or the contact book scope.
                if (transferSheet)
                    transferSheet(mounted, sheet, closed);
                else
                    transferDialodModalBottomSheet(mounted, sheet, comment, scope, closed);
            };
        }

        screen->closeButton()->hide(); // the header's own close button takes its place
        // These handlers capture `this` unguarded: the screen holds them, and this object is the
        // screen's child.
        screen->setConversationWrapper([this](QWidget *conversation) { return wrapConversation(conversation); });
        screen->setAttachHandler([this] { openAttachSheet(); });
        screen->setMediaPopupOpener([this](MessengerIntegrations channel) { openMediaPopup(channel); });
        screen->setMediaTapHandler([this](const ChatMedia &media) { tapMedia(media); });
        // The current state is rendered by hand after subscribing, so the decorations do not wait
        // for the next change. Without a state object the loading state stands in, which still
        // gives the screen a title.
        if (MessengerDialogChatBloc *bloc = screen->bloc()) {
            bloc->subscribe(this, [this](const MessengerDialogState &state) { render(state); });
            render(bloc->state());
        } else {
            render(MessengerDialogLoadingState {});
        }
    }

    void render(const MessengerDialogState &state)
    {
        // Kept because the callbacks below read the latest state, and because render(m_state) is
        // how a local change, such as the strip toggle or a newly opened sheet, is brought to the
        // screen.
        m_state = state;
        const MessengerDialogArgs &args = m_screen->args();

        // A state that only adds messages yields equal inputs, so the title widget stays as it is.
        // On the first render m_title is empty and the widget is always made.
        const DialogTitleInputs title = dialogTitleInputs(state, args);
        if (!m_title || !sameTitle(*m_title, title)) {
            m_title = title;
            m_screen->setTitleWidget(new DialogTitleWidget(dialogTitleText(title), dialogTitlePhone(title)));
        }

        const MessengerDialogLoadedState *loaded = loadedOf(state);
        // Holds whether a CRM integration exists and whether the chat has a CRM entity. A first
        // loaded state with neither gives {false, false}, which equals m_header's initial value;
        // m_headerShown is what gets the header built in that case.
        const std::pair<bool, bool> header { args.user.crmIntegrationExists, loaded && loaded->crmEntity.has_value() };
        if (loaded && (!m_headerShown || m_header != header)) {
            m_header = header;
            m_headerShown = true;
            m_screen->setHeaderActions(buildHeaderActions(header.second));
        }

        const DialogStripInputs strip = dialogStripInputs(state, args, m_crmStripOn);
        const bool shows = loaded && chooseDialogStrip(strip) != DialogStrip::none;
        // Rebuilds when the strip appears or disappears, or when its inputs change while it is
        // visible. Changes while it is hidden are ignored, since its next appearance builds it
        // from fresh inputs anyway. A null widget takes the strip away.
        if (shows != m_stripShown || (shows && !sameStrip(strip, m_strip))) {
            m_strip = strip;
            m_stripShown = shows;
            m_screen->setBottomStrip(shows ? new DialogBottomWidget(strip, stripLinks()) : nullptr);
        }

        // An open sheet or pop-up is told of every state. An empty optional stands for a chat that
        // is not loaded, which differs from a loaded chat with no templates or files.
        if (m_templates)
            m_templates->render(loaded ? std::optional<TemplatesSheetState>(
                                    TemplatesSheetState { loaded->templates, loaded->isLoadingTemplates })
                                       : std::nullopt);
        if (m_popup)
            m_popup->render(loaded ? std::optional<MediaPopupState>(
                                MediaPopupState { pickedFiles(loaded->files), loaded->isFileSizeExceeded })
                                   : std::nullopt);
    }

private:
    ClientRowLinks clientLinks() const
    {
        // Without a registry there are no event and client repositories to point at, so the rows
        // get no links at all.
        if (!m_deps.registry)
            return {};
        ClientScreens screens;
        screens.book = m_deps.book;
        screens.calls = m_deps.calls;
        screens.events = &m_deps.registry->eventsRepository();
        screens.miniCrm = &m_deps.registry->miniCrmRepository();
        screens.voip = m_deps.voip;
        screens.callScreen = m_deps.openCallScreen;
        screens.openSms = m_deps.openSms;
        screens.registry = m_deps.registry;
        return clientRowLinks(screens);
    }

    QWidget *buildHeaderActions(bool hasCrmEntities)
    {
        DialogHeaderActionsArgs header;
        header.crmIntegrationExists = m_screen->args().user.crmIntegrationExists;
        header.hasCrmEntities = hasCrmEntities;
        // Rendering the same state again is enough: crmStripOn is one of the fields sameStrip()
        // compares, so flipping it leads to a new decision about the strip.
        header.toggleCrmStrip = [this] {
            m_crmStripOn = !m_crmStripOn;
            m_screen->setCrmStripShown(m_crmStripOn);
            render(m_state);
        };
        QPointer<MessengerDialogChatView> screen(m_screen);
        header.closeDialog = [screen] {
            if (screen)
                screen->askToClose();
        };
        // Read when the menu asks, not when the header is built. A phone number that arrives later
        // therefore reaches the menu, although it does not cause the header to be rebuilt.
        header.menuInputs = [this] { return dialogMenuInputs(m_state, m_screen->args()); };
        header.onChosen = [this](int value) { runDialogAction(value, actionsContext(), m_links, m_screen); };
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("dialogHeaderActions"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (QWidget *action : dialogHeaderActions(header))
            layout->addWidget(action);
        return row;
    }

    // Gathers what a chosen menu action needs, at the moment of the choice. Before the chat has
    // loaded, the phone and client id keep their defaults and the dialog is identified by the
    // screen's arguments.
    DialogActionsContext actionsContext() const
    {
        const MessengerDialogArgs &args = m_screen->args();
        DialogActionsContext context;
        if (const MessengerDialogLoadedState *loaded = loadedOf(m_state)) {
            context.phone = loaded->dialog.phone;
            if (loaded->clientMiniCrm)
                context.clientId = loaded->clientMiniCrm->id;
            // The loaded dialog may carry an empty id, and the id from the list entry then takes
            // its place: with "" loaded and "17" in the arguments, the context gets "17".
            context.dialogId = loaded->dialog.dialogId.isEmpty() ? args.dialog.id : loaded->dialog.dialogId;
        } else {
            context.dialogId = args.dialog.id;
        }
        context.title = m_title ? dialogTitleText(*m_title) : args.dialog.dialogName();
        context.googleClientId = args.dialog.googleClientId;
        context.crmIntegrationExists = args.user.crmIntegrationExists;
        context.projectId = args.user.id;
        context.stateObject = m_screen->bloc();
        return context;
    }

    DialogStripLinks stripLinks() const
    {
        DialogStripLinks links;
        const auto send = m_send;
        links.requestContactDetails = [send] { send(MessengerDialogRequestContactDetailsEvent {}); };
        links.requestPhoneNumber
            = [send](const QString &sentence) { send(MessengerDialogRequestPhoneNumberEvent { sentence }); };
        // The strip's button and the menu share one function, so both send the same event.
        links.createEntityInCrm = m_links.createEntityInCrm;
        return links;
    }

    // The screen has to use the returned widget: it is the conversation itself for channels that
    // take no drops, and otherwise a drop region built around it.
    QWidget *wrapConversation(QWidget *conversation)
    {
        const MessengerIntegrations channel = m_screen->args().dialog.integration();
        if (!channelTakesDrops(channel))
            return conversation;
        QPointer<MessengerDialogChatView> screen(m_screen);
        auto *region = new QORDropRegion(conversation, channel, [screen](const QList<PickedFile> &files) {
            if (screen)
                screen->addFiles(platformFiles(files), AttachmentsType::files);
        });
        region->setObjectName(QStringLiteral("dialogDropRegion"));
        return region;
    }

    void openAttachSheet()
    {
        QPointer<DialogChatExtras> self(this);
        showAttachSourceSheet(m_screen, [self](std::optional<AttachmentsType> source) {
            // The answer comes later, when the extras may be gone, and it is empty if no source
            // was chosen. Every source other than templates leads to the file picker.
            if (!self || !source)
                return;
            if (*source == AttachmentsType::templates)
                self->openTemplates();
            else
                self->pickFiles();
        });
    }

    void pickFiles()
    {
        QPointer<MessengerDialogChatView> screen(m_screen);
        pickFilesForChannel(m_screen, m_screen->args().dialog.integration(), [screen](const QList<PickedFile> &files) {
            if (screen && !files.isEmpty())
                screen->addFiles(platformFiles(files), AttachmentsType::files);
        });
    }

    void openTemplates()
    {
        // Allows one sheet at a time. The guarded pointer turns null when the sheet is deleted,
        // and a new one can then open.
        if (m_templates)
            return;
        QPointer<MessengerDialogChatView> screen(m_screen);
        const auto send = m_send;
        m_templates = showTemplatesSheet(m_screen, [screen, send](std::optional<QString> chosen) {
            if (!screen || !chosen)
                return;
            // The template is merged with what the user has already typed, not simply put in its
            // place.
            QTextDocument *input = screen->input();
            input->setPlainText(inputWithTemplate(input->toPlainText(), *chosen));
            send(MessengerDialogUseTemplatesEvent { true });
        });
        m_send(MessengerDialogLoadTemplatesEvent {});
        // Gives the new sheet the state already known, so that it does not stay blank until the
        // load event produces another one.
        render(m_state);
    }

    void openMediaPopup(MessengerIntegrations channel)
    {
        Navigator *navigator = Navigator::of(m_screen);
        if (!navigator) {
            // With no navigator there is nowhere to show the pop-up, so the screen is told at once
            // that it has closed, just as it is after a real one.
            m_screen->mediaPopupClosed();
            return;
        }
        QPointer<MessengerDialogChatView> screen(m_screen);
        QPointer<DialogChatExtras> self(this);
        const auto send = m_send;
        MediaPopupDialog::Links links;
        links.add = [self] {
            if (self)
                self->pickFiles();
        };
        links.close = [self] {
            if (self)
                self->closeMediaPopup();
        };
        links.send = [self, send](const QList<PickedFile> &files) {
            if (!self)
                return;
            const MessengerDialogLoadedState *loaded = loadedOf(self->m_state);
            // The state's files: what the pop-up shows is what goes out.
            send(MessengerDialogSendMediaMessageEvent { loaded ? loaded->files : platformFiles(files) });
            // The send event has to be added before closing: the pop-up's destruction adds
            // MessengerDialogMediaPopupClosedEvent, which lets go of the chosen files.
            self->closeMediaPopup();
        };
        links.drop = [screen](const QList<PickedFile> &files) {
            if (screen)
                screen->addFiles(platformFiles(files), AttachmentsType::files);
        };
        // The index counts in the list the pop-up was last given, which render() builds in the
        // order of the state's files.
        links.remove = [send](int index) { send(MessengerDialogFileRemovedEvent { index }); };
        auto *popup = new MediaPopupDialog(channel, std::move(links));
        popup->setObjectName(QStringLiteral("dialogMediaPopup"));
        // Set before render(m_state) below, so the pop-up has its files by the time the navigator
        // shows it.
        m_popup = popup;
        // However it goes (close, send, a tap beside it), the chosen files go with it.
        connect(popup, &QObject::destroyed, this, [this, send] {
            // Emitted while the pop-up is half gone: nothing may render it any more.
            m_popup = nullptr;
            m_screen->mediaPopupClosed();
            send(MessengerDialogMediaPopupClosedEvent {});
        });
        render(m_state);
        navigator->showDialog(popup);
    }

    void closeMediaPopup()
    {
        if (!m_popup)
            return;
        // Closing the route is the normal way. If no navigator holds the pop-up it is deleted
        // directly, and later rather than now because this can run from one of its own callbacks.
        // Either way the destroyed handler does the clean-up.
        Navigator *navigator = Navigator::of(m_popup);
        if (!navigator || !navigator->closeRouteOf(m_popup))
            m_popup->deleteLater();
    }

    // The dialog's record of a medium of the conversation: the chat list
    // names it by its id.
    std::optional<MessengerDialogMedia> dialogMediaFor(const ChatMedia &media) const
    {
        const MessengerDialogLoadedState *loaded = loadedOf(m_state);
        if (!loaded || !media.customProperties.is_object())
            return std::nullopt;
        const auto id = media.customProperties.find("mediaId");
        // Media without a text id is converted from its own data. An id that no message carries
        // ends in an empty result instead, and the tap then does nothing.
        if (id == media.customProperties.end() || !id->is_string())
            return dialogMediaOf(media);
        const QString mediaId = QString::fromStdString(id->get<std::string>());
        for (const MessengerDialogChatMessage &message : loaded->dialog.messages)
            if (message.media)
                for (const MessengerDialogMedia &item : *message.media)
                    if (item.id == mediaId)
                        return item;
        return std::nullopt;
    }

    void tapMedia(const ChatMedia &media)
    {
        const std::optional<MessengerDialogMedia> item = dialogMediaFor(media);
        if (!item)
            return;
        ChatMedia tapped = media;
        if (!tapped.customProperties.is_object())
            tapped.customProperties = Json::object();
        // Puts the dialog's full record into the copy, under the key "media", so that it travels
        // with the tapped item.
        tapped.customProperties["media"] = item->toJson();
        const auto send = m_send;
        const MessengerDialogMedia record = *item; // the state's own record, not a copy read back
        MediaTapLinks links;
        // The functions ignore the medium handed to them and send the captured record. It is
        // captured by value because a new state may have replaced the list by the time they are
        // called.
        links.cancelDownload
            = [send, record](const MessengerDialogMedia &) { send(MessengerDialogCancelDownloadEvent { record }); };
        links.download
            = [send, record](const MessengerDialogMedia &) { send(MessengerDialogDownloadFileEvent { record }); };
        links.reload = [send] { send(MessengerDialogLoadEvent {}); };
        onTapMedia(m_screen, tapped, links);
    }

public:
    const DialogActionLinks &links() const { return m_links; }

private:
    // Also this object's parent, which is why a plain pointer is enough inside the class.
    // Callbacks that may outlive both use a guarded copy.
    MessengerDialogChatView *m_screen;
    DialogChatExtrasDeps m_deps;
    std::function<void(const MessengerDialogEvent &)> m_send;
    SearchTextController *m_transferComment;
    DialogActionLinks m_links;
    MessengerDialogState m_state = MessengerDialogLoadingState {};
    std::optional<DialogTitleInputs> m_title;
    bool m_headerShown = false;
    std::pair<bool, bool> m_header { false, false };
    bool m_stripShown = false;
    DialogStripInputs m_strip;
    bool m_crmStripOn = false;
    QPointer<TemplatesSheet> m_templates;
    QPointer<MediaPopupDialog> m_popup;
};

} // namespace

// The arguments supply what is known from the start; the chat's own fields are filled only from a
// loaded state and otherwise keep their defaults. The menu and title inputs below follow the same
// pattern.
DialogStripInputs dialogStripInputs(const MessengerDialogState &state, const MessengerDialogArgs &args, bool crmStripOn)
{
    DialogStripInputs in;
    in.integrationName = args.dialog.integrationName;
    in.crmStripOn = crmStripOn;
    in.disableRequestContactsDataToCRM = args.user.disableRequestContactsDataToCRM;
    in.crmIntegrationEnabled = args.user.crmIntegrationEnabled;
    if (const MessengerDialogLoadedState *loaded = loadedOf(state)) {
        in.crmEntity = loaded->crmEntity;
        in.isSuccessRequestContactDetails = loaded->isSuccessRequestContactDetails;
        in.needIntroduce = loaded->dialog.needIntroduce;
        in.fio = loaded->dialog.fio;
        in.phone = loaded->dialog.phone;
    }
    return in;
}

DialogMenuInputs dialogMenuInputs(const MessengerDialogState &state, const MessengerDialogArgs &args)
{
    DialogMenuInputs in;
    in.crmIntegrationExists = args.user.crmIntegrationExists;
    in.crmIntegrationEnabled = args.user.crmIntegrationEnabled;
    in.disableRequestContactsDataToCRM = args.user.disableRequestContactsDataToCRM;
    if (const MessengerDialogLoadedState *loaded = loadedOf(state)) {
        in.phone = loaded->dialog.phone;
        if (loaded->clientMiniCrm)
            in.clientId = loaded->clientMiniCrm->id;
        // True only for a loaded chat: channel "chat" with an empty name gives true, while the
        // same chat still loading, or one with a name, gives false.
        in.unnamedWebChat = args.dialog.integrationName == u"chat" && loaded->dialog.fio.isEmpty();
    }
    return in;
}

DialogTitleInputs dialogTitleInputs(const MessengerDialogState &state, const MessengerDialogArgs &args)
{
    DialogTitleInputs in;
    in.crmIntegrationExists = args.user.crmIntegrationExists;
    in.dialogName = args.dialog.dialogName();
    if (const MessengerDialogLoadedState *loaded = loadedOf(state)) {
        // Lets the title tell a chat that has not loaded from a loaded one whose name and phone
        // are empty, as the two would otherwise look alike.
        in.loaded = true;
        if (loaded->clientMiniCrm)
            in.miniCrmClientName = loaded->clientMiniCrm->fullName;
        in.chatFio = loaded->dialog.fio;
        in.chatPhone = loaded->dialog.phone;
    }
    return in;
}

namespace
{

// The links every chat's menu shares (dialog chat and SMS chat): the call,
// the insight page, the client editor and the add-to-existing sheet.
DialogActionLinks sharedChatActionLinks(QPointer<QWidget> mounted, const DialogChatExtrasDeps &deps)
{
    DialogActionLinks links;
    links.addVoipEvent = voipEventLink(deps.voip);
    QPointer<VoIPBloc> voipGuard(deps.voip);
    // Counts at the time of the call, and gives 0 when there was no VoIP object or it has been
    // deleted.
    links.liveCallCount = [voipGuard] { return voipGuard ? int(voipGuard->state().calls->size()) : 0; };
    links.openCallScreen = deps.openCallScreen;
    RepositoryRegistry *registry = deps.registry;
    // Without a registry the insight and client editor links stay empty functions. Calling an
    // empty std::function throws, so they have to be tested first.
    if (registry) {
        links.openInsight = [mounted, registry](const QString &googleClientId, const QString &number) {
            if (!mounted)
                return;
            // An empty number is turned into an absent one: "" becomes std::nullopt, and any other
            // text is passed on as it is.
            openCallerInsightPage(Navigator::of(mounted), InsideInfoDeps::fromRegistry(*registry),
                InsideInfoArgs { googleClientId, number.isEmpty() ? std::nullopt : std::optional<QString>(number) });
        };
        VoIPBloc *voip = deps.voip;
        // One function serves both creating and editing, since the argument type accepts either.
        // `saved` is called with true after a save and is not called at all if the editor is left
        // without one.
        auto editor
            = [mounted, registry, voip](const AnyContactPageClientActionArgs &args, std::function<void(bool)> saved) {
                  if (!mounted)
                      return;
                  ContactPageClientActionView *view = ContactPageClientActionView::route(
                      args, mounted, registry->eventsRepository(), registry->miniCrmRepository(), voip);
                  // The view may be null, in which case nothing is connected. With the view as
                  // context, the connection goes when the view does.
                  if (view && saved)
                      QObject::connect(
                          view, &ContactPageClientActionView::saved, view, [saved](const Client &) { saved(true); });
              };
        links.openClientCreate = [editor](const CreateContactPageClientActionArgs &args,
                                     std::function<void(bool)> saved) { editor(args, std::move(saved)); };
        links.openClientEdit = [editor](const EditContactPageClientActionArgs &args, std::function<void(bool)> saved) {
            editor(args, std::move(saved));
        };
    }
    if (deps.book) {
        ClientScreens screens;
        screens.book = deps.book;
        screens.calls = deps.calls;
        screens.voip = deps.voip;
        screens.callScreen = deps.openCallScreen;
        screens.openSms = deps.openSms;
        screens.registry = registry;
        if (registry) {
            screens.events = &registry->eventsRepository();
            screens.miniCrm = &registry->miniCrmRepository();
        }
        const ContactBookSheetScope scope { deps.book, deps.calls, clientRowLinks(screens) };
        links.openAddToExisting = [mounted, scope](const ModalBottomSheet &sheet, std::function<void()> closed) {
            if (mounted)
                addContactToExistingModalBottomSheet(mounted, sheet, scope, std::move(closed));
        };
    }
    return links;
}

} // namespace

// Extends the shared links for an SMS page with the transfer sheet, when there is a contact book,
// and with the caller's way of handing over a result.
DialogActionLinks smsChatActionLinks(QWidget *page, const DialogChatExtrasDeps &deps)
{
    QPointer<QWidget> mounted(page);
    DialogActionLinks links = sharedChatActionLinks(mounted, deps);
    if (deps.book) {
        ClientScreens screens;
        screens.book = deps.book;
        screens.calls = deps.calls;
        screens.voip = deps.voip;
        screens.callScreen = deps.openCallScreen;
        screens.openSms = deps.openSms;
        screens.registry = deps.registry;
        if (deps.registry) {
            screens.events = &deps.registry->eventsRepository();
            screens.miniCrm = &deps.registry->miniCrmRepository();
        }
        const ContactBookSheetScope scope { deps.book, deps.calls, clientRowLinks(screens) };
        // A std::function copies its captures when it is copied. Sharing the guarded pointer lets
        // all copies of this link use one comment field instead of making one each.
        auto comment = std::make_shared<QPointer<SearchTextController>>();
        links.openTransferSheet = [mounted, scope, comment](const ModalBottomSheet &sheet,
                                      std::function<void(std::optional<MessengerPopResult>)> done) {
            if (!mounted)
                return;
            // Made when the sheet first opens, and owned by the page. The guarded pointer starts
            // out null and becomes null again if the field is deleted.
            if (!*comment)
                *comment = new SearchTextController(mounted);
            transferDialodModalBottomSheet(
                mounted, sheet, *comment, scope, [done](const std::optional<TransferDialog> &transfer) {
                    if (!done)
                        return;
                    if (!transfer)
                        done(std::nullopt);
                    else
                        done(MessengerPopResult {
                            MessengerPopAction::TransferDialog, transfer->toManagerId, transfer->message });
                });
        };
    }
    // May be an empty function when the caller gave none, so it needs the same test before a call.
    links.closeWithResult = deps.smsHandOver;
    return links;
}

DialogActionLinks dialogChatActionLinks(MessengerDialogChatView *screen, const DialogChatExtrasDeps &deps)
{
    QPointer<MessengerDialogChatView> mounted(screen);
    DialogActionLinks links = sharedChatActionLinks(QPointer<QWidget>(screen), deps);
    const auto send = sendTo(screen);
    // Copied when the links are made, so it does not follow later changes. The phone is the
    // exception: it is taken from the loaded state when the action runs, and from this copy only
    // if the chat has not loaded.
    const MessengerDialog dialog = screen->args().dialog;
    links.createEntityInCrm = [send, mounted, dialog] {
        if (!mounted || !mounted->bloc())
            return;
        const auto *loaded = std::get_if<MessengerDialogLoadedState>(&mounted->bloc()->state());
        send(MessengerDialogCreateEntityInCRMEvent { dialog, loaded ? loaded->dialog.phone : dialog.phone });
    };
    links.closeWithResult = [mounted](const MessengerPopResult &result) {
        if (mounted)
            mounted->finish(result);
    };
    return links;
}

std::optional<DialogActionLinks> installedDialogChatLinks(const MessengerDialogChatView *screen)
{
    if (!screen)
        return std::nullopt;
    // The class has no Q_OBJECT macro, so Qt's own casts and child searches cannot single it out,
    // and dynamic_cast is used. The caller receives a copy of the links, or nothing if the screen
    // was not decorated.
    for (QObject *child : screen->children())
        if (const auto *extras = dynamic_cast<const DialogChatExtras *>(child))
            return extras->links();
    return std::nullopt;
}

void decorateDialogChat(MessengerDialogChatView *screen, const DialogChatExtrasDeps &deps)
{
    if (!screen)
        return;
    // The screen owns the new object as its parent. Each call makes another one, with its own
    // subscription and handlers, so a screen is to be decorated once.
    new DialogChatExtras(screen, deps);
}

void renderDecoratedDialogChat(MessengerDialogChatView *screen, const MessengerDialogState &state)
{
    if (!screen)
        return;
    // The state is handed straight to the screen and then to its extras. It does not pass through
    // the state object, so no subscription would bring it to the extras.
    screen->render(state);
    for (QObject *child : screen->children())
        if (auto *extras = dynamic_cast<DialogChatExtras *>(child))
            extras->render(state);
}

void installDialogChatExtras(MessengerView &list, DialogChatExtrasDeps deps)
{
    // The decorator keeps its own copy of the dependencies and uses it for each chat screen it is
    // given. The pointers in that copy are not owned, so what they point at has to stay alive as
    // long as chats can be opened.
    list.setDialogChatDecorator(
        [deps = std::move(deps)](MessengerDialogChatView *screen) { decorateDialogChat(screen, deps); });
}

} // namespace telvana
