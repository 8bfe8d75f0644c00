#pragma once

// The file list: the ordered, owned input videos with one selected entry. Adding probes each new
// name once; duplicates (exact FullPath) and files that are not videos are refused and reported.
// Main thread only. No widget code: a view (the main window, the command-line tool, a test) is
// told what changed and shows it.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "filelist/ListItem.h"

class TFFDecoder;

// What the list tells whoever shows it. Every call has an empty default.
class FileListView {
 public:
  virtual ~FileListView() = default;
  // The entries or the selection changed: repaint.
  virtual void FileListChanged() {}
  // A message box with the title "Tips".
  virtual void ShowTips(const QString& /*text*/) {}
  // Adding left a selected entry: enable the entry controls and stop the player.
  virtual void EntriesAvailable() {}
  // The selection moved to another entry (mouse or removal): stop the player.
  virtual void SelectionChanged(int /*index*/) {}
  // The list became empty. byClear: emptied by Clear (the play button stays enabled) rather than
  // by removing the last entry.
  virtual void ListEmptied(bool /*byClear*/) {}
  // A file failed unexpectedly while a folder was added.
  virtual void Beep() {}
};

// Result of adding a batch, with the two report texts as they were built.
struct AddResult {
  int Added = 0;
  int Unrecognised = 0;
  int Duplicates = 0;
  QString UnrecognisedReport;  // "\r\r" + up to nine "name\r", then "......" from the tenth on
  QString DuplicateReport;
  // The messages shown (empty when there was nothing to report).
  QString UnrecognisedMessage() const;
  QString DuplicateMessage() const;
};

class FileList {
 public:
  // Fills an entry from a file; false when the file is not a usable video.
  using Prober = std::function<bool(const QString& path, TList_item& item)>;

  // prober: how a new name is probed (ProbeFile with a decoder in the program). view may be null.
  explicit FileList(Prober prober, FileListView* view = nullptr);
  // Probes with `decoder` (which must outlive the list).
  explicit FileList(TFFDecoder& decoder, FileListView* view = nullptr);

  void SetView(FileListView* view) { view_ = view; }

  // Adds names in order (open dialog, drop, command line), letting pending events (not user
  // input) run before each name. An empty batch changes nothing.
  AddResult AddFiles(const QStringList& names);
  // Adds every file directly inside `folder` whose extension the open dialog lists, in the order
  // the file system returns them; subfolders and names beginning with "." are passed over.
  // A folder that cannot be read adds nothing and reports nothing.
  AddResult AddFolder(const QString& folder);

  // ---- Adding in steps, for probes that run elsewhere (FileListAdder) -------------------------
  // What becomes of a name before it is probed: already listed (a duplicate), not a listed
  // extension (a folder's file, unrecognised without probing), or to be probed.
  enum class PrecheckResult { Probe, Duplicate, NotListed };
  PrecheckResult Precheck(const QString& name, bool fromFolder) const;
  // The files directly inside folder that AddFolder visits, in the order the file system returns
  // them, as folder + "/" + name; empty when the folder cannot be read.
  static QStringList FolderNames(const QString& folder);
  // A batch: start it, hand over every name in order with its precheck and its probed entry
  // (null when the probe refused the file; failed: the probe ended unexpectedly, which beeps),
  // then finish it (reports, selection of the last entry).
  static AddResult BeginBatch();
  void AddProbed(AddResult& r, const QString& name, PrecheckResult precheck, std::unique_ptr<TList_item> item,
                 bool failed);
  void FinishBatch(const AddResult& r);

  // Removes the selected entry; the same index stays selected (the new last one when the last was
  // removed). No effect without a selection.
  void Remove();
  void Clear();
  // Selects an entry (row from the mouse); an index outside the list keeps the selection.
  void Select(int index);

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  int SelectedIndex() const { return selected_; }
  const TList_item& Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
  const TList_item* SelectedItem() const;
  bool Contains(const QString& fullPath) const;

  // The display name of a path: shortened to 45 characters.
  static QString DisplayNameOf(const QString& fullPath);
  // The two report messages for a count and its report text.
  static QString UnrecognisedMessage(int count, const QString& report);
  static QString DuplicateMessage(int count, const QString& report);

 private:
  void addOne(const QString& name, bool fromFolder, AddResult& r);
  void setSelected(int index);

  Prober prober_;
  FileListView* view_ = nullptr;
  std::vector<std::unique_ptr<TList_item>> items_;
  int selected_ = -1;
};
