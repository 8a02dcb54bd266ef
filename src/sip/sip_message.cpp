/*
 * Reads SIP messages from bytes, writes them back and gives access to their headers. parse() cuts
 * the head into lines, checks the start line, stores the headers under canonical names with comma
 * lists split up, then checks the mandatory headers and cuts out the body. The accessors bring the
 * name they are given into the same canonical form, so compact and long spellings find the same
 * header. The name tables are built once, on first use, and shared by parser and accessors.
 * serialize() goes the other way and works out Content-Length itself.
 */
#include "sip/sip_message.h"

#include "sip/sip_tokens.h"
#include "sip/sip_uri.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cctype>

namespace telvana::sip
{

namespace
{

// RFC 3261 token characters: alphanumerics and -.!%*_+`'~ (a table, not the locale).
constexpr std::array<bool, 256> kTokenChars = [] {
    std::array<bool, 256> table {};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    // Sets both cases in one pass: for 'b' the index 'b' - 'a' + 'A' is 'B'.
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = table[c - 'a' + 'A'] = true;
    for (char c : { '-', '.', '!', '%', '*', '_', '+', '`', '\'', '~' })
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isTokenChar(char c)
{
    // Without the cast, a byte above 127 could be a negative char and index before the table.
    return kTokenChars[static_cast<unsigned char>(c)];
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

const QHash<QByteArray, QByteArray> &canonicalNames()
{
    // Keys are lower-case long names and the one-letter compact forms; values are the usual
    // spelling. "call-id" and "i" both lead to "Call-ID".
    static const QHash<QByteArray, QByteArray> names = [] {
        QHash<QByteArray, QByteArray> h;
        const char *known[] = { "Accept", "Accept-Encoding", "Accept-Language", "Alert-Info", "Allow", "Allow-Events",
            "Authentication-Info", "Authorization", "Call-ID", "Call-Info", "Contact", "Content-Disposition",
            "Content-Encoding", "Content-Language", "Content-Length", "Content-Type", "CSeq", "Date", "Error-Info",
            "Event", "Expires", "From", "In-Reply-To", "Max-Forwards", "MIME-Version", "Min-Expires", "Organization",
            "Path", "Priority", "Proxy-Authenticate", "Proxy-Authorization", "Proxy-Require", "Reason", "Record-Route",
            "Refer-To", "Referred-By", "Replaces", "Reply-To", "Require", "Retry-After", "Route", "Server",
            "Session-Expires", "Subject", "Subscription-State", "Supported", "Timestamp", "To", "Unsupported",
            "User-Agent", "Via", "Warning", "WWW-Authenticate", "Diversion", "Min-SE", "RSeq", "RAck",
            "P-Asserted-Identity" };
        for (const char *name : known)
            h.insert(QByteArray(name).toLower(), QByteArray(name));
        const char *compact[][2] = { { "i", "Call-ID" }, { "m", "Contact" }, { "e", "Content-Encoding" },
            { "l", "Content-Length" }, { "c", "Content-Type" }, { "f", "From" }, { "s", "Subject" },
            { "k", "Supported" }, { "t", "To" }, { "v", "Via" }, { "r", "Refer-To" }, { "b", "Referred-By" },
            { "o", "Event" }, { "x", "Session-Expires" }, { "u", "Allow-Events" } };
        for (const auto &pair : compact)
            h.insert(pair[0], pair[1]);
        return h;
    }();
    return names;
}

// Headers whose values are comma-separated lists (RFC 3261 7.3.1).
bool isListHeader(QByteArrayView canonical)
{
    // Headers whose commas belong to a single value must stay out of this list. WWW-Authenticate
    // separates the parameters of one challenge with commas and Date has one after the weekday;
    // splitting would tear them apart.
    static const QList<QByteArray> list = { "Via", "Contact", "Route", "Record-Route", "Allow", "Supported", "Require",
        "Proxy-Require", "Unsupported", "Accept", "Accept-Encoding", "Accept-Language", "Content-Encoding",
        "Allow-Events", "Path", "In-Reply-To", "Content-Language" };
    for (const auto &name : list)
        if (name == canonical)
            return true;
    return false;
}

// Stores the text if the caller asked for one; a null error pointer is allowed.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QByteArray canonicalHeaderName(QByteArrayView name)
{
    // Most names arrive in their usual spelling: look that up without a copy.
    static const QSet<QByteArray> canonical = [] {
        QSet<QByteArray> set;
        for (const QByteArray &value : canonicalNames())
            set.insert(value);
        return set;
    }();
    // Borrows the bytes of name for the lookup; a hit returns the entry of the static set, so
    // nothing keeps pointing at the caller's buffer.
    const QByteArray raw = QByteArray::fromRawData(name.data(), name.size());
    if (const auto hit = canonical.constFind(raw); hit != canonical.constEnd())
        return *hit;
    // Other spellings go through the lower-case table. A name unknown there, such as "X-Foo",
    // comes back exactly as given.
    const QByteArray lower = name.toByteArray().toLower();
    const auto &names = canonicalNames();
    const auto it = names.constFind(lower);
    return it != names.constEnd() ? *it : name.toByteArray();
}

QByteArray reasonPhraseFor(int code)
{
    switch (code) {
    case 100:
        return "Trying";
    case 180:
        return "Ringing";
    case 181:
        return "Call Is Being Forwarded";
    case 182:
        return "Queued";
    case 183:
        return "Session Progress";
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 415:
        return "Unsupported Media Type";
    case 420:
        return "Bad Extension";
    case 480:
        return "Temporarily Unavailable";
    case 481:
        return "Call/Transaction Does Not Exist";
    case 482:
        return "Loop Detected";
    case 486:
        return "Busy Here";
    case 487:
        return "Request Terminated";
    case 488:
        return "Not Acceptable Here";
    case 489:
        return "Bad Event";
    case 491:
        return "Request Pending";
    case 500:
        return "Server Internal Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 603:
        return "Decline";
    default:
        break;
    }
    // Codes without a phrase of their own get one for their class: 484 becomes "Client Error" and
    // 504 "Server Error". What lies outside 100 to 599 ends as "Global Failure".
    if (code >= 100 && code < 200)
        return "Session Progress";
    if (code >= 200 && code < 300)
        return "OK";
    if (code >= 300 && code < 400)
        return "Redirected";
    if (code >= 400 && code < 500)
        return "Client Error";
    if (code >= 500 && code < 600)
        return "Server Error";
    return "Global Failure";
}

SipMessage SipMessage::request(const QByteArray &method, const QByteArray &uri)
{
    SipMessage m;
    m.method = method;
    m.requestUri = uri;
    return m;
}

SipMessage SipMessage::response(int code, const QByteArray &reason)
{
    SipMessage m;
    m.statusCode = code;
    // An empty reason selects the standard phrase, so response(486, "") reads "Busy Here".
    m.reasonPhrase = reason.isEmpty() ? reasonPhraseFor(code) : reason;
    return m;
}

namespace
{

// What the parser knows of a header name: its canonical form, whether its
// value is a comma list, and its slot among the headers that are counted.
struct KnownHeader {
    QByteArray canonical;
    bool list = false;
    // Index into the Counted enum, or -1 for a header that parse() does not count.
    int counted = -1;
};

// The order carries meaning: parse() takes the entries from CountTo up to CountVia as mandatory,
// and kCountedNames has to list the names in the same order. A new optional header belongs after
// CountVia and before CountedHeaders.
enum Counted {
    CountTo,
    CountFrom,
    CountCSeq,
    CountCallId,
    CountVia,
    CountContentLength,
    CountMaxForwards,
    CountExpires,
    CountedHeaders
};
const char *const kCountedNames[CountedHeaders]
    = { "To", "From", "CSeq", "Call-ID", "Via", "Content-Length", "Max-Forwards", "Expires" };

// Known names by their lower-case spelling (compact forms included).
const QHash<QByteArray, KnownHeader> &knownHeaders()
{
    static const QHash<QByteArray, KnownHeader> table = [] {
        QHash<QByteArray, KnownHeader> out;
        const auto &names = canonicalNames();
        // Long and compact forms become separate entries with the same canonical name and slot, so
        // "v" and "Via" are counted together.
        for (auto it = names.begin(); it != names.end(); ++it) {
            KnownHeader known;
            known.canonical = it.value();
            known.list = isListHeader(known.canonical);
            for (int i = 0; i < CountedHeaders; ++i)
                if (known.canonical == kCountedNames[i])
                    known.counted = i;
            out.insert(it.key(), known);
        }
        return out;
    }();
    return table;
}

// The known header of a name in any case; null for others.
const KnownHeader *lookupHeader(QByteArrayView name)
{
    // A stack buffer saves an allocation per header line. The known names are all far shorter than
    // 64 bytes, so a longer one can be turned down at once.
    char lower[64];
    if (name.size() > qsizetype(sizeof lower))
        return nullptr;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
    const auto &table = knownHeaders();
    // The key just borrows the buffer during the lookup. The pointer returned leads into the
    // static table and stays valid after this function ends.
    const auto it = table.constFind(QByteArray::fromRawData(lower, name.size()));
    return it == table.constEnd() ? nullptr : &it.value();
}

bool isLinearSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A header value with its LWS collapsed to single blanks and trimmed; copies
// once, and only the bytes kept.
QByteArray collapsedValue(QByteArrayView value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && isLinearSpace(value[begin]))
        ++begin;
    while (end > begin && isLinearSpace(value[end - 1]))
        --end;
    const QByteArrayView trimmed = value.sliced(begin, end - begin);
    // Most values hold single blanks only: then they are copied as they stand.
    bool clean = true;
    // Unsigned bytes keep UTF-8 text, whose bytes lie above 127, from comparing as less than a
    // blank. A tab, line end, other control character or double blank sends the value to the
    // slower loop below.
    const auto *bytes = reinterpret_cast<const unsigned char *>(trimmed.data());
    const qsizetype size = trimmed.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] <= ' ' && (bytes[i] != ' ' || bytes[i + 1] == ' ')) { // trimmed: a blank is never last
            clean = false;
            break;
        }
    }
    if (clean)
        return trimmed.toByteArray();
    // The trimmed size is enough, as a run of blanks shrinks to one and nothing grows. "a", blank,
    // tab, blank, "b" takes 5 bytes here, is written as the 3 bytes "a b" and cut to that length.
    QByteArray out(trimmed.size(), Qt::Uninitialized);
    char *write = out.data();
    bool space = false;
    for (char c : trimmed) {
        if (isLinearSpace(c)) {
            space = true;
            continue;
        }
        if (space)
            *write++ = ' ';
        space = false;
        *write++ = c;
    }
    out.truncate(write - out.constData());
    return out;
}

// Digits only, as a number; false for anything else (or an overflow).
bool parseUnsigned(QByteArrayView text, qulonglong *value)
{
    // The largest number of 19 digits, 9999999999999999999, still fits in 64 bits (about 1.8e19),
    // so the sum below cannot overflow. Longer text is refused even if it has leading zeros. On
    // false the target keeps its old value.
    if (text.isEmpty() || text.size() > 19)
        return false;
    qulonglong out = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + qulonglong(c - '0');
    }
    *value = out;
    return true;
}

} // namespace

