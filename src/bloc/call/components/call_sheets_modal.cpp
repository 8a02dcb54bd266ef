/*
 * Builds the content that a call screen opens over itself: a contact book for a transfer or a new
 * call, a dial pad, a two-step sheet for saving a number, and the page for editing a stored
 * contact. The sheet functions find the Navigator from the context widget, build the content
 * without a parent, pass it to showBottomSheet() and return it. CallSheetsContext is copied into
 * callbacks and sheets, but its pointers stay borrowed, so the objects behind them must outlive
 * the sheets. Choices leave as events added to the VoIP bloc or through the hooks in that context.
 */
#include "bloc/call/components/call_sheets_modal.h"

#include "app/app_logs.h"
#include "bloc/call/call_view_rules.h"
#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/voip/voip_bloc.h"
#include "services/localization.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/buttons/round_icon_button.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace telvana
{

using namespace styles;

namespace
{

constexpr int kTitleWeight = 600;
constexpr int kHeaderHeight = 50;
constexpr int kInsetH = 20;
constexpr int kInsetV = 10;
constexpr int kDialButtonSide = 24;
constexpr int kRowIcon = 32;
constexpr int kRowInsetH = 10;
constexpr int kRowInsetV = 20;
constexpr int kCreateHeight = 750;
constexpr int kCorner = 10;
constexpr int kDialerBottom = 10;
// Shares of the display height, cut to whole pixels where they are used: a height of 800 gives 480
// for the contact book sheets, 450 for the plain share and 720 for the dial pad.
constexpr double kSheetShare = 0.6;
constexpr double kPlainSheetShare = 9.0 / 16.0;
constexpr double kDialerSheetShare = 0.9;

// The sheets' content: white with top corners of radius 10.
class SheetFrame : public QWidget
{
public:
    explicit SheetFrame(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_StyledBackground, false);
    }
    // The height the sheet asks for (0: its layout's).
    void setPreferredHeight(int height) { m_height = height; }
    // Only the height is replaced; the width still comes from the layout. A fixed height set on
    // the widget limits the result regardless of this hint.
    QSize sizeHint() const override
    {
        const QSize hint = QWidget::sizeHint();
        return m_height > 0 ? QSize(hint.width(), m_height) : hint;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        QRectF box = rect();
        // Pushing the bottom edge down by the corner radius moves the lower arcs outside the
        // widget, where they are clipped. With a height of 480 the box ends at 490 and its lower
        // arcs start at 480, so only the top corners look round.
        box.setBottom(box.bottom() + kCorner);
        painter.drawRoundedRect(box, kCorner, kCorner);
    }

private:
    int m_height = 0;
};

// A row of the create-contact sheet that reports taps.
class TapRow : public QWidget
{
public:
    using QWidget::QWidget;
    // May stay empty; the release handler tests it before calling.
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that took the press even if the pointer has moved
        // away, so the rect test lets a user cancel by dragging off the row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sheetTitle"));
    QFont font = label->font();
    font.setPixelSize(int(getFontSizeLarge()));
    font.setWeight(QFont::Weight(kTitleWeight));
    label->setFont(font);
    label->setContentsMargins(kInsetH, kInsetV, kInsetH, kInsetV);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // Without the fill, the Window colour set below would not be painted.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppColors::black12());
    line->setPalette(palette);
    return line;
}

// The rows' view of the VoIP state object inside the call screen's sheets: a
// transfer is reported by the call screen once the far end has answered it.
class SheetCallActions : public QObject, public CallActions
{
public:
    // Keeps its own copy of the context, so the caller's struct may go away while the sheet is
    // open.
    SheetCallActions(CallSheetsContext sheets, QObject *parent)
        : QObject(parent)
        , m_sheets(std::move(sheets))
    {
    }
    int liveCallCount() const override { return m_sheets.voip ? int(m_sheets.voip->state().calls->size()) : 0; }
    bool activeCallInProgress() const override
    {
        if (!m_sheets.voip)
            return false;
        // There may be no active call, so the pointer is tested before its status is read.
        const ExtendedCallPtr &active = m_sheets.voip->state().activeCall;
        return active && active->extendedStatus == ExtendedCallStatuses::progress;
    }
    // The context's own CallActions take precedence and the VoIP bloc is the fallback. Exactly one
    // of them gets the request, so a number is not dialled twice; with neither set, nothing
    // happens.
    void callTheNumber(const QString &number, const QString &clientId) override
    {
        if (m_sheets.callActions)
            m_sheets.callActions->callTheNumber(number, clientId);
        else if (m_sheets.voip)
            m_sheets.voip->add(CallTheNumberVoipEvent { number, clientId, ExtendedCallTypes::outgoing });
    }
    void callClient(const Client &client, const QString &number) override
    {
        if (m_sheets.callActions)
            m_sheets.callActions->callClient(client, number);
        else if (m_sheets.voip)
            m_sheets.voip->add(CallClientVoipEvent { client, ExtendedCallTypes::outgoing, number });
    }
    // The hook runs before the event is added, so the call screen already knows the number when
    // the outcome of the transfer arrives. Unlike the two call methods, this one does not go
    // through the context's CallActions.
    void blindTransfer(const QString &number) override
    {
        if (m_sheets.transferStarted)
            m_sheets.transferStarted(number);
        if (m_sheets.voip)
            m_sheets.voip->add(BlindTransferVoipEvent { number });
    }
    // True exactly when the transfer hook is set, since that hook is what lets the call screen
    // follow the outcome.
    bool announcesTransferOutcome() const override { return static_cast<bool>(m_sheets.transferStarted); }

private:
    CallSheetsContext m_sheets;
};

// Prefers the context's builder over the standard view. The result is null when there is neither a
// builder nor a contact book bloc, so callers test it before adding it to a layout, which then
// becomes responsible for parenting it.
QWidget *contactBookFor(const CallSheetsContext &sheets, const ContactBookViewArgs &args, CallActions *actions)
{
    if (sheets.contactBookView)
        return sheets.contactBookView(args, actions);
    if (sheets.contactBook)
        return new ContactBookView(sheets.contactBook, actions, args);
    return nullptr;
}

// The transfer-call and new-call sheets: a header with the title and the
// dial-pad button over the contact book in the sheet's mode.
QWidget *contactBookSheet(QWidget *context, const CallSheetsContext &sheets, ContactBookMode mode)
{
    // Looked up before anything is allocated: the sheet starts without a parent, so an early
    // return after creating it would leave it without an owner.
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        log.w("CallView", QStringLiteral("contactBookSheet: no navigator"));
        return nullptr;
    }
    const bool transfer = mode == ContactBookMode::transferCall;
    auto *sheet = new SheetFrame;
    sheet->setObjectName(transfer ? QStringLiteral("transferCallSheet") : QStringLiteral("newCallSheet"));
    // Fixed, unlike the dial pad's preferred height, so the contact list inside cannot stretch or
    // shrink the sheet.
    sheet->setFixedHeight(int(displayHeight() * kSheetShare));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(sheet);
    // Only the transfer header has a set height; the new-call header takes the height its title
    // and button need.
    if (transfer)
        header->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, kInsetH, 0);
    row->addWidget(titleLabel(translate(transfer ? "Transfer call" : "New call") + QStringLiteral(":"), header));
    row->addStretch();
    // The button can be pressed long after this function has returned. The context widget is
    // therefore watched through a QPointer, and the context struct is captured by value instead of
    // by reference.
    QPointer<QWidget> guardContext(context);
    const CallSheetsContext copy = sheets;
    auto *dialpad = new DialpadButton(
        [guardContext, copy] {
            if (guardContext)
                dialerModal(guardContext, copy);
        },
        kDialButtonSide, header);
    dialpad->setObjectName(QStringLiteral("sheetDialpad"));
    row->addWidget(dialpad);
    column->addWidget(header);

    // A new search text each time the content is built; the actions live with the sheet.
    auto *search = new SearchTextController(sheet);
    auto *actions = new SheetCallActions(sheets, sheet);
    ContactBookViewArgs args;
    args.mode = mode;
    args.searchController = search;
    // The transfer list gets its own white box with rounded top corners, the new-call list a plain
    // widget. The cast gives both branches of the conditional the same type.
    QWidget *box = transfer ? static_cast<QWidget *>(new SheetFrame(sheet)) : new QWidget(sheet);
    box->setObjectName(QStringLiteral("sheetContacts"));
    // Clamped at zero because a widget cannot have a negative height.
    box->setFixedHeight(std::max(0, int(getModalHeight())));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // Without a contact book the sheet still opens, with its header and an empty box.
    if (QWidget *book = contactBookFor(sheets, args, actions))
        boxLayout->addWidget(book);
    column->addWidget(box, 1);
    navigator->showBottomSheet(sheet);
    return sheet;
}

} // namespace

