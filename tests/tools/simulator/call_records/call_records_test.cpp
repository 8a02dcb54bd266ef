// The simulator's call records: the calls reported to it go on top of the call
// list, unanswered incoming ones on top of the missed calls too; the
// registrar's log lines of the demo become such reports.
#include "pbx_log.h"
#include "tools/simulator/in_process_simulator.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;
using simulator::Json;

namespace
{

// Each Records owns a simulator of its own, so calls reported in one test do not show up in
// another. Requests go straight to handle(), without the network.
struct Records {
    Json myCalls(int limit = 0)
    {
        simulator::HttpRequest request;
        request.method = "GET";
        request.path = QStringLiteral("/api/calls/list");
        request.query.addQueryItem(QStringLiteral("auth-key"), QStringLiteral("k"));
        // A limit of 0 means that no limit parameter is sent, which asks for the list at its
        // default length.
        if (limit)
            request.query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
        return Json::parse(server.sim.handle(request).body.toStdString());
    }
    Json missedCalls()
    {
        simulator::HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/reports");
        request.headers.append(std::pair<QByteArray, QByteArray>("apikey", "k"));
        request.body = QByteArray::fromStdString(Json { { "jsonrpc", "2.0" }, { "id", 1 },
            { "method", "getDataForMissedCallsForQOR" },
            { "params", { { "projectId", 4021 } } } }.dump());
        return Json::parse(server.sim.handle(request).body.toStdString())["result"];
    }
    InProcessSimulator server;
};

} // namespace

TEST(SimulatorCallRecords, ReportedCallsGoOnTop)
{
    Records r;
    // The demo lists are not empty to begin with, so later checks compare with these starting
    // sizes and not with fixed numbers.
    const size_t my = r.myCalls().size();
    const size_t missed = r.missedCalls().size();
    ASSERT_GT(my, 0u); // the demo's calls of the last days
    ASSERT_GT(missed, 0u);
    // `missed` tells whether the report must also reach the missed calls: the incoming call and
    // the callback that nobody answered do, the unanswered outgoing one and the answered incoming
    // one do not.
    const struct {
        Json report;
        bool missed;
    } cases[] = {
        { { { "caller", "1001" }, { "dst", "380445550001" }, { "call_type", "out" }, { "disposition", "NO ANSWER" } },
            false },
        { { { "caller", "380671110000" }, { "dst", "1001" }, { "call_type", "in" }, { "disposition", "ANSWERED" },
              { "billsec", 40 } },
            false },
        { { { "caller", "380671110001" }, { "dst", "1001" }, { "call_type", "in" }, { "disposition", "BUSY" } }, true },
        { { { "caller", "380671110002" }, { "dst", "1001" }, { "call_type", "callback" },
              { "disposition", "NO ANSWER" }, { "scheme_name", "Web callback" } },
            true },
    };
    // Grows along with the cases: it stays at the starting size for the first two, then becomes
    // one and two more.
    size_t expectMissed = missed;
    for (const auto &c : cases) {
        r.server.control("POST", QStringLiteral("callRecord"), c.report);
        const Json top = r.myCalls().at(0);
        EXPECT_EQ(top["caller"], c.report["caller"]);
        EXPECT_EQ(top["dst"], c.report["dst"]);
        EXPECT_EQ(top["disposition"], c.report["disposition"]);
        // A report without billsec must be listed with 0, not without the field.
        EXPECT_EQ(top["billsec"], c.report.value("billsec", 0));
        expectMissed += c.missed ? 1 : 0;
        const Json missedNow = r.missedCalls();
        // The size is asserted before the first entry is looked at, so a wrong count ends the test
        // with the report that caused it.
        ASSERT_EQ(missedNow.size(), expectMissed) << c.report.dump();
        if (c.missed) {
            EXPECT_EQ(missedNow.at(0)["client"], c.report["caller"]);
            // Only the callback names a scheme; the busy call before it must get the default,
            // "Main line".
            EXPECT_EQ(missedNow.at(0)["scheme_name"], c.report.value("scheme_name", std::string("Main line")));
        }
    }
    EXPECT_EQ(r.myCalls().size(), my + 4);
    EXPECT_EQ(r.myCalls(2).size(), 2u);
}

