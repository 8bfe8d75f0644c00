#pragma once

// The file one task writes, created when the task starts, never earlier.
//
// A new name is created exclusively: no clobbering and no following a link. Anything already at
// the name (a file, a folder, a link, even one that points nowhere) counts as taken, and the
// next name of the caller's rule is tried, so two runs writing into one folder at the same time
// each get a file of their own. Replace writes a new file beside the name and renames it over
// the name only once the task has succeeded, so a failed task leaves what was there untouched.
// Either way a failed task removes only a file it created itself.
//
// POSIX calls; one task's worker thread uses one object.

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>

struct AVIOContext;

namespace media {

class OutputFile {
 public:
  // The n-th name of the unique-name rule (n = 0, 1, 2, ...); empty once no name is left.
  using NameRule = std::function<QString(int64_t n)>;

  ~OutputFile();  // a file that was not committed is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file for `name`. Exclusive (replace false): when the name is taken and nameRule
  // is set, the rule's names are tried in order (name itself skipped); without a rule a taken
  // name fails. Null on failure, with a message naming the file and the reason in *error.
  static std::unique_ptr<OutputFile> Create(const QString& name, bool replace, const NameRule& nameRule,
                                            QString* error);

  // The name the output is written under (for replace, the name it will replace).
  const QString& Name() const { return name_; }
  // Seekable writing into the file; owned by this object. Hand it to the muxer with
  // AVFMT_FLAG_CUSTOM_IO so the muxer never closes it.
  AVIOContext* Io() const { return io_; }

  // Flushes and closes the file; replace then renames it over the name. False with the reason
  // (a write that failed, a full disk, a rename refused) in *error; the file is then discarded.
  bool Commit(QString* error);
  // Closes and removes what this object created: the file under its name only while the name
  // still holds that very file (someone may have put their own file there since), or the
  // temporary file of replace.
  void Discard();

 private:
  OutputFile() = default;
  bool openIo(QString* error);
  void closeIo();

  static int WritePacket(void* opaque, uint8_t* buf, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  QString name_;  // the final name
  QString path_;  // what was created: name_, or the temporary file of replace
  bool replace_ = false;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  AVIOContext* io_ = nullptr;
  bool committed_ = false;
};

}  // namespace media