std::optional<SipMessage> SipMessage::parse(QByteArrayView data, QString *error)
{
    SipMessage msg;
    // Leading CRLFs (keep-alives) are skipped (RFC 3261 7.5).
    qsizetype pos = 0;
    while (pos < data.size() && (data[pos] == '\r' || data[pos] == '\n'))
        ++pos;
    // Split the head into lines; accept CRLF and bare LF.
    QVarLengthArray<QByteArrayView, 48> lines;
    // The lines are views into data, not copies, so data has to stay unchanged until parse()
    // returns. bodyStart stays -1 until the empty line that ends the head is found.
    qsizetype bodyStart = -1;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        if (nl < 0) {
            fail(error, QStringLiteral("no end of header section"));
            return std::nullopt;
        }
        qsizetype end = nl;
        // Drops one CR before the LF, so "To: x" reads the same with either line end.
        if (end > pos && data[end - 1] == '\r')
            --end;
        const QByteArrayView line = data.sliced(pos, end - pos);
        pos = nl + 1;
        if (line.isEmpty()) {
            bodyStart = pos;
            break;
        }
        lines.append(line);
    }
    // Reached when the data stops right after a complete header line, or holds nothing beyond
    // leading line ends.
    if (bodyStart < 0) {
        fail(error, QStringLiteral("no end of header section"));
        return std::nullopt;
    }
    if (lines.isEmpty()) {
        fail(error, QStringLiteral("empty message"));
        return std::nullopt;
    }

    // Start line.
    const QByteArrayView start = lines.front();
    // A request cannot start like this, because "/" is not a token character and so cannot occur
    // in a method.
    if (start.startsWith("SIP/")) {
        const qsizetype sp1 = start.indexOf(' ');
        const qsizetype sp2 = sp1 >= 0 ? start.indexOf(' ', sp1 + 1) : -1;
        if (sp1 < 0 || start.first(sp1) != "SIP/2.0") {
            fail(error, QStringLiteral("bad status line"));
            return std::nullopt;
        }
        // The blank after the code may be missing: "SIP/2.0 200" has no second blank, and the rest
        // of the line is then the code.
        const QByteArrayView codeText = sp2 >= 0 ? start.sliced(sp1 + 1, sp2 - sp1 - 1) : start.sliced(sp1 + 1);
        qulonglong code = 0;
        if (codeText.size() != 3 || !parseUnsigned(codeText, &code) || code < 100 || code > 699) {
            fail(error, QStringLiteral("bad status code"));
            return std::nullopt;
        }
        msg.statusCode = int(code);
        // "SIP/2.0 " fills the places 0 to 7, so the search starts at the code. In "SIP/2.0 486
        // Busy Here" it finds the blank at 11 and the phrase starts at 12. Without that blank the
        // phrase stays empty.
        const qsizetype reasonAt = start.indexOf(' ', 8);
        msg.reasonPhrase = reasonAt >= 0 ? start.sliced(reasonAt + 1).toByteArray() : QByteArray();
    } else {
        const qsizetype sp1 = start.indexOf(' ');
        const qsizetype sp2 = sp1 >= 0 ? start.indexOf(' ', sp1 + 1) : -1;
        // Asks for exactly two blanks with a method before the first and a URI between them. A
        // missing second blank gives sp2 = -1 and fails the same test as an empty URI; a third
        // blank is refused too.
        if (sp1 <= 0 || sp2 <= sp1 + 1 || start.indexOf(' ', sp2 + 1) >= 0) {
            fail(error, QStringLiteral("bad request line"));
            return std::nullopt;
        }
        const QByteArrayView method = start.first(sp1);
        if (!isToken(method) || start.sliced(sp2 + 1) != "SIP/2.0") {
            fail(error, QStringLiteral("bad request line"));
            return std::nullopt;
        }
        msg.method = method.toByteArray();
        msg.requestUri = start.sliced(sp1 + 1, sp2 - sp1 - 1).toByteArray();
        // The URI is parsed just to check it; the message keeps the text as it came.
        if (!SipUri::parse(msg.requestUri)) {
            fail(error, QStringLiteral("bad Request-URI"));
            return std::nullopt;
        }
    }

    // Header lines, with folding; each value collapsed and list values split.
    int counts[CountedHeaders] = {};
    // Places in msg.headers of the first value of each counted header. They stay right because the
    // loop below does nothing but append.
    qsizetype firstOf[CountedHeaders];
    std::fill(std::begin(firstOf), std::end(firstOf), qsizetype(-1));
    msg.headers.reserve(lines.size() + 8);
    QByteArray folded;
    for (qsizetype i = 1; i < lines.size();) {
        const QByteArrayView line = lines[i];
        // Continuation lines after a header are consumed together with it further down, so one met
        // here follows the start line directly.
        if (line.front() == ' ' || line.front() == '\t') {
            fail(error, QStringLiteral("continuation line without a header"));
            return std::nullopt;
        }
        const qsizetype colon = line.indexOf(':');
        // A colon at place 0 would leave an empty name, so it fails like a missing one.
        if (colon <= 0) {
            fail(error, QStringLiteral("header line without a colon"));
            return std::nullopt;
        }
        const QByteArrayView name = line.first(colon).trimmed();
        if (!isToken(name)) {
            fail(error, QStringLiteral("bad header name"));
            return std::nullopt;
        }
        QByteArrayView value = line.sliced(colon + 1);
        ++i;
        // Joins the continuation lines to the value: "Subject: a" followed by an indented "b"
        // becomes "a b" once collapsed. The value then views folded, which for that reason is
        // declared outside this block.
        if (i < lines.size() && (lines[i].front() == ' ' || lines[i].front() == '\t')) {
            folded = value.toByteArray();
            for (; i < lines.size() && (lines[i].front() == ' ' || lines[i].front() == '\t'); ++i) {
                folded += ' ';
                folded += lines[i].trimmed();
            }
            value = folded;
        }
        const KnownHeader *known = lookupHeader(name);
        const QByteArray canonical = known ? known->canonical : name.toByteArray();
        const qsizetype before = msg.headers.size();
        QByteArray collapsed = collapsedValue(value);
        // "Allow: INVITE, ACK" becomes two Allow headers. Empty parts, as in "a,,b", are dropped,
        // and a list header without a value leaves no entry at all, while other headers are kept
        // even when empty.
        if (known && known->list && collapsed.contains(',')) {
            for (QByteArrayView part : splitOutside(collapsed, ',')) {
                part = part.trimmed();
                if (!part.isEmpty())
                    msg.headers.append({ canonical, part.toByteArray() });
            }
        } else if (!known || !known->list || !collapsed.isEmpty()) {
            msg.headers.append({ canonical, std::move(collapsed) });
        }
        // Counts the values stored, not the lines read: "Via: a, b" counts as 2, and an empty Via
        // as none, which makes the message fail as lacking it.
        if (known && known->counted >= 0 && msg.headers.size() > before) {
            if (counts[known->counted] == 0)
                firstOf[known->counted] = before;
            counts[known->counted] += int(msg.headers.size() - before);
        }
    }

    // Mandatory headers and their forms.
    for (int i = 0; i <= CountVia; ++i) {
        if (counts[i] == 0) {
            fail(error, QStringLiteral("missing %1").arg(QLatin1String(kCountedNames[i])));
            return std::nullopt;
        }
    }
    // Via alone may occur more than once. Compact forms count too, so "i" next to "Call-ID" is a
    // repetition.
    for (int i = 0; i < CountedHeaders; ++i) {
        if (i != CountVia && counts[i] > 1) {
            fail(error, QStringLiteral("repeated %1").arg(QLatin1String(kCountedNames[i])));
            return std::nullopt;
        }
    }
    // Valid just for headers with a count above 0; for others firstOf is still -1. To, From and
    // CSeq have passed that check by now.
    const auto valueOf = [&](int counted) -> const QByteArray & { return msg.headers[firstOf[counted]].value; };
    if (!NameAddress::parse(valueOf(CountFrom)) || !NameAddress::parse(valueOf(CountTo))) {
        fail(error, QStringLiteral("bad From or To"));
        return std::nullopt;
    }
    {
        const QByteArrayView cseq = valueOf(CountCSeq);
        const qsizetype space = cseq.indexOf(' ');
        qulonglong number = 0;
        // The upper limit is 2^31 - 1, as RFC 3261 asks for a number below 2^31. In "314159
        // INVITE" the blank is at 6, the number before it and the method after it; collapsing has
        // already reduced the gap to one blank.
        if (space <= 0 || !parseUnsigned(cseq.first(space), &number) || number > 0x7fffffffULL
            || !isToken(cseq.sliced(space + 1))) {
            fail(error, QStringLiteral("bad CSeq"));
            return std::nullopt;
        }
        // Methods are case-sensitive. A response has no method of its own to compare with, so it
        // skips this check.
        if (msg.isRequest() && cseq.sliced(space + 1) != msg.method) {
            fail(error, QStringLiteral("CSeq method differs from the request method"));
            return std::nullopt;
        }
    }
    if (msg.isRequest() && counts[CountMaxForwards]) {
        qulonglong mf = 0;
        if (!parseUnsigned(valueOf(CountMaxForwards), &mf) || mf > 255) {
            fail(error, QStringLiteral("bad Max-Forwards"));
            return std::nullopt;
        }
    }
    // Expires is not checked here: its reader takes a value that is not
    // delta-seconds (negative, a fraction, text) as absent, and a registrar's 200
    // with such a value still registers.

    // Body.
    const QByteArrayView rest = data.sliced(bodyStart);
    // Without Content-Length the body is all that follows the head. With it, bytes beyond the
    // stated length are left out of the message, and a body that is too short is an error:
    // "Content-Length: 10" with 8 bytes left fails.
    if (counts[CountContentLength]) {
        qulonglong length = 0;
        if (!parseUnsigned(valueOf(CountContentLength), &length)) {
            fail(error, QStringLiteral("bad Content-Length"));
            return std::nullopt;
        }
        // Compared as unsigned before the cast below, so a length too large for qsizetype is
        // refused here.
        if (length > qulonglong(rest.size())) {
            fail(error, QStringLiteral("body shorter than Content-Length"));
            return std::nullopt;
        }
        msg.body = rest.first(qsizetype(length)).toByteArray();
    } else {
        msg.body = rest.toByteArray();
    }
    return msg;
}

