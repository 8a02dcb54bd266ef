/*
 * Shows which permissions are granted and lets the user request them or reload after an error.
 * PermissionCenterSettingsView owns the bloc and joins it to SystemSettingsViewWidget: events
 * travel through the sink function to the bloc, and each state the subscription delivers comes
 * back through render. That widget keeps three pages in a stack and rebuilds its
 * PermissionStatusView rows for every loaded state, so a row never changes its granted mark after
 * construction.
 */
#include "bloc/settings/settings_permission_center/permission_center_settings_view.h"

#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_page.h"
#include "bloc/settings/settings_permission_center/permission_center_settings_bloc.h"
#include "services/localization.h"
#include "ui/buttons/delay_button.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/svg_picture.h"
#include "ui/retranslate.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace telvana
{

// Both keys are copied out of the row into QStrings, because the row reference need not outlive
// the constructor while the language callback does.
PermissionStatusView::PermissionStatusView(const PermissionCenterRow &row, QWidget *parent)
    : QWidget(parent)
    , m_titleKey(QString::fromLatin1(row.title))
    , m_missing(!row.granted)
{
    setObjectName(QStringLiteral("PermissionStatusView"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel;
    title->setObjectName(QStringLiteral("permissionTitle"));
    title->setWordWrap(true);
    auto *subtitle = new QLabel;
    subtitle->setWordWrap(true);
    const BuildContextExtension context(this);
    context.textStyleForSettingsTitle().applyTo(title);
    context.textStyleForSettingsSubTitle().applyTo(subtitle);
    const QString subtitleKey = QString::fromLatin1(row.subtitle);
    // The labels get their text only here, from the untranslated keys, so a language change
    // translates the key again and not an earlier translation.
    retranslateOnLanguageChange(this, [this, title, subtitle, subtitleKey] {
        title->setText(translate(m_titleKey));
        subtitle->setText(translate(subtitleKey));
    });
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // Stretch 1 gives the texts all spare width, which pushes the icon to the right end.
    line->addLayout(texts, 1);
    if (m_missing) {
        auto *icon = new SvgPicture(QStringLiteral("assets/images/error.svg"), 24, QColor(AppColors::hangUpRed));
        icon->setObjectName(QStringLiteral("permissionMissing"));
        line->addWidget(icon, 0, Qt::AlignVCenter);
    }
}

QString PermissionStatusView::title() const
{
    return translate(m_titleKey);
}

// The three pages and the rows column must exist before the closing render call, which switches
// the stack. Widgets made here without a parent get one when they are added to a layout.
SystemSettingsViewWidget::SystemSettingsViewWidget(EventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("SystemSettingsViewWidget"));
    m_stack = new QStackedLayout(this);
    m_loading = new LoadingView;
    m_loaded = new QWidget;
    auto *column = new QVBoxLayout(m_loaded);
    column->setContentsMargins(0, 8, 0, 0);
    m_rowsColumn = new QVBoxLayout;
    m_rowsColumn->setSpacing(0);
    column->addLayout(m_rowsColumn);
    column->addSpacing(24);
    m_allow = new DelayButton(
        translate(QStringLiteral("Allow permissions")),
        [this] { m_send(PermissionCenterSettingsRequestPermissionsEvent {}); },
        BuildContextExtension(this).mediumFontSize());
    m_allow->setObjectName(QStringLiteral("allowPermissions"));
    retranslateOnLanguageChange(m_allow, [this] { m_allow->setText(translate(QStringLiteral("Allow permissions"))); });
    column->addWidget(m_allow, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_error = new ErrorPage(
        translate(
            QStringLiteral("An error occurred while retrieving data. Please reload your data using the button below.")),
        [this] { m_send(PermissionCenterSettingsLoadEvent {}); });
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_loaded);
    m_stack->addWidget(m_error);
    render(PermissionCenterSettingsLoadingState {});
}

// Loading and error only switch the page and leave the old rows in place, hidden. The error page
// keeps its fixed text; the message in the error state is not read. After the two early returns
// the variant can only hold the loaded state, so std::get does not throw.
void SystemSettingsViewWidget::render(const PermissionCenterSettingsState &state)
{
    if (std::holds_alternative<PermissionCenterSettingsLoadingState>(state)) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (std::holds_alternative<PermissionCenterSettingsErrorState>(state)) {
        m_stack->setCurrentWidget(m_error);
        return;
    }
    const auto &loaded = std::get<PermissionCenterSettingsLoadedState>(state);
    // deleteLater keeps the old rows alive until control is back in the event loop, so code still
    // running in one of them can finish.
    for (PermissionStatusView *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    // The dividers are not in m_rows, so the layout has to be emptied as well. Rows meet
    // deleteLater a second time here, which Qt allows. takeAt hands over the layout item, which
    // must be deleted separately from its widget.
    while (QLayoutItem *item = m_rowsColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const PermissionCenterRow &row : permissionCenterRows(loaded.permissions)) {
        auto *view = new PermissionStatusView(row);
        m_rows.append(view);
        m_rowsColumn->addWidget(view);
        m_rowsColumn->addWidget(settingsDivider());
    }
    m_stack->setCurrentWidget(m_loaded);
}

bool SystemSettingsViewWidget::isLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

bool SystemSettingsViewWidget::isError() const
{
    return m_stack->currentWidget() == m_error;
}

// The content is rendered from the bloc's current state first, then subscribed, and only then is
// the load event added, so that states emitted for that load reach render.
PermissionCenterSettingsView::PermissionCenterSettingsView(
    PermissionsManager &manager, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<PermissionCenterSettingsBloc>(manager))
{
    setObjectName(QString::fromLatin1(routeName));
    PermissionCenterSettingsBloc *bloc = m_bloc.get();
    m_content = new SystemSettingsViewWidget([bloc](const PermissionCenterSettingsEvent &event) { bloc->add(event); });
    m_content->render(bloc->state());
    m_page = new SettingsPage(QStringLiteral("Permission center"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    bloc->subscribe(this, [this](const PermissionCenterSettingsState &state) { m_content->render(state); });
    bloc->add(PermissionCenterSettingsLoadEvent {});
}

// This body runs before QWidget deletes its children, so m_content still exists while the bloc is
// being closed. The destructor is defined here because the header only forward-declares the bloc,
// and unique_ptr needs the full type to delete it.
PermissionCenterSettingsView::~PermissionCenterSettingsView()
{
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
