/*
 * Shows one employee as a column of rows and turns taps on them into calls, transfers or mail. The
 * constructor builds everything once from m_args; there is no refill. ContactPageRow, which the
 * client page uses too, tells a tap from a long press and only emits signals. A tap on a number
 * goes through contactPageRowActs(), which knows the mode of the page, and then to onItemTab(),
 * which transfers or dials and closes the routes. Long presses end in copy().
 */
#include "bloc/contact_page/contact_page_view.h"

#include "app/app_logs.h"
#include "bloc/contact_book/call_actions.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "services/helpers/uri_helper.h"
#include "services/localization.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/scroll_bar_widget.h"
#include "ui/widgets/simple_page.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
constexpr double kContactAvatarSize = 100;
// Limit for the extension row alone; the other rows take theirs from the styles.
constexpr int kExtensionLength = 42;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::black12().name(QColor::HexArgb)));
    return line;
}

void popIfCan(QWidget *context)
{
    if (Navigator *navigator = Navigator::of(context); navigator && navigator->canPop())
        navigator->pop();
}
} // namespace

// Transfer wins when both flags are set, in line with onItemTab(), which also tests it first.
QString contactPageTitleKey(bool transferCall, bool newCall)
{
    if (transferCall)
        return QStringLiteral("Transfer to");
    if (newCall)
        return QStringLiteral("New call");
    return QStringLiteral("Contact Info");
}

QString contactPageDirectionTitleKey(EmployeeContactType type)
{
    switch (type) {
    case EmployeeContactType::sip:
        return QStringLiteral("SIP");
    case EmployeeContactType::outerSip:
        return QStringLiteral("EXTERNAL SIP");
    case EmployeeContactType::phone:
        return QStringLiteral("PHONE");
    case EmployeeContactType::unknown:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

// Decides whether a tap does anything. One's own extension never acts, in whatever mode. A
// direction acts for any type and user while transferring or starting a new call; otherwise it
// needs a known type and another person. So one's own phone gives false || false || (true &&
// false), which is false, on the plain page, but true during a transfer.
bool contactPageRowActs(
    ContactPageRowKind kind, EmployeeContactType type, bool isCurrentUser, bool transferCall, bool newCall)
{
    switch (kind) {
    case ContactPageRowKind::extension:
        return !isCurrentUser;
    case ContactPageRowKind::direction:
        return transferCall || newCall || (type != EmployeeContactType::unknown && !isCurrentUser);
    case ContactPageRowKind::email:
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

ContactPageRow::ContactPageRow(
    const QString &iconName, const QString &title, const QString &value, const QString &tooltip, QWidget *parent)
    : QFrame(parent)
{
    Q_UNUSED(iconName);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(qRound(styles::getFontSizeSmall()));
    m_title->setFont(titleFont);
    QPalette grey = m_title->palette();
    grey.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::grey));
    m_title->setPalette(grey);
    column->addWidget(m_title);
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("value"));
    // The value is user data and must appear literally, without being read as markup.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setToolTip(tooltip);
    QFont valueFont = m_value->font();
    valueFont.setPixelSize(qRound(styles::getFontSizeMedium()));
    m_value->setFont(valueFont);
    column->addWidget(m_value);

    // The timer runs while the button is held down. If it fires before the release, the press
    // becomes a long press; its interval is the platform's own press-and-hold time.
    m_hold.setSingleShot(true);
    m_hold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_hold, &QTimer::timeout, this, [this] {
        // Set before the signal goes out, so the state is already right for whatever the receiver
        // does.
        m_held = true;
        Q_EMIT longPressed();
    });
}

QString ContactPageRow::title() const
{
    return m_title->text();
}

QString ContactPageRow::value() const
{
    return m_value->text();
}

// Only the left button starts a hold. Clearing m_held here gives each press a fresh start,
// whatever the one before it ended as.
void ContactPageRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_held = false;
        m_hold.start();
    }
    QFrame::mousePressEvent(event);
}