QWidget *transferCallModal(QWidget *context, const CallSheetsContext &sheets)
{
    return contactBookSheet(context, sheets, ContactBookMode::transferCall);
}

QWidget *newCallModal(QWidget *context, const CallSheetsContext &sheets)
{
    return contactBookSheet(context, sheets, ContactBookMode::newCall);
}

QWidget *dialerModal(QWidget *context, const CallSheetsContext &sheets)
{
    Navigator *navigator = Navigator::of(context);
    // The dial pad bloc is required because DialerView receives it by reference. The VoIP bloc is
    // optional: the links below test for it.
    if (!navigator || !sheets.dialer) {
        log.w("CallView", QStringLiteral("dialerModal: no navigator or dial pad"));
        return nullptr;
    }
    auto *sheet = new SheetFrame;
    sheet->setObjectName(QStringLiteral("dialerSheet"));
    // Scroll-controlled: the whole pad, up to the sheet's limit.
    sheet->setPreferredHeight(int(displayHeight() * kDialerSheetShare));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, kDialerBottom);
    // The links may run after the sheet or the navigator has been destroyed, so both are held by
    // QPointer and tested before a route is closed.
    QPointer<QWidget> guard(sheet);
    QPointer<Navigator> nav(navigator);
    // Taken out as a plain pointer, so the lambdas need not hold the whole context. It is not
    // guarded and must stay valid for as long as the dial pad can call them.
    VoIPBloc *voip = sheets.voip;
    DialerLinks links;
    links.liveCalls = [voip] { return voip ? int(voip->state().calls->size()) : 0; };
    // Every digit also goes to the active call as a tone.
    links.sendTone = [voip](const QString &tone) {
        if (voip)
            voip->add(SendDTMFVoipEvent { tone });
    };
    // The call key places a further call; it never transfers.
    links.call = [voip](const QString &number) {
        if (voip)
            voip->add(CallTheNumberVoipEvent { number, QString(), ExtendedCallTypes::outgoing });
    };
    // With no SMS hook the link is left empty instead of being set to a function that does
    // nothing, so the two cases can be told apart.
    if (const auto openSms = sheets.openSms) {
        // The sheet goes first: the chat opens over the call screen.
        links.openSms = [guard, nav, openSms](const QString &phone) {
            if (guard && nav)
                nav->closeRouteOf(guard);
            openSms(phone);
        };
    }
    // Closes the route that belongs to this sheet, not whichever route happens to be on top.
    links.close = [guard, nav] {
        if (guard && nav)
            nav->closeRouteOf(guard);
    };
    column->addWidget(new DialerView(*sheets.dialer, links, true, sheet));
    navigator->showBottomSheet(sheet);
    return sheet;
}

