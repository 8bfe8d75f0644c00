#include "filelist/FileList.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/CommonRoutines.h"
#include "filelist/FileFilter.h"
#include "filelist/FileProbe.h"

namespace {
constexpr int kReportedNames = 9;
constexpr int kDisplayNameLimit = 45;
const QString kReportStart = QStringLiteral("\r\r");

void Report(int countAfter, const QString& name, QString& report) {
  if (countAfter <= kReportedNames)
    report += name + QLatin1Char('\r');
  else if (countAfter == kReportedNames + 1)
    report += QStringLiteral("......");
}
}  // namespace

QString TAddResult::UnrecognisedMessage() const {
  return Unrecognised > 0 ? TFileList::UnrecognisedMessage(Unrecognised, UnrecognisedReport) : QString();
}
QString TAddResult::DuplicateMessage() const {
  return Duplicates > 0 ? TFileList::DuplicateMessage(Duplicates, DuplicateReport) : QString();
}

QString TFileList::UnrecognisedMessage(int count, const QString& report) {
  if (count == 1)
    return QStringLiteral("Stampwise does not recognizing file: ") + QStringLiteral("1") + report;
  return QStringLiteral("Stampwise does not recognizing files (") + QString::number(count) +
         QStringLiteral("):") + report;
}

QString TFileList::DuplicateMessage(int count, const QString& report) {
  if (count == 1)
    return QStringLiteral("Below file has been added to list, please don't repeat the adding.") + report;
  return QStringLiteral("Below files have been added to list, please don't repeat the adding. (") +
         QString::number(count) + QStringLiteral("):") + report;
}

TFileList::TFileList(Prober prober, TFileListView* view) : prober_(std::move(prober)), view_(view) {}

TFileList::TFileList(TFFDecoder& decoder, TFileListView* view)
    : TFileList([&decoder](const QString& path, TList_item& item) { return ProbeFile(decoder, path, item); },
                view) {}

QString TFileList::DisplayNameOf(const QString& fullPath) {
  return ShortenPath(fullPath, kDisplayNameLimit);
}

bool TFileList::Contains(const QString& fullPath) const {
  for (const auto& it : items_)
    if (it->FullPath == fullPath) return true;
  return false;
}

const TList_item* TFileList::SelectedItem() const {
  return selected_ >= 0 && selected_ < Count() ? items_[static_cast<size_t>(selected_)].get() : nullptr;
}

void TFileList::addOne(const QString& name, const QString& reportName, Source source, TAddResult& r) {
  if (Contains(name)) {
    Report(++r.Duplicates, reportName, r.DuplicateReport);
    return;
  }
  if (source == Source::Folder && !FileFilter::ExtensionListed(name)) {
    Report(++r.Unrecognised, reportName, r.UnrecognisedReport);
    return;
  }
  auto item = std::make_unique<TList_item>();
  bool ok = false;
  try {
    ok = prober_(name, *item);
  } catch (...) {
    // One bad file must not end the batch.
    if (view_) view_->Beep();
    return;
  }
  if (!ok) {
    Report(++r.Unrecognised, reportName, r.UnrecognisedReport);
    return;
  }
  item->FullPath = name;
  item->Selected = false;
  item->DisplayName = DisplayNameOf(name);
  items_.push_back(std::move(item));
  ++r.Added;
  if (view_) view_->FileListChanged();
}

void TFileList::finishBatch(const TAddResult& r) {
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

TAddResult TFileList::AddFiles(const QStringList& names) {
  TAddResult r;
  r.UnrecognisedReport = r.DuplicateReport = kReportStart;
  if (names.isEmpty()) return r;
  for (const QString& name : names) {
    if (view_) view_->ProcessEvents();
    addOne(name, name, Source::Names, r);
  }
  finishBatch(r);
  return r;
}

TAddResult TFileList::AddFolder(const QString& folder) {
  TAddResult r;
  r.UnrecognisedReport = r.DuplicateReport = kReportStart;
  QString base = folder;
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  const QDir dir(base);
  if (folder.isEmpty() || !dir.exists()) return r;
  const QFileInfoList entries = dir.entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& fi : entries) {
    const QString fileName = fi.fileName();
    if (fileName.startsWith(QLatin1Char('.')) || fi.isDir()) continue;
    if (view_) view_->ProcessEvents();
    addOne(base + fileName, base + fileName, Source::Folder, r);
  }
  finishBatch(r);
  return r;
}

void TFileList::setSelected(int index) {
  for (auto& it : items_) it->Selected = false;
  selected_ = index;
  if (index >= 0 && index < Count()) items_[static_cast<size_t>(index)]->Selected = true;
}

void TFileList::Select(int index) {
  if (index < 0 || index >= Count() || index == selected_) return;
  setSelected(index);
  if (view_) {
    view_->SelectionChanged(index);
    view_->FileListChanged();
  }
}

void TFileList::Remove() {
  if (selected_ < 0 || selected_ >= Count()) return;
  items_.erase(items_.begin() + selected_);
  if (!items_.empty()) {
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

void TFileList::Clear() {
  items_.clear();
  selected_ = -1;
  if (view_) {
    view_->FileListChanged();
    view_->ListEmptied(true);
  }
}
