/*
 * Keeps the owned entries and the selected index, and runs each add as a batch: BeginBatch seeds
 * the two reports, each name is prechecked, probed and passed to AddProbed, and FinishBatch shows
 * the reports and selects the last entry. AddFiles and AddFolder run all three steps in one call;
 * FileListAdder drives the same steps with probes done elsewhere. Each change is told to the
 * optional view.
 */
#include "filelist/FileList.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/CommonRoutines.h"
#include "app/core/PendingEvents.h"
#include "filelist/FileFilter.h"
#include "filelist/FileProbe.h"

namespace {
constexpr int kReportedNames = 9;
constexpr int kDisplayNameLimit = 45;
const QString kReportStart = QStringLiteral("\r\r");

// countAfter includes this name: names one to nine are listed, the tenth adds "......", later ones
// add nothing; e.g. twelve duplicates give "\r\r" plus nine lines plus "......".
void Report(int countAfter, const QString& name, QString& report) {
  if (countAfter <= kReportedNames)
    report += name + QLatin1Char('\r');
  else if (countAfter == kReportedNames + 1)
    report += QStringLiteral("......");
}
}  // namespace

QString AddResult::UnrecognisedMessage() const {
  return Unrecognised > 0 ? FileList::UnrecognisedMessage(Unrecognised, UnrecognisedReport) : QString();
}
QString AddResult::DuplicateMessage() const {
  return Duplicates > 0 ? FileList::DuplicateMessage(Duplicates, DuplicateReport) : QString();
}

// A single file gets the count "1" followed straight by the report, which begins with the two
// carriage returns.
QString FileList::UnrecognisedMessage(int count, const QString& report) {
  if (count == 1)
    return QStringLiteral("Stampwise does not recognizing file: ") + QStringLiteral("1") + report;
  return QStringLiteral("Stampwise does not recognizing files (") + QString::number(count) +
         QStringLiteral("):") + report;
}

QString FileList::DuplicateMessage(int count, const QString& report) {
  if (count == 1)
    return QStringLiteral("Below file has been added to list, please don't repeat the adding.") + report;
  return QStringLiteral("Below files have been added to list, please don't repeat the adding. (") +
         QString::number(count) + QStringLiteral("):") + report;
}

FileList::FileList(Prober prober, FileListView* view) : prober_(std::move(prober)), view_(view) {}

// The lambda captures the decoder by reference, so the decoder must outlive the list.
FileList::FileList(TFFDecoder& decoder, FileListView* view)
    : FileList([&decoder](const QString& path, TList_item& item) { return ProbeFile(decoder, path, item); },
               view) {}

QString FileList::DisplayNameOf(const QString& fullPath) {
  return ShortenPath(fullPath, kDisplayNameLimit);
}

// A linear scan with an exact, case-sensitive string compare.
bool FileList::Contains(const QString& fullPath) const {
  for (const auto& it : items_)
    if (it->FullPath == fullPath) return true;
  return false;
}

const TList_item* FileList::SelectedItem() const {
  return selected_ >= 0 && selected_ < Count() ? items_[static_cast<size_t>(selected_)].get() : nullptr;
}

// The duplicate test comes first, so a listed path is a duplicate even when its extension is not
// listed; names from the dialog or a drop skip the extension test.
FileList::PrecheckResult FileList::Precheck(const QString& name, bool fromFolder) const {
  if (Contains(name)) return PrecheckResult::Duplicate;
  if (fromFolder && !FileFilter::ExtensionListed(name)) return PrecheckResult::NotListed;
  return PrecheckResult::Probe;
}

AddResult FileList::BeginBatch() {
  AddResult r;
  r.UnrecognisedReport = r.DuplicateReport = kReportStart;
  return r;
}

void FileList::AddProbed(AddResult& r, const QString& name, PrecheckResult precheck,
                         std::unique_ptr<TList_item> item, bool failed) {
  // A name may have been added by an earlier name of the same batch since it was prechecked.
  if (precheck == PrecheckResult::Duplicate || Contains(name)) {
    Report(++r.Duplicates, name, r.DuplicateReport);
    return;
  }
  if (precheck == PrecheckResult::NotListed) {
    Report(++r.Unrecognised, name, r.UnrecognisedReport);
    return;
  }
  if (failed) {
    // One bad file must not end the batch.
    if (view_) view_->Beep();
    return;
  }
  // A probe that returned false leaves a null item, which counts as unrecognised.
  if (!item) {
    Report(++r.Unrecognised, name, r.UnrecognisedReport);
    return;
  }
  // The path, selection flag and display name are set here whatever the prober wrote.
  item->FullPath = name;
  item->Selected = false;
  item->DisplayName = DisplayNameOf(name);
  items_.push_back(std::move(item));
  ++r.Added;
  if (view_) view_->FileListChanged();
}

