#pragma once

// "Video Info": the facts of one file list entry in twelve read-only fields, read afresh from the
// file every time the window is shown. The file is read off the main thread; the fields fill in
// when it answers. A file that no longer opens closes the window at once, without a message.

#include <QString>

#include <array>
#include <memory>

#include "app/ui/widgets/SkinnedDialog.h"
#include "filelist/VideoInfo.h"

class QLineEdit;
class TGlyphButton;

class TINFO_form : public SkinnedDialog {
  Q_OBJECT
 public:
  explicit TINFO_form(QWidget* parent = nullptr);

  // Shows the facts of `path`, centred and modal; returns when the window closes.
  void ShowFile(const QString& path);
  // The file being shown.
  QString FileName() const { return path_; }
  // The field of a control name ("Edit1" .. "edit13").
  QLineEdit* Field(const char* name) const;
  // True once the fields show the file (or the window closed because it did not open).
  bool Loaded() const { return loaded_; }

 signals:
  void loaded();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormActivate();
  void fill(const VideoInfoFields& fields);
  void ok_BUTTONClick();

  QString path_;
  quint64 generation_ = 0;
  bool loaded_ = false;
  std::array<QLineEdit*, 12> edits_{};
  TGlyphButton* ok_BUTTON = nullptr;
};