void ContactPageRow::mouseReleaseEvent(QMouseEvent *event)
{
    // An active timer means the hold time has not run out. After a long press it is inactive, so
    // the release adds no tap and one press never gives both signals.
    if (event->button() == Qt::LeftButton && m_hold.isActive()) {
        m_hold.stop();
        // A release outside the row cancels the press: the timer is already stopped, so neither
        // signal follows.
        if (!m_held && rect().contains(event->position().toPoint()))
            Q_EMIT tapped();
    }
    QFrame::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

ContactPageView::ContactPageView(
    ContactPageArgs args, CallActions *calls, bool transferCall, bool newCall, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_calls(calls)
    , m_transferCall(transferCall)
    , m_newCall(newCall)
{
    setObjectName(QStringLiteral("ContactPageView"));
    const Employee &employee = m_args.employee;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("contactPageBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);

    // The second colour reflects the status: primary for online, red for every other value.
    auto *avatar
        = new Avatar(employee.fio, std::nullopt, kContactAvatarSize, false, QColor::fromRgba(AppColors::lightGreen),
            QColor::fromRgba(employee.status == EmployeeStatus::online ? AppColors::primary : AppColors::cancelRedText),
            body);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto *name = new QLabel(employee.fio, body);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignHCenter);
    name->setWordWrap(true);
    QFont nameFont = name->font();
    nameFont.setPixelSize(qRound(styles::getFontSizeLarge()));
    name->setFont(nameFont);
    column->addWidget(name);
    column->addSpacing(12);

    QPointer<ContactPageView> self(this);
    // The extension row.
    auto *extension = new ContactPageRow(QStringLiteral("phone"), QStringLiteral("EXT. NUMBER"),
        StrHelper::ellipsis(kExtensionLength, employee.extensionNumber), employee.extensionNumber, body);
    // Copied for the handlers, which use the full extension and not the shortened text in the row.
    const QString ext = employee.extensionNumber;
    connect(extension, &ContactPageRow::tapped, this, [this, ext] {
        // The type is only a filler here, as the extension case does not look at it.
        if (contactPageRowActs(ContactPageRowKind::extension, EmployeeContactType::unknown, m_args.isCurrentUser,
                m_transferCall, m_newCall))
            onItemTab(ext);
    });
    connect(extension, &ContactPageRow::longPressed, this,
        [this, ext] { copy(TransformerHelper::clearedPhoneNumber(ext), "Number copied to clipboard"); });
    column->addWidget(extension);
    m_rows.append(extension);

    const int length = styles::getEllipsisContactLength();
    // Main directions come first, then the additional ones; the joined list is a copy of its own,
    // so the employee's lists stay untouched.
    QList<EmployeeContact> directions = employee.directions.main + employee.directions.additional;
    for (const EmployeeContact &direction : directions) {
        column->addWidget(divider(body));
        // Only phones are reformatted for display. Tapping and copying both use d.direction, the
        // value as stored.
        const QString shown = direction.type == EmployeeContactType::phone
            ? TransformerHelper::prettyDirectionTransformer(direction.direction)
            : direction.direction;
        auto *row = new ContactPageRow(QStringLiteral("phone"), translate(contactPageDirectionTitleKey(direction.type)),
            StrHelper::ellipsis(length, shown), shown, body);
        const EmployeeContact d = direction;
        connect(row, &ContactPageRow::tapped, this, [this, d] {
            if (contactPageRowActs(
                    ContactPageRowKind::direction, d.type, m_args.isCurrentUser, m_transferCall, m_newCall))
                onItemTab(d.direction);
        });
        connect(row, &ContactPageRow::longPressed, this, [this, d] {
            // After the frame, as the press that caused it has ended.
            QPointer<ContactPageView> guard(this);
            const QString text = d.direction;
            QTimer::singleShot(0, this, [guard, text] {
                if (guard)
                    guard->copy(text, "Number copied to clipboard");
            });
        });
        column->addWidget(row);
        m_rows.append(row);
    }

    // Without an address there is neither a row nor a divider for it, so m_rows may end with a
    // direction or the extension.
    if (!employee.email.isEmpty()) {
        column->addWidget(divider(body));
        const QString email = employee.email;
        m_emailRow = new ContactPageRow(
            QStringLiteral("email"), QStringLiteral("EMAIL"), StrHelper::ellipsis(length, email), email, body);
        connect(m_emailRow, &ContactPageRow::tapped, this, [this, email] {
            // The mail helper may report a failure after the page has closed, hence the guarded
            // pointer.
            QPointer<ContactPageView> guard(this);
            UriHelper::mailTo(email, [guard](const QString &message) {
                if (guard)
                    SnackBarAlert::show(guard, message);
            });
        });
        connect(m_emailRow, &ContactPageRow::longPressed, this,
            [this, email] { copy(email, "Email copied to clipboard"); });
        column->addWidget(m_emailRow);
        m_rows.append(m_emailRow);
    }
    column->addStretch(1);

    m_page = new SimplePage(new ScrollBarWidget(body), contactPageTitleKey(m_transferCall, m_newCall), {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

ContactPageView *ContactPageView::route(
    const ContactPageArgs &args, QWidget *context, CallActions *calls, bool transferCall, bool newCall)
{
    // Checked before the page is created, so nothing is left to free when there is no navigator.
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        log.w("ContactPageView", QStringLiteral("route: no navigator"));
        return nullptr;
    }
    auto *page = new ContactPageView(args, calls, transferCall, newCall);
    navigator->push(page, QStringLiteral("ContactPageView"));
    return page;
}

// Transfers or dials the number, then closes the page. A transfer returns before the limit on live
// calls is tested, so it works even when that limit is reached.
void ContactPageView::onItemTab(const QString &number)
{
    if (!m_calls)
        return;
    if (m_transferCall) {
        log.d(this, QStringLiteral("onItemTab: transfer"));
        m_calls->blindTransfer(number);
        // Shown only when the call object does not announce the outcome itself; otherwise the user
        // would get two notices.
        if (!m_calls->announcesTransferOutcome())
            SnackBarInfo::show(this, QStringLiteral("Transfer to ") + number);
        // Fetched before the first pop, since afterwards this must not be used any more. The
        // QPointer turns null if the navigator goes too, and canPop() is asked again before the
        // second pop, which closes the route below the page.
        QPointer<Navigator> navigator = Navigator::of(this);
        if (navigator && navigator->canPop())
            navigator->pop(); // this page is gone now
        if (navigator && navigator->canPop())
            navigator->pop();
        return;
    }
    // Reaching the maximum is enough to refuse. The page stays open then, so the user can try
    // again after ending a call.
    if (m_calls->liveCallCount() >= CallActions::maxActiveCalls) {
        SnackBarAlert::show(this, translate("You have reached maximum active calls"));
        return;
    }
    log.d(this, QStringLiteral("onItemTab: call"));
    m_calls->callTheNumber(number, QString());
    QPointer<Navigator> navigator = Navigator::of(this);
    // Saved in a local because the first pop may destroy the page, and reading m_newCall after it
    // would touch freed memory.
    const bool newCall = m_newCall;
    if (navigator && navigator->canPop())
        navigator->pop();
    // A new call closes two routes, this page and the one that opened it; a call from the plain
    // page closes just this one.
    if (newCall && navigator && navigator->canPop())
        navigator->pop();
}

// The text goes to the clipboard as given, so callers do any clearing beforehand. The notice is a
// translation key.
void ContactPageView::copy(const QString &text, const char *notice)
{
    QGuiApplication::clipboard()->setText(text);
    SnackBarInfo::show(this, translate(notice));
}

} // namespace telvana
