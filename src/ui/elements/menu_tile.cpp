/*
 * Builds the action strip of a row and carries out its presses. The constructor asks
 * menuTileItems() which items apply, then makes a labelled button for each, or a pop-up menu for
 * the "more" item. Buttons and pop-up entries alike end in trigger(), which passes the row's
 * phone, ids or template client to the matching callback. Copying is the exception: it is done
 * here and needs no callback.
 */
#include "ui/elements/menu_tile.h"

#include "app/app_logs.h"
#include "services/localization.h"
#include "ui/buttons/tile/tile_buttons.h"
#include "ui/elements/menu_tile_children.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/icons.h"
#include "ui/painting/svg_picture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

using Kind = MenuTileItem::Kind;

// Without a visitor id the item stays in the strip but is disabled. The flag picks where the
// "empty" label breaks: the short form has no break of its own and gets one at the end from
// labelText().
MenuTileItem vistrelItem(bool hasVisitorId, bool shortEmpty)
{
    return { Kind::vistrel, QStringLiteral("vistrel_info"),
        hasVisitorId ? QStringLiteral("Vistrel\ninfo")
                     : (shortEmpty ? QStringLiteral("Vistrel is empty") : QStringLiteral("Vistrel is\nempty")),
        hasVisitorId };
}

MenuTileItem messageItem()
{
    return { Kind::message, QStringLiteral("send_message"), QStringLiteral("Message"), true };
}

MenuTileItem copyItem()
{
    return { Kind::copy, QStringLiteral("copy"), QStringLiteral("Copy"), true };
}

// A key followed by a line break, so that every label takes two lines.
QString labelText(const MenuTileItem &item)
{
    const QString translated = translate(item.label);
    // The test looks at the key, not at the translation: "Message" gets a break added, while
    // "Create new\ncontact" already has one.
    return item.label.contains(QLatin1Char('\n')) ? translated : translated + QLatin1Char('\n');
}

} // namespace

QList<MenuTileItem> menuTileItems(bool crmIntegrationExists, bool hasContactId, bool hasVisitorId)
{
    // This case comes first, so with an external CRM the contact id makes no difference to the
    // items.
    if (crmIntegrationExists)
        return { messageItem(), vistrelItem(hasVisitorId, true), copyItem() };
    // The "more" item has an empty icon and label; the constructor must check its kind before it
    // makes a button from them.
    if (!hasContactId)
        return { { Kind::createContact, QStringLiteral("add_contact"), QStringLiteral("Create new\ncontact"), true },
            { Kind::addToExisting, QStringLiteral("add_to_contact"), QStringLiteral("Add to\nexisting"), true },
            messageItem(), { Kind::more, QString(), QString(), true } };
    return { { Kind::editContact, QStringLiteral("edit"), QStringLiteral("Edit \ncontact"), true }, messageItem(),
        vistrelItem(hasVisitorId, false), copyItem() };
}

