/*
 * Adds the run's "Pause" and "Exit" items to the tray menu and relays their clicks as signals; the
 * setters change the tray icon's picture, its tooltip and the pause item's text.
 */
#include "batch/ui/RunTray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "batch/ui/TrayArt.h"

RunTray::RunTray(QSystemTrayIcon* icon, QMenu* menu, QObject* parent) : QObject(parent), icon_(icon) {
  Pause1 = menu->addAction(tr("Pause"));
  Pause1->setObjectName(QStringLiteral("Pause1"));
  Exit1 = menu->addAction(tr("Exit"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  connect(Pause1, &QAction::triggered, this, &RunTray::pauseClicked);
  connect(Exit1, &QAction::triggered, this, &RunTray::exitClicked);
}

void RunTray::SetPicture(int k) {
  // picture_ starts at -1, so the first call draws even picture 0; repeating the same k draws
  // nothing.
  if (k == picture_) return;
  picture_ = k;
  icon_->setIcon(TrayArt::ProgressIcon(k));
}

void RunTray::SetHint(const QString& hint) {
  icon_->setToolTip(hint);
}

void RunTray::SetPauseCaption(const QString& caption) {
  Pause1->setText(caption == QLatin1String("Resume") ? tr("Resume") : tr("Pause"));
}
