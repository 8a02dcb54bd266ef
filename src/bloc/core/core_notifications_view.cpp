/*
 * Lays banners, snack bars, dialogs and sheets over the main page from core and VoIP states. The
 * view half sets banner visibility at each render call and answers presentation events with snack
 * bars; the host half draws nothing itself, compares each core state with the one before and opens
 * a dialog or sheet when a field changes. Both act through the callbacks in CoreModalLinks, which
 * are tested before use, so an unset one is skipped. Shutdown needs both state streams: renderCore
 * brings the confirmation, renderVoIP the empty call list, and whichever arrives last triggers the
 * close.
 */
#include "bloc/core/core_notifications_view.h"

#include "bloc/core/core_main_rules.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/round_icon_button.h"
#include "ui/context.h"
#include "ui/notifications/snackbars.h"
#include "ui/notifications/top_notification.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/plain_widgets.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/loading_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

using namespace styles;

namespace
{

// The dialogs' texts wrap.
QLabel *text(const QString &value, double size, const QColor &colour, QWidget *parent, const QString &name = {})
{
    QLabel *l = colouredLabel(value, size, colour, parent, name);
    l->setWordWrap(true);
    return l;
}

// Backs the "Disable" action of the Do Not Disturb snack bars: the mode is left by setting the
// status to online.
void showOnline(const CoreModalLinks &links)
{
    if (links.sendCore)
        links.sendCore(UserSetAppStatusCoreEvent { OnlineStatus() });
}

} // namespace

CoreNotificationsView::CoreNotificationsView(CoreModalLinks links, QWidget *parent)
    : QWidget(parent)
    , m_links(std::move(links))
{
    setObjectName(QStringLiteral("CoreNotificationsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pbx = new TopNotification(QStringLiteral("Unable to establish connection with PBX servers"),
        QStringLiteral("phone_link_off"), QColor::fromRgba(AppColors::pbxNotice), this);
    m_pbx->setObjectName(QStringLiteral("pbxBanner"));
    m_version = new QWidget(this);
    m_version->setObjectName(QStringLiteral("versionBanner"));
    auto *versionRow = new QHBoxLayout(m_version);
    versionRow->setContentsMargins(17, 10, 17, 10);
    versionRow->addWidget(AppIcons::kitIcon(QStringLiteral("settings"), 20, QColor(Qt::white), m_version));
    auto *versionText = text(
        translate("There is a newer version available for downloading"), getFontSizeMedium(), Qt::white, m_version);
    versionRow->addWidget(versionText, 1);
    // The translated words are escaped before they go between the tags, so a < or & in a
    // translation cannot break the anchor. The href is a mere token: the handler ignores it and
    // calls openDownload.
    auto *link = new QLabel(QStringLiteral("<a href=\"download\" style=\"color:white\">")
            + translate("by link").toHtmlEscaped() + QStringLiteral("</a>"),
        m_version);
    link->setTextFormat(Qt::RichText);
    link->setObjectName(QStringLiteral("versionLink"));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [this] {
        if (m_links.openDownload)
            m_links.openDownload();
    });
    versionRow->addWidget(link);
    m_media = new TopNotification(QStringLiteral("The speakers or microphone are not detected or are not working"),
        QStringLiteral("mic_off"), QColor::fromRgba(AppColors::errorRed), this);
    m_media->setObjectName(QStringLiteral("mediaBanner"));
    m_permissions = new TopNotification(QStringLiteral("Permission to receive notifications is missing. Enable "
                                                       "settings to receive notifications about new chats and calls"),
        QStringLiteral("settings"), QColor::fromRgba(AppColors::warningOrange), this);
    m_permissions->setObjectName(QStringLiteral("permissionsBanner"));
    m_permissions->setCursor(Qt::PointingHandCursor);
    // Clicks on this banner are caught in eventFilter, which recognises it by comparing the
    // watched object with m_permissions.
    m_permissions->installEventFilter(this);
    // Hidden until the first render; otherwise all four would appear together with the window.
    for (QWidget *banner : { static_cast<QWidget *>(m_permissions), static_cast<QWidget *>(m_pbx), m_version,
             static_cast<QWidget *>(m_media) }) {
        banner->hide();
        column->addWidget(banner);
    }
}

