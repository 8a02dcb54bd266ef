#pragma once

#include "models/client.h"
#include "services/helpers/unset_links.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace telvana
{

// One item of a row menu: its icon name, label key (a trailing "\n" keeps
// every label on two lines) and whether it acts.
struct MenuTileItem {
    enum class Kind { createContact, addToExisting, message, editContact, vistrel, copy, more };
    Kind kind;
    QString icon;
    QString label;
    bool enabled = true;
    bool operator==(const MenuTileItem &) const = default;
};

// The items of a number's row menu: with an external CRM, Message, Vistrel
// and Copy; else without a contact id, Create, Add to existing, Message and a
// "more" pop-up (Vistrel, Copy); else Edit, Message, Vistrel and Copy.
QList<MenuTileItem> menuTileItems(bool crmIntegrationExists, bool hasContactId, bool hasVisitorId);

// The menu of an expanded call-history or clients-on-site row. The screens it
// opens belong to their callers, who set the actions; an action left unset
// only logs.
class MenuTile : public QWidget
{
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const Client &templateClient)> createContact;
        std::function<void(const QString &phone)> addToExisting;
        std::function<void(const QString &phone, const QString &googleClientId)> message;
        std::function<void(qint64 contactId, const QString &phone)> editContact;
        std::function<void(const QString &googleClientId, const QString &phone)> vistrel;

        QStringList unsetLinks() const
        {
            return UnsetLinks()("createContact", createContact)("addToExisting", addToExisting)("message", message)(
                "editContact", editContact)("vistrel", vistrel)
                .names();
        }
    };

    MenuTile(std::optional<qint64> contactId, QString googleClientId, QString clientName, QString phoneNumber,
        bool crmIntegrationExists, qint64 projectId, Actions actions, QWidget *parent = nullptr);

    QList<MenuTileItem> items() const { return m_items; }
    void trigger(MenuTileItem::Kind kind);
    // The template client of "Create new contact": one phone named "work", marked new.
    Client templateClient() const;

private:
    std::optional<qint64> m_contactId;
    QString m_googleClientId;
    QString m_clientName;
    QString m_phone;
    qint64 m_projectId;
    Actions m_actions;
    QList<MenuTileItem> m_items;
};

} // namespace telvana
