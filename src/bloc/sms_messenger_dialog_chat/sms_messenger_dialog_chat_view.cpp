/*
 * Draws the SMS chat from the latest state and turns what the user does into events for the
 * dispatch sink. Each new state goes through render, which rebuilds the app bar and then swaps the
 * body, or updates the chat in place if one is already shown. Sent text is first judged by
 * decideSmsSend: it goes out at once, or a sheet over the conversation asks for the sender number.
 * The typed text lives in the view itself, outside the body, so it outlasts the widgets that edit
 * it.
 */
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"

#include "app/env.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_send_rule.h"
#include "bloc/sms_messenger_dialog_chat/sms_number_bottom_widget.h"
#include "chat/chat_view.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/buttons/close_dialog_button.h"
#include "ui/buttons/custom_button.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/dialog_appbar.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

QFont scaled(QFont font, double pointSize)
{
    font.setPointSizeF(pointSize);
    return font;
}

constexpr int kDialogButtonWidth = 160;

} // namespace

SmsNumberButton::SmsNumberButton(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("smsNumberButton"));
    // Drawn at twice its size for sharp edges on high-density screens.
    setIcon(SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("sms_number")), QSize(36, 36), AppColors::black85()));
    setIconSize(QSize(18, 18));
    setToolTip(translate("Sent to"));
    setAccessibleName(translate("Sent to"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
}

SmsSenderSheet::SmsSenderSheet(
    const QList<SMSMessengerNumber> &numbers, std::function<void(const SMSMessengerNumber &)> onChosen, QWidget *parent)
    : QWidget(parent)
    , m_numbers(numbers)
    , m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("smsSenderSheet"));
    // The sheet draws its own background in paintEvent, so a style must not fill the corners
    // outside the rounded shape.
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 4, 0);
    auto *title = new QLabel(translate("Send SMS from number:"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(scaled(title->font(), styles::getFontSizeLarge()));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("smsSenderClose"));
    close->setIcon(
        SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("close")), QSize(40, 40), AppColors::black60()));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(translate("Close"));
    close->setAccessibleName(translate("Close"));
    connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
    m_close = close;
    // The close control's width on both sides keeps the title centred.
    header->addSpacing(close->sizeHint().width());
    header->addWidget(title, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The entries on the sheet's white, like the rounded top painted below.
    QPalette white = scroll->palette();
    white.setColor(QPalette::Window, QColor::fromRgba(AppColors::white));
    white.setColor(QPalette::Base, QColor::fromRgba(AppColors::white));
    scroll->setPalette(white);
    scroll->viewport()->setAutoFillBackground(true);
    auto *list = new QWidget(scroll);
    list->setPalette(white);
    list->setAutoFillBackground(true);
    auto *entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    // The position in `numbers` is the key to an entry everywhere: m_entries and m_flags get one
    // item per pass, a null flag for a sender name included, so that index i means the same sender
    // in all three lists.
    for (int i = 0; i < numbers.size(); ++i) {
        const SMSMessengerNumber &number = numbers[i];
        // A turbosms entry is a sender name, not a number: no flag, no number formatting.
        const bool isName = number.integration == u"turbosms";
        auto *entry = new QToolButton(list);
        entry->setObjectName(QStringLiteral("smsSender:") + number.nAlias);
        entry->setAutoRaise(true);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *block = new QVBoxLayout(entry);
        block->setContentsMargins(8, 6, 8, 6);
        block->setSpacing(2);
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addStretch(1);
        QWidget *flag = nullptr;
        if (!isName) {
            flag = AppIcons::getFlagByPhone(number.nAlias, entry);
            flag->setObjectName(QStringLiteral("smsSenderFlag"));
            // The flag and the labels let mouse events through to the button, which makes the
            // whole entry one click target.
            flag->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(flag, 0, Qt::AlignVCenter);
        }
        auto *alias
            = new QLabel(isName ? number.nAlias : TransformerHelper::prettyDirectionTransformer(number.nAlias), entry);
        alias->setTextFormat(Qt::PlainText);
        alias->setFont(scaled(alias->font(), 16));
        alias->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(alias, 0, Qt::AlignVCenter);
        row->addStretch(1);
        block->addLayout(row);
        auto *provider = new QLabel(QStringLiteral("(") + number.integration + QStringLiteral(")"), entry);
        provider->setTextFormat(Qt::PlainText);
        provider->setFont(scaled(provider->font(), 12));
        provider->setAlignment(Qt::AlignCenter);
        provider->setAttribute(Qt::WA_TransparentForMouseEvents);
        block->addWidget(provider);
        // The labels draw the text; the button only reacts.
        entry->setAccessibleName(alias->text() + QStringLiteral("\n") + provider->text());
        // A tool button takes its size from its own icon and text, not from a layout placed inside
        // it. Without this minimum the fixed height would cut off the labels.
        entry->setMinimumHeight(block->sizeHint().height());
        // The index is captured by value; choose looks the number up in the sheet's own copy of
        // the list.
        connect(entry, &QToolButton::clicked, this, [this, i] { choose(i); });
        entries->addWidget(entry);
        auto *divider = new QFrame(list);
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        divider->setStyleSheet(
            QStringLiteral("background: %1; border: none;").arg(AppColors::black12().name(QColor::HexArgb)));
        entries->addWidget(divider);
        m_entries.append(entry);
        m_flags.append(flag);
    }
    entries->addStretch(1);
    scroll->setWidget(list);
    // With three or more senders the bar is always drawn, as a sign that the list may go on below;
    // with one or two it appears when they do not fit.
    scroll->setVerticalScrollBarPolicy(numbers.size() > 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    column->addWidget(scroll, 1);
    // A press anywhere else in the window closes the sheet.
    qApp->installEventFilter(this);
}

// Gives an empty string for an index outside the list.
QString SmsSenderSheet::entryText(int index) const
{
    return m_entries.value(index) ? m_entries[index]->accessibleName() : QString();
}

void SmsSenderSheet::choose(int index)
{
    if (index < 0 || index >= m_numbers.size())
        return;
    // The number and the callback are copied out before the sheet is dismissed, so neither depends
    // on the sheet any more when the callback runs. The sheet is already hidden by then, and
    // whatever the callback opens is not covered by it.
    const SMSMessengerNumber chosen = m_numbers[index];
    auto onChosen = m_onChosen;
    dismiss();
    if (onChosen)
        onChosen(chosen);
}

void SmsSenderSheet::dismiss()
{
    // The sheet lives on until the event loop deletes it, so the application-wide filter is taken
    // off now; later presses then no longer pass through a dismissed sheet. Deletion is deferred
    // because this often runs inside a click handler of one of the sheet's own children.
    qApp->removeEventFilter(this);
    hide();
    deleteLater();
}

void SmsSenderSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SmsSenderSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees the events of every object. It reacts to a press
    // on a widget of the same window that is neither the sheet nor inside it; other windows and
    // non-widget receivers are passed over. The press is not swallowed, so a click on a button
    // behind the sheet closes the sheet and still presses that button.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto *target = qobject_cast<QWidget *>(watched);
        if (target && target->window() == window() && target != this && !isAncestorOf(target))
            dismiss();
    }
    return QWidget::eventFilter(watched, event);
}

void SmsSenderSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 10;
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp. The
    // lower edge is not inset, as it rests on the input bar.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
    shape.moveTo(area.left(), area.bottom());
    shape.lineTo(area.left(), area.top() + radius);
    // Angles count anticlockwise from three o'clock, so 180 with a sweep of -90 runs clockwise
    // from the left side to the top. For a sheet 300 wide the line comes up to (0.5, 10.5) and the
    // arc ends at (10.5, 0.5); the second arc runs from (289.5, 0.5) to (299.5, 10.5).
    shape.arcTo(QRectF(area.left(), area.top(), 2 * radius, 2 * radius), 180, -90);
    shape.lineTo(area.right() - radius, area.top());
    shape.arcTo(QRectF(area.right() - 2 * radius, area.top(), 2 * radius, 2 * radius), 90, -90);
    shape.lineTo(area.right(), area.bottom());
    shape.closeSubpath();
    painter.setPen(QPen(AppColors::black12(), 1));
    painter.setBrush(QColor::fromRgba(AppColors::white));
    painter.drawPath(shape);
}

// Until the first render there is no state: the app bar shows just the phone number, without
// actions, above a loading view.
SMSMessengerDialogChatView::SMSMessengerDialogChatView(QString phone, Dispatch dispatch, QWidget *parent)
    : QWidget(parent)
    , m_phone(std::move(phone))
    , m_dispatch(std::move(dispatch))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("SMSMessengerDialogChatView"));
    // Started by a press on the phone number and stopped by its release; if it runs out first, the
    // press was a long one and the number is copied.
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    connect(m_pressTimer, &QTimer::timeout, this, [this] { copyPhone(); });
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuildAppBar();
    setBody(new LoadingView(this));
}

