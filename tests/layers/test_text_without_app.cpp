#include "layers/TextLayer.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

// Qt's font system needs a GUI application object. A program that paints text layers without
// one (a plain core application) must get an untouched frame, not a crash.
TEST(TextLayerWithoutGuiApp, PaintLeavesTheFrameAlone) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  for (bool coreApp : {false, true}) {
    int argc = 1;
    char name[] = "test_text_without_app";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (coreApp) app = std::make_unique<QCoreApplication>(argc, argv);
    TTextLayer layer({"No fonts here"});
    layer.State.Scrolling = coreApp;
    QImage frame(320, 180, QImage::Format_RGB32);
    frame.fill(Qt::black);
    const QImage before = frame;
    layer.Paint(frame, PaintMode::Preview, 1000000);
    EXPECT_EQ(frame, before) << coreApp;
    EXPECT_EQ(layer.LastTime, 1000000) << coreApp;
  }
}
