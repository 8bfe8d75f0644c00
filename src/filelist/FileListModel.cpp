/*
 * Keeps a row copy of each file list entry and reports how the copy changed as Qt model signals.
 * Sync builds the rows the list holds now, removes rows whose entry vanished, inserts new ones,
 * falls back to a reset when the counts still differ, and then emits dataChanged for rows whose
 * texts, thumbnail or selection differ. data and roleNames read only the stored rows, never the
 * list, so views see the list as of the last Sync. selected_ holds the selected row so that
 * selectedRowChanged fires only when the selection really moved.
 */
#include "filelist/FileListModel.h"

#include "filelist/FileList.h"

FileListModel::FileListModel(const FileList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {
  // Sync from an empty rows_ inserts every entry as one run; no view can be connected during
  // construction, so those signals reach nothing.
  Sync();
}

QString FileListModel::SizeLine(const TList_item& item) {
  return tr("File Size: ") + item.SizeText;
}

QString FileListModel::ResolutionLine(const TList_item& item) {
  return tr("Resolution: ") + QString::number(item.Width) + QLatin1Char('x') + QString::number(item.Height);
}

QString FileListModel::DurationLine(const TList_item& item) {
  return tr("Duration: ") + item.DurationText;
}

FileListModel::Row FileListModel::RowOf(const TList_item& item) {
  Row r;
  // The entry's address is only half the identity: sameEntry also compares fullPath, so a new
  // entry at a reused address does not pass for the old one.
  r.id = &item;
  r.displayName = item.DisplayName;
  r.fullPath = item.FullPath;
  r.sizeLine = SizeLine(item);
  r.resolutionLine = ResolutionLine(item);
  r.durationLine = DurationLine(item);
  r.thumbnail = item.Thumbnail;
  r.selected = item.Selected;
  return r;
}

void FileListModel::Sync() {
  std::vector<Row> now;
  now.reserve(static_cast<size_t>(list_.Count()));
  for (int i = 0; i < list_.Count(); ++i) now.push_back(RowOf(list_.Item(i)));

  // Rows whose entry is gone leave first, from the end, in runs.
  auto inNow = [&now](const Row& r) {
    for (const Row& n : now)
      if (n.sameEntry(r)) return true;
    return false;
  };
  // Walks backwards so an erase never shifts rows still to be checked, and each run of adjacent
  // vanished rows leaves with one begin/endRemoveRows. Example: rows A B C D with B and C gone;
  // i=3 keeps D, i=2 finds C gone, first walks down to 1, rows 1..2 leave together, then i becomes
  // 0.
  for (int i = static_cast<int>(rows_.size()) - 1; i >= 0;) {
    if (inNow(rows_[static_cast<size_t>(i)])) {
      --i;
      continue;
    }
    int first = i;
    while (first > 0 && !inNow(rows_[static_cast<size_t>(first - 1)])) --first;
    beginRemoveRows({}, first, i);
    rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
    endRemoveRows();
    i = first - 1;
  }
  // The rows left are in the list's order; new entries go in where the list has them.
  size_t k = 0;
  // j walks the new rows and k the kept ones; a run of new rows that do not match rows_[k] is
  // inserted before k. Example: rows_ A C, now A B C; A matches, at j=1 B does not match C, the
  // run ends at C, so B goes in as row 1 and k moves past it.
  for (size_t j = 0; j < now.size();) {
    if (k < rows_.size() && rows_[k].sameEntry(now[j])) {
      ++j, ++k;
      continue;
    }
    size_t end = j;
    while (end < now.size() && !(k < rows_.size() && rows_[k].sameEntry(now[end]))) ++end;
    beginInsertRows({}, static_cast<int>(j), static_cast<int>(end - 1));
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(k), now.begin() + static_cast<std::ptrdiff_t>(j),
                 now.begin() + static_cast<std::ptrdiff_t>(end));
    endInsertRows();
    k += end - j;
    j = end;
  }
  // For example, a reordering makes the insert pass add rows that are already present (rows_ A B,
  // now B A ends as B A B), so the sizes differ; after the reset the change pass below finds
  // nothing to report.
  if (rows_.size() != now.size()) {
    // Only appends, removals and clearing happen to the list; anything else starts afresh.
    beginResetModel();
    rows_ = now;
    endResetModel();
  }
  // Same entries, changed facts or selection.
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& r = rows_[i];
    const Row& n = now[i];
    // Thumbnails compare by cacheKey, so only a different image object counts as a change; pixels
    // are not compared.
    if (r.selected != n.selected || r.displayName != n.displayName || r.sizeLine != n.sizeLine ||
        r.resolutionLine != n.resolutionLine || r.durationLine != n.durationLine ||
        r.thumbnail.cacheKey() != n.thumbnail.cacheKey()) {
      r = n;
      const QModelIndex at = index(static_cast<int>(i));
      emit dataChanged(at, at);
    }
  }
  // An index at or past the end counts as no selection, so SelectedRow never names a row the model
  // lacks.
  const int selected = list_.SelectedIndex() < list_.Count() ? list_.SelectedIndex() : -1;
  if (selected != selected_) {
    selected_ = selected;
    emit selectedRowChanged(selected_);
  }
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invalid root has children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // An index from another model or out of range gives an empty QVariant instead of a read past
  // rows_.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const Row& r = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return r.displayName;
    case Qt::ToolTipRole:
    case FullPathRole:
      return r.fullPath;
    // Assistive tools get the name and all three fact lines as one comma-separated string.
    case Qt::AccessibleTextRole:
      return r.displayName + QStringLiteral(", ") + r.sizeLine + QStringLiteral(", ") + r.resolutionLine +
             QStringLiteral(", ") + r.durationLine;
    case Qt::AccessibleDescriptionRole:
      return r.fullPath;
    case ThumbnailRole:
      return r.thumbnail;
    case SizeLineRole:
      return r.sizeLine;
    case ResolutionLineRole:
      return r.resolutionLine;
    case DurationLineRole:
      return r.durationLine;
    case SelectedRole:
      return r.selected;
    default:
      return {};
  }
}

QHash<int, QByteArray> FileListModel::roleNames() const {
  // Qt's default names are kept and the custom roles are added, so name-based consumers can reach
  // every role.
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names[ThumbnailRole] = "thumbnail";
  names[FullPathRole] = "fullPath";
  names[SizeLineRole] = "sizeLine";
  names[ResolutionLineRole] = "resolutionLine";
  names[DurationLineRole] = "durationLine";
  names[SelectedRole] = "selected";
  return names;
}
