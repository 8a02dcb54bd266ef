/*
 * Builds the page of one client and carries out what its buttons, rows and menu ask for. The
 * constructor makes the frame and the menu once, while fill() makes the part that depends on the
 * client and runs again from showClient(). Button presses work on the client held in m_args, row
 * taps on the direction their row was built with. Removal takes the longest path: askToRemove()
 * shows the dialog, removeConfirmed() subscribes to the contact book and then sends the event, and
 * the next error or loaded state decides whether the page stays or is popped.
 */
#include "bloc/contact_page/contact_page_client_view.h"

#include "app/app_logs.h"
#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_page/contact_page_view.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "services/helpers/uri_helper.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/round_icon_button.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/url_opener.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/scroll_bar_widget.h"
#include "ui/widgets/simple_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

constexpr double kAvatarSize = 100;
constexpr double kButtonSize = 42;
constexpr double kButtonIconSize = 20;
constexpr int kButtonsRowWidth = 320;
constexpr double kDialogButtonWidth = 160;

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    // HexArgb writes the colour as #AARRGGBB, so its alpha reaches the style sheet; the default
    // name() would drop it.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::black12().name(QColor::HexArgb)));
    return line;
}

QLabel *centredLarge(const QString &text)
{
    auto *label = new QLabel(text);
    // Names come from client data, so plain text keeps something like "<b>" visible as typed
    // instead of letting the label read it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(qRound(styles::getFontSizeLarge()));
    label->setFont(font);
    return label;
}

// The name is lowered before the lookup and raised after it, so "Work" and "WORK" both look up the
// key "work", and the translated title is shown in capitals.
QString upperTitle(const QString &name)
{
    return translate(name.toLower()).toUpper();
}

} // namespace

// The switch has no default, so a compiler that warns about unhandled enum values points here when
// a kind is added. Until it gets a case, such a kind falls through to none and its row ignores
// taps.
ClientDirectionAction clientDirectionAction(ClientContactType type)
{
    switch (type) {
    case ClientContactType::phone:
        return ClientDirectionAction::call;
    case ClientContactType::email:
        return ClientDirectionAction::mail;
    case ClientContactType::messenger:
        return ClientDirectionAction::openLink;
    case ClientContactType::unknown:
        break;
    }
    return ClientDirectionAction::none;
}

// Phones are copied in their cleared form, not as the spaced text the row shows; the other kinds
// are copied exactly as stored.
QString clientDirectionCopiedText(const ClientContact &direction)
{
    return direction.type == ClientContactType::phone ? TransformerHelper::clearedPhoneNumber(direction.value)
                                                      : direction.value;
}

// Returns a translation key, not text for the screen: copyDirection() passes it through
// translate().
QString clientDirectionCopiedNotice(ClientContactType type)
{
    switch (type) {
    case ClientContactType::phone:
        return QStringLiteral("Number copied to clipboard");
    case ClientContactType::email:
        return QStringLiteral("Email copied to clipboard");
    case ClientContactType::messenger:
        return QStringLiteral("Link copied to clipboard");
    case ClientContactType::unknown:
        break;
    }
    return QStringLiteral("Contact copied to clipboard");
}

QString clientCallScreenNumber(const QString &value)
{
    return checkNumberIsSip(value) ? value : TransformerHelper::clearedPhoneNumber(value);
}

ContactPageClientView::ContactPageClientView(
    ContactPageClientArgs args, CallActions *calls, ContactBookBloc *book, Openers openers, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_calls(calls)
    , m_book(book)
    , m_openers(std::move(openers))
{
    setObjectName(QStringLiteral("ContactPageClientView"));
    // Taken from m_args because the args parameter has already been moved from by the time the
    // body runs.
    const Client &client = m_args.client;
    auto *body = new QWidget;
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    // Needs m_bodyLayout, which must therefore exist by now. It does not touch m_page, so the body
    // can be filled before the page that wraps it is made.
    fill();

    m_page = new SimplePage(new ScrollBarWidget(body), QStringLiteral("Contact Info"), {}, this);
    // With an external CRM there is no menu at all, so m_menuButton stays null and the bar above
    // the page is left out as well.
    if (!m_args.crmIntegrationExists) {
        auto *menuButton = new QToolButton(m_page);
        menuButton->setObjectName(QStringLiteral("clientMenu"));
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                                 "QToolButton::menu-indicator { image: none; }"));
        // InstantPopup opens the menu on the press itself; the button has no action of its own to
        // trigger.
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(menuButton);
        menu->setStyleSheet(QStringLiteral("QMenu { background: white; }"));
        QAction *edit
            = menu->addAction(AppIcons::popupMenuActionIcon(QStringLiteral("edit")), translate("Edit contact"));
        connect(edit, &QAction::triggered, this, &ContactPageClientView::editContact);
        // The removal event carries the client's id, so the entry is offered only for a client
        // that has one.
        if (client.id) {
            QAction *remove
                = menu->addAction(AppIcons::popupMenuActionIcon(QStringLiteral("delete")), translate("Remove contact"));
            connect(remove, &QAction::triggered, this, &ContactPageClientView::askToRemove);
        }
        menuButton->setMenu(menu);
        m_menuButton = menuButton;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_menuButton) {
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(0, 0, 8, 0);
        bar->addStretch(1);
        bar->addWidget(m_menuButton);
        layout->addLayout(bar);
    }
    layout->addWidget(m_page, 1);
}

