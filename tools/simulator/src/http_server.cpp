/*
 * Accepts loopback connections, gathers each request until its head and body are complete, passes
 * it to the handler and writes the answer. What is known about a connection lives in properties on
 * its socket: the bytes so far and whether it has been answered. Data arriving in pieces runs the
 * same parsing again from the start. The handler's response can also ask for a delay, a broken
 * answer or silence.
 */
#include "http_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace telvana::simulator
{

namespace
{
constexpr qsizetype maxHeadBytes = 64 * 1024;
constexpr qsizetype maxBodyBytes = 64 * 1024 * 1024;
// Names of the dynamic socket properties; kept there, the state goes away with the socket.
const char *bufferProperty = "telvanaBuffer";
const char *answeredProperty = "telvanaAnswered";
} // namespace

// The first header of that name wins when it occurs more than once.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpResponse HttpResponse::json(int status, const QByteArray &jsonText)
{
    HttpResponse response;
    response.status = status;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json; charset=utf-8"));
    response.body = jsonText;
    return response;
}

HttpResponse HttpResponse::text(int status, const QByteArray &text)
{
    HttpResponse response;
    response.status = status;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/plain; charset=utf-8"));
    response.body = text;
    return response;
}

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

bool HttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const
{
    return m_server.serverPort();
}

// A status not listed still gets a phrase, "Status", so the status line is complete.
QByteArray HttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

void HttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Runs each time bytes arrive, perhaps many times for one request, and returns early until the
// request is complete.
void HttpServer::onReadyRead(QTcpSocket *socket)
{
    // Later bytes are read and dropped, so a connection gets one answer at most.
    if (socket->property(answeredProperty).toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // Applies only while the end of the head has not been seen.
        if (buffer.size() > maxHeadBytes)
            answer(socket, HttpResponse::text(413, "request head too large"));
        else
            socket->setProperty(bufferProperty, buffer);
        return;
    }

    HttpRequest request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3) {
        answer(socket, HttpResponse::text(400, "bad request line"));
        return;
    }
    request.method = requestLine[0];
    request.target = requestLine[1];
    const QUrl target(QString::fromLatin1(requestLine[1]));
    request.path = target.path();
    request.query = QUrlQuery(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }

    bool lengthOk = true;
    // No Content-Length means no body. Text that is not a number, a negative length and one above
    // the limit are all refused with 400.
    const QByteArray lengthText = request.header("Content-Length");
    const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
    if (!lengthOk || length < 0 || length > maxBodyBytes) {
        answer(socket, HttpResponse::text(400, "bad Content-Length"));
        return;
    }
    // The 4 is the blank line's "\r\n\r\n": with headEnd 100 and 154 bytes in the buffer, 50
    // belong to the body.
    const qsizetype have = buffer.size() - (headEnd + 4);
    if (have < length) {
        // The client is holding its body back until told to go on. The property makes sure this is
        // said once, although this code may run again for each piece.
        if (request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0
            && !socket->property("telvanaContinued").toBool()) {
            socket->setProperty("telvanaContinued", true);
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        socket->setProperty(bufferProperty, buffer);
        return;
    }
    request.body = buffer.mid(headEnd + 4, length);
    socket->setProperty(bufferProperty, QByteArray());
    // Set before the handler runs, so bytes that arrive during a delayed or withheld answer can't
    // start the handler a second time.
    socket->setProperty(answeredProperty, true);

    HttpResponse response;
    try {
        response = m_handler(request);
    } catch (const std::exception &e) {
        response = HttpResponse::text(500, QByteArray("simulator failure: ") + e.what());
    }
    if (response.neverAnswer)
        return;
    if (response.delayMs > 0) {
        // The client may hang up during the wait, and the socket is then deleted; the guarded
        // pointer turns null instead of dangling.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(response.delayMs, this, [this, guarded, response] {
            if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
                answer(guarded, response);
        });
        return;
    }
    answer(socket, response);
}

void HttpServer::answer(QTcpSocket *socket, const HttpResponse &response)
{
    socket->setProperty(answeredProperty, true);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasType = false;
    for (const auto &[name, value] : response.headers) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            hasType = true;
        head += name + ": " + value + "\r\n";
    }
    if (!hasType && !response.body.isEmpty())
        head += "Content-Type: application/octet-stream\r\n";
    // A body of 40 bytes is announced as 140 and only 20 are sent, so the client sees the
    // connection end too early.
    if (response.closeMidAnswer) {
        // The status line and a promise of more, then the connection drops.
        head += "Content-Length: " + QByteArray::number(response.body.size() + 100) + "\r\n\r\n";
        socket->write(head + response.body.left(response.body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + response.body);
    // Qt closes the connection only after the pending bytes are written, so the answer isn't cut
    // short.
    socket->disconnectFromHost();
}

} // namespace telvana::simulator
