// The call records that the demo's registrar reports: the simulator follows
// its log and turns the lines the registrar writes for each call into call
// records, as the service does with the telephony platform's reports.
//
//   telvana-cdr reply callid=<id> from=<user> to=<user> code=<status>   (a final answer to an INVITE)
//   telvana-cdr bye callid=<id> from=<user> to=<user>                   (the call was hung up)
//
// An answered call is recorded when it is hung up, with its talk time; a
// call that was not answered when its final answer comes. A SIP user stands
// for the extension of the colleague in the staff directory whose SIP line it
// is; one that no colleague has, named "<name>_<digits>", for <digits>.
#include "pbx_log.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

namespace telvana::simulator
{

namespace
{

constexpr int kPollMs = 300;
constexpr int kMaxExtensionLength = 5;

// The extension of the colleague whose SIP line `sipUser` is, if any.
QString staffExtension(const Simulator &simulator, const QString &sipUser)
{
    const std::string user = sipUser.toStdString();
    // Golden data (keyed by staff id) first, then the demo's list.
    for (const char *name : { "contact_book_staff_list", "rpc/v3/getProjectStaffList" }) {
        const std::optional<Json> staff = simulator.fixtures().find(QString::fromLatin1(name));
        if (!staff || !(staff->is_array() || staff->is_object()))
            continue;
        for (const Json &employee : *staff) {
            if (!employee.is_object() || !employee.value("extensionNumber", Json()).is_string())
                continue;
            const Json directions = employee.value("directions", Json::object());
            const Json main = directions.is_object() ? directions.value("main", Json::array()) : Json::array();
            if (!main.is_array())
                continue;
            for (const Json &line : main) {
                if (line.is_object() && line.value("type", Json()) == "sip" && line.value("direction", Json()) == user)
                    return QString::fromStdString(employee["extensionNumber"].get<std::string>());
            }
        }
    }
    return {};
}

QString partyNumber(const Simulator &simulator, const QString &sipUser)
{
    const QString known = staffExtension(simulator, sipUser);
    if (!known.isEmpty())
        return known;
    static const QRegularExpression extension(QStringLiteral("^[A-Za-z][A-Za-z0-9.-]*_(\\d{1,5})$"));
    const QRegularExpressionMatch match = extension.match(sipUser);
    return match.hasMatch() ? match.captured(1) : sipUser;
}

bool isExtension(const QString &number)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return number.size() <= kMaxExtensionLength && digits.match(number).hasMatch();
}

const char *dispositionOf(int code)
{
    if (code >= 200 && code < 300)
        return "ANSWERED";
    if (code == 486 || code == 600 || code == 603)
        return "BUSY";
    if (code == 408 || code == 480 || code == 487)
        return "NO ANSWER";
    return "FAILED";
}

} // namespace

PbxLogFollower::PbxLogFollower(Simulator &simulator, QString path, std::function<qint64()> nowMs)
    : QObject(&simulator)
    , m_simulator(simulator)
    , m_path(std::move(path))
    , m_nowMs(std::move(nowMs))
{
    if (!m_nowMs)
        m_nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start(kPollMs);
}

void PbxLogFollower::poll()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return; // not written yet
    if (file.size() < m_offset)
        m_offset = 0; // started anew
    file.seek(m_offset);
    m_pending += file.readAll();
    m_offset = file.pos();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        take(line);
    }
}

void PbxLogFollower::take(const QString &line)
{
    static const QRegularExpression report(
        QStringLiteral("telvana-cdr (reply|bye) callid=(\\S+) from=(\\S*) to=(\\S*)(?: code=(\\d{3}))?"));
    const QRegularExpressionMatch match = report.match(line);
    if (!match.hasMatch())
        return;
    const QString callId = match.captured(2);
    const qint64 now = m_nowMs();
    if (match.captured(1) == QLatin1String("reply")) {
        const int code = match.captured(5).toInt();
        if (m_open.contains(callId))
            return; // a later answer in the same call (hold, transfer)
        if (code >= 200 && code < 300) {
            m_open.insert(callId, OpenCall { match.captured(3), match.captured(4), now });
            return;
        }
        record(match.captured(3), match.captured(4), dispositionOf(code), 0);
        return;
    }
    const auto open = m_open.constFind(callId);
    if (open == m_open.constEnd())
        return;
    record(open->from, open->to, "ANSWERED", (now - open->answeredAtMs) / 1000);
    m_open.erase(open);
}

void PbxLogFollower::record(const QString &fromUser, const QString &toUser, const char *disposition, qint64 billsec)
{
    const QString caller = partyNumber(m_simulator, fromUser);
    const QString dst = partyNumber(m_simulator, toUser);
    const char *type = isExtension(caller) && isExtension(dst) ? "internal" : isExtension(caller) ? "out" : "in";
    const Json body { { "caller", caller.toStdString() }, { "dst", dst.toStdString() }, { "disposition", disposition },
        { "billsec", billsec }, { "call_type", type } };
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/_control/callRecord");
    request.body = QByteArray::fromStdString(body.dump());
    m_simulator.handle(request);
}

PbxLogFollower *followPbxLog(Simulator &simulator, const QString &path, std::function<qint64()> nowMs)
{
    return new PbxLogFollower(simulator, path, std::move(nowMs));
}

} // namespace telvana::simulator
