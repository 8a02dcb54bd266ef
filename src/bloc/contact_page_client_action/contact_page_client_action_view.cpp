/*
 * Shows the client editor as a stack of loading view, error page and form, driven by the states
 * passed to render(). User actions leave as events through m_sink, and their result comes back as
 * a new state, possibly before the sink call returns. Typed texts live in m_rows and their widgets
 * in m_fields, both found by direction id, so the form can be laid out again without losing input.
 * The route() method connects a page with its own bloc; a saved state ends in onSaved(), which
 * tells the interested screens and closes the page.
 */
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"

#include "app/app_logs.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_page_client_action/contact_page_client_action_bloc.h"
#include "bloc/contact_page_client_action/contact_page_client_action_rules.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/custom_button_without_bg.h"
#include "ui/form/contact_page_field.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/loading_view.h"
#include "ui/widgets/scroll_bar_widget.h"
#include "ui/widgets/simple_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

constexpr int kMaxNumbers = maxClientDirectionsPerKind;
constexpr double kSaveButtonWidth = 200;

const ClientContactType kKinds[] = { ClientContactType::phone, ClientContactType::email, ClientContactType::messenger };

QString kindIcon(ClientContactType type)
{
    switch (type) {
    case ClientContactType::phone:
        return QStringLiteral("phone");
    case ClientContactType::email:
    case ClientContactType::messenger:
        return QString(); // the kit has no at-sign or envelope icon yet
    case ClientContactType::unknown:
        break;
    }
    return QStringLiteral("person");
}

// Returns a reference into the given client, which has to outlive its use. Types other than phone
// and e-mail read the messengers, matching where the bloc appends them.
const QList<ClientContact> &directionsOf(const Client &client, ClientContactType type)
{
    switch (type) {
    case ClientContactType::phone:
        return client.contactDirections.phones;
    case ClientContactType::email:
        return client.contactDirections.emails;
    default:
        return client.contactDirections.messengers;
    }
}

QFrame *actionDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::black12().name(QColor::HexArgb)));
    return line;
}

} // namespace

QString contactPageClientActionTitleKey(const AnyContactPageClientActionArgs &args)
{
    return std::holds_alternative<CreateContactPageClientActionArgs>(args) ? QStringLiteral("Create new contact")
                                                                           : QStringLiteral("Edit contact");
}

// The client's id is not part of the event, since the bloc gets it at construction. A given client
// makes the bloc skip the fetch, and only add mode brings a direction to append.
ContactPageClientActionLoadEvent ContactPageClientActionView::firstLoadEvent(
    const AnyContactPageClientActionArgs &args, MiniCrmRepository *miniCrm)
{
    const ContactPageClientActionArgs &base = baseArgs(args);
    ContactPageClientActionLoadEvent load;
    load.repository = miniCrm;
    load.isDisabledSaveBtn = base.initialSaveDisabled;
    load.crmIntegrationExists = base.crmIntegrationExists;
    load.client = base.client;
    if (const auto *add = std::get_if<AddContactPageClientActionArgs>(&args))
        load.contact = add->contact;
    return load;
}

