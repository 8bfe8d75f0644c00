#include "app/ui/RunWindows.h"

#include "app/session/AppSession.h"
#include "app/ui/MainWindow.h"
#include "batch/ui/RunTray.h"
#include "output/ui/OutputWindow.h"
#include "preview/ui/PreviewPanel.h"

RunWindows::RunWindows(MainWindow& form, AppSession& session) : QObject(&form) {
  // The preview: the list's state of the player buttons reaches the panel before it is placed.
  preview_ = new PreviewPanel(session.Player(), session.Files());
  connect(&form, &MainWindow::stateApplied, preview_, &PreviewPanel::ApplyMainState);
  form.SetPreviewPanel(preview_);
  form.SetWindowOpener(HostedWindow::Preview, [this] { preview_->Play_ButtonClick(); });

  // The run's window, on the main window's tray icon and menu.
  tray_ = new RunTray(form.TrayIcon(), form.TrayMenu(), this);
  output_ = new OutputWindow(session, session.Choices(), &form, tray_);
  output_->SetHideToTray([&form] { form.HideToTray(); });
  output_->SetRestoreFromTray([&form] { form.RestoreFromTray(); });
  output_->SetCloseMainWindow([&form] { form.close(); });
  form.SetWindowOpener(HostedWindow::Output, [this] { output_->OpenOutputWindow(); });
  form.SetCloseGuard([this] { return output_->MainWindowCloseQuery(); });
  // Back from the tray by the tray itself: the run's window comes back with the main window.
  connect(&form, &MainWindow::trayRestored, output_, &OutputWindow::TrayRestored);
}