void CoreNotificationsView::render(const CoreState &core, const VoIPState &voip)
{
    // At most one banner ends up visible, in the order media, version, PBX, permissions. With pbx
    // and version both true and mediaDevices false, the PBX banner is hidden and the version
    // banner shown.
    const CoreBanners banners = coreBanners(core, voip.kamailioTransportStatus);
    // A later banner covers an earlier one: only the last shown is visible.
    m_pbx->setVisible(banners.pbx && !banners.version && !banners.mediaDevices);
    m_version->setVisible(banners.version && !banners.mediaDevices);
    m_media->setVisible(banners.mediaDevices);
    m_permissions->setVisible(banners.permissions && !banners.pbx && !banners.version && !banners.mediaDevices);
    // The background is refilled when the severity differs from the one of the last render. Minor
    // gives the primary colour, major orange, and any other value red.
    if (banners.version && core.newVersionSeverity != m_severity) {
        const QRgb colour = core.newVersionSeverity == NewVersionSeverity::minor ? AppColors::primary
            : core.newVersionSeverity == NewVersionSeverity::major               ? AppColors::warningOrange
                                                                                 : AppColors::errorRed;
        fillBackground(m_version, colour);
    }
    m_severity = core.newVersionSeverity;
}

// Acts on the release of any mouse button over the permissions banner. Returning true ends the
// event here, so the banner does not handle that release itself.
bool CoreNotificationsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_permissions && event->type() == QEvent::MouseButtonRelease) {
        if (m_links.openPermissionCenter)
            m_links.openPermissionCenter();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CoreNotificationsView::present(const CorePresentationEvent &event)
{
    QWidget *context = this;
    // The snack bar's action holds its own copy of the links instead of a pointer to this view, so
    // it does not depend on the view still being alive when it is pressed.
    const CoreModalLinks links = m_links;
    SnackBarAlertOptions disable;
    disable.showCloseIcon = true;
    disable.action = SnackBarAction { translate("Disable"), [links] { showOnline(links); }, Qt::white };
    if (const auto *hotkey = std::get_if<CorePresentationHotkeyAction>(&event)) {
        SnackBarInfo::show(context, hotkey->message);
    } else if (std::holds_alternative<CorePresentationCustomStatusError>(event)) {
        SnackBarAlert::show(
            context, translate("Your custom status no longer exists, you are switched to \"Do Not Disturb\""), disable);
    } else if (std::holds_alternative<CorePresentationSelectAudioDeviceError>(event)) {
        SnackBarAlert::show(context, translate("An error occurred while changing one of the audio devices"));
    } else if (const auto *saved = std::get_if<CorePresentationSaveSettingsToCloud>(&event)) {
        if (saved->isSaved)
            SnackBarInfo::show(context, translate("Settings saved successfully"));
        else
            SnackBarAlert::show(context, translate("Oops! Something went wrong while saving the settings"));
    } else if (const auto *changed = std::get_if<CorePresentationStatusChanged>(&event)) {
        // A status change that statusChangeAnnounced turns down passes without a snack bar.
        if (statusChangeAnnounced(changed->status))
            SnackBarAlert::show(context, translate("You are in Do Not Disturb mode"), disable);
    }
}

// An error is a code that voipErrorPhrase turns into a phrase to translate, while an alert's
// message is shown as it comes. An unset callScreenShown counts as "not in front", so the alert is
// shown here.
void CoreNotificationsView::present(const VoIPPresentationEvent &event)
{
    if (const auto *error = std::get_if<VoIPPresentationError>(&event))
        SnackBarAlert::show(this, translate(voipErrorPhrase(error->error)));
    // An engine alert (a refused transfer) arrives translated; the call screen
    // shows it itself when it is in front.
    if (const auto *alert = std::get_if<VoIPPresentationAlert>(&event))
        if (!m_links.callScreenShown || !m_links.callScreenShown())
            SnackBarAlert::show(this, alert->message);
}

CoreModalHosts::CoreModalHosts(CoreModalLinks links, QObject *parent)
    : QObject(parent)
    , m_links(std::move(links))
{
}

// Reacts to changes, not to values: a flag that stays true over several states opens its dialog
// once. On the first call there is no previous state; the connection then counts as having been
// up, so starting offline opens the dialog, while the update sheet waits for a later state with a
// new check time.
void CoreModalHosts::renderCore(const CoreState &state)
{
    const std::optional<CoreState> previous = m_core;
    m_core = state;
    // The zero timers below run their work from the event loop, after this call has returned, so
    // by then m_core may already hold a newer state.
    QPointer<CoreModalHosts> self(this);
    // Close dialog.
    if (state.closeWindows && (!previous || !previous->closeWindows))
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->openCloseDialog();
        });
    // Calls may still be running at this point. With two calls left, maybeCloseApplication returns
    // without effect, and renderVoIP tries again when the list is empty.
    if (state.confirmedCloseWindows && (!previous || !previous->confirmedCloseWindows))
        maybeCloseApplication();
    // Lost connection.
    const bool wasOnline = previous ? previous->isInternetAvailable : true;
    // The flag is set when the dialog is scheduled, not when it exists, so a further state cannot
    // schedule a second one in between.
    if (!state.isInternetAvailable && wasOnline && !m_lostOpen) {
        m_lostOpen = true;
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->openLostConnection();
        });
    } else if (state.isInternetAvailable && !wasOnline && m_lostOpen) {
        // A dialog the user has already closed has cleared m_lostOpen, so this branch is skipped
        // and nothing is closed twice.
        m_lostOpen = false;
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            // Each dialog closes itself: a page opened over it in the meantime stays.
            if (self->m_core && self->m_core->closeWindows) {
                // A close question still pending when the connection returns is withdrawn too: the
                // event goes to the core and the dialog is taken away.
                if (self->m_links.sendCore)
                    self->m_links.sendCore(CancelCloseAppEvent {});
                self->closeOwn(self->m_closeDialog);
            }
            self->closeOwn(self->m_lostDialog);
        });
    }
    // Update sheet: every new version-check result with critical or block.
    if (previous && state.lastCheckVersionTime != previous->lastCheckVersionTime
        && (state.newVersionSeverity == NewVersionSeverity::critical
            || state.newVersionSeverity == NewVersionSeverity::block)) {
        // Copied now, because the sheet must match the state that asked for it even if m_core
        // changes before the timer fires.
        const NewVersionSeverity severity = state.newVersionSeverity;
        QTimer::singleShot(0, this, [self, severity] {
            if (self)
                self->openUpdateSheet(severity);
        });
    }
}

