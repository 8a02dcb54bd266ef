/*
 * Draws the debug screen: a bar with back and refresh, six icon tabs and a stack of pages. Free
 * functions turn a state into lists of key and value lines; render() puts these into the first
 * five pages and updates the settings page. User actions leave as events through the send callback
 * or as requests through the link, and a new state from the bloc comes back to render(). DebugView
 * joins widget and bloc, but only at the admin debug level; otherwise it shows an empty page.
 * Tabs, pages and line layouts share their indexes, so their order must stay in step.
 */
#include "bloc/debug/debug_view.h"

#include "app/app_debug.h"
#include "app/app_logs.h"
#include "services/localization.h"
#include "ui/form/registration_server_field.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/retranslate.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/simple_page.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace telvana
{

namespace
{

const QString kSeparator; // an empty key: two dividers in the information tab

// A device goes in as its text, not as an object, so dumpValueText() prints that text as it
// stands; no device becomes null.
Json jsonOf(const std::optional<AudioDevice> &device)
{
    return device ? Json(device->toString().toStdString()) : Json(nullptr);
}

// An absent list and an empty one stay distinct: the first prints as null, the second as [].
Json jsonOf(const std::optional<QList<AudioDevice>> &devices)
{
    if (!devices)
        return nullptr;
    Json list = Json::array();
    for (const AudioDevice &device : *devices)
        list.push_back(device.toString().toStdString());
    return list;
}

// Alpha is written on the 0 to 255 scale of QColor::alpha(): white at half strength gives
// rgba(255,255,255,128).
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QIcon tintedIcon(const QString &path, const QColor &color)
{
    return SvgPicture::icon(path, QSize(48, 48), color);
}

QFrame *debugDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(rgba(AppColors::black12())));
    return line;
}

QWidget *dumpLineWidget(const DumpLine &line)
{
    auto *label = new QLabel(line.key + QStringLiteral(": ") + line.value);
    label->setObjectName(QStringLiteral("dumpLine"));
    label->setWordWrap(true);
    label->setMinimumHeight(36);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without this QLabel guesses the format, and a dumped value that looks like HTML would be
    // rendered as markup instead of shown as it stands.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border: none; border-radius: 20px; padding: 0 16px; }"
            " QPushButton:pressed { background: %2; }")
            .arg(rgba(QColor::fromRgba(AppColors::primary)), rgba(QColor::fromRgba(AppColors::primary).darker(120))));
    return button;
}

} // namespace

std::optional<QString> debugRegistrationServerErrorText(const DebugState &state)
{
    if (const auto error = state.registrationServer.error())
        return translate(registrationServerValidationErrorMessage(*error));
    return std::nullopt;
}

// Shows the server from the user's record, not the override typed in the field; without a user it
// reads null.
QString debugRegistrationServerLabel(const DebugState &state)
{
    const QString server = state.user ? state.user->registrationServer : QStringLiteral("null");
    return translate("User registration server") + QStringLiteral(": ") + server;
}

// The flags come in as a parameter because they are not part of DebugState. Without app info the
// list begins with a separator.
QList<DumpLine> debugInformationLines(const DebugState &state, const Json &debugFlags)
{
    QList<DumpLine> lines;
    if (state.appInfo)
        lines += dumpLines(state.appInfo->toJson());
    lines.append({ kSeparator, {} });
    lines.append({ QStringLiteral("push token"), state.pushToken.value_or(QStringLiteral("null")) });
    lines.append({ kSeparator, {} });
    lines += dumpLines(debugFlags);
    return lines;
}

QList<DumpLine> debugAccountLines(const DebugState &state)
{
    return state.user ? dumpLines(state.user->toJson()) : QList<DumpLine> {};
}

QList<DumpLine> debugStorageLines(const DebugState &state)
{
    return dumpLines(state.settings.toJson());
}

QList<DumpLine> debugDeviceLines(const DebugState &state)
{
    return { { QStringLiteral("defaultInputDevice"), dumpValueText(jsonOf(state.defaultInputDevice)) },
        { QStringLiteral("inputDevices"), dumpValueText(jsonOf(state.inputDevices)) }, { kSeparator, {} },
        { QStringLiteral("defaultOutputDevice"), dumpValueText(jsonOf(state.defaultOutputDevice)) },
        { QStringLiteral("outputDevices"), dumpValueText(jsonOf(state.outputDevices)) } };
}