SMSMessengerDialogChatView::~SMSMessengerDialogChatView()
{
    // The chat's field edits m_input: it goes first, while the text is still there.
    delete m_body;
}

// Builds a whole new bar from m_state and puts it in the place of the old one. The pointers to the
// title, the buttons and the menu are set anew here, to null where the state has no use for them,
// so they do not keep pointing into the bar that is about to be deleted.
void SMSMessengerDialogChatView::rebuildAppBar()
{
    const auto *loaded = m_state ? std::get_if<SMSMessengerDialogChatLoadedState>(&*m_state) : nullptr;
    auto *titleView = new QWidget;
    auto *titleColumn = new QVBoxLayout(titleView);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    if (loaded && loaded->client) {
        auto *name = new QLabel(loaded->client->fullName, titleView);
        name->setFont(scaled(name->font(), styles::getFontSizeLarge()));
        name->setToolTip(loaded->client->fullName);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        titleColumn->addWidget(name);
    }
    m_title = new QLabel(TransformerHelper::prettyDirectionTransformer(m_phone), titleView);
    m_title->setObjectName(QStringLiteral("smsChatPhone"));
    m_title->setFont(scaled(m_title->font(), styles::getFontSizeMedium()));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->installEventFilter(this);
    titleColumn->addWidget(m_title);
    // eventFilter watches the current title only, so the release of a press begun on the old title
    // would go unnoticed and the timer would copy the number by itself.
    m_pressTimer->stop();

    QList<QWidget *> actions;
    m_smsNumberButton = nullptr;
    m_closeButton = nullptr;
    QWidget *lower = nullptr;
    const bool hasNumber = loaded && loaded->dialog && loaded->dialog->smsNumber;
    if (hasNumber) {
        m_smsNumberButton = new SmsNumberButton;
        connect(m_smsNumberButton, &QToolButton::clicked, this, [this] { toggleSmsNumber(); });
        actions << m_smsNumberButton;
        lower = new SmsNumberBottomWidget(*loaded->dialog->smsNumber);
    } else {
        // The strip's open state carries over from bar to bar while the dialog has an SMS number.
        // Without one it is reset, so a number that arrives later starts out folded.
        m_isSmsNumberShown = false;
        lower = new QWidget;
    }
    // Ending a conversation needs both a dialog to end and someone to tell; without a handler
    // there is no button.
    if (loaded && loaded->dialog && m_onCloseDialog) {
        auto *close = new CloseDialogButton([this] { askToCloseDialog(); });
        close->setObjectName(QStringLiteral("smsChatCloseDialog"));
        m_closeButton = close;
        actions << close;
    }
    m_actionsMenu = nullptr;
    if (loaded) {
        const bool hasDialog = loaded->dialog.has_value();
        const std::optional<qint64> clientId = loaded->client ? loaded->client->id : std::nullopt;
        const bool externalCrm = loaded->crmIntegrationExists;
        // The menu gets plain copies instead of a pointer into m_state, which the next render
        // overwrites while the old menu is still waiting for deletion.
        m_actionsMenu = new DialogActionsMenuButton(
            [hasDialog, clientId, externalCrm] { return smsDialogActionItems(hasDialog, clientId, externalCrm); },
            [this](int value) { runAction(value); });
        actions << m_actionsMenu;
    }
    auto *bar = new DialogAppBar(actions, lower, m_isSmsNumberShown, titleView, 28, this);
    if (m_appBar) {
        delete m_layout->replaceWidget(m_appBar, bar); // the old bar's layout item is ours to free
        // Out of the layout it would stay where it was until deleted.
        m_appBar->hide();
        m_appBar->deleteLater();
    } else {
        m_layout->insertWidget(0, bar);
    }
    m_appBar = bar;
}

// The values are read when an action runs, not when the bar is built, so setting them needs no
// rebuild.
void SMSMessengerDialogChatView::setActionLinks(
    DialogActionLinks links, QString googleClientId, QPointer<QObject> stateObject)
{
    m_links = std::move(links);
    m_googleClientId = std::move(googleClientId);
    m_stateObject = stateObject;
}

