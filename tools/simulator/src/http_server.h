#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <utility>

class QTcpSocket;

namespace telvana::simulator
{

struct HttpRequest {
    QByteArray method; // "GET", "POST", ...
    QString path; // decoded path, e.g. "/qor"
    QUrlQuery query;
    QByteArray target; // the request target exactly as received (percent-encoding kept)
    QList<std::pair<QByteArray, QByteArray>> headers; // as received
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when missing
};

struct HttpResponse {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Ways to misbehave, for tests of the client:
    int delayMs = 0; // answer only after this wait
    bool closeMidAnswer = false; // send the status line and part of the headers, then hang up
    bool neverAnswer = false; // keep the connection open and silent

    static HttpResponse json(int status, const QByteArray &jsonText);
    static HttpResponse text(int status, const QByteArray &text);
};

// A small HTTP/1.1 server for the simulator: one request per connection
// ("Connection: close"), bodies by Content-Length, loopback only.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);

    bool listen(quint16 port); // on 127.0.0.1; 0 picks a free port
    quint16 port() const;
    QString errorString() const { return m_server.errorString(); }

    static QByteArray reasonPhrase(int status);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpResponse &response);

    Handler m_handler;
    QTcpServer m_server;
};

} // namespace telvana::simulator
