#pragma once

// One running program per user. The first start listens on a local socket with a per-user name;
// a later start connects, hands over the files of its command line and ends, and the first one
// comes to the front and takes the files. A name left behind by a program that died is noticed
// (nobody answers) and taken over. The decision is made under a lock file so that two starts at
// the same moment cannot both become the first.
// Main thread; no widgets (the main window connects to activated()).

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Role {
    Primary,    // this process listens: it is the program
    Secondary,  // another process runs and took the files: end now
    Failed,     // neither listening nor handing over worked (run without the guard)
  };

  // name: the server's name (DefaultName() for the program; tests and side-by-side copies give
  // their own).
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // "Stampwise_Software-" + the user's id, or STAMPWISE_INSTANCE_NAME when that is set.
  static QString DefaultName();

  // Connects to a running instance and hands it `files` (absolute paths), waiting up to
  // timeoutMs for its answer; when nobody answers, listens. Call once.
  Role Start(const QStringList& files, int timeoutMs = 3000);
  QString Name() const { return name_; }
  // The full path of the socket while listening (empty otherwise).
  QString ServerPath() const;

  // The message a later start sends, and its reading (empty files and false for garbage).
  static QByteArray ActivateMessage(const QStringList& files);
  static bool ReadActivateMessage(const QByteArray& line, QStringList* files);

 signals:
  // A later start asked this instance to come to the front, with the files it was given.
  void activated(const QStringList& files);

 private:
  bool handOver(const QStringList& files, int timeoutMs);
  void accept();
  void read(QLocalSocket* socket);

  QString name_;
  QLocalServer* server_ = nullptr;
};