void SMSMessengerDialogChatView::runAction(int value)
{
    const auto *loaded = m_state ? std::get_if<SMSMessengerDialogChatLoadedState>(&*m_state) : nullptr;
    // The state may have changed while the menu was open; without a loaded chat there is nothing
    // to act on.
    if (!loaded)
        return;
    SmsActionsContext context;
    context.phone = m_phone;
    if (loaded->dialog) {
        context.dialogPhone = loaded->dialog->phone;
        context.dialogId = loaded->dialog->dialogId;
    }
    if (loaded->client)
        context.clientId = loaded->client->id;
    // The id that came with the state wins; the one given through setActionLinks is used when that
    // is absent or empty.
    context.googleClientId
        = loaded->googleClientId && !loaded->googleClientId->isEmpty() ? *loaded->googleClientId : m_googleClientId;
    context.crmIntegrationExists = loaded->crmIntegrationExists;
    context.projectId = loaded->projectId;
    context.stateObject = m_stateObject;
    // The last argument lets an action reload the chat: the load event names no dialog, so the
    // dialog is looked up by the phone again.
    runSmsDialogAction(value, context, m_links, this, [this] {
        m_dispatch(SMSMessengerDialogChatLoadEvent { m_phone, std::nullopt, std::nullopt });
    });
}

void SMSMessengerDialogChatView::toggleSmsNumber()
{
    // The flag is kept besides the bar's own state because rebuildAppBar hands it to the next bar.
    m_isSmsNumberShown = !m_isSmsNumberShown;
    if (m_appBar)
        m_appBar->setExpanded(m_isSmsNumberShown);
}

// Takes the place of the old body, which is hidden at once and deleted later, since a button
// inside it may be what led here. m_chat and m_loadingMore point into the old body and are
// cleared, so a caller that shows a chat must set them after this call.
void SMSMessengerDialogChatView::setBody(QWidget *body)
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_chat = nullptr;
    m_loadingMore = nullptr;
    m_body = body;
    m_layout->addWidget(body, 1);
}

