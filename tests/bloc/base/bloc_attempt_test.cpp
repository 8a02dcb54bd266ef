// The failure tail every feature shares: attempt() logs a failure and turns
// it into the feature's failure state with a text fit for the user.
#include "api/api_exceptions.h"
#include "bloc/bloc.h"
#include "support/await.h"
#include "test_gate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Runs the event loop until the condition holds, within a bound.
bool eventually(const std::function<bool()> &condition)
{
    // Each pass handles pending events for about 10 ms and then tests the condition again, giving
    // up after 5000 ms. The closing call reports the condition itself, so success in the last pass
    // still counts.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Equality over all fields lets a test compare whole states. An empty error means that no failure
// has been recorded.
struct FormState {
    bool busy = false;
    bool done = false;
    std::optional<QString> error;
    bool operator==(const FormState &) const = default;
};
// How the work of a submission ends.
struct Submit {
    // Returning normally means success; throwing anything at all means failure.
    std::function<void()> work;
    // A null gate lets the run go straight through, while a closed one holds it in the busy state.
    std::shared_ptr<Gate> gate;
};
using FormEvent = std::variant<Submit>;

// Has a single handler that passes its work through attempt(), so the tests see both the emitted
// states and the returned result.
class FormBloc : public Bloc<FormEvent, FormState>
{
public:
    FormBloc()
        : Bloc(FormState {})
    {
        on<Submit>(&FormBloc::onSubmit);
    }
    // One entry for each finished submission, true for success. It also tells a test that the
    // handler has come to its end.
    std::vector<bool> results;

private:
    QCoro::Task<> onSubmit(Submit event, Emitter emitter)
    {
        emitter(FormState { true, false, std::nullopt });
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine
        // frame, so the function object must exist until its task has finished.
        std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
            if (event.gate)
                co_await event.gate->wait();
            event.work();
            FormState next = state();
            next.busy = false;
            next.done = true;
            emitter(next);
        };
        // attempt() supplies the state and the chosen text; this only fills them in and leaves
        // done untouched.
        auto failed = [](FormState &next, const QString &text) {
            next.busy = false;
            next.error = text;
        };
        // The last argument is the text for failures that carry no message meant for the user.
        const bool ok = co_await attempt(
            QStringLiteral("onSubmit"), emitter, std::move(work), failed, QStringLiteral("Could not send"));
        results.push_back(ok);
    }
};

struct Case {
    const char *name;
    std::function<void()> work;
    std::optional<QString> error; // none: success
};

TEST(BlocAttempt, TurnsEveryFailureIntoTheFeaturesFailureState)
{
    const Case cases[] = {
        { "success", [] {}, std::nullopt },
        // A service failure carries its own translated message.
        { "service failure", [] { throw NotFound(); }, NotFound().message() },
        { "service refusal", [] { throw ErrorResponse(QStringLiteral("Invalid username or password")); },
            QStringLiteral("Invalid username or password") },
        // Anything else shows the feature's text, never the exception's.
        { "programming failure", [] { throw std::runtime_error("vector::_M_range_check: __n >= size"); },
            QStringLiteral("Could not send") },
        { "not an exception", [] { throw 42; }, QStringLiteral("Could not send") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps results.front() and the state free of earlier cases.
        auto bloc = createBloc<FormBloc>();
        auto gate = std::make_shared<Gate>();
        bloc->add(Submit { c.work, gate });
        // No event loop has run yet: add() itself carries the handler up to the closed gate.
        EXPECT_TRUE(bloc->state().busy);
        gate->open();
        ASSERT_TRUE(eventually([&] { return !bloc->results.empty(); }));
        EXPECT_EQ(bloc->state().error, c.error);
        EXPECT_EQ(bloc->state().done, !c.error.has_value());
        EXPECT_FALSE(bloc->state().busy);
        EXPECT_EQ(bloc->results.front(), !c.error.has_value());
        waitOrThrow(bloc->close());
    }
}

TEST(BlocAttempt, AClosedObjectEmitsNoFailureState)
{
    auto bloc = createBloc<FormBloc>();
    auto gate = std::make_shared<Gate>();
    bloc->add(Submit { [] { throw std::runtime_error("late"); }, gate });
    const FormState busy = bloc->state();
    // Closing starts while the handler is held, so the failure comes after it. Awaiting the close
    // before opening the gate would never finish.
    auto closing = bloc->close();
    gate->open();
    waitOrThrow(std::move(closing));
    // The state is still the busy snapshot, with no error, although the work threw.
    EXPECT_EQ(bloc->state(), busy);
}

TEST(BlocAttempt, UserFailureTextNeverShowsAnExceptionsText)
{
    EXPECT_EQ(
        userFailureText(std::make_exception_ptr(std::runtime_error("secret internals"))), "Unexpected error occurred");
    // A second argument replaces the general text for unknown failures; a service message, as
    // below, passes through unchanged.
    EXPECT_EQ(userFailureText(std::make_exception_ptr(std::runtime_error("x")), "Authentication failure"),
        "Authentication failure");
    EXPECT_EQ(userFailureText(std::make_exception_ptr(ErrorResponse("Sip not found"))), "Sip not found");
    // The log text does keep the exception's own words, so the detail hidden from the user is
    // still available for diagnosis.
    EXPECT_TRUE(failureLogText(std::make_exception_ptr(std::runtime_error("secret internals"))).contains("internals"));
}

} // namespace
