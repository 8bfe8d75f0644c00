// The skin's check and radio boxes can be seen on its dark ground, checked or not, enabled or not,
// and a checked box looks different from an unchecked one.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/ui/widgets/Skin.h"
#include "support/UiTestSupport.h"

namespace {

// The indicator of `b` as drawn on a plain ground of the window colour.
QImage IndicatorOnGround(bool radio, bool checked, bool enabled) {
  QWidget ground;
  ground.setAutoFillBackground(true);
  ground.resize(160, 40);
  QAbstractButton* b =
      radio ? static_cast<QAbstractButton*>(new QRadioButton(QStringLiteral("Option"), &ground))
            : new QCheckBox(QStringLiteral("Option"), &ground);
  b->setGeometry(10, 8, 140, 24);
  b->setChecked(checked);
  b->setEnabled(enabled);
  ground.show();
  QApplication::processEvents();
  QStyleOptionButton option;
  option.initFrom(b);
  const QRect indicator =
      b->style()
          ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, b)
          .translated(b->pos());
  return ground.grab(indicator).toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference (sum over the channels) between a pixel of the picture and `colour`.
int Contrast(const QImage& picture, QColor colour) {
  int most = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      most = std::max(most, std::abs(qRed(p) - colour.red()) + std::abs(qGreen(p) - colour.green()) +
                                std::abs(qBlue(p) - colour.blue()));
    }
  return most;
}

int PixelsThatDiffer(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

TEST(Skin, CheckAndRadioBoxesShowOnTheDarkGround) {
  Skin::Apply(UiTestApp());
  struct Case {
    const char* name;
    bool radio, enabled;
    int contrast;  // at least, against the ground, checked or not
  } cases[] = {
      {"check box", false, true, 150},
      {"radio button", true, true, 150},
      {"disabled check box", false, false, 60},
      {"disabled radio button", true, false, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage off = IndicatorOnGround(c.radio, false, c.enabled);
    const QImage on = IndicatorOnGround(c.radio, true, c.enabled);
    ASSERT_FALSE(off.isNull());
    ASSERT_GE(off.width(), 8);
    EXPECT_GE(Contrast(off, Skin::WindowColor()), c.contrast);
    EXPECT_GE(Contrast(on, Skin::WindowColor()), c.contrast);
    // The mark covers a good part of the box.
    EXPECT_GE(PixelsThatDiffer(on, off), off.width() * off.height() / 10);
  }
}

}  // namespace