ContactPageClientActionView::ContactPageClientActionView(
    AnyContactPageClientActionArgs args, EventSink sink, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_sink(std::move(sink))
    , m_state(ContactPageClientActionLoadingState {})
{
    setObjectName(QStringLiteral("ContactPageClientActionView"));
    auto *holder = new QWidget;
    // render() picks pages by index, so the order of adding counts: 0 is loading, 1 the error
    // holder, 2 the form.
    m_stack = new QStackedLayout(holder);
    m_loading = new LoadingView;
    m_stack->addWidget(m_loading);
    m_errorHolder = new QWidget;
    new QVBoxLayout(m_errorHolder);
    m_errorHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_errorHolder);
    buildForm();
    m_stack->addWidget(new ScrollBarWidget(m_form));
    m_page = new SimplePage(holder, contactPageClientActionTitleKey(m_args), {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

ContactPageClientActionView::~ContactPageClientActionView()
{
    // A view built directly with a sink owns no bloc. Otherwise ownership passes on, because
    // closing the bloc is a coroutine and not a plain delete.
    if (m_bloc)
        closeAndDestroy(std::move(m_bloc));
}

// Returns null when the context has no navigator, before a bloc is made. The page owns the bloc,
// so the raw pointer in its sink stays valid as long as m_bloc holds it.
ContactPageClientActionView *ContactPageClientActionView::route(const AnyContactPageClientActionArgs &args,
    QWidget *context, EventsListenerRegistry &events, MiniCrmRepository &miniCrm, VoIPBloc *voip)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        log.w("ContactPageClientActionView", QStringLiteral("route: no navigator"));
        return nullptr;
    }
    auto bloc = createBloc<ContactPageClientActionBloc>(argsClientId(args), events, miniCrm);
    ContactPageClientActionBloc *raw = bloc.get();
    auto *page
        = new ContactPageClientActionView(args, [raw](ContactPageClientActionEvent e) { raw->add(std::move(e)); });
    page->m_bloc = std::move(bloc);
    page->m_voip = voip;
    // Subscribed and pushed before the load event is added, so the page receives the states the
    // load emits.
    raw->subscribe(page, [page](const ContactPageClientActionState &s) { page->render(s); });
    navigator->push(page);
    raw->add(firstLoadEvent(args, &miniCrm));
    return page;
}

void ContactPageClientActionView::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("contactForm"));
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(4);
    m_name = new ContactPageField(QStringLiteral("Full name"), QStringLiteral("person"), ContactPageField::kMaxLength,
        {}, translate("Enter name"));
    m_name->setObjectName(QStringLiteral("fullName"));
    m_name->setValidator([this](const QString &text) -> std::optional<QString> {
        const QString answer = clientNameValidationText(text);
        // Runs once the current call has returned, because the check reads the field's text
        // instead of the argument and its event may lead straight back into render(). The timer
        // dies with the page.
        QTimer::singleShot(0, this, [this] { recomputeSaveFlag(); });
        if (answer.isEmpty())
            return std::nullopt;
        return translate(answer);
    });
    column->addWidget(m_name);
    m_directions = new QVBoxLayout;
    m_directions->setSpacing(4);
    column->addLayout(m_directions);
    column->addSpacing(16);
    m_save = new PrimaryButton(
        translate("Save contact"),
        [this] {
            // The state is read at click time. The rows go out instead of the client's directions,
            // since typed text is written to the rows and not to the state.
            const auto *loaded = std::get_if<ContactPageClientActionLoadedState>(&m_state);
            if (!loaded || loaded->isDisabledSaveBtn)
                return;
            m_sink(ContactPageClientActionSaveEvent { m_rows, loaded->client.id, m_name->text() });
        },
        kSaveButtonWidth);
    m_save->setObjectName(QStringLiteral("saveContact"));
    column->addWidget(m_save, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Null when the kind has reached its limit, as layoutDirections() then makes a notice instead of a
// button. The pointer lasts until the next layout.
QPushButton *ContactPageClientActionView::addButton(ClientContactType type) const
{
    return qobject_cast<QPushButton *>(m_addButtons.value(int(type)));
}

QLabel *ContactPageClientActionView::limitNotice(ClientContactType type) const
{
    return m_notices.value(int(type));
}

void ContactPageClientActionView::render(const ContactPageClientActionState &state)
{
    m_previous = m_state;
    m_state = state;
    // For the callbacks below that run after this call, when the page may be gone.
    QPointer<ContactPageClientActionView> self(this);
    if (const auto *loaded = std::get_if<ContactPageClientActionLoadedState>(&state)) {
        // The name is filled in from the first loaded state; later ones, such as after an added
        // row, still carry the name as loaded and would wipe out what was typed.
        if (!m_nameSet) {
            m_nameSet = true;
            m_name->setText(loaded->client.fullName);
        }
        layoutDirections(*loaded);
        m_save->setEnabled(!loaded->isDisabledSaveBtn);
        m_stack->setCurrentIndex(2);
        const bool changed = !m_previous || !(*m_previous == state);
        if (std::holds_alternative<AddContactPageClientActionArgs>(m_args) && loaded->phoneLimitReached && changed) {
            QTimer::singleShot(0, this, [self] {
                if (self)
                    SnackBarAlert::show(self, translate("You can add up to 5 numbers to the contact"));
            });
        }
        return;
    }
    m_save->setEnabled(false);
    if (std::holds_alternative<ContactPageClientActionLoadingState>(state)) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (const auto *saved = std::get_if<ContactPageClientActionSavedState>(&state)) {
        m_stack->setCurrentIndex(0);
        // A second saved state must not tell the other screens or pop the navigator again; the
        // loading page stays up until the close.
        if (!m_savedHandled) {
            m_savedHandled = true;
            onSaved(saved->client);
        }
        return;
    }
    // The error page; its reload loads again with the opener's arguments, and
    // after a failed save brings back the client being edited.
    QLayoutItem *old = m_errorHolder->layout()->takeAt(0);
    // takeAt() hands over the item without deleting it or its widget, so both are freed here.
    // Before the first error the layout is empty.
    if (old) {
        delete old->widget();
        delete old;
    }
    const auto *error = std::get_if<ContactPageClientActionErrorState>(&state);
    m_errorHolder->layout()->addWidget(new ErrorPage(error ? error->message : QString(), [self] {
        if (self)
            self->m_sink(ContactPageClientActionReloadEvent {});
    }));
    m_stack->setCurrentIndex(1);
    if (error && (!m_previous || !(*m_previous == state))) {
        // Copied, because the timer runs after this call and the state reference may no longer be
        // valid then.
        const QString message = error->message;
        QTimer::singleShot(0, this, [self, message] {
            if (self)
                SnackBarAlert::show(self, message);
        });
    }
}

// Gives the field of a direction, made on first use and later returned untouched, so a new state
// does not overwrite its text. Loaded directions get their row here, while one from addRow() is
// already in m_rows and is reused.
ContactPageField *ContactPageClientActionView::fieldFor(const ClientContact &direction)
{
    if (ContactPageField *field = m_fields.value(direction.id))
        return field;
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const TextFieldData &r) { return r.id == direction.id; });
    if (it == m_rows.end()) {
        TextFieldData row;
        row.controller->text = direction.value;
        row.id = direction.id;
        row.type = direction.type;
        row.name = direction.name;
        row.isNew = !direction.atId;
        row.hasError = false;
        row.initialValue = direction.value;
        row.atId = direction.atId;
        m_rows.append(row);
        it = m_rows.end() - 1;
    }
    // The lambdas below outlive the direction reference, which points into a state, so they take
    // copies.
    const qint64 id = direction.id;
    const ClientContactType type = direction.type;

    auto *menuButton = new QToolButton;
    menuButton->setObjectName(QStringLiteral("rowMenu"));
    menuButton->setText(QStringLiteral("⋮"));
    menuButton->setCursor(Qt::PointingHandCursor);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                             "QToolButton::menu-indicator { image: none; }"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(menuButton);
    menu->setStyleSheet(QStringLiteral("QMenu { background: white; }"));
    QAction *remove = menu->addAction(translate("Delete"));
    remove->setIcon(AppIcons::popupMenuActionIcon(QStringLiteral("delete")));
    connect(remove, &QAction::triggered, this, [this, id] { deleteRow(id); });
    menuButton->setMenu(menu);

    auto *field = new ContactPageField(direction.name.toLower(), kindIcon(type), ContactPageField::kMaxLength, {},
        translate(contactHitText(type)), menuButton, direction.isNew);
    field->setObjectName(QStringLiteral("direction_%1").arg(id));
    // Filled before the validator is set, so an empty new row does not get an error from this
    // call.
    field->setText(it->controller->text);
    field->setValidator([this, id, type](const QString &text) -> std::optional<QString> {
        // Looked up by id at each call, because adding and removing rows invalidates iterators
        // into m_rows.
        auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const TextFieldData &r) { return r.id == id; });
        if (row != m_rows.end()) {
            // The row has to hold the new text before the flag is recomputed below, as that reads
            // the rows and not the direction fields; saving sends this text too.
            row->controller->text = text;
            row->hasError = false;
        }
        const QString answer = clientDirectionValidationText(type, text);
        if (row != m_rows.end())
            row->hasError = !answer.isEmpty();
        recomputeSaveFlag();
        if (answer.isEmpty())
            return std::nullopt;
        return translate(answer);
    });
    m_fields.insert(id, field);
    return field;
}