// Dereferences state.calls without a check, so it must not be null. Until the first call here,
// m_callsEmpty is true and a confirmed close does not wait.
void CoreModalHosts::renderVoIP(const VoIPState &state)
{
    m_callsEmpty = state.calls->isEmpty();
    if (m_callsEmpty)
        maybeCloseApplication();
}

// Called from both render methods, as either can be the one that completes the condition: close
// confirmed and no calls left.
void CoreModalHosts::maybeCloseApplication()
{
    if (m_closing || !m_core || !m_core->confirmedCloseWindows || !m_callsEmpty)
        return;
    // Set before the callback and not reset here, so later renders, or one caused by the callback
    // itself, cannot close the application a second time.
    m_closing = true;
    if (m_links.closeApplication)
        m_links.closeApplication();
}

// Takes the value of a QPointer, which is null once the dialog is destroyed, so closing one that
// is already gone does nothing.
void CoreModalHosts::closeOwn(QWidget *route)
{
    if (route && m_links.closeRoute)
        m_links.closeRoute(route);
}

void CoreModalHosts::openCloseDialog()
{
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("closeAppDialog"));
    fillBackground(dialog, AppColors::white);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    // Grows with the window up to 400 px, then keeps its size.
    const double titleSize = BuildContextExtension::extraLargeFontSize(displayWidth());
    auto *title = text(translate("Closing the application will finish all ongoing calls, and you will stop receiving "
                                 "new calls. Are you sure?"),
        titleSize, Qt::black, dialog, QStringLiteral("closeAppTitle"));
    TextStyle { QColor(Qt::black), titleSize, 400, 0, QStringLiteral("Open Sans") }.applyTo(title);
    column->addWidget(title);
    auto *actions = new QHBoxLayout;
    const CoreModalLinks links = m_links;
    QPointer<QWidget> guard(dialog);
    // 160 wide each, less on windows too narrow for two such buttons.
    const double buttonWidth = std::min(160.0, std::max(80.0, (displayWidth() - 72) / 2));
    // At a display width of 300 each button is (300 - 72) / 2 = 114 wide; from 392 up it is 160,
    // and at 232 or below it stays at 80. "Yes" does not close the dialog: it ends the calls and
    // confirms, and the shutdown follows from the states that come back.
    auto *yes = new PrimaryButton(
        translate("Yes"),
        [links] {
            if (links.sendVoIP)
                links.sendVoIP(EndAllCallsVoIPEvent {});
            if (links.sendCore)
                links.sendCore(ConfirmCloseAppEvent {});
        },
        buttonWidth);
    yes->setObjectName(QStringLiteral("closeAppYes"));
    // Tells the core as well as closing the dialog, since renderCore opens it only when
    // closeWindows goes from false to true. If the flag stayed true, the question could not come
    // up again.
    auto *no = new CancelButton(
        translate("No"),
        [links, guard] {
            if (links.sendCore)
                links.sendCore(CancelCloseAppEvent {});
            if (guard && links.closeRoute)
                links.closeRoute(guard);
        },
        buttonWidth);
    no->setObjectName(QStringLiteral("closeAppNo"));
    actions->addWidget(yes);
    actions->addWidget(no);
    column->addLayout(actions);
    column->addStretch();
    // Kept so that renderCore can close this very dialog when the connection returns.
    m_closeDialog = dialog;
    if (m_links.showDialog)
        m_links.showDialog(dialog, false);
}