// Only the body is rebuilt; the frame, the title and the menu made in the constructor stay as they
// are.
void ContactPageClientView::showClient(const Client &client)
{
    m_args.client = client;
    fill();
}

// Drops the old content widget, builds a new one from m_args.client and points m_rows and the
// three button members at the new children. Pointers taken earlier from rows(), smsButton() and
// the like must not be kept across a call.
void ContactPageClientView::fill()
{
    // The client's part of the page, built again for a changed client.
    if (m_content) {
        m_bodyLayout->removeWidget(m_content);
        m_content->hide();
        // Deletion waits for the event loop, as the call may come from a handler of a button or
        // row inside this very widget. Hiding it first keeps the old and new content from showing
        // together in the meantime.
        m_content->deleteLater();
        m_content = nullptr;
    }
    // The rows are children of the old content and go with it, so the list must not keep their
    // pointers.
    m_rows.clear();
    const Client &client = m_args.client;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);
    column->addWidget(new Avatar(client.fullName, client.photo, kAvatarSize, client.isImportedFromPhone,
                          QColor::fromRgba(AppColors::lightGreen)),
        0, Qt::AlignHCenter);
    column->addSpacing(12);
    QLabel *name = centredLarge(client.fullName);
    name->setObjectName(QStringLiteral("name"));
    column->addWidget(name);
    const QString organisations = client.organizations.getNames();
    // A client without organisations gets no label, which avoids an empty line under the name.
    if (!organisations.isEmpty()) {
        QLabel *orgs = centredLarge(organisations);
        orgs->setObjectName(QStringLiteral("organizations"));
        column->addWidget(orgs);
    }
    column->addSpacing(12);

    // SMS, Call and the visitor insight.
    const bool hasPhone = client.hasPhone();
    // An id that is present but empty counts as no visitor, the same test pressInsight() makes
    // before it opens anything.
    const bool hasVisitor = client.googleClientId && !client.googleClientId->isEmpty();
    const QColor grey = QColor::fromRgba(AppColors::grey);
    auto *buttons = new QWidget;
    buttons->setMaximumWidth(kButtonsRowWidth);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    // Grey only marks a button as having nothing to work on; it stays clickable, and the press
    // methods check the client again. That is how a tap on a grey SMS or Call button can still
    // explain itself with an alert.
    auto makeButton = [&](const char *objectName, const QString &icon, const QColor &background, const char *tip,
                          std::function<void()> press) {
        // The padding centres the icon: (42 - 20) / 2 leaves 11 on each side, and 11 + 20 + 11
        // gives the 42 of the button.
        auto *button = new RoundIconButton(std::move(press), icon, QColor(Qt::white), background, kButtonIconSize,
            (kButtonSize - kButtonIconSize) / 2, kButtonSize, kButtonSize);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setToolTip(translate(tip));
        row->addWidget(button, 0, Qt::AlignHCenter);
        return button;
    };
    m_sms = makeButton("sms", AppIcons::popupMenuIconPath(QStringLiteral("send_message")),
        hasPhone ? QColor::fromRgba(AppColors::avatarBackground).darker(160) : grey,
        hasPhone ? "Send SMS" : "Contact has no number", [this] { pressSms(); });
    m_call = makeButton("call", AppIcons::kitIconPath(QStringLiteral("phone")),
        hasPhone ? QColor::fromRgba(AppColors::primary) : grey, hasPhone ? "Call" : "Contact has no number",
        [this] { pressCall(); });
    m_insight = makeButton("insight", AppIcons::popupMenuIconPath(QStringLiteral("vistrel_info")),
        hasVisitor ? QColor::fromRgba(AppColors::avatarBackground) : grey,
        hasVisitor ? "Vistrel info" : "No vistrel info", [this] { pressInsight(); });
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    // The directions by kind.
    const int length = styles::getEllipsisContactLength();
    // Fixes the order on the page: phones, then emails, then messengers, each in the order of its
    // own list. A kind with an empty list adds nothing, not even a divider.
    for (const QList<ClientContact> *kind :
        { &client.contactDirections.phones, &client.contactDirections.emails, &client.contactDirections.messengers }) {
        for (const ClientContact &direction : *kind) {
            column->addWidget(divider());
            const QString shown = direction.type == ClientContactType::phone
                ? TransformerHelper::prettyDirectionTransformer(direction.value)
                : direction.value;
            // The row shows the shortened text, while its tooltip gets the full one, so a long
            // address can still be read.
            auto *line = new ContactPageRow(
                QString(), upperTitle(direction.name), StrHelper::ellipsis(length, shown), shown, content);
            // The handlers get their own copy: the loop's reference points into m_args.client,
            // which showClient() may replace while a handler is still to run.
            const ClientContact d = direction;
            connect(line, &ContactPageRow::tapped, this, [this, d] { tapDirection(d); });
            connect(line, &ContactPageRow::longPressed, this, [this, d] {
                QPointer<ContactPageClientView> guard(this);
                // A zero timer puts the copy off until control is back in the event loop, after
                // the row has finished emitting its signal.
                QTimer::singleShot(0, this, [guard, d] {
                    if (guard)
                        guard->copyDirection(d);
                });
            });
            column->addWidget(line);
            m_rows.append(line);
        }
    }
    column->addStretch(1);
    m_bodyLayout->addWidget(content);
    m_content = content;
}

