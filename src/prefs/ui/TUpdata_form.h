#pragma once

#include <QTimer>

#include "app/ui/widgets/SkinnedDialog.h"

class QLabel;
class QProgressBar;
class TGlyphButton;
class UpdateController;

// The update window, caption "Update": "Updating ...", the file counter, the gauge and Cancel.
// Passive: its handlers call the controller, the controller sets its controls through
// UpdateWindows. Half a second after it shows, Timer1 starts the download.
class TUpdata_form : public SkinnedDialog {
  Q_OBJECT
 public:
  explicit TUpdata_form(QWidget* parent = nullptr);

  void SetController(UpdateController* controller) { controller_ = controller; }
  // Before showing: the counter "[1/n]".
  void Prepare(int fileCount);
  void SetCounter(const QString& text);
  void SetGauge(qint64 value, qint64 maximum, const QString& text);
  // Closes without asking the controller (it has already stopped).
  void CloseFromController();

  QLabel* Label6 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* Gauge1 = nullptr;
  TGlyphButton* CANCEL_BUTTON = nullptr;
  TGlyphButton* Button_OK = nullptr;  // "Download Now", hidden: the download starts by itself
  QTimer Timer1;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void FormShow();
  void FormClose();
  void Timer1Timer();
  void Button_OKClick();
  void CANCEL_BUTTONClick();

  UpdateController* controller_ = nullptr;
  bool closingFromController_ = false;
};
