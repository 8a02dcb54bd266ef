/*
 * Shows the media cache page and its confirmation before clearing. The inner widget stacks a
 * loading view, the size with its clear button, and an error page; render picks one by state. User
 * actions leave it as events through the sink, which the outer page connects to its bloc, and the
 * bloc's states come back to render.
 */
#include "bloc/settings/settings_media/media_settings_view.h"

#include "bloc/settings/settings_media/media_settings_bloc.h"
#include "bloc/settings/settings_page.h"
#include "services/helpers/size_helper.h"
#include "services/localization.h"
#include "ui/context.h"
#include "ui/elements/popup_dialog.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/retranslate.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"
#include "ui/widgets/settings/settings_button.h"
#include "ui/widgets/settings/settings_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace telvana
{

MediaSettingsViewWidget::MediaSettingsViewWidget(EventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("MediaSettingsViewWidget"));
    m_stack = new QStackedLayout(this);
    m_loading = new LoadingView;
    m_loaded = new QWidget;
    auto *column = new QVBoxLayout(m_loaded);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);
    m_size = new QLabel;
    m_size->setWordWrap(true);
    // The size is shown in bold, so the label reads its text as HTML and render must escape the
    // translated parts.
    m_size->setTextFormat(Qt::RichText);
    const BuildContextExtension context(this);
    TextStyle { Qt::black, context.mediumFontSize() * 1.1, 400 }.applyTo(m_size);
    column->addWidget(m_size);
    column->addSpacing(32);
    // The dialog is built without a parent. The navigator is asked to show it; when there is none,
    // nobody else would take it, so it is deleted here.
    m_clear = new SettingsButton(
        [this] {
            QWidget *confirmation = buildClearConfirmation();
            if (Navigator *navigator = Navigator::of(this))
                navigator->showDialog(confirmation);
            else
                delete confirmation;
        },
        translate("Clear cache"));
    m_clear->setObjectName(QStringLiteral("clearCache"));
    column->addWidget(m_clear, 0, Qt::AlignLeft);
    column->addStretch(1);
    m_error = new ErrorPage(
        translate("An error occurred while retrieving data. Please reload your data using the button below."),
        [this] { m_send(MediaSettingsLoad {}); });
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_loaded);
    m_stack->addWidget(m_error);
    // Starts on the loading view, so the empty size label is not seen before the first
    // measurement.
    render(MediaSettingsLoading {});
}

// Returns a dialog without a parent, so the caller must show it or delete it. The callback holds
// only weak pointers, as the dialog and this widget may be destroyed in either order.
QWidget *MediaSettingsViewWidget::buildClearConfirmation()
{
    QPointer<MediaSettingsViewWidget> self(this);
    // The callback is made before the dialog exists, so it reaches the dialog through this shared
    // holder, filled once the constructor has returned.
    auto holder = std::make_shared<QPointer<SettingsDialog>>();
    // The button clears and closes; the cross only closes.
    auto *dialog = new SettingsDialog(
        [self, holder] {
            if (self)
                self->m_send(MediaSettingsClearCache {});
            if (*holder)
                PopupDialog::closeDialogOf(holder->data());
        },
        QString(), translate("Temporary data will be deleted. This will not affect your personal files or settings"),
        translate("Clear cache"));
    *holder = dialog;
    return dialog;
}

void MediaSettingsViewWidget::render(const MediaSettingsState &state)
{
    if (std::holds_alternative<MediaSettingsLoading>(state)) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (std::holds_alternative<MediaSettingsError>(state)) {
        m_stack->setCurrentWidget(m_error);
        return;
    }
    const auto &loaded = std::get<MediaSettingsLoaded>(state);
    // Up to 1024 bytes counts as nothing cached: 1024 gives the "No cached files" text, 1025 gives
    // a readable size.
    if (loaded.cacheSize <= 1024)
        m_size->setText(translate("No cached files").toHtmlEscaped());
    else
        m_size->setText(translate("Cache size").toHtmlEscaped() + QStringLiteral(": <b>")
            + SizeHelper::readableCacheSize(loaded.cacheSize).toHtmlEscaped() + QStringLiteral("</b>"));
    // Goes by the exact size, not the text above: 500 bytes reads as no cached files but can still
    // be cleared.
    m_clear->setEnabled(loaded.cacheSize != 0);
    m_stack->setCurrentWidget(m_loaded);
}

bool MediaSettingsViewWidget::isLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

bool MediaSettingsViewWidget::isError() const
{
    return m_stack->currentWidget() == m_error;
}

QString MediaSettingsViewWidget::shownSize() const
{
    // Returns the label's source text, bold markup included; it is empty until the first loaded
    // state.
    return m_size->text();
}

MediaSettingsView::MediaSettingsView(
    MediaRepository &media, SettingsRepository &settings, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<MediaSettingsBloc>(media, settings))
{
    setObjectName(QString::fromLatin1(routeName));
    MediaSettingsBloc *bloc = m_bloc.get();
    m_content = new MediaSettingsViewWidget([bloc](const MediaSettingsEvent &event) { bloc->add(event); });
    m_page = new SettingsPage(QStringLiteral("Media settings"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // Subscribed before the load is queued, so its result reaches render; the direct render below
    // covers the state the bloc already has.
    bloc->subscribe(this, [this](const MediaSettingsState &state) { m_content->render(state); });
    bloc->add(MediaSettingsLoad {});
    m_content->render(bloc->state());
}

MediaSettingsView::~MediaSettingsView()
{
    // Hands the bloc over for closing before the members and child widgets are destroyed.
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
