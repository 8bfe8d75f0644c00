#pragma once

// The snapshot tip window ("Tips"): says where a snapshot went and offers to stop saying so.
// Every click of its check box writes SnapTips at once.

#include "app/core/SettingsStore.h"
#include "app/ui/widgets/SkinnedDialog.h"

class QCheckBox;
class QLabel;
class TGlyphButton;

class TForm15 : public SkinnedDialog {
  Q_OBJECT
 public:
  explicit TForm15(QWidget* parent = nullptr, SettingsStore settings = {});

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  TGlyphButton* Button1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void CheckBox1Click(bool checked);

  SettingsStore settings_;
};
