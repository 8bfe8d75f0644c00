#pragma once

// The run's manifest: one JSON line per task appended to a file that any number of runs, on any
// number of machines sharing its folder, append to at once.
//
// Each line goes out in one write() on a descriptor opened with O_APPEND, under an exclusive
// fcntl() lock of the whole file: O_APPEND alone keeps the lines of local writers whole, and the
// lock keeps them whole on network file systems (NFS), where O_APPEND is not atomic.

#include <QJsonObject>
#include <QString>

namespace cli {

class Manifest {
 public:
  Manifest() = default;
  ~Manifest();
  Manifest(const Manifest&) = delete;
  Manifest& operator=(const Manifest&) = delete;

  // Opens (creates, with its folder) the file for appending. False with the reason in *error.
  bool Open(const QString& path, QString* error);
  bool IsOpen() const { return fd_ >= 0; }
  // Appends the object with "host" and "pid" added, as one line. False with the reason.
  bool Append(QJsonObject object, QString* error);

 private:
  int fd_ = -1;
  QString path_;
};

}  // namespace cli