void SMSMessengerDialogChatView::render(const SMSMessengerDialogChatState &state)
{
    // An equal state changes nothing on screen. This also keeps an error that is reported twice in
    // a row from raising its alert twice.
    if (m_state && *m_state == state)
        return;
    m_state = state;
    rebuildAppBar();
    // An enabled answer is not handled here; it falls through to the loading view below.
    if (const auto *enabled = std::get_if<SMSMessengerIsEnabledState>(&state); enabled && !enabled->isEnabled) {
        auto *text = new QLabel(translate("There are no numbers in the project that support sending SMS. Please "
                                          "activate at least 1 number in your Orvanta account or contact the project "
                                          "administrator."));
        text->setObjectName(QStringLiteral("smsDisabledText"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        // The margin grows with the display up to a width of 375 and stays the same beyond that.
        text->setMargin(qRound(styles::multiplier30px() * qMin(styles::displayWidth(), 375.0)));
        setBody(text);
        return;
    }
    if (std::holds_alternative<SMSMessengerDialogChatErrorState>(state)
        || std::holds_alternative<SMSMessengerNoVrokIdState>(state)) {
        // Null for the state without an id, which then gets the page with an empty message and no
        // alert.
        const auto *error = std::get_if<SMSMessengerDialogChatErrorState>(&state);
        // The page says why when the service said it; the general reload
        // message otherwise.
        setBody(new ErrorPage(error ? error->error.message : QString(), [this] {
            m_dispatch(SMSMessengerDialogChatLoadEvent { m_phone, std::nullopt, std::nullopt });
        }));
        if (error)
            showErrorAlert(error->error);
        return;
    }
    const auto *loaded = std::get_if<SMSMessengerDialogChatLoadedState>(&state);
    if (!loaded) {
        setBody(new LoadingView);
        return;
    }
    // Older pages while the top is reached: one at a time, only while there are older ones.
    std::function<QCoro::Task<>()> loadEarlier;
    // The callback stays empty without a dialog, at the end of the history, and while a page is on
    // its way. The state with isLoadingMore set therefore takes the callback away, and the next
    // loaded state brings it back if older messages remain.
    if (loaded->dialog && !loaded->dialog->isLastMessages && !loaded->isLoadingMore) {
        // A copy of the sink is captured instead of the view, so the coroutine does not depend on
        // the view.
        Dispatch dispatch = m_dispatch;
        loadEarlier = [dispatch]() -> QCoro::Task<> {
            dispatch(SMSMessengerDialogChatLoadMoreEvent {});
            co_return;
        };
    }
    if (m_chat) {
        // The same chat from page to page: the reader keeps their place.
        m_chat->setMessages(loaded->getVelchatList());
        m_chat->setOnLoadEarlier(std::move(loadEarlier));
        // m_loadingMore is set together with m_chat and cleared together with it, so it needs no
        // check of its own here.
        m_loadingMore->setVisible(loaded->isLoadingMore);
        return;
    }
    chat::ChatView::Args args;
    args.currentUser = loaded->currentUser;
    args.messages = loaded->getVelchatList();
    // The text document belongs to the view, so a half-typed message is still there after an error
    // page or a loading view has replaced the chat.
    args.inputController = &m_input;
    args.isSms = true;
    args.onSend = [this](const ChatMessage &message, QTextDocument *) { sendText(message.text); };
    args.onLoadEarlier = std::move(loadEarlier);
    auto *chatView = new chat::ChatView(std::move(args));
    // A white band with a running bar across the top of the chat while an older page loads.
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *band = new QFrame(holder);
    band->setObjectName(QStringLiteral("smsChatLoadingMore"));
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, Qt::white);
    band->setPalette(palette);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(0, 0, 0, 0);
    auto *progress = new QProgressBar(band);
    // An empty range makes the bar run without end, as the length of the load is unknown.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    bandRow->addWidget(progress);
    band->setVisible(loaded->isLoadingMore);
    column->addWidget(band);
    column->addWidget(chatView, 1);
    setBody(holder);
    // Set after setBody, which clears both pointers.
    m_loadingMore = band;
    m_chat = chatView;
}

void SMSMessengerDialogChatView::showErrorAlert(const TranslatableError &error)
{
    SnackBarAlert::Options options;
    if (error.hasSupportLink) {
        // The support link is attached just for errors that ask for it; others show their text
        // alone.
        options.link = Env::support();
        options.linkText = translate("support");
    }
    SnackBarAlert::show(this, translate(error.message), options);
}

void SMSMessengerDialogChatView::copyPhone()
{
    // The clipboard gets the cleared form of the number, not the formatted one shown in the title.
    QGuiApplication::clipboard()->setText(TransformerHelper::clearedPhoneNumber(m_phone));
    SnackBarInfo::show(this, translate("Number copied to clipboard"));
}

// Serves two watched widgets: the chat's input bar, which the open sheet rests on, and the phone
// title with its long press. Events are passed on, so selecting text in the title goes on working.
bool SMSMessengerDialogChatView::eventFilter(QObject *watched, QEvent *event)
{
    // The sheet follows the input bar as it grows with the text or the window changes.
    if (m_sheet && m_chat && watched == m_chat->chat()->inputToolbar()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeSheet();
    if (watched == m_title) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressTimer->start(m_longPressDelay);
        else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave)
            m_pressTimer->stop();
    }
    return QWidget::eventFilter(watched, event);
}