QList<DumpLine> debugPermissionLines(const DebugState &state)
{
    const std::optional<int> visibility[]
        = { state.soundEventsVisibility, state.mutedEventsVisibility, state.callsEventsVisibility };
    QList<DumpLine> lines;
    const QStringList &keys = debugPermissionKeys();
    for (int i = 0; i < keys.size(); ++i) {
        Json value = nullptr;
        // The first eight keys are flags looked up by name, the last three are read by position:
        // index 8 takes soundEventsVisibility, index 10 callsEventsVisibility. When the key list
        // changes, this 8 and the array must change with it, or visibility[i - 8] picks the wrong
        // entry or reads past the end.
        if (i < 8) {
            // On a const Json, operator[] with a missing key is undefined behaviour, so contains()
            // must come first; a missing flag stays null.
            if (state.permissions && state.permissions->contains(keys[i].toStdString()))
                value = (*state.permissions)[keys[i].toStdString()];
        } else if (visibility[i - 8]) {
            value = *visibility[i - 8];
        }
        lines.append({ keys[i], dumpValueText(value) });
    }
    return lines;
}

DebugViewWidget::DebugViewWidget(EventSink send, SettingsCoreLink link, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_link(std::move(link))
{
    setObjectName(QStringLiteral("DebugViewWidget"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_chooseFile = [](QWidget *parent, const QString &title, const QString &proposed) {
        return QFileDialog::getSaveFileName(parent, title, proposed);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The app bar.
    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 0, 4, 0);
    auto iconButton = [bar](const QString &path) {
        auto *button = new QToolButton(bar);
        button->setIcon(tintedIcon(path, AppColors::black75()));
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(48, 48);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: none; border-radius: 24px; background: transparent; }"
                           " QToolButton:pressed { background: rgba(0,0,0,20); }"));
        return button;
    };
    m_back = iconButton(AppIcons::kitIconPath(QStringLiteral("arrow_back")));
    m_back->setObjectName(QStringLiteral("back"));
    Navigator::markBackArrow(m_back);
    // A caller's onReturn takes the place of the default, which pops the navigator found from this
    // widget; with neither, the click does nothing.
    connect(m_back, &QToolButton::clicked, this, [this, onReturn = std::move(onReturn)] {
        if (onReturn)
            onReturn();
        else if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    barLayout->addWidget(m_back);
    m_title = new ElidedLabel;
    m_title->setObjectName(QStringLiteral("pageTitle"));
    TextStyle { AppColors::black75(), 20, 400, 0, QStringLiteral("Open Sans") }.applyTo(m_title);
    barLayout->addWidget(m_title, 1);
    m_refresh = iconButton(QStringLiteral("assets/images/settings_menu/refresh.svg"));
    m_refresh->setObjectName(QStringLiteral("refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_send(ReloadStateDebugEvent {}); });
    barLayout->addWidget(m_refresh);
    layout->addWidget(bar);

    // The icon tabs.
    auto *tabBar = new QWidget;
    auto *tabLayout = new QHBoxLayout(tabBar);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    m_pages = new QStackedWidget;
    const char *icons[] = { "about", "account", "storage", "headset", "shield", "application" };
    for (int i = 0; i < 6; ++i) {
        auto *tab = new QToolButton(tabBar);
        tab->setObjectName(QStringLiteral("tab%1").arg(i));
        tab->setCheckable(true);
        // Auto-exclusive works among buttons with the same parent, so the six tabs share tabBar
        // and checking one unchecks the others.
        tab->setAutoExclusive(true);
        tab->setIcon(tintedIcon(QStringLiteral("assets/images/settings_menu/%1.svg").arg(QString::fromLatin1(icons[i])),
            AppColors::black60()));
        tab->setIconSize(QSize(24, 24));
        tab->setMinimumHeight(44);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; border-bottom: 2px solid transparent; background: transparent; }"
            " QToolButton:checked { border-bottom: 2px solid %1; }")
                               .arg(rgba(QColor::fromRgba(AppColors::primary))));
        connect(tab, &QToolButton::clicked, this, [this, i] { showTab(i); });
        tabLayout->addWidget(tab);
        m_tabs.append(tab);
    }
    layout->addWidget(tabBar);
    layout->addWidget(debugDivider());

    // Pages 0 to 4 are the line lists; the settings page added after them becomes index 5. Tab i
    // opens page i, so the icon names above, these pages and the numbers in render() must keep the
    // same order.
    for (int i = 0; i < 5; ++i) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *column = new QWidget;
        column->setObjectName(QStringLiteral("dumpColumn"));
        column->setStyleSheet(QStringLiteral("#dumpColumn { background: white; }"));
        auto *lines = new QVBoxLayout(column);
        lines->setContentsMargins(10, 20, 10, 20);
        lines->setSpacing(0);
        scroll->setWidget(column);
        m_pages->addWidget(scroll);
        m_lineLayouts.append(lines);
    }
    m_pages->addWidget(buildSettingsTab());
    layout->addWidget(m_pages, 1);

    // Registered after buildSettingsTab(), because the callback uses the field and the Save button
    // made there.
    retranslateOnLanguageChange(this, [this] {
        m_title->setText(translate("Debug"));
        m_field->setHint(translate("Provide custom registration server"));
        m_save->setText(translate("Save"));
        // render() skips a state equal to m_drawn, so m_drawn must be cleared to force a redraw
        // with the new texts. The state is copied first, because reset() destroys the one it
        // holds.
        if (m_drawn) {
            const DebugState drawn = *m_drawn;
            m_drawn.reset();
            render(drawn);
        }
    });
    showTab(0);
    // Fills the pages from a default state, so they have content before the first real state
    // arrives.
    render(DebugState {});
}

