/*
 * Builds the parts of a dialog's header (title with phone, CRM button, close button, actions menu)
 * and carries out the values the menu reports. The menu button asks for its entries at each
 * opening and hands the chosen number to a callback; runDialogAction or runSmsDialogAction turns
 * that number into calls through DialogActionLinks. The two menus number their values differently,
 * so a value must go to the function of the menu it came from. Editors and sheets can report back
 * long after they were opened, so the screen is held in a QPointer and checked before it is used.
 */
#include "bloc/messenger_dialog_chat/components/dialog_header_widget.h"

#include "app/app_logs.h"
#include "bloc/messenger_dialog_chat/components/dialog_style_widget.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/buttons/close_dialog_button.h"
#include "ui/buttons/tile/tile_buttons.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

using dialog_style::colour;
using dialog_style::sized;
using dialog_style::tintedIcon;

constexpr int kLongPressMs = 500;
constexpr int kTitleSideInset = 10;
constexpr int kCrmIconSize = 18;
constexpr int kMoreIconSize = 24;
constexpr int kMenuIconHeight = 28;
constexpr int kHeaderMenuEntryHeight = 48;
const char *const kCrmGlyph = "assets/images/qor_icons/59416.svg";

// Only writes the log line; the caller has to skip the action itself. The name is read as Latin-1,
// so pass the plain member name of the link.
void unset(const char *what)
{
    log.w("DialogActions", QStringLiteral("%1: nothing is linked").arg(QLatin1String(what)));
}

// Opens the hand-over sheet; a colleague chosen there ends the screen (if it
// is still shown) with the hand-over result.
void openTransferSheetThenClose(
    const DialogActionLinks &links, const ModalBottomSheet &sheet, QPointer<QWidget> mounted)
{
    // The close link is copied because the sheet may report after the caller's `links` reference
    // has ended.
    const auto close = links.closeWithResult;
    links.openTransferSheet(sheet, [mounted, close](std::optional<MessengerPopResult> result) {
        // A sheet closed without a choice, a result with another action, or a screen destroyed
        // meanwhile all end here, so the close link never runs for a screen that has gone.
        if (!result || result->action != MessengerPopAction::TransferDialog || !mounted)
            return;
        if (close)
            close(*result);
    });
}

} // namespace

// Bases are initialised before members, so the label's text is made from `phone` before it is
// moved into m_phone. m_phone keeps the number as it was given, and copyNumber works from that,
// not from the display form.
HeaderUserPhoneNumber::HeaderUserPhoneNumber(QString phone, QWidget *parent)
    : QLabel(TransformerHelper::prettyDirectionTransformer(phone), parent)
    , m_phone(std::move(phone))
{
    setObjectName(QStringLiteral("headerUserPhoneNumber"));
    setFont(sized(font(), styles::getFontSizeMedium()));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, AppColors::black60());
    setPalette(palette);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Single shot, so one hold copies once; a repeating timer would copy again every 500 ms while
    // the button stays down.
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, &HeaderUserPhoneNumber::copyNumber);
}

void HeaderUserPhoneNumber::copyNumber()
{
    QGuiApplication::clipboard()->setText(TransformerHelper::clearedPhoneNumber(m_phone));
    // The message is shown on a later turn of the event loop, after the timer handler or other
    // caller has returned. The label is the timer's context object, so destroying the label
    // cancels the message.
    QPointer<HeaderUserPhoneNumber> guarded(this);
    QTimer::singleShot(0, this, [guarded] {
        if (guarded)
            SnackBarInfo::show(guarded, translate("Number copied to clipboard"));
    });
}

// Starts the count that ends in copyNumber unless a release stops it: a 200 ms click copies
// nothing, a 600 ms hold copies at 500 ms. The base class must still get the event, or selecting
// text with the mouse would stop working.
void HeaderUserPhoneNumber::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_longPress.start();
    QLabel::mousePressEvent(event);
}

// Stops the count for any button; once the timer has fired, this has no effect.
void HeaderUserPhoneNumber::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress.stop();
    QLabel::mouseReleaseEvent(event);
}