void ContactPageClientActionView::layoutDirections(const ContactPageClientActionLoadedState &loaded)
{
    // Fields stay (keeping their text); the rest of the section is made again.
    while (QLayoutItem *item = m_directions->takeAt(0))
        delete item;
    // Deleting a layout item leaves its widget alive, so dividers, links and notices are deleted
    // here. The two maps point to the same widgets and must be emptied with them.
    qDeleteAll(m_transient);
    m_transient.clear();
    m_addButtons.clear();
    m_notices.clear();
    QSet<qint64> shown;
    bool first = true;
    for (ClientContactType type : kKinds) {
        if (!first) {
            QFrame *line = actionDivider();
            m_transient.append(line);
            m_directions->addWidget(line);
        }
        first = false;
        const QList<ClientContact> &directions = directionsOf(loaded.client, type);
        for (const ClientContact &direction : directions) {
            ContactPageField *field = fieldFor(direction);
            field->show();
            m_directions->addWidget(field);
            shown.insert(direction.id);
        }
        // With 4 directions the link is shown, with 5 the notice; add mode can reach 6 phones,
        // which gives the notice as well.
        if (directions.size() < kMaxNumbers) {
            auto *button = new CustomButtonWithoutBg(
                QStringLiteral("+ ") + translate(addButtonText(type)), QColor::fromRgba(AppColors::primary),
                QColor::fromRgba(AppColors::grey), [this, type] { addRow(type); }, 220, 40, true,
                styles::getFontSizeMedium());
            // As wide as its own text, so the three links start at one edge.
            button->setPreferredWidth(0);
            button->setObjectName(QStringLiteral("add_%1").arg(clientContactTypeName(type)));
            m_addButtons.insert(int(type), button);
            m_transient.append(button);
            m_directions->addWidget(button, 0, Qt::AlignLeft);
        } else {
            auto *notice = new QLabel(translate(toManyContactsText(type)));
            notice->setObjectName(QStringLiteral("limit_%1").arg(clientContactTypeName(type)));
            notice->setWordWrap(true);
            QFont small = notice->font();
            small.setPixelSize(qRound(styles::getFontSizeSmall()));
            notice->setFont(small);
            QPalette grey = notice->palette();
            grey.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::grey));
            notice->setPalette(grey);
            m_notices.insert(int(type), notice);
            m_transient.append(notice);
            m_directions->addWidget(notice);
        }
    }
    // Fields of directions the state no longer has are hidden and kept, so the same id gets its
    // field and text back if a later state brings it.
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        if (!shown.contains(it.key()))
            it.value()->hide();
    }
}

