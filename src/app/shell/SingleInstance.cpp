#include "app/shell/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace {
constexpr qint64 kMaxMessage = 1 << 20;  // a megabyte of file names is plenty
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

QString SingleInstance::DefaultName() {
  const QString override = qEnvironmentVariable("STAMPWISE_INSTANCE_NAME");
  if (!override.isEmpty()) return override;
  return QStringLiteral("Stampwise_Software-%1").arg(getuid());
}

QString SingleInstance::ServerPath() const {
  return server_ && server_->isListening() ? server_->fullServerName() : QString();
}

QByteArray SingleInstance::ActivateMessage(const QStringList& files) {
  QJsonObject o;
  o[QStringLiteral("activate")] = true;
  o[QStringLiteral("files")] = QJsonArray::fromStringList(files);
  return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool SingleInstance::ReadActivateMessage(const QByteArray& line, QStringList* files) {
  files->clear();
  const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
  if (!doc.isObject() || !doc.object().value(QStringLiteral("activate")).toBool()) return false;
  for (const QJsonValue& v : doc.object().value(QStringLiteral("files")).toArray())
    if (v.isString() && !v.toString().isEmpty()) files->append(v.toString());
  return true;
}

bool SingleInstance::handOver(const QStringList& files, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(std::min(timeoutMs, 1000))) return false;
  socket.write(ActivateMessage(files));
  socket.waitForBytesWritten(timeoutMs);
  // The first instance answers once it has taken the message; a hung one is not waited for long.
  QElapsedTimer t;
  t.start();
  QByteArray answer;
  while (!answer.contains('\n') && t.elapsed() < timeoutMs &&
         socket.state() == QLocalSocket::ConnectedState) {
    if (socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - t.elapsed()))))
      answer += socket.readAll();
  }
  answer += socket.readAll();
  socket.disconnectFromServer();
  // Connected is enough to know that the name is alive: even without an answer this start ends.
  return true;
}

SingleInstance::Role SingleInstance::Start(const QStringList& files, int timeoutMs) {
  // Starts are decided one at a time.
  QLockFile lock(QDir::tempPath() + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
  lock.setStaleLockTime(30000);
  lock.tryLock(timeoutMs);  // on a timeout go on unguarded rather than not start

  if (handOver(files, timeoutMs)) return Role::Secondary;

  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    // Nobody answered, so the name is left over from a program that ended without closing it.
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) {
      delete server_;
      server_ = nullptr;
      return Role::Failed;
    }
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  return Role::Primary;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    if (socket->bytesAvailable() > 0) read(socket);
  }
}

void SingleInstance::read(QLocalSocket* socket) {
  QByteArray buffer = socket->property("swBuffer").toByteArray() + socket->readAll();
  if (buffer.size() > kMaxMessage) {
    socket->abort();
    return;
  }
  const qsizetype end = buffer.indexOf('\n');
  if (end < 0) {
    socket->setProperty("swBuffer", buffer);
    return;
  }
  socket->setProperty("swBuffer", QByteArray());
  QStringList files;
  const bool ok = ReadActivateMessage(buffer.left(end), &files);
  socket->write(kAnswer);
  socket->flush();
  socket->disconnectFromServer();
  if (ok) emit activated(files);
}
