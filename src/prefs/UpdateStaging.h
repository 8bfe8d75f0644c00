#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <vector>

// The files of one update, written beside their destinations under hidden temporary names and
// moved into place together, so a failure at any point leaves the program folder as it was.
//   Stage      make the temporary file for one destination (exclusive create: never through a link)
//   Commit     give each staged file the mode of the file it replaces (0644 when new), flush it to
//              disk and rename it over its destination; the replaced file is kept as a hidden hard
//              link. A failure half-way puts back what was already moved.
//   Rollback   after Commit: the old files back in place, the new ones removed
//   Finish     after Commit: drop the kept old files
// The destructor discards every staged file and rolls back a commit that was not finished.
// Main thread only; paths are absolute with "/".
class UpdateStaging {
 public:
  UpdateStaging() = default;
  ~UpdateStaging();
  UpdateStaging(const UpdateStaging&) = delete;
  UpdateStaging& operator=(const UpdateStaging&) = delete;

  // An empty file opened for writing that will become destination; nullptr with error set to the
  // file system's message when it cannot be made (a missing folder, no permission, ...).
  QFile* Stage(const QString& destination, QString* error);
  bool Commit(QString* error);
  void Rollback();
  void Finish();
  // Removes every staged file that was not committed.
  void Discard();

  bool Committed() const { return state_ == State::Committed; }

 private:
  struct Entry {
    QString destination;
    QString temp;
    std::unique_ptr<QFile> file;
    QString backup;  // the replaced file, hard-linked under a hidden name
    bool moved = false;
  };
  enum class State { Staging, Committed, Done };

  void undoMoves();

  std::vector<Entry> entries_;
  State state_ = State::Staging;
};