void ContactPageClientActionView::deleteRow(qint64 directionId)
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const TextFieldData &r) { return r.id == directionId; });
    // Read before the row goes, because the remove event needs the type along with the id.
    const ClientContactType type = it != m_rows.end() ? it->type : ClientContactType::unknown;
    m_rows.removeIf([&](const TextFieldData &r) { return r.id == directionId; });
    m_sink(ContactPageClientActionRemoveDirectionEvent { directionId, type });
    // Deleted later, since this runs from an action in the field's own menu. Taken out of the map
    // at once so that no later layout meets it.
    if (ContactPageField *field = m_fields.take(directionId))
        field->deleteLater();
    recomputeSaveFlag();
}

void ContactPageClientActionView::addRow(ClientContactType type)
{
    const ClientContact contact = newClientDirection(type, QString());
    // The row first: the state object may answer at once, and the new state
    // finds the row by its id.
    TextFieldData row;
    row.id = contact.id;
    row.type = type;
    row.name = contact.name;
    row.isNew = true;
    m_rows.append(row);
    m_sink(ContactPageClientActionAddNewDirectionEvent { contact });
    // The new row is empty, so saving is ruled out without looking at the rows.
    recomputeSaveFlag(true);
}

// Sends an event when the result differs from the current state's flag, which stops the round of
// event, state and render. With the flag false, clearing a phone gives true and one event; the
// next invalid text gives true again and none.
void ContactPageClientActionView::recomputeSaveFlag(bool isDisabled)
{
    const auto *loaded = std::get_if<ContactPageClientActionLoadedState>(&m_state);
    const bool disabled = isSavedBtnDisabled(m_name->text(), m_rows, isDisabled);
    if (loaded && disabled != loaded->isDisabledSaveBtn)
        m_sink(ContactPageClientActionDisabledSaveBtnEvent { disabled });
}

void ContactPageClientActionView::onSaved(const Client &client)
{
    const std::optional<QString> number = argsNumber(m_args);
    if (m_voip)
        m_voip->add(SetClientNameToCallVoIPEvent {
            TransformerHelper::clearedPhoneNumber(number.value_or(QString())), client.fullName });
    Q_EMIT saved(client);
    const ContactPageClientActionArgs &base = baseArgs(m_args);
    int pops = 1;
    // Null when the opener gave none or it has been destroyed; the editor alone then closes.
    if (QObject *caller = base.callerBloc.data()) {
        if (auto *voip = dynamic_cast<VoIPBloc *>(caller); voip && number && !number->isEmpty()) {
            // The call screen names the caller and offers "Edit contact".
            voip->add(SetClientTelephonyDataVoIPEvent {
                *number, client.fullName, client.id, client.organizations.getNames() });
        }
        if (auto *book = dynamic_cast<ContactBookBloc *>(caller)) {
            // The contact book shows the saved client at once rather than after its cache.
            book->add(ContactBookLoadEvent {});
        } else if (std::holds_alternative<AddContactPageClientActionArgs>(m_args)
            || std::holds_alternative<CreateContactPageClientActionArgs>(m_args)) {
            // The sheet the editor was opened from closes too; a page (a chat,
            // the call screen) stays.
            pops = 2;
        }
    }
    close(pops);
}

// Pops the editor and, with a count of 2, the sheet below it. Deferred to the event loop, because
// the call comes from within render().
void ContactPageClientActionView::close(int popCount)
{
    QPointer<ContactPageClientActionView> self(this);
    QTimer::singleShot(0, this, [self, popCount] {
        if (!self)
            return;
        // The navigator is tracked on its own, since the first pop may destroy this page and self
        // is not read again.
        QPointer<Navigator> navigator = Navigator::of(self);
        for (int i = 0; i < popCount && navigator && navigator->canPop(); ++i) {
            // Tested from the second pop on: the first removes the editor itself, and the next one
            // stops when a page has come to the top.
            if (i > 0 && navigator->currentRouteKind() == Navigator::RouteKind::Page)
                break;
            navigator->pop();
        }
    });
}

} // namespace telvana
