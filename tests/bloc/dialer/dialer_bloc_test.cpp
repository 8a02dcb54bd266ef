/*
 * Sends number changes to one DialerBloc and checks which states reach a subscriber.
 */
#include "bloc/dialer/dialer_bloc.h"
#include "support/await.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace telvana
{
namespace
{

TEST(DialerBloc, EveryNumberChangeIsEmittedAndAnEqualOneIsNot)
{
    auto bloc = createBloc<DialerBloc>();
    EXPECT_EQ(bloc->state().number, "");
    QStringList seen;
    // Declared after the list, so it is destroyed first and the subscription tied to it cannot
    // outlive what the lambda writes to.
    QObject context;
    bloc->subscribe(&context, [&seen](const DialerState &state) { seen << state.number; });
    bloc->add(PhoneNumberChangedDialerEvent { "1" });
    bloc->add(PhoneNumberChangedDialerEvent { "12" });
    bloc->add(PhoneNumberChangedDialerEvent { "12" });
    bloc->add(PhoneNumberChangedDialerEvent { "" });
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (QStringList { "1", "12", "" }));
    test::waitOrThrow(bloc->close());
    // After the close an added event changes nothing, so the state keeps its last value.
    bloc->add(PhoneNumberChangedDialerEvent { "9" });
    EXPECT_EQ(bloc->state().number, "");
}

} // namespace
} // namespace telvana