QWidget *createContactModal(QWidget *context, const CallSheetsContext &sheets, bool crmIntegrationExists,
    const QString &number, qint64 projectId, const TelephonyData &entry)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        log.w("CallView", QStringLiteral("createContactModal: no navigator"));
        return nullptr;
    }
    // The context is passed on as well as used here, because the sheet later needs it to open the
    // client editor.
    auto *sheet = new CallCreateContactSheet(context, sheets, crmIntegrationExists, number, projectId, entry);
    navigator->showBottomSheet(sheet);
    return sheet;
}

QWidget *editContactPage(qint64 contactId, QWidget *context, const CallSheetsContext &sheets, bool crmIntegrationExists,
    const QString &number)
{
    // The two repositories are dereferenced in the route call, so they must exist. The VoIP bloc
    // goes on as a pointer and is not required.
    if (!context || !sheets.events || !sheets.miniCrm)
        return nullptr;
    EditContactPageClientActionArgs args;
    args.crmIntegrationExists = crmIntegrationExists;
    // Saving is enabled from the start for an existing client, whereas tapCreateNew() starts with
    // it disabled.
    args.initialSaveDisabled = false;
    args.callerBloc = sheets.voip;
    args.id = contactId;
    args.number = number;
    return ContactPageClientActionView::route(args, context, *sheets.events, *sheets.miniCrm, sheets.voip);
}

