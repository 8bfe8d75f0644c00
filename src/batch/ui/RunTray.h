#pragma once

// The batch run's part of the main window's tray icon: the progress picture and hint, and the
// tray menu's "Pause" (Pause1, "Resume" while paused) and "Exit" items. The icon and the menu
// belong to the main window; this object adds its items to the menu and sets the icon.

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;

class RunTray : public QObject {
  Q_OBJECT
 public:
  // icon and menu must outlive this object; the menu gets "Pause" and "Exit" at its end.
  RunTray(QSystemTrayIcon* icon, QMenu* menu, QObject* parent = nullptr);

  // Picture k (0..10) of TrayArt.
  void SetPicture(int k);
  int Picture() const { return picture_; }
  void SetHint(const QString& hint);
  void SetPauseCaption(const QString& caption);

  QSystemTrayIcon* Icon() const { return icon_; }
  QAction* Pause1 = nullptr;
  QAction* Exit1 = nullptr;

 signals:
  void pauseClicked();
  void exitClicked();

 private:
  QSystemTrayIcon* icon_;
  int picture_ = -1;
};
