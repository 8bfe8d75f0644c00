// TGlyphButton driven by real mouse, key and accessibility events, offscreen.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "support/UiTestSupport.h"

namespace {

// Four solid frames: red, green, blue, grey.
QImage FourColours(int w, int h) {
  // The strip holds four frames side by side, each w pixels wide, so frame i covers columns i*w to
  // i*w+w-1; the tests read frame 0 as normal, 1 as hovered, 2 as pressed and 3 as disabled.
  QImage strip(w * 4, h, QImage::Format_ARGB32_Premultiplied);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(128, 128, 128)};
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) strip.setPixel(i * w + x, y, colours[i]);
  return strip;
}

QRgb Centre(QWidget& w) {
  // Grabs the widget's rendering and samples at half the width, three rows above the bottom edge;
  // a 40x30 button is read at (20, 27).
  return w.grab().toImage().pixel(w.width() / 2, w.height() - 3);
}

void Enter(QWidget& w) {
  // Local, window and global positions all point at (5, 5) inside the widget; sendEvent delivers
  // it synchronously, so the next grab already sees the hover state.
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(&w, &e);
}
void Leave(QWidget& w) {
  // Delivered synchronously like Enter, so hover ends before the following grab.
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(&w, &e);
}

TEST(GlyphButton, IsANewButtonOf105PixelsSquare) {
  UiTestApp();
  TGlyphButton b;
  EXPECT_EQ(b.size(), QSize(105, 105));
}

TEST(GlyphButton, PaintsTheFrameOfTheMouseState) {
  UiTestApp();
  TGlyphButton b;
  b.resize(40, 30);
  b.SetPicture(FourColours(40, 30));
  b.show();
  // With no enter yet, frame 0 shows; the release below lands inside, so the look returns to hover
  // (green) rather than normal.
  EXPECT_EQ(Centre(b), qRgb(255, 0, 0));
  Enter(b);
  EXPECT_EQ(Centre(b), qRgb(0, 255, 0));
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(20, 15));
  EXPECT_EQ(Centre(b), qRgb(0, 0, 255));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(20, 15));
  EXPECT_EQ(Centre(b), qRgb(0, 255, 0));
  Leave(b);
  EXPECT_EQ(Centre(b), qRgb(255, 0, 0));
  b.setEnabled(false);
  // Disabled shows frame 3 whatever the mouse state.
  EXPECT_EQ(Centre(b), qRgb(128, 128, 128));
}

TEST(GlyphButton, ClicksOnceOnALeftReleaseInside) {
  UiTestApp();
  TGlyphButton b;
  b.show();
  QSignalSpy clicks(&b, &TGlyphButton::clicked);
  QSignalSpy downs(&b, &TGlyphButton::mouseDown);
  // (50, 50) lies inside the default 105-pixel square.
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(clicks.count(), 1);
  // A right click reports the button but does not click.
  QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_EQ(clicks.count(), 1);
  // Both presses count as mouseDown, left and right, while clicked fired only for the left one.
  EXPECT_EQ(downs.count(), 2);
  // Released outside: no click.
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(50, 50));
  // x = 150 is past the 105-pixel width, so the release is outside.
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(150, 50));
  EXPECT_EQ(clicks.count(), 1);
  // Disabled: no click, not even from the keyboard.
  b.setEnabled(false);
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(50, 50));
  // Click() is refused as well while disabled.
  b.Click();
  EXPECT_EQ(clicks.count(), 1);
  b.setEnabled(true);
  b.setFocus();
  QTest::keyClick(&b, Qt::Key_Space);
  QTest::keyClick(&b, Qt::Key_Return);
  // Space and Return each add one click: 1 + 2 = 3.
  EXPECT_EQ(clicks.count(), 3);
}

