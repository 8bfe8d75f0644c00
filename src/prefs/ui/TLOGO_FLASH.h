#pragma once

// The splash: the logo fades in, stays two seconds and fades out while the program starts; a
// click makes it opaque at once or starts the fade-out. Shown modally before the main window; the
// fade itself is SplashFader.

#include <QDialog>
#include <QTimer>

#include <vector>

#include "prefs/SplashFader.h"

class QLabel;

class TLOGO_FLASH : public QDialog {
  Q_OBJECT
 public:
  explicit TLOGO_FLASH(QWidget* parent = nullptr);

  // Centres the splash and runs it modally until it has faded out.
  void ShowSplash();

  // The picture the splash shows (drawn for a pixel ratio).
  static QImage Picture(qreal dpr);
  // Every opacity level set so far (for tests).
  const std::vector<int>& Opacities() const { return opacities_; }
  const SplashFader& Fader() const { return fader_; }

  QLabel* Image1 = nullptr;
  QTimer Timer1;
  QTimer Timer2;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormShow();
  void Timer1Timer();
  void Timer2Timer();
  void Image1Mouse();
  void apply(const SplashFader::Step& step);
  void syncTimers();

  SplashFader fader_;
  std::vector<int> opacities_;
  bool waitCursor_ = false;
};