TEST(SimulatorCallRecords, TheRegistrarsLogBecomesCallRecords)
{
    Records r;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kamailio.log"));
    // The follower's clock reads this variable by reference, so adding to it moves the time
    // between two polls.
    qint64 nowMs = 1'765'962'000'000;
    simulator::PbxLogFollower *follower = simulator::followPbxLog(r.server.sim, path, [&nowMs] { return nowMs; });
    // Polling must be harmless while the log file does not exist.
    follower->poll(); // no log yet
    const size_t my = r.myCalls().size();

    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
    // The follower opens the log by its path, so the text has to be flushed out of QFile's buffer
    // before the poll can see it.
    auto write = [&](const char *text) {
        log.write(text);
        log.flush();
        follower->poll();
    };
    write(" 3(77) NOTICE: <script>: telvana-cdr reply callid=c1 from=anna_1001 to=colleague_2001 code=200\n");
    EXPECT_EQ(r.myCalls().size(), my); // recorded once hung up
    nowMs += 42'000;
    // The 200 reply is repeated 42 seconds after the first, and the length must still count from
    // the first: starting again here would give 0. The bye comes from the called side with from
    // and to swapped, yet the record must keep anna_1001 as the caller.
    write(" 3(77) NOTICE: <script>: telvana-cdr reply callid=c1 from=anna_1001 to=colleague_2001 code=200\n"
          " 3(77) NOTICE: <script>: telvana-cdr bye callid=c1 from=colleague_2001 to=anna_1001\n");
    Json top = r.myCalls().at(0);
    EXPECT_EQ(top["caller"], "1001");
    EXPECT_EQ(top["dst"], "2001");
    EXPECT_EQ(top["call_type"], "internal");
    EXPECT_EQ(top["disposition"], "ANSWERED");
    EXPECT_EQ(top["billsec"], 42);

    // Unanswered calls, a line cut in two by the reader, and lines of no call.
    const size_t missed = r.missedCalls().size();
    // The line breaks off inside "code=487", so the follower has to hold the first half until the
    // rest and its newline arrive. The second write also brings a bye for a call that had no reply
    // and a line of no call; neither may add a record.
    write(" telvana-cdr reply callid=c2 from=380671234567 to=anna_1001 co");
    write("de=487\n telvana-cdr bye callid=c9 from=a to=b\n something else\n");
    top = r.myCalls().at(0);
    EXPECT_EQ(top["caller"], "380671234567");
    EXPECT_EQ(top["call_type"], "in");
    EXPECT_EQ(top["disposition"], "NO ANSWER");
    EXPECT_EQ(r.missedCalls().size(), missed + 1);
    // A busy outgoing call is recorded at once, but the missed calls stay as they were.
    write(" telvana-cdr reply callid=c3 from=anna_1001 to=380445550001 code=486\n");
    top = r.myCalls().at(0);
    EXPECT_EQ(top["call_type"], "out");
    EXPECT_EQ(top["disposition"], "BUSY");
    EXPECT_EQ(r.missedCalls().size(), missed + 1);
    // One record each for c1, c2 and c3, and none for c9.
    EXPECT_EQ(r.myCalls().size(), my + 3);
}

TEST(SimulatorCallRecords, ARegistrarsSipUserIsItsColleaguesExtension)
{
    Records r;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kamailio.log"));
    // The clock can stand still because these calls are all refused and have no length to measure.
    simulator::PbxLogFollower *follower = simulator::followPbxLog(r.server.sim, path, [] { return qint64(0); });
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
    const struct {
        const char *from;
        const char *to;
        const char *caller;
        const char *dst;
        const char *type;
    } cases[] = {
        // Anna's second line is her extension too; the demo colleagues are in the staff directory.
        { "anna_1002", "colleague_2001", "1001", "2001", "internal" },
        { "colleague_2002", "anna_1001", "2002", "1001", "internal" },
        // Not in the directory: the digits of the name, or the user as it is.
        { "visitor_77", "anna_1001", "77", "1001", "internal" },
        { "380671234567", "anna_1001", "380671234567", "1001", "in" },
    };
    // Every line gets a call id of its own, n1 to n4, so that each is a separate call to the
    // follower.
    int id = 0;
    for (const auto &c : cases) {
        // Code 486 ends a call in a single line: the record is there after one poll, with no bye
        // needed.
        log.write(QStringLiteral(" telvana-cdr reply callid=n%1 from=%2 to=%3 code=486\n")
                      .arg(++id)
                      .arg(QString::fromUtf8(c.from), QString::fromUtf8(c.to))
                      .toUtf8());
        log.flush();
        follower->poll();
        const Json top = r.myCalls().at(0);
        EXPECT_EQ(top["caller"], c.caller) << c.from;
        EXPECT_EQ(top["dst"], c.dst) << c.to;
        EXPECT_EQ(top["call_type"], c.type) << c.from;
        EXPECT_EQ(top["disposition"], "BUSY") << c.from;
    }
}
