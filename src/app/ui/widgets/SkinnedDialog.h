#pragma once

// A secondary window with the skin's background. Every secondary window is created once and
// shown centred on the screen and modal when needed (ExecCentred).

#include <QDialog>

class SkinnedDialog : public QDialog {
  Q_OBJECT
 public:
  // bandHeight > 0: a lighter header band of that height.
  explicit SkinnedDialog(QWidget* parent = nullptr, int bandHeight = 0);

  // Centres the window on its screen and runs it modally; returns the dialog's result.
  int ExecCentred();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int bandHeight_ = 0;
};

// Moves a window to the middle of the screen it is on (or the primary screen).
void CentreOnScreen(QWidget* window);
