/*
 * Gives secondary windows the skin's background and shows them centred and modal: ExecCentred
 * calls CentreOnScreen before exec.
 */
#include "app/ui/widgets/SkinnedDialog.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/ui/widgets/Skin.h"

SkinnedDialog::SkinnedDialog(QWidget* parent, int bandHeight) : QDialog(parent), bandHeight_(bandHeight) {
  // The fixed-size hint is added to the default flags and the context help button is removed.
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
}

int SkinnedDialog::ExecCentred() {
  CentreOnScreen(this);
  return exec();
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Skin::PaintWindowBackground(p, rect(), bandHeight_);
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  // The frame size, which includes the title bar, is used when it is valid; otherwise the widget's
  // own size is used.
  const QSize frame =
      window->frameGeometry().size().isValid() ? window->frameGeometry().size() : window->size();
  window->move(avail.center() - QPoint(frame.width() / 2, frame.height() / 2));
}