// The stretches above and below keep the block vertically centred with or without the phone line.
// Without a phone m_phone stays null, so callers of phoneLine() must check it.
DialogTitleWidget::DialogTitleWidget(const QString &title, const std::optional<QString> &phone, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dialogTitle"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kTitleSideInset, 0, kTitleSideInset, 0);
    column->setSpacing(0);
    column->addStretch(1);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dialogTitleText"));
    m_title->setFont(sized(m_title->font(), styles::getFontSizeLarge()));
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->setToolTip(title);
    // The ignored width hint lets the layout make the label narrower than its text. Otherwise a
    // long title would force the header wider and resizeEvent would have nothing to shorten.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setMinimumWidth(0);
    // Kept apart from the label, whose text resizeEvent replaces with a shortened form.
    m_fullTitle = title;
    m_title->setText(title);
    column->addWidget(m_title);
    if (phone) {
        m_phone = new HeaderUserPhoneNumber(*phone, this);
        column->addWidget(m_phone);
    }
    column->addStretch(1);
}

QString DialogTitleWidget::title() const
{
    return m_fullTitle;
}

// Shortens from m_fullTitle each time, so letters come back when the bar grows; shortening the
// label's current text would lose them for good.
void DialogTitleWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // One line: a title wider than the bar ends in an ellipsis (the tooltip has it whole).
    m_title->setText(m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, m_title->width()));
}

// Colour, cursor and click connection are all fixed here from `enabled`, so a change of the chat's
// CRM state needs a new button.
CrmButtonWidget::CrmButtonWidget(std::function<void()> onPressed, bool enabled, QWidget *parent)
    : QToolButton(parent)
    , m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("crmButton"));
    setToolTip(QStringLiteral("CRM"));
    setAutoRaise(true);
    // The icon area is 18 + 6 = 24 px wide and 18 px high, while the glyph itself is made 18 px
    // square.
    setIconSize(QSize(kCrmIconSize + 6, kCrmIconSize));
    const QColor color = enabled ? QColor::fromRgba(AppColors::primary) : QColor::fromRgba(AppColors::grey);
    setIcon(tintedIcon(QString::fromLatin1(kCrmGlyph), kCrmIconSize, color));
    setEnabled(enabled);
    if (enabled) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QToolButton::clicked, this, [this] {
            if (m_onPressed)
                m_onPressed();
        });
    }
}

DialogActionsMenuButton::DialogActionsMenuButton(
    std::function<QList<DialogActionItem>()> items, std::function<void(int)> onChosen, QWidget *parent)
    : QToolButton(parent)
    , m_items(std::move(items))
    , m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("dialogActionsMenu"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(kMoreIconSize, kMoreIconSize));
    setIcon(tintedIcon(
        AppIcons::kitIconPath(QStringLiteral("more_vert")), kMoreIconSize, QColor::fromRgba(AppColors::primary)));
    connect(this, &QToolButton::clicked, this, [this] {
        // The button is the menu's parent, so without delete-on-close each opening would leave one
        // more menu alive until the button goes.
        QMenu *menu = buildMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Lines up the right edges and opens below the button: with a button 32 px wide and a menu
        // 200 px wide, x is 32 - 200 = -168 and y is the button's height.
        menu->popup(mapToGlobal(QPoint(width() - menu->sizeHint().width(), height())));
    });
}

// Makes a new menu from the entries of this moment. Delete-on-close is set by the click handler,
// not here, so a menu fetched by another caller lives until that caller deletes it or the button
// goes.
QMenu *DialogActionsMenuButton::buildMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("dialogActionsPopup"));
    // Rows get a minimum height of 48 - 4 = 44 px.
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: white; } QMenu::item { min-height: %1px; padding: 0 16px 0 8px; }"
                       "QMenu::item:disabled { color: rgba(0,0,0,97); } QMenu::icon { padding-right: 20px; }")
            .arg(kHeaderMenuEntryHeight - 4));
    QFont font = menu->font();
    font.setPointSizeF(styles::getFontSizeMedium());
    menu->setFont(font);
    for (const DialogActionItem &item : currentItems()) {
        QAction *action = menu->addAction(
            tintedIcon(AppIcons::popupMenuIconPath(item.icon), kMenuIconHeight, QColor::fromRgba(AppColors::grey)),
            translate(item.label));
        action->setData(item.value);
        action->setEnabled(item.enabled);
        // Copied because the handler outlives `item`, which refers into a list that ends with the
        // loop.
        const int value = item.value;
        connect(action, &QAction::triggered, this, [this, value] {
            if (m_onChosen)
                m_onChosen(value);
        });
    }
    menu->setMinimumWidth(0);
    return menu;
}