QWidget *DebugViewWidget::buildSettingsTab()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("settingsColumn"));
    column->setStyleSheet(QStringLiteral("#settingsColumn { background: white; }"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(12);

    // The field's label wraps above it: it ends with the stored user's server, which may be long.
    m_fieldLabel = new QLabel;
    m_fieldLabel->setObjectName(QStringLiteral("registrationServerLabel"));
    m_fieldLabel->setWordWrap(true);
    TextStyle { AppColors::black60(), 12, 400, 0, QStringLiteral("Roboto") }.applyTo(m_fieldLabel);
    layout->addWidget(m_fieldLabel);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new RegistrationServerField(QString(), translate("Provide custom registration server"), QString());
    m_field->setObjectName(QStringLiteral("registrationServer"));
    m_field->setMinimumWidth(0);
    // With no minimum and an ignored size hint the field gives way, so a long text or hint cannot
    // widen the row beyond the page.
    m_field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_field->setChangeHandler([this](const QString &text) {
        // render() writes into the field too; m_syncing keeps that write from coming back as a
        // user's edit and being stored again.
        if (!m_syncing)
            m_send(UpdateRegistrationServerDebugEvent { text });
    });
    row->addWidget(m_field, 1);
    m_save = plainButton(translate("Save"), column);
    m_save->setObjectName(QStringLiteral("save"));
    connect(m_save, &QPushButton::clicked, this, &DebugViewWidget::save);
    row->addWidget(m_save, 0, Qt::AlignTop);
    layout->addLayout(row);

    m_logFile = new QLabel;
    m_logFile->setObjectName(QStringLiteral("logFile"));
    m_logFile->setWordWrap(true);
    m_logFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_logFile);
    // These three stay in English: they serve the administrators' tools.
    m_export = plainButton(QStringLiteral("Save log file"), column);
    m_export->setObjectName(QStringLiteral("exportLog"));
    connect(m_export, &QPushButton::clicked, this, &DebugViewWidget::exportLog);
    layout->addWidget(m_export);
    m_erase = plainButton(QStringLiteral("Erase log file"), column);
    m_erase->setObjectName(QStringLiteral("eraseLog"));
    connect(m_erase, &QPushButton::clicked, this, [this] { m_send(EraseFileLogDebugEvent {}); });
    layout->addWidget(m_erase);
    m_throw = plainButton(QStringLiteral("Throw test exception"), column);
    m_throw->setObjectName(QStringLiteral("throwTestException"));
    connect(m_throw, &QPushButton::clicked, this, [] {
        // Left uncaught on purpose: it reaches the crash reporter's handling of uncaught errors.
        throw std::runtime_error("Test exception from debug");
    });
    layout->addWidget(m_throw);
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

// The bloc has already stored the valid text on each edit, so the override is not written here.
// The link is asked to save to the cloud and to reconnect, and the reload then returns formStatus
// to initial, which hides the Save button.
void DebugViewWidget::save()
{
    m_link.requestSaveSettingsToCloud(true);
    m_link.requestReconnectVoIP();
    m_send(ReloadStateDebugEvent {});
}

void DebugViewWidget::exportLog()
{
    // Milliseconds since 1970 make the proposed name differ from one export to the next, for
    // example 1700000000000.logs.txt.
    const QString proposed = QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".logs.txt");
    // The dialog runs its own event loop, during which this widget may be deleted. The guarded
    // pointer turns null then, and it is tested before m_send, a member, is touched.
    QPointer<DebugViewWidget> self(this);
    QString path;
    try {
        path = m_chooseFile(this, QStringLiteral("Please select an output file:"), proposed);
    } catch (const std::exception &error) {
        log.e(QStringLiteral("_buildButton"), QStringLiteral("onPressed"), error);
        return;
    }
    // An empty path means the dialog was cancelled, and no event is sent.
    if (self && !path.isEmpty())
        m_send(ExportFileLogDebugEvent { path });
}