void SMSMessengerDialogChatView::askToCloseDialog()
{
    const auto *loaded = m_state ? std::get_if<SMSMessengerDialogChatLoadedState>(&*m_state) : nullptr;
    Navigator *navigator = Navigator::of(this);
    if (!loaded || !loaded->dialog || !navigator)
        return;
    // The dialog's own id is preferred; the id of the state stands in when that one is empty.
    const QString dialogId = loaded->dialog->dialogId.isEmpty() ? loaded->dialogId : loaded->dialog->dialogId;
    auto *dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("smsChatCloseConfirm"));
    dialog->setStyleSheet(QStringLiteral("#smsChatCloseConfirm { background: white; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *title = new QLabel(translate("Are you sure you want to end the conversation?"), dialog);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(qRound(styles::getFontSizeExtraLarge()));
    title->setFont(font);
    column->addWidget(title);
    auto *buttons = new QHBoxLayout;
    // The question is shown by the navigator and not as a child of this view, so either can go
    // away before the other. Both are held through QPointers, and the dialog id is copied into the
    // answer.
    QPointer<SMSMessengerDialogChatView> self(this);
    QPointer<QFrame> guard(dialog);
    auto closeConfirm = [guard] {
        if (guard)
            if (Navigator *n = Navigator::of(guard))
                n->closeRouteOf(guard);
    };
    auto *yes = new PrimaryButton(
        translate("Yes"),
        [self, closeConfirm, dialogId] {
            // The question is closed before the handler runs, because the page pops itself only
            // while it is the current route. Closing may also take the view with it, hence the
            // check that follows.
            closeConfirm();
            if (self && self->m_onCloseDialog)
                self->m_onCloseDialog(dialogId);
        },
        kDialogButtonWidth);
    yes->setObjectName(QStringLiteral("yes"));
    auto *no = new CancelButton(translate("No"), closeConfirm, kDialogButtonWidth);
    no->setObjectName(QStringLiteral("no"));
    buttons->addWidget(yes);
    buttons->addWidget(no);
    column->addLayout(buttons);
    navigator->showDialog(dialog);
}

SmsSenderSheet *SMSMessengerDialogChatView::senderSheet() const
{
    // A dismissed sheet exists until the event loop deletes it, so a hidden one counts as none.
    // isHidden asks about the sheet itself and does not turn true because the window is not shown
    // yet.
    return m_sheet && !m_sheet->isHidden() ? m_sheet.data() : nullptr;
}

void SMSMessengerDialogChatView::placeSheet()
{
    if (!m_sheet)
        return;
    // Over the conversation, resting on the input bar: the typed text stays in view.
    int bottom = height();
    if (m_chat && m_chat->chat()->inputToolbar()->isVisibleTo(this))
        bottom = m_chat->chat()->inputToolbar()->mapTo(this, QPoint(0, 0)).y();
    // QRect::bottom() is the last row inside the rectangle: a bar 56 high at y 0 has bottom 55,
    // and the free space starts at 56.
    const int top = m_appBar ? m_appBar->geometry().bottom() + 1 : 0;
    // With top 56 and bottom 300 there are 244 pixels free, so the sheet gets 244 or kHeight,
    // whichever is less, and its lower edge stays at 300. If the bars leave no room the height is
    // 0, not negative.
    const int sheetHeight = qMin(SmsSenderSheet::kHeight, qMax(0, bottom - top));
    m_sheet->setGeometry(0, bottom - sheetHeight, width(), sheetHeight);
}

void SMSMessengerDialogChatView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSheet();
}

// Acts on the decision for the typed text: start a dialog, send into the open one, or ask for the
// sender first. Blank text is dropped, but other text is passed on with its spaces as typed.
void SMSMessengerDialogChatView::sendText(const QString &text)
{
    const auto *loaded = m_state ? std::get_if<SMSMessengerDialogChatLoadedState>(&*m_state) : nullptr;
    if (!loaded || text.trimmed().isEmpty())
        return;
    const SMSSendDecision decision = decideSmsSend(*loaded, m_phone, text);
    if (const auto *start = std::get_if<SMSMessengerInitiateDialogEvent>(&decision)) {
        m_dispatch(*start);
        return;
    }
    if (const auto *send = std::get_if<SMSMessengerDialogChatSendMessageEvent>(&decision)) {
        // Cleared on this path alone; when a new dialog is started, directly or through the sheet,
        // this method leaves the field as it is.
        m_input.clear();
        m_dispatch(*send);
        return;
    }
    // std::get throws if the decision holds anything else, so a further alternative needs a branch
    // of its own above this line.
    const auto &ask = std::get<SMSChooseSenderNumber>(decision);
    // m_sheet is about to point to the new sheet, so the old one is told to go first; otherwise it
    // would stay on screen beneath it.
    if (m_sheet)
        m_sheet->dismiss();
    // The text is captured by value: the message that goes out is the one that was sent, even if
    // the field is edited while the sheet is open. As a child of this view, the sheet cannot
    // outlive the `this` it captures.
    m_sheet = new SmsSenderSheet(
        ask.numbers,
        [this, text](const SMSMessengerNumber &sender) { m_dispatch(initiateFromSender(sender, m_phone, text)); },
        this);
    // Lets eventFilter move the sheet along with the input bar. Installing the same filter again
    // for a second sheet adds no duplicate call.
    if (m_chat)
        m_chat->chat()->inputToolbar()->installEventFilter(this);
    placeSheet();
    m_sheet->show();
    m_sheet->raise();
    // Without the focus the Escape key would go to the input field and not to the sheet's
    // keyPressEvent.
    m_sheet->setFocus(Qt::OtherFocusReason);
}

} // namespace telvana