// Asks for the entries again, so what counts is whether the value is enabled now, not when a menu
// was last opened. It stops at the first match, so the callback runs once at most.
void DialogActionsMenuButton::choose(int value)
{
    for (const DialogActionItem &item : currentItems()) {
        if (item.value == value && item.enabled) {
            if (m_onChosen)
                m_onChosen(value);
            return;
        }
    }
}

// The widgets are made here without a parent, so the receiver has to place them in a layout or
// otherwise own them.
QList<QWidget *> dialogHeaderActions(const DialogHeaderActionsArgs &args)
{
    QList<QWidget *> actions;
    if (args.crmIntegrationExists)
        actions << new CrmButtonWidget(args.toggleCrmStrip, args.hasCrmEntities);
    actions << new CloseDialogButton(args.closeDialog);
    // Copied into the lambda, as the button outlives `args`. An empty function gives a menu
    // without entries.
    const auto inputs = args.menuInputs;
    actions << new DialogActionsMenuButton(
        [inputs] { return inputs ? dialogActionItems(inputs()) : QList<DialogActionItem> {}; }, args.onChosen);
    return actions;
}

// The pointer clears itself when the state object is destroyed, after which events are dropped
// without a log line. The returned function is non-empty even for a null `voip`, so it does not
// count as an unset link.
std::function<void(const CallTheNumberVoipEvent &)> voipEventLink(VoIPBloc *voip)
{
    QPointer<VoIPBloc> guarded(voip);
    return [guarded](const CallTheNumberVoipEvent &event) {
        if (guarded)
            guarded->add(event);
    };
}

// Links are checked at the moment of use, and a value outside DialogAction does nothing.
void runDialogAction(int value, const DialogActionsContext &context, const DialogActionLinks &links, QWidget *screen)
{
    QPointer<QWidget> mounted(screen);
    switch (value) {
    case DialogAction::vistrelInfo:
        if (links.openInsight)
            links.openInsight(context.googleClientId, context.phone);
        else
            unset("openInsight");
        return;
    case DialogAction::createContact: {
        if (!mounted)
            return;
        if (!links.openClientCreate) {
            unset("openClientCreate");
            return;
        }
        // An empty visitor id is passed on as no value, so the template can tell "no visitor" from
        // an id.
        std::optional<QString> visitor;
        if (!context.googleClientId.isEmpty())
            visitor = context.googleClientId;
        CreateContactPageClientActionArgs args;
        args.crmIntegrationExists = context.crmIntegrationExists;
        args.callerBloc = context.stateObject;
        args.initialSaveDisabled = false;
        args.client = Client::newClientFromTemplate(
            TileAddButton::newPhoneContact(context.phone), context.title, visitor, context.projectId);
        // The empty callback means nothing is done here after a save, unlike in
        // runSmsDialogAction, which reloads the chat.
        links.openClientCreate(args, {});
        return;
    }
    case DialogAction::addToExisting:
        if (links.openAddToExisting)
            links.openAddToExisting(ModalBottomSheet { context.phone, context.stateObject, std::nullopt }, {});
        else
            unset("openAddToExisting");
        return;
    case DialogAction::editContact: {
        if (!mounted)
            return;
        // A missing client id takes the same way out as a missing link, so the log line names
        // openClientEdit in both cases.
        if (!links.openClientEdit || !context.clientId) {
            unset("openClientEdit");
            return;
        }
        EditContactPageClientActionArgs args;
        args.id = context.clientId;
        args.number = context.phone;
        args.crmIntegrationExists = context.crmIntegrationExists;
        args.callerBloc = context.stateObject;
        args.initialSaveDisabled = false;
        links.openClientEdit(args, {});
        return;
    }
    case DialogAction::call:
        // The dialog's menu makes no check of the number of live calls.
        if (links.addVoipEvent)
            links.addVoipEvent(CallTheNumberVoipEvent { context.phone, QString(), ExtendedCallTypes::outgoing });
        else
            unset("addVoipEvent");
        if (links.openCallScreen)
            links.openCallScreen(context.phone);
        return;
    case DialogAction::sendClientDataToCrm:
        if (links.createEntityInCrm)
            links.createEntityInCrm();
        else
            unset("createEntityInCrm");
        return;
    case DialogAction::transferDialog: {
        if (!links.openTransferSheet) {
            unset("openTransferSheet");
            return;
        }
        // Here the sheet also gets the dialog id, which the add-to-existing action leaves out.
        openTransferSheetThenClose(
            links, ModalBottomSheet { context.phone, context.stateObject, context.dialogId }, mounted);
        return;
    }
    default:
        return;
    }
}