ContactPageClientView *ContactPageClientView::route(
    const ContactPageClientArgs &args, QWidget *context, CallActions *calls, ContactBookBloc *book, Openers openers)
{
    // The navigator is looked up before the page is made, so the failing path has no parentless
    // widget to dispose of. Callers must expect null here.
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        log.w("ContactPageClientView", QStringLiteral("route: no navigator"));
        return nullptr;
    }
    auto *page = new ContactPageClientView(args, calls, book, std::move(openers));
    navigator->push(page, QStringLiteral("ContactPageClientView"));
    return page;
}

void ContactPageClientView::pressSms()
{
    const std::optional<ClientContact> main = m_args.client.mainContact();
    // Both tests are needed: hasPhone() guards the alert's meaning, and main is dereferenced
    // below.
    if (!m_args.client.hasPhone() || !main) {
        SnackBarAlert::show(this, translate("Contact has no number"));
        return;
    }
    if (!m_openers.sms) {
        log.d(this, QStringLiteral("pressSms: no SMS chat to open"));
        return;
    }
    // A client without a visitor id is passed on as an empty string, since this callback takes a
    // plain QString.
    m_openers.sms(main->value, m_args.client.googleClientId.value_or(QString()));
}

void ContactPageClientView::pressCall()
{
    const std::optional<ClientContact> main = m_args.client.mainContact();
    if (!m_args.client.hasPhone() || !main) {
        SnackBarAlert::show(this, translate("Contact has no number"));
        return;
    }
    call(main->value);
}

// Shared by the Call button and by taps on phone rows, so the limit on live calls holds for both.
void ContactPageClientView::call(const QString &value)
{
    // The test is >=, so a call is refused as soon as the count equals the maximum. Without a call
    // object there is nothing to count, and only the call screen is opened.
    if (m_calls && m_calls->liveCallCount() >= CallActions::maxActiveCalls) {
        SnackBarAlert::show(this, translate("You have reached maximum active calls"));
        return;
    }
    if (m_calls)
        m_calls->callClient(m_args.client, value);
    if (m_openers.callScreen)
        m_openers.callScreen(clientCallScreenNumber(value));
}

// Unlike SMS and Call, a press without a visitor id ends silently; the button's tooltip is what
// tells the user.
void ContactPageClientView::pressInsight()
{
    const Client &client = m_args.client;
    if (!client.googleClientId || client.googleClientId->isEmpty())
        return;
    if (!m_openers.insight) {
        log.d(this, QStringLiteral("pressInsight: no insight page to open"));
        return;
    }
    const std::optional<ClientContact> main = client.mainContact();
    // Number and id stay unset when the client lacks them, so the receiver can tell "none" from an
    // empty text. An id of 7 is handed over as "7".
    std::optional<QString> number;
    if (main)
        number = main->value;
    std::optional<QString> id;
    if (client.id)
        id = QString::number(*client.id);
    m_openers.insight(*client.googleClientId, number, id, client.leadId, client.externalId);
}

