#pragma once

// A small HTTP/1.1 server of our own on 127.0.0.1 for the update tests: serves manifests and
// files, and can answer late, stall half-way, cut a transfer short, leave out the length or
// answer with an error status. Runs on the test's main thread (the Qt event loop).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

class UpdateTestServer : public QObject {
  Q_OBJECT
 public:
  struct Route {
    int status = 200;
    QByteArray body;
    bool announceLength = true;  // send Content-Length
    qint64 cutAfter = -1;        // close the connection after this many body bytes
    qint64 stallAfter = -1;      // send this many body bytes, then nothing (the connection stays open)
    int resumeAfterMs = -1;      // after a stall: send the rest this much later
    int delayMs = 0;             // wait this long before answering
    QByteArray location;         // Location header (for a redirect status)
  };

  UpdateTestServer();
  ~UpdateTestServer() override;

  QUrl Url(const QString& path) const;
  void Serve(const QString& path, Route route);
  void Serve(const QString& path, const QByteArray& body) { Serve(path, Answer(200, body)); }
  static Route Answer(int status, const QByteArray& body) {
    Route route;
    route.status = status;
    route.body = body;
    return route;
  }
  // Requests seen for a path, and the agent names sent.
  int Hits(const QString& path) const { return hits_.value(path); }
  int TotalHits() const;
  QStringList Agents() const { return agents_; }
  // An address on which nothing listens.
  static QUrl DeadUrl(const QString& path);

 private:
  void onConnection();
  void onRead(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const QString& path);

  QTcpServer server_;
  QHash<QString, Route> routes_;
  QHash<QString, int> hits_;
  QStringList agents_;
  QHash<QTcpSocket*, QByteArray> pending_;
};