CallCreateContactSheet::CallCreateContactSheet(QWidget *context, CallSheetsContext sheets, bool crmIntegrationExists,
    QString number, qint64 projectId, TelephonyData entry, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_sheets(std::move(sheets))
    , m_crmIntegrationExists(crmIntegrationExists)
    , m_number(std::move(number))
    , m_projectId(projectId)
    , m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("createContactSheet"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // The column asks for 750; a sheet that is not scroll-controlled stays
    // within 9/16 of the window's height.
    m_height = std::min(kCreateHeight, int(displayHeight() * kPlainSheetShare));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    // Returns from the contact list to the action rows; rebuild() hides it while the rows are
    // showing.
    auto *back
        = new RoundIconButton([this] { setMode(Mode::action); }, AppIcons::kitIconPath(QStringLiteral("arrow_back")),
            AppColors::black85(), Qt::transparent, 22, 0, 40, 40, this);
    back->setObjectName(QStringLiteral("createContactBack"));
    back->setContentsMargins(kInsetH, kInsetV, kInsetH, kInsetV);
    m_back = back;
    header->addSpacing(kInsetH / 2);
    header->addWidget(back);
    // Left blank here because rebuild() sets the text for the current mode.
    m_title = titleLabel(QString(), this);
    header->addWidget(m_title);
    header->addStretch();
    column->addLayout(header);
    column->addWidget(divider(this));
    m_body = new QWidget(this);
    // Constructing the layout with m_body as parent installs it there; rebuild() fetches it again
    // through layout() and relies on it being a QVBoxLayout.
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->layout()->setSpacing(0);
    column->addWidget(m_body, 1);
    // Must come last, as it uses the back button, the title and the body. It is called directly
    // because setMode() would return early: m_mode already is Mode::action.
    rebuild();
}

QSize CallCreateContactSheet::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), m_height);
}

void CallCreateContactSheet::setMode(Mode mode)
{
    // Choosing the current mode again keeps the content, so a search already typed in the contact
    // list is not lost.
    if (mode == m_mode)
        return;
    m_mode = mode;
    rebuild();
}

QString CallCreateContactSheet::titleText() const
{
    return m_title->text();
}