void ContactPageClientView::tapDirection(const ClientContact &direction)
{
    // The failure handler may run after the page has been closed, so it holds a guarded pointer
    // instead of this.
    QPointer<ContactPageClientView> guard(this);
    auto onFailure = [guard](const QString &message) {
        if (guard)
            SnackBarAlert::show(guard, message);
    };
    switch (clientDirectionAction(direction.type)) {
    case ClientDirectionAction::call:
        call(direction.value);
        break;
    case ClientDirectionAction::mail:
        UriHelper::mailTo(direction.value, onFailure);
        break;
    case ClientDirectionAction::openLink:
        UrlOpener::launch(this, direction.value);
        break;
    case ClientDirectionAction::none:
        break;
    }
}

void ContactPageClientView::copyDirection(const ClientContact &direction)
{
    QGuiApplication::clipboard()->setText(clientDirectionCopiedText(direction));
    SnackBarInfo::show(this, translate(clientDirectionCopiedNotice(direction.type)));
}

void ContactPageClientView::editContact()
{
    EditContactPageClientActionArgs args;
    // Only the id is handed over, not the client's fields. It is copied as an optional, so a
    // client without an id reaches the editor with none.
    args.id = m_args.client.id;
    args.crmIntegrationExists = m_args.crmIntegrationExists;
    args.initialSaveDisabled = false;
    if (!m_openers.editor) {
        log.d(this, QStringLiteral("editContact: no editor to open"));
        return;
    }
    m_openers.editor(args);
}

void ContactPageClientView::askToRemove()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto *dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("removeContactDialog"));
    // The selector names the frame, so the white background and the rounded corners do not spread
    // to the label and buttons inside. It has to match the object name set above.
    dialog->setStyleSheet(QStringLiteral("#removeContactDialog { background: white; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    QLabel *title = centredLarge(translate("Delete contact?"));
    column->addWidget(title);
    auto *buttons = new QHBoxLayout;
    QPointer<ContactPageClientView> self(this);
    QPointer<QFrame> dialogGuard(dialog);
    // Shared by both buttons. The guard makes a second press harmless once the dialog is gone, and
    // the route is found through the dialog itself, not through the page.
    auto closeDialog = [dialogGuard] {
        if (dialogGuard)
            if (Navigator *n = Navigator::of(dialogGuard))
                n->closeRouteOf(dialogGuard);
    };
    auto *yes = new PrimaryButton(
        translate("Yes"),
        [self, closeDialog] {
            // The dialog is closed before the removal starts, so that the pop() after a successful
            // removal is meant for the page and not for the dialog above it.
            closeDialog();
            if (self)
                self->removeConfirmed();
        },
        kDialogButtonWidth);
    yes->setObjectName(QStringLiteral("yes"));
    auto *no = new CancelButton(translate("No"), closeDialog, kDialogButtonWidth);
    no->setObjectName(QStringLiteral("no"));
    buttons->addWidget(yes);
    buttons->addWidget(no);
    column->addLayout(buttons);
    navigator->showDialog(dialog);
}

void ContactPageClientView::removeConfirmed()
{
    if (!m_book || !m_args.client.id)
        return;
    // The page stays until the service answers: a refusal keeps the client on
    // screen with the service's message; a removal returns to the list.
    QPointer<ContactPageClientView> self(this);
    // This child object stands for the one subscription: deleting it ends the listening, and it
    // also goes when the page is destroyed.
    auto *watch = new QObject(this);
    m_book->subscribe(watch, [self, watch](const ContactBookState &state) {
        if (!self)
            return;
        // Error and loaded states end the wait; any other state, such as one in between, is passed
        // over and the subscription lives on.
        if (const auto *error = std::get_if<ContactBookErrorState>(&state)) {
            SnackBarAlert::show(self, error->message);
            watch->deleteLater();
        } else if (std::holds_alternative<ContactBookLoadedState>(state)) {
            // Released before the pop, because popping may destroy the page and this child with
            // it. deleteLater() is used since the callback belonging to the object is still
            // running.
            watch->deleteLater();
            if (Navigator *navigator = Navigator::of(self); navigator && navigator->canPop())
                navigator->pop();
        }
    });
    // Sent only after subscribing, so an answer that comes at once is not missed.
    m_book->add(ContactBookMiniCrmRemoveContactEvent { *m_args.client.id });
}

} // namespace telvana