// item is created only for names to be probed; a false return or an exception drops it, and only
// the exception sets failed, so AddProbed beeps instead of reporting.
void FileList::addOne(const QString& name, bool fromFolder, AddResult& r) {
  const PrecheckResult precheck = Precheck(name, fromFolder);
  std::unique_ptr<TList_item> item;
  bool failed = false;
  if (precheck == PrecheckResult::Probe) {
    item = std::make_unique<TList_item>();
    try {
      if (!prober_(name, *item)) item.reset();
    } catch (...) {
      item.reset();
      failed = true;
    }
  }
  AddProbed(r, name, precheck, std::move(item), failed);
}

// Every entry is deselected and the last one selected even when this batch added nothing, as long
// as the list is not empty.
void FileList::FinishBatch(const AddResult& r) {
  if (view_) {
    if (r.Unrecognised > 0) view_->ShowTips(r.UnrecognisedMessage());
    if (r.Duplicates > 0) view_->ShowTips(r.DuplicateMessage());
  }
  for (auto& it : items_) it->Selected = false;
  if (!items_.empty()) {
    selected_ = Count() - 1;
    items_.back()->Selected = true;
    if (view_) {
      view_->FileListChanged();
      view_->EntriesAvailable();
    }
  }
}

AddResult FileList::AddFiles(const QStringList& names) {
  AddResult r = BeginBatch();
  // An empty list returns before FinishBatch, so the selection and view stay untouched.
  if (names.isEmpty()) return r;
  for (const QString& name : names) {
    LetPendingEventsRun();
    addOne(name, false, r);
  }
  FinishBatch(r);
  return r;
}

QStringList FileList::FolderNames(const QString& folder) {
  QString base = folder;
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  const QDir dir(base);
  if (folder.isEmpty() || !dir.exists()) return {};
  const QFileInfoList entries = dir.entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  QStringList names;
  for (const QFileInfo& fi : entries) {
    const QString fileName = fi.fileName();
    // Hidden and system entries are fetched, but names starting with a dot and every directory are
    // dropped.
    if (fileName.startsWith(QLatin1Char('.')) || fi.isDir()) continue;
    names << base + fileName;
  }
  return names;
}

AddResult FileList::AddFolder(const QString& folder) {
  AddResult r = BeginBatch();
  if (folder.isEmpty() || !QDir(folder).exists()) return r;
  for (const QString& name : FolderNames(folder)) {
    LetPendingEventsRun();
    addOne(name, true, r);
  }
  FinishBatch(r);
  return r;
}

// Out-of-range indexes, including -1, still clear every flag and are stored as selected_.
void FileList::setSelected(int index) {
  for (auto& it : items_) it->Selected = false;
  selected_ = index;
  if (index >= 0 && index < Count()) items_[static_cast<size_t>(index)]->Selected = true;
}

void FileList::Select(int index) {
  if (index < 0 || index >= Count() || index == selected_) return;
  setSelected(index);
  if (view_) {
    view_->SelectionChanged(index);
    view_->FileListChanged();
  }
}

void FileList::Remove() {
  if (selected_ < 0 || selected_ >= Count()) return;
  items_.erase(items_.begin() + selected_);
  if (!items_.empty()) {
    // selected_ still holds the removed index, so the entry that moved up into it is selected;
    // removing the last of three (index 2) selects the new last, index 1.
    setSelected(std::min(selected_, Count() - 1));
    if (view_) {
      view_->FileListChanged();
      view_->SelectionChanged(selected_);
    }
  } else {
    selected_ = -1;
    if (view_) {
      view_->FileListChanged();
      view_->ListEmptied(false);
    }
  }
}

void FileList::Clear() {
  items_.clear();
  selected_ = -1;
  if (view_) {
    view_->FileListChanged();
    view_->ListEmptied(true);
  }
}
