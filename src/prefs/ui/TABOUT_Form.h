#pragma once

// "About": the program's version with links to support (a mail) and the home page.

#include <QUrl>

#include "app/ui/widgets/SkinnedDialog.h"
#include "prefs/ProductLinks.h"

class QLabel;
class TGlyphButton;

class TABOUT_Form : public SkinnedDialog {
  Q_OBJECT
 public:
  explicit TABOUT_Form(QWidget* parent = nullptr, ProductLinks links = {});

  // Re-reads the addresses (they are settings) before each showing.
  void Refresh();

  QLabel* Label1 = nullptr;
  QLabel* ver = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  TGlyphButton* ok_BUTTON = nullptr;

  void Label4Click();
  void Label5Click();

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  ProductLinks links_;
};