// The item list is worked out from the member m_googleClientId, as the parameter has been moved
// from by then. This relies on m_googleClientId being declared before m_items, since members are
// initialised in order of declaration.
MenuTile::MenuTile(std::optional<qint64> contactId, QString googleClientId, QString clientName, QString phoneNumber,
    bool crmIntegrationExists, qint64 projectId, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_contactId(contactId)
    , m_googleClientId(std::move(googleClientId))
    , m_clientName(std::move(clientName))
    , m_phone(std::move(phoneNumber))
    , m_projectId(projectId)
    , m_actions(std::move(actions))
    , m_items(menuTileItems(crmIntegrationExists, contactId.has_value(), !m_googleClientId.isEmpty()))
{
    QList<QWidget *> widgets;
    for (const MenuTileItem &item : m_items) {
        if (item.kind == Kind::more) {
            auto *more = new QToolButton;
            more->setObjectName(QStringLiteral("more"));
            more->setText(QStringLiteral("⋯"));
            more->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                               "QToolButton::menu-indicator { image: none; }"));
            // A press opens the menu at once, so the button needs no click handler and trigger()
            // does nothing for this kind.
            more->setPopupMode(QToolButton::InstantPopup);
            // setMenu() doesn't take ownership; the button as parent is what deletes the menu.
            auto *menu = new QMenu(more);
            menu->setStyleSheet(QStringLiteral("QMenu { background: white; }"));
            // A pop-up entry is one line: "Vistrel info", or "Vistrel is empty" (disabled).
            const bool hasVisitorId = !m_googleClientId.isEmpty();
            QAction *insight = menu->addAction(AppIcons::popupMenuActionIcon(QStringLiteral("vistrel_info")),
                hasVisitorId ? translate("Vistrel info") : translate("Vistrel is empty"));
            // Follows the same rule as the Vistrel button of the other strips: no visitor id, no
            // action.
            insight->setEnabled(hasVisitorId);
            connect(insight, &QAction::triggered, this, [this] { trigger(Kind::vistrel); });
            QAction *copy = menu->addAction(AppIcons::popupMenuActionIcon(QStringLiteral("copy")), translate("Copy"));
            connect(copy, &QAction::triggered, this, [this] { trigger(Kind::copy); });
            more->setMenu(menu);
            widgets.append(more);
            continue;
        }
        // Copied so that the lambda holds the kind itself and not a reference to the loop's item.
        const Kind kind = item.kind;
        // Left empty for a disabled item, which makes TileMenuButton disable itself.
        std::function<void()> press;
        if (item.enabled)
            press = [this, kind] { trigger(kind); };
        auto *button = new TileMenuButton(item.icon, labelText(item), press);
        button->setObjectName(item.icon);
        widgets.append(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The buttons were made without a parent; the strip's layout adopts them, and this layout
    // adopts the strip.
    layout->addWidget(new MenuTileChildren(widgets), 0, Qt::AlignHCenter);
}

Client MenuTile::templateClient() const
{
    // Takes a new contact id on every call, so two templates from the same row are not equal in
    // id.
    ClientContact phone = TileAddButton::newPhoneContact(m_phone);
    std::optional<QString> visitor;
    // An empty visitor id is passed on as no value, not as an empty string.
    if (!m_googleClientId.isEmpty())
        visitor = m_googleClientId;
    return Client::newClientFromTemplate(phone, m_clientName, visitor, m_projectId);
}

void MenuTile::trigger(MenuTileItem::Kind kind)
{
    // Leaves a trace in the log when a press has no callback to run, in place of calling an empty
    // function.
    auto unset
        = [this](const char *what) { log.d(this, QStringLiteral("%1: nothing to open").arg(QLatin1String(what))); };
    switch (kind) {
    case Kind::createContact:
        if (m_actions.createContact)
            m_actions.createContact(templateClient());
        else
            unset("createContact");
        break;
    case Kind::addToExisting:
        if (m_actions.addToExisting)
            m_actions.addToExisting(m_phone);
        else
            unset("addToExisting");
        break;
    case Kind::message:
        if (m_actions.message)
            m_actions.message(m_phone, m_googleClientId);
        else
            unset("message");
        break;
    case Kind::editContact:
        // Needs both the callback and a contact id; if either is missing, the press is only
        // logged.
        if (m_actions.editContact && m_contactId)
            m_actions.editContact(*m_contactId, m_phone);
        else
            unset("editContact");
        break;
    case Kind::vistrel:
        // The button is disabled without a visitor id, but trigger() is public and can be called
        // directly. This case ends without a log entry.
        if (m_googleClientId.isEmpty())
            break;
        if (m_actions.vistrel)
            m_actions.vistrel(m_googleClientId, m_phone);
        else
            unset("vistrel");
        break;
    case Kind::copy:
        // The snack bar confirms the copy, which otherwise changes nothing on the screen.
        QGuiApplication::clipboard()->setText(m_phone);
        SnackBarInfo::show(this, translate("Number copied to clipboard"));
        break;
    case Kind::more:
        break;
    }
}

} // namespace telvana