// Brings the whole sheet in line with m_mode: back button and title first, then the body, which is
// emptied and filled anew. Nothing in the body survives a mode change.
void CallCreateContactSheet::rebuild()
{
    m_back->setVisible(m_mode == Mode::select);
    m_title->setText(translate(m_mode == Mode::select ? "Select contact" : "Select action"));
    QLayout *layout = m_body->layout();
    // takeAt(0) shifts the remaining items down and returns null once the layout is empty. It also
    // hands over the item, which has to be deleted here; that does not delete the widget it holds.
    // The stretch has no widget, hence the inner test.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide(); // out of the layout it would stay where it was until deleted
            // Deletion must wait for the event loop: tapping "Add to existing" gets here from
            // inside that row's own mouse handler, and deleting the row at once would destroy an
            // object still in use.
            widget->deleteLater();
        }
        delete item;
    }
    auto *box = static_cast<QVBoxLayout *>(layout);
    if (m_mode == Mode::action) {
        // Adds one icon-and-label row with a divider beneath it. The name is the object name of
        // the row, and the key is translated for its label.
        auto addRow = [this, box](const QString &name, const QString &icon, const char *key, int labelInset,
                          std::function<void()> tap) {
            auto *row = new TapRow(m_body);
            row->setObjectName(name);
            row->setCursor(Qt::PointingHandCursor);
            row->onTap = std::move(tap);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(kRowInsetH, kRowInsetV, kRowInsetH, kRowInsetV);
            line->setSpacing(0);
            auto *picture = new SvgPicture(AppIcons::popupMenuIconPath(icon), kRowIcon, AppColors::black85(),
                SvgPicture::Fit::Contain, kRowIcon, row);
            line->addWidget(picture);
            line->addSpacing(labelInset);
            auto *label = new QLabel(translate(key), row);
            QFont font = label->font();
            font.setPixelSize(int(getFontSizeMedium()));
            label->setFont(font);
            line->addWidget(label, 1);
            box->addWidget(row);
            box->addWidget(divider(m_body));
        };
        addRow(QStringLiteral("createNewContact"), QStringLiteral("add_contact"), "Create new contact", 9,
            [this] { tapCreateNew(); });
        addRow(QStringLiteral("addToExisting"), QStringLiteral("add_to_contact"), "Add to existing", 10,
            [this] { tapAddToExisting(); });
        // Takes up the spare height so that the rows stay together at the top.
        box->addStretch();
        return;
    }
    auto *frame = new SheetFrame(m_body);
    frame->setObjectName(QStringLiteral("selectContactBox"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    ContactBookViewArgs args;
    args.mode = ContactBookMode::selectContact;
    // Owned by the frame, so it goes away with the list on the next rebuild and each visit to the
    // list starts with a fresh search.
    args.searchController = new SearchTextController(frame);
    args.phone = m_number;
    // The context's CallActions are passed as they are, possibly null, without the
    // SheetCallActions wrapper that the transfer and new-call sheets use.
    if (QWidget *book = contactBookFor(m_sheets, args, m_sheets.callActions))
        frameLayout->addWidget(book);
    box->addWidget(frame, 1);
}

// Opens the editor with a client prefilled from the number, the telephony entry and the project.
// If the context widget has been destroyed meanwhile, m_context is null and the sheet itself
// serves as the context.
void CallCreateContactSheet::tapCreateNew()
{
    if (!m_sheets.events || !m_sheets.miniCrm) {
        log.w(this, QStringLiteral("tapCreateNew: no mini-CRM"));
        return;
    }
    CreateContactPageClientActionArgs args;
    args.crmIntegrationExists = m_crmIntegrationExists;
    args.initialSaveDisabled = true;
    args.callerBloc = m_sheets.voip;
    args.client = callScreenClientTemplate(m_number, m_entry, m_projectId);
    // The sheet stays open beneath the page.
    ContactPageClientActionView::route(
        args, m_context ? m_context : this, *m_sheets.events, *m_sheets.miniCrm, m_sheets.voip);
}

void CallCreateContactSheet::tapAddToExisting()
{
    // Goes through setMode(), so a second tap before the old row is deleted changes nothing.
    setMode(Mode::select);
}

} // namespace telvana