TEST(GlyphButton, CrossFadesOnItsTimerAndStopsWhenPressed) {
  UiTestApp();
  TGlyphButton b;
  b.resize(40, 30);
  b.SetPicture(FourColours(40, 30));
  // With animation on, Enter starts a blended look whose Weight climbs on a timer towards 255.
  b.SetAni(true);
  b.show();
  Enter(b);
  EXPECT_TRUE(b.CurrentLook().Blended);
  // Part way the picture is a mix of red and green.
  ASSERT_TRUE(QTest::qWaitFor([&] { return b.CurrentLook().Weight >= 100; }, 2000));
  const QRgb mid = Centre(b);
  EXPECT_GT(qGreen(mid), 0);
  EXPECT_GT(qRed(mid), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return b.CurrentLook().Weight == 255; }, 2000));
  EXPECT_EQ(Centre(b), qRgb(1, 254, 0));  // frame 0 blended by 255/256 towards frame 1
  Leave(b);
  // The pause lets the fade timer tick after Leave; the press must still drop the blend and show
  // frame 2 at once.
  QTest::qWait(35);
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(20, 15));
  EXPECT_FALSE(b.CurrentLook().Blended);
  EXPECT_EQ(Centre(b), qRgb(0, 0, 255));
}

TEST(GlyphButton, CaptionIsDrawnGreyAndWhiteUnderTheMouse) {
  UiTestApp();
  TGlyphButton b;
  b.resize(160, 40);
  // Four black 160x40 frames, so any bright pixel comes only from the caption.
  QImage black(160 * 4, 40, QImage::Format_ARGB32_Premultiplied);
  black.fill(Qt::black);
  b.SetPicture(black);
  b.show();
  b.SetMYText(QStringLiteral("WWW"));
  // Scans every pixel for the highest red channel: 200 for the grey caption, 255 for the white one
  // under the mouse.
  auto brightest = [&] {
    const QImage img = b.grab().toImage();
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) best = std::max(best, qRed(img.pixel(x, y)));
    return best;
  };
  EXPECT_EQ(brightest(), 200);
  Enter(b);
  EXPECT_EQ(brightest(), 255);
}

TEST(GlyphButton, ArtIsDrawnForThePixelRatio) {
  UiTestApp();
  const GlyphArt::Face face{GlyphArt::Icon::Run, QStringLiteral("Start"), GlyphArt::Kind::Tile, true};
  for (qreal dpr : {1.0, 2.0}) {
    const QImage strip = GlyphArt::Strip(face, QSize(90, 64), dpr);
    // Frame size is scaled and truncated to int before multiplying by four: at ratio 2, 90 becomes
    // 180 and the strip is 720 wide.
    EXPECT_EQ(strip.width(), static_cast<int>(90 * dpr) * 4) << dpr;
    EXPECT_EQ(strip.height(), static_cast<int>(64 * dpr)) << dpr;
    EXPECT_EQ(strip.devicePixelRatio(), dpr);
    // The four frames differ from each other.
    const int w = strip.width() / 4;
    // Each of frames 1 to 3 is compared with frame 0 only.
    for (int i = 1; i < 4; ++i)
      EXPECT_NE(strip.copy(0, 0, w, strip.height()), strip.copy(i * w, 0, w, strip.height()));
  }
}

TEST(GlyphButton, IsAPressableButtonOnTheAccessibilityBus) {
  UiTestApp();
  TGlyphButton b;
  GlyphArt::Dress(&b, {GlyphArt::Icon::AddFiles, QStringLiteral("Add Files")},
                  QStringLiteral("Add video files"));
  b.show();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), "Add Files");
  EXPECT_EQ(a->text(QAccessible::Description), "Add video files");
  QAccessibleActionInterface* act = a->actionInterface();
  ASSERT_NE(act, nullptr);
  QSignalSpy clicks(&b, &TGlyphButton::clicked);
  // The accessible press action emits clicked once, as a mouse click would.
  act->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks.count(), 1);
  // Without a caption the hint names it; MYText comes before the hint.
  TGlyphButton icon;
  icon.SetHint(QStringLiteral("Snapshot"));
  // The button is never shown; its accessible name is still taken from the hint.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&icon)->text(QAccessible::Name), "Snapshot");
  icon.SetMYText(QStringLiteral("Snap"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&icon)->text(QAccessible::Name), "Snap");
}

}  // namespace