QByteArray SipMessage::serialize() const
{
    QByteArray out;
    out.reserve(256 + body.size() + headers.size() * 48);
    if (isRequest())
        out += method + ' ' + requestUri + " SIP/2.0\r\n";
    else
        out += "SIP/2.0 " + QByteArray::number(statusCode) + ' ' + reasonPhrase + "\r\n";
    for (const SipHeader &h : headers) {
        // The stored Content-Length is skipped and the real size of the body written at the end,
        // so a body changed after parsing cannot leave a wrong length behind.
        if (h.name == "Content-Length")
            continue;
        out += h.name;
        out += ": ";
        out += h.value;
        out += "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

// Gives the first match. A missing header and an empty one both read as empty; hasHeader() tells
// them apart.
QByteArray SipMessage::header(QByteArrayView name) const
{
    const QByteArray canonical = canonicalHeaderName(name);
    for (const SipHeader &h : headers)
        if (ieq(h.name, canonical))
            return h.value;
    return {};
}

bool SipMessage::hasHeader(QByteArrayView name) const
{
    const QByteArray canonical = canonicalHeaderName(name);
    for (const SipHeader &h : headers)
        if (ieq(h.name, canonical))
            return true;
    return false;
}

// Keeps the order of the message, on which the building of a route set from Record-Route depends.
QList<QByteArray> SipMessage::headerValues(QByteArrayView name) const
{
    const QByteArray canonical = canonicalHeaderName(name);
    QList<QByteArray> out;
    for (const SipHeader &h : headers)
        if (ieq(h.name, canonical))
            out.append(h.value);
    return out;
}

// Appends without looking for an existing header of that name. Unlike parse(), it does not split a
// list: "INVITE,ACK" stays one entry.
void SipMessage::addHeader(QByteArrayView name, const QByteArray &value)
{
    headers.append({ canonicalHeaderName(name), value });
}

void SipMessage::prependHeader(QByteArrayView name, const QByteArray &value)
{
    const QByteArray canonical = canonicalHeaderName(name);
    // Put it before the first header of the same name, else at the top.
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (ieq(headers[i].name, canonical)) {
            headers.insert(i, { canonical, value });
            return;
        }
    }
    headers.prepend({ canonical, value });
}

// The first match keeps its place and takes the new value, later ones are removed, and a header
// not yet there goes to the end. The index stands still after a removal because the next header
// has moved into that place.
void SipMessage::setHeader(QByteArrayView name, const QByteArray &value)
{
    const QByteArray canonical = canonicalHeaderName(name);
    qsizetype first = -1;
    for (qsizetype i = 0; i < headers.size();) {
        if (ieq(headers[i].name, canonical)) {
            if (first < 0) {
                first = i;
                headers[i].value = value;
                ++i;
            } else {
                headers.removeAt(i);
            }
        } else {
            ++i;
        }
    }
    if (first < 0)
        headers.append({ canonical, value });
}

void SipMessage::removeHeader(QByteArrayView name)
{
    const QByteArray canonical = canonicalHeaderName(name);
    headers.removeIf([&](const SipHeader &h) { return ieq(h.name, canonical); });
}

// "314159 INVITE" gives 314159; a missing or unreadable CSeq gives 0.
quint32 SipMessage::cseq() const
{
    return header("CSeq").split(' ').value(0).toUInt();
}

QByteArray SipMessage::cseqMethod() const
{
    return header("CSeq").split(' ').value(1);
}

// Empty when the header is missing, does not parse or carries no tag, so a caller cannot tell
// these cases apart.
QByteArray SipMessage::fromTag() const
{
    const auto f = from();
    return f ? f->params.value("tag") : QByteArray();
}

QByteArray SipMessage::toTag() const
{
    const auto t = to();
    return t ? t->params.value("tag") : QByteArray();
}

// The first Via is the one added last on the way. Its parameters start at the first semicolon:
// "SIP/2.0/TCP host;branch=z9hG4bKabc" gives "z9hG4bKabc". Without parameters, or without a Via,
// the result is empty.
QByteArray SipMessage::topViaBranch() const
{
    const QByteArray via = header("Via");
    const qsizetype semi = via.indexOf(';');
    if (semi < 0)
        return {};
    return SipParams::parse(QByteArrayView(via).sliced(semi)).value("branch");
}

} // namespace telvana::sip