int DebugViewWidget::tabCount() const
{
    return m_pages->count();
}

// Indexes out of range are ignored. A click has already checked its tab, so setChecked() matters
// for direct calls; it does not emit clicked and cannot lead back here.
void DebugViewWidget::showTab(int index)
{
    if (index < 0 || index >= m_pages->count())
        return;
    m_pages->setCurrentIndex(index);
    m_tabs[index]->setChecked(true);
}

// QStackedWidget answers null for an index it does not have.
QWidget *DebugViewWidget::tabPage(int index) const
{
    return m_pages->widget(index);
}

// Rebuilds a page from scratch. Lines A, B, separator, C come out as A, divider, B, divider, gap
// of 2, divider, C: a single divider stands between neighbouring lines but not beside a
// separator's pair.
void DebugViewWidget::fillLines(int tab, const QList<DumpLine> &lines)
{
    QVBoxLayout *layout = m_lineLayouts[tab];
    // takeAt() hands over the item, and deleting a layout item does not delete its widget, so both
    // are deleted, the widget first while the item can still name it. Spacing and stretch items
    // have no widget.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    bool previousWasLine = false;
    for (const DumpLine &line : lines) {
        if (line.key.isEmpty()) {
            layout->addWidget(debugDivider());
            layout->addSpacing(2);
            layout->addWidget(debugDivider());
            previousWasLine = false;
            continue;
        }
        if (previousWasLine)
            layout->addWidget(debugDivider());
        layout->addWidget(dumpLineWidget(line));
        previousWasLine = true;
    }
    // Takes up the spare height, so a short list stays at the top of the page.
    layout->addStretch(1);
}

// Redraws only when the state differs from the last one drawn. The debug flags and the log folder
// are not part of the state: they are read while drawing, and a change in them alone shows at the
// next redraw.
void DebugViewWidget::render(const DebugState &state)
{
    if (m_drawn && *m_drawn == state)
        return;
    m_drawn = state;
    fillLines(0, debugInformationLines(state, appDebug().toJson()));
    fillLines(1, debugAccountLines(state));
    fillLines(2, debugStorageLines(state));
    fillLines(3, debugDeviceLines(state));
    fillLines(4, debugPermissionLines(state));

    m_syncing = true;
    // When the state returns what the field already shows, the field is left alone; a different
    // text, such as the stored value after a reload, is written.
    if (m_field->text() != state.registrationServer.value)
        m_field->setText(state.registrationServer.value);
    m_syncing = false;
    m_fieldLabel->setText(debugRegistrationServerLabel(state));
    m_field->setErrorText(debugRegistrationServerErrorText(state));
    m_save->setVisible(state.formStatus == FormzSubmissionStatus::success);
    const std::optional<QString> folder = log.logFolderPath();
    m_logFile->setText(QStringLiteral("Log file: ") + folder.value_or(QStringLiteral("Not set")));
}

// Searches children at any depth, hidden tabs included. Labels come first and then line edits, so
// the order is not that on screen.
QStringList DebugViewWidget::shownTexts() const
{
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>())
        texts.append(label->text());
    for (const QLineEdit *edit : findChildren<QLineEdit *>())
        texts.append(edit->text());
    return texts;
}

DebugView::DebugView(
    DebugRepositories repositories, SettingsCoreLink link, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(routeName));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Below the admin level neither the bloc nor the content widget is created, so this page
    // starts no loads.
    if (appDebug().debugLevel() != DebugLevel::admin) {
        layout->addWidget(new SimplePage(new EmptyPage(QString()), QStringLiteral("Debug"), std::move(onReturn)));
        return;
    }
    m_bloc = createBloc<DebugBloc>(repositories);
    DebugBloc *bloc = m_bloc.get();
    m_content = new DebugViewWidget(
        [bloc](const DebugEvent &event) { bloc->add(event); }, std::move(link), std::move(onReturn));
    // Draws the stored data at once; the subscription below then brings later states. Its callback
    // uses m_content without a check, so the widget has to exist before subscribing.
    m_content->render(bloc->state());
    layout->addWidget(m_content);
    bloc->subscribe(this, [this](const DebugState &state) { m_content->render(state); });
}

// The body runs before QWidget's destructor deletes the child widgets, so m_content still exists
// when the bloc is handed over for closing.
DebugView::~DebugView()
{
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
