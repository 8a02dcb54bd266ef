/*
 * Checks which text names the other side of a call, and whether the number is to be shown as well.
 * The helpers are templates over the row and the store, so small local types feed them without a
 * database.
 */
#include "services/helpers/call_abstract_display_extension.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{
// Stand-ins for the call-history row and the telephony data store.
struct Row {
    QString caller;
    QString dst;
    bool outgoing = false;
    QString clientName;
    // The other side of the call: the destination when we placed it, else the caller.
    QString getCallerNumber() const { return outgoing ? dst : caller; }
};
struct Entry {
    QString name;
};
struct Store {
    QHash<QString, QString> names;
    // An unknown number comes back as its own name, so a name equal to the number counts as no
    // name.
    Entry getTelephonyData(const QString &number) const { return { names.value(number, number) }; }
};
} // namespace

TEST(CallAbstractDisplayExtension, NameOrNumber)
{
    Store store;
    store.names.insert("380441234567", "Olena Kovalenko");
    store.names.insert("380501112233", "380501112233"); // the number itself: no name

    struct Case {
        Row row;
        bool internal;
        bool showNumber;
        const char *display;
    };
    // The client name on the row wins over the store, as the third case has both. With neither, an
    // external number is formatted and showNumber is false.
    const Case cases[] = {
        { { "101", "", false, "" }, true, false, "101" },
        { { "1001", "2001", true, "" }, true, false, "2001" }, // an internal call we placed: the one we called
        { { "380441234567", "", false, "Client Ltd" }, false, true, "Client Ltd" },
        { { "380441234567", "", false, "" }, false, true, "Olena Kovalenko" },
        { { "101", "380441234567", true, "" }, false, true, "Olena Kovalenko" }, // outgoing: the destination
        { { "380501112233", "", false, "" }, false, false, "+380 50 111 2233" },
        { { "0501112233", "", false, "" }, false, false, "050 111 2233" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CallAbstractDisplayExtension::shouldShowPhoneNumber(c.row, store), c.showNumber)
            << qPrintable(c.row.caller);
        EXPECT_EQ(CallAbstractDisplayExtension::getDisplayName(c.row, c.internal, store), c.display)
            << qPrintable(c.row.caller);
    }
}
