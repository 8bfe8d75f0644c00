/*
 * Answers HTTP requests on a loopback port chosen by the system. onConnection wires up each
 * socket; onRead buffers input until the request head is complete, then counts the hit and records
 * the agent. answer then writes the route's reply, either at once or after its delay, and unknown
 * paths get a 404. Sockets are children of the server and are deleted once they disconnect, and
 * pending_ holds their partial requests until then.
 */
#include "prefs/UpdateTestServer.h"

#include <QTcpSocket>
#include <QTimer>

UpdateTestServer::UpdateTestServer() {
  // Port 0 lets the system choose a free port; Url reads it back.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &UpdateTestServer::onConnection);
}

UpdateTestServer::~UpdateTestServer() {
  server_.close();
}

QUrl UpdateTestServer::Url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

QUrl UpdateTestServer::DeadUrl(const QString& path) {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

void UpdateTestServer::Serve(const QString& path, Route route) {
  routes_[path] = std::move(route);
}

int UpdateTestServer::TotalHits() const {
  int total = 0;
  for (const int n : hits_) total += n;
  return total;
}

void UpdateTestServer::onConnection() {
  // The loop takes every waiting connection, since one signal can stand for several.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      pending_.remove(socket);
      socket->deleteLater();
    });
  }
}

void UpdateTestServer::onRead(QTcpSocket* socket) {
  QByteArray& buffer = pending_[socket];
  buffer += socket->readAll();
  // Only the head up to the blank line is parsed; any request body is ignored.
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return;
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  buffer.clear();
  // "GET /files/a%20b?x=1 HTTP/1.1" gives target "/files/a%20b" and path "/files/a b", which
  // matches routes keyed by decoded path.
  const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
  QByteArray target = request.value(1);
  if (target.contains('?')) target.truncate(target.indexOf('?'));
  const QString path = QUrl::fromPercentEncoding(target);
  for (const QByteArray& line : lines)
    if (line.toLower().startsWith("user-agent:")) agents_ << QString::fromLatin1(line.mid(11).trimmed());
  // Hits are counted before any delay and for unknown paths as well.
  ++hits_[path];
  const int delay = routes_.value(path).delayMs;
  if (delay > 0)
    QTimer::singleShot(delay, socket, [this, socket, path] { answer(socket, path); });
  else
    answer(socket, path);
}

void UpdateTestServer::answer(QTcpSocket* socket, const QString& path) {
  const auto it = routes_.constFind(path);
  // The route is looked up when the answer is sent, so a route replaced during the delay is the
  // one used.
  const Route route = it == routes_.constEnd() ? Answer(404, QByteArray("not here")) : *it;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Answer\r\nConnection: close\r\n";
  if (route.announceLength) head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
  if (!route.location.isEmpty()) head += "Location: " + route.location + "\r\n";
  head += "Content-Type: application/octet-stream\r\n\r\n";
  socket->write(head);
  // A stall wins over cutAfter. With stallAfter 100 and resumeAfterMs 500, 100 bytes go out now
  // and the rest follows 500 ms later before the connection closes; with resumeAfterMs -1 the
  // connection stays open.
  if (route.stallAfter >= 0) {
    socket->write(route.body.left(route.stallAfter));
    if (route.resumeAfterMs >= 0)
      QTimer::singleShot(route.resumeAfterMs, socket, [socket, rest = route.body.mid(route.stallAfter)] {
        socket->write(rest);
        socket->disconnectFromHost();
      });
    return;  // otherwise nothing more; the client gives up or cancels
  }
  if (route.cutAfter >= 0) {
    // Content-Length still announces the full body, so the client sees a short transfer.
    socket->write(route.body.left(route.cutAfter));
    socket->disconnectFromHost();
    return;
  }
  socket->write(route.body);
  socket->disconnectFromHost();
}
