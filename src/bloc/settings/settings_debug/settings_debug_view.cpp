/*
 * Builds the log-file page, asks before erasing, and turns the state object's states into enabled
 * or disabled buttons and short messages. "Show" sends its event at once, while "Erase" first
 * opens a dialog whose own button sends the erase event. The emitted states come back through one
 * subscription in the outer page, which owns the state object and gives it a folder opener built
 * on the desktop services.
 */
#include "bloc/settings/settings_debug/settings_debug_view.h"

#include "app/app_logs.h"
#include "bloc/settings/settings_debug/settings_debug_bloc.h"
#include "bloc/settings/settings_page.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/context.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/retranslate.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace telvana
{

SettingsDebugViewWidget::SettingsDebugViewWidget(EventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("SettingsDebugViewWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(16);
    auto *heading = new QLabel;
    heading->setWordWrap(true);
    const BuildContextExtension context(this);
    TextStyle { AppColors::black85(), context.largeFontSize(), 700 }.applyTo(heading);
    retranslateOnLanguageChange(heading, [heading] { heading->setText(translate("Log File Management")); });
    layout->addWidget(heading);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_show = new CustomButton(translate("Show"), Qt::white, QColor::fromRgba(AppColors::actionBlue),
        [this] { m_send(SettingsDebugShowLogsEvent {}); });
    m_show->setObjectName(QStringLiteral("showLogs"));
    m_erase = new CustomButton(translate("Erase"), Qt::white, QColor::fromRgba(AppColors::hangUpRed), [this] {
        // The dialog is built without a parent, so it must either go to a navigator or be deleted
        // here; otherwise it would leak.
        QWidget *confirmation = buildEraseConfirmation();
        if (Navigator *navigator = Navigator::of(this))
            navigator->showDialog(confirmation);
        else
            delete confirmation;
    });
    m_erase->setObjectName(QStringLiteral("eraseLogs"));
    buttons->addWidget(m_show, 1);
    buttons->addWidget(m_erase, 1);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

QWidget *SettingsDebugViewWidget::buildEraseConfirmation()
{
    auto *dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("confirmErase"));
    // A child widget normally lets what lies beneath show through. The fill flag makes Qt paint
    // the palette's Window colour, so the flag and the white set below are needed together.
    dialog->setAutoFillBackground(true);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, Qt::white);
    dialog->setPalette(palette);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    const BuildContextExtension context(this);
    auto *title = new QLabel(translate("Confirm Erase"));
    TextStyle { AppColors::black85(), context.largeFontSize(), 700 }.applyTo(title);
    auto *text = new QLabel(translate("Are you sure you want to erase the log file? This action cannot be undone."));
    text->setWordWrap(true);
    TextStyle { AppColors::black85(), context.mediumFontSize(), 400 }.applyTo(text);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Becomes null once the page body is deleted, so a dialog that outlives it sends nothing
    // through a dead object.
    QPointer<SettingsDebugViewWidget> self(this);
    // Looks the navigator up at the click, when the dialog has been placed in a window; at this
    // point it has no parent yet. Without a navigator the click does nothing.
    auto close = [dialog] {
        if (Navigator *navigator = Navigator::of(dialog))
            navigator->closeRouteOf(dialog);
    };
    auto *cancel = new CustomButton(translate("Cancel"), QColor::fromRgba(AppColors::grey), Qt::white, close);
    cancel->setObjectName(QStringLiteral("cancelErase"));
    auto *erase
        = new CustomButton(translate("Erase"), QColor::fromRgba(AppColors::hangUpRed), Qt::white, [self, close] {
              // The event goes out before the dialog's route is closed, so nothing captured is
              // needed after that. Closing happens even when the page body is gone.
              if (self)
                  self->m_send(SettingsDebugEraseLogsEvent {});
              close();
          });
    erase->setObjectName(QStringLiteral("confirmEraseButton"));
    row->addWidget(cancel);
    row->addWidget(erase);
    layout->addLayout(row);
    return dialog;
}

void SettingsDebugViewWidget::render(const SettingsDebugState &state)
{
    // Both loaded and error states enable the buttons, so a failed operation can be tried again.
    const bool busy = std::holds_alternative<SettingsDebugLoadingState>(state);
    m_show->setEnabled(!busy);
    m_erase->setEnabled(!busy);
}

// The opener returns openUrl's result, so a refusal by the desktop makes the state object report
// the folder's path instead. No first render is made here: the initial state is loaded, with no
// message and no operation running.
SettingsDebugView::SettingsDebugView(AppLogs &logs, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<SettingsDebugBloc>(
          logs, [](const QString &folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }))
{
    setObjectName(QString::fromLatin1(routeName));
    SettingsDebugBloc *bloc = m_bloc.get();
    m_content = new SettingsDebugViewWidget([bloc](const SettingsDebugEvent &event) { bloc->add(event); });
    m_page = new SettingsPage(QStringLiteral("Debug"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // Each state goes to both: render looks only at whether it is the loading one, and showMessage
    // passes over that one.
    bloc->subscribe(this, [this](const SettingsDebugState &state) {
        m_content->render(state);
        showMessage(state);
    });
}

SettingsDebugView::~SettingsDebugView()
{
    // Done while the child widgets still exist, as the subscription above draws into them.
    closeAndDestroy(std::move(m_bloc));
}

void SettingsDebugView::showMessage(const SettingsDebugState &state)
{
    // Loading states and loaded states without a message match neither branch, so the last message
    // stays as it was.
    if (const auto *loaded = std::get_if<SettingsDebugLoadedState>(&state); loaded && loaded->message) {
        // A location message carries a path after its fixed text.
        const QString prefix = QStringLiteral("Log file location: ");
        // Only the fixed part is translated. For "Log file location: /tmp/logs" the key is the
        // prefix without its trailing space, one space is put back, and mid(19) yields "/tmp/logs"
        // unchanged.
        m_lastMessage = loaded->message->startsWith(prefix)
            ? translate(prefix.trimmed()) + QLatin1Char(' ') + loaded->message->mid(prefix.size())
            : translate(*loaded->message);
        // The line break belongs to the displayed text only; m_lastMessage stays without it.
        SnackBarInfo::show(this, m_lastMessage + QLatin1Char('\n'));
    } else if (const auto *error = std::get_if<SettingsDebugErrorState>(&state)) {
        m_lastMessage = translate(error->message);
        SnackBarAlert::show(this, m_lastMessage);
    }
}

} // namespace telvana