void CoreModalHosts::openLostConnection()
{
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("lostConnectionDialog"));
    fillBackground(dialog, AppColors::white);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 10, 20, 20);
    const CoreModalLinks links = m_links;
    QPointer<QWidget> guard(dialog);
    QPointer<CoreModalHosts> self(this);
    auto *close = new RoundIconButton(
        [links, guard, self] {
            if (links.sendCore)
                links.sendCore(CancelCloseAppEvent {});
            // Clears the flag so that the next loss of connection can open a new dialog. The
            // guards matter because the button's handler captures both the host and the dialog.
            if (self)
                self->m_lostOpen = false;
            if (guard && links.closeRoute)
                links.closeRoute(guard);
        },
        AppIcons::kitIconPath(QStringLiteral("close")), QColor(Qt::black), Qt::transparent, 20, 0, 24, 24, dialog);
    close->setObjectName(QStringLiteral("lostConnectionClose"));
    column->addWidget(close, 0, Qt::AlignRight);
    column->addWidget(new SvgPicture(QStringLiteral("assets/images/error.svg"), 48, std::nullopt,
                          SvgPicture::Fit::Contain, std::nullopt, dialog),
        0, Qt::AlignHCenter);
    auto *title = text(translate("No internet connection"), getFontSizeLarge(), QColor::fromRgba(AppColors::errorRed),
        dialog, QStringLiteral("lostConnectionTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(new LoadingView(dialog));
    column->addSpacing(20);
    auto *hint = text(
        translate("We are trying to connect, please check your connection"), getFontSizeMedium(), Qt::black, dialog);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch();
    m_lostDialog = dialog;
    if (m_links.showDialog)
        m_links.showDialog(dialog, false);
}

// Critical and block share this sheet. For block the texts demand the update, the "Later" link is
// left out and "Update" does not close the sheet; for critical both controls close it.
void CoreModalHosts::openUpdateSheet(NewVersionSeverity severity)
{
    const bool block = severity == NewVersionSeverity::block;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("updateSheet"));
    fillBackground(sheet, AppColors::white);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(new SvgPicture(QStringLiteral("assets/images/rocket.svg"), 100, std::nullopt,
                          SvgPicture::Fit::Contain, std::nullopt, sheet),
        0, Qt::AlignHCenter);
    auto *title = text(block ? translate("Update required!") : translate("New version available"), 24, Qt::black, sheet,
        QStringLiteral("updateTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *body
        = text(block ? translate("The application is outdated. Update it to the latest version to continue using it")
                     : translate("Update your application"),
            getFontSizeLarge(), Qt::black, sheet);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    const CoreModalLinks links = m_links;
    QPointer<QWidget> guard(sheet);
    auto *update = new PrimaryButton(
        translate("Update"),
        [links, guard, block] {
            if (links.openDownload)
                links.openDownload();
            if (!block && guard && links.closeRoute)
                links.closeRoute(guard);
        },
        160, 18);
    update->setObjectName(QStringLiteral("updateButton"));
    column->addWidget(update, 0, Qt::AlignHCenter);
    if (!block) {
        // The colour is filled in before the translation is appended, so a %1 inside the
        // translated text would not be taken for a placeholder.
        auto *later = new QLabel(
            QStringLiteral("<a href=\"later\" style=\"color:%1\">").arg(QColor::fromRgba(AppColors::primary).name())
                + translate("Later").toHtmlEscaped() + QStringLiteral("</a>"),
            sheet);
        later->setTextFormat(Qt::RichText);
        later->setObjectName(QStringLiteral("updateLater"));
        later->setAlignment(Qt::AlignCenter);
        // The sheet is the context object, so the connection ends with it.
        QObject::connect(later, &QLabel::linkActivated, sheet, [links, guard] {
            if (guard && links.closeRoute)
                links.closeRoute(guard);
        });
        column->addWidget(later);
    }
    column->addStretch();
    m_updateSheet = sheet;
    if (m_links.showSheet)
        m_links.showSheet(sheet, true);
}

} // namespace telvana