// Uses the SMS numbering: 1 is a call here but createContact in runDialogAction.
void runSmsDialogAction(int value, const SmsActionsContext &context, const DialogActionLinks &links, QWidget *screen,
    std::function<void()> reload)
{
    QPointer<QWidget> mounted(screen);
    // Shared by the editors and the add-to-existing sheet. It holds `reload` by copy and does
    // nothing once the screen is gone.
    auto reloadIfShown = [mounted, reload] {
        if (mounted && reload)
            reload();
    };
    switch (value) {
    case SmsDialogAction::vistrelInfo:
        // Needs both an open dialog and a visitor id; lacking either is a normal state of the
        // chat, so nothing is logged.
        if (!context.dialogId || context.googleClientId.isEmpty())
            return;
        // The open dialog's number comes first, and the number the chat was opened with stands in
        // when there is none.
        if (links.openInsight)
            links.openInsight(context.googleClientId, context.dialogPhone.value_or(context.phone));
        else
            unset("openInsight");
        return;
    case SmsDialogAction::call:
        // With 4 live calls a fifth may start; with 5 the user gets the alert and neither the
        // event nor the call screen follows. No limit applies when the count link is empty.
        if (links.liveCallCount && links.liveCallCount() >= 5) {
            if (mounted)
                SnackBarAlert::show(mounted, translate("You have reached maximum active calls"));
            return;
        }
        if (links.addVoipEvent)
            links.addVoipEvent(CallTheNumberVoipEvent { context.phone, QString(), ExtendedCallTypes::outgoing });
        else
            unset("addVoipEvent");
        if (links.openCallScreen)
            links.openCallScreen(context.phone);
        return;
    case SmsDialogAction::createContact: {
        if (!links.openClientCreate) {
            unset("openClientCreate");
            return;
        }
        std::optional<QString> visitor;
        if (!context.googleClientId.isEmpty())
            visitor = context.googleClientId;
        CreateContactPageClientActionArgs args;
        args.crmIntegrationExists = context.crmIntegrationExists;
        args.initialSaveDisabled = true;
        args.callerBloc = context.stateObject;
        args.client = Client::newClientFromTemplate(
            TileAddButton::newPhoneContact(context.phone), QString(), visitor, context.projectId);
        // Closing the editor without saving changes nothing, so only a save loads the chat again.
        links.openClientCreate(args, [reloadIfShown](bool saved) {
            if (saved)
                reloadIfShown();
        });
        return;
    }
    case SmsDialogAction::addToExisting:
        if (!links.openAddToExisting) {
            unset("openAddToExisting");
            return;
        }
        // This callback carries no result, so the chat reloads at each close of the sheet, whether
        // or not a client was chosen.
        links.openAddToExisting(ModalBottomSheet { context.phone, context.stateObject, std::nullopt }, reloadIfShown);
        return;
    case SmsDialogAction::editContact: {
        if (!links.openClientEdit || !context.clientId) {
            unset("openClientEdit");
            return;
        }
        EditContactPageClientActionArgs args;
        args.crmIntegrationExists = context.crmIntegrationExists;
        args.initialSaveDisabled = false;
        args.callerBloc = context.stateObject;
        args.id = context.clientId;
        args.number = context.phone;
        links.openClientEdit(args, [reloadIfShown](bool saved) {
            if (saved)
                reloadIfShown();
        });
        return;
    }
    case SmsDialogAction::transferDialog: {
        // A hand-over needs an open dialog, so this comes before the link check and leaves no log
        // line.
        if (!context.dialogId)
            return;
        if (!links.openTransferSheet) {
            unset("openTransferSheet");
            return;
        }
        openTransferSheetThenClose(
            links, ModalBottomSheet { context.phone, context.stateObject, context.dialogId }, mounted);
        return;
    }
    default:
        return;
    }
}

} // namespace telvana
