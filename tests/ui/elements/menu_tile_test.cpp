// A number's row menu: the item set by CRM integration, contact id and visitor
// id, and what each item hands to its caller.
#include "ui/elements/menu_tile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace telvana;
using Kind = MenuTileItem::Kind;

namespace
{

// Keeps the order, so comparing the result checks sequence and count as well as which kinds are
// present.
QList<Kind> kinds(const QList<MenuTileItem> &items)
{
    QList<Kind> out;
    for (const MenuTileItem &i : items)
        out << i.kind;
    return out;
}

} // namespace

TEST(MenuTile, ItemSets)
{
    struct Case {
        bool crm, contactId, visitor;
        QList<Kind> expected;
        const char *vistrelLabel; // "" when the set has no Vistrel item
        bool vistrelEnabled;
    };
    // With CRM integration the set is the same in both rows and offers neither create nor edit.
    // Without it, the contact id chooses between editing and the create and add pair, where "more"
    // stands in place of the Vistrel and copy items. The visitor id decides whether the Vistrel
    // item is enabled and which label it gets.
    const Case cases[] = {
        { true, true, false, { Kind::message, Kind::vistrel, Kind::copy }, "Vistrel is empty", false },
        { true, false, true, { Kind::message, Kind::vistrel, Kind::copy }, "Vistrel\ninfo", true },
        { false, false, true, { Kind::createContact, Kind::addToExisting, Kind::message, Kind::more }, "", false },
        { false, true, false, { Kind::editContact, Kind::message, Kind::vistrel, Kind::copy }, "Vistrel is\nempty",
            false },
        { false, true, true, { Kind::editContact, Kind::message, Kind::vistrel, Kind::copy }, "Vistrel\ninfo", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.crm << c.contactId << c.visitor);
        const QList<MenuTileItem> items = menuTileItems(c.crm, c.contactId, c.visitor);
        EXPECT_EQ(kinds(items), c.expected);
        for (const MenuTileItem &i : items) {
            // A set without a Vistrel item passes this loop unchecked. It is the comparison of
            // kinds above that proves the item is absent where it should be.
            if (i.kind == Kind::vistrel) {
                EXPECT_EQ(i.label, QString::fromUtf8(c.vistrelLabel));
                EXPECT_EQ(i.enabled, c.vistrelEnabled);
            }
        }
    }
}

TEST(MenuTile, ActionsGetTheRowsNumber)
{
    Client created;
    QString existing;
    QString insight;
    // The callbacks capture the locals above by reference. Those are declared before the tile and
    // so outlive it.
    MenuTile::Actions actions;
    actions.createContact = [&](const Client &c) { created = c; };
    actions.addToExisting = [&](const QString &phone) { existing = phone; };
    actions.vistrel = [&](const QString &gcid, const QString &) { insight = gcid; };
    MenuTile tile(std::nullopt, QString(), QString(), QStringLiteral("15550170001"), false, 4021, actions);

    // trigger() runs an item's action directly, with no click and no open menu.
    tile.trigger(Kind::createContact);
    // The caller gets a draft contact: no id, no name, and the row's number as its single phone,
    // labelled "work" and marked as new so that it can be told from a stored one.
    EXPECT_FALSE(created.id);
    EXPECT_TRUE(created.fullName.isEmpty());
    ASSERT_EQ(created.contactDirections.phones.size(), 1);
    EXPECT_EQ(created.contactDirections.phones[0].name, QStringLiteral("work"));
    EXPECT_EQ(created.contactDirections.phones[0].value, QStringLiteral("15550170001"));
    EXPECT_TRUE(created.contactDirections.phones[0].isNew);

    tile.trigger(Kind::addToExisting);
    EXPECT_EQ(existing, QStringLiteral("15550170001"));

    // Without a visitor id the insight item does nothing; Copy copies the number.
    tile.trigger(Kind::vistrel);
    EXPECT_TRUE(insight.isEmpty());
    // No callback was set for this item: the tile writes to the clipboard itself, and the test
    // reads it back from there.
    tile.trigger(Kind::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("15550170001"));
}

// The "more" pop-up's Vistrel entry is one line, with or without a visitor id.
TEST(MenuTile, PopupVistrelEntryIsOneLine)
{
    struct Case {
        const char *visitor;
        const char *label;
        // The labels differ from those on the tile, where "Vistrel\ninfo" is broken over two
        // lines; a menu entry has the width for one.
        bool enabled;
    } cases[] = { { "GA1.2.3", "Vistrel info", true }, { "", "Vistrel is empty", false } };
    for (const Case &c : cases) {
        // The callbacks are left empty because the test reads the entries and triggers none of
        // them.
        MenuTile tile(std::nullopt, QString::fromLatin1(c.visitor), QString(), QStringLiteral("15550170001"), false,
            4021, MenuTile::Actions {});
        // The button is found by its object name, so renaming it in the tile breaks this test. The
        // tile has no contact, which is the case where the set ends with "more".
        auto *more = tile.findChild<QToolButton *>(QStringLiteral("more"));
        ASSERT_NE(more, nullptr);
        ASSERT_NE(more->menu(), nullptr);
        const QList<QAction *> entries = more->menu()->actions();
        // The order is fixed too: Vistrel first, then Copy. The size is asserted before the
        // entries are indexed.
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries.at(0)->text(), QString::fromLatin1(c.label)) << c.visitor;
        EXPECT_EQ(entries.at(0)->isEnabled(), c.enabled) << c.visitor;
        EXPECT_EQ(entries.at(1)->text(), QStringLiteral("Copy"));
    }
}
