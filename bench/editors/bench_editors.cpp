// The text editor's costs that a user feels, on a 1080p25 H.264 clip with a key frame every 2 s:
//   BM_DragRedraw      one step of dragging a text layer on the display: the frame copied, three
//                      text layers and a picture layer painted, the result scaled to the 481 x 361
//                      display. Goal: at most 33 ms.
//   BM_SeekSlider      one move of the seek knob to a new place: seek, decode, redraw. Goal: a
//                      median of at most 150 ms (reported as the "median_ms" counter).
//   BM_TimeLine500Keys the time line with 500 keys of the selected layer: sorting and selecting
//                      (TimeLinePaint) plus drawing the visible 896 px. Goal: under 5 ms.
// The shape editor's (three text layers and three shapes already on the frame):
//   BM_ShapeDrawRedraw one pointer move while a new polyline is drawn: its last point follows the
//                      pointer and the frame is redrawn. Goal: at most 33 ms (also "max_ms").
//   BM_ShapePointDrag  one step of dragging a point of the selected polyline. Goal: at most 33 ms.
// The picture editor's and the image library's:
//   BM_PictureDragRedraw one step of dragging a picture layer (400 x 300 with alpha) on the display
//                      with three text layers present. Goal: at most 33 ms.
//   BM_PictureSizeKnob one step of the width knob with the lock down: the picture resized both
//                      ways and the frame redrawn. Goal: at most 33 ms.
//   BM_LibraryOpen60   showing the library on a category of 60 pictures (PNG, JPEG photos,
//                      animated GIF) until every thumbnail is in; counters show_ms, stall_ms (the
//                      longest the window's thread went without its event loop; goal: under
//                      100 ms) and fill_ms.
//   bench_editors [--clip=FILE] [benchmark flags]   (without --clip our encoder makes the clip)

#include "GifWriter.h"
#include "app/core/ProgramPaths.h"
#include "editors/EditorState.h"
#include "editors/ImageEditorMath.h"
#include "editors/LayerEdits.h"
#include "editors/TimeLinePainter.h"
#include "editors/ui/ImageEditor.h"
#include "editors/ui/ImageLibraryWindow.h"
#include "editors/ui/ShapeEditor.h"
#include "editors/ui/TextEditor.h"
#include "editors/ui/TextEditorWindow.h"
#include "layers/ImageLayer.h"
#include "layers/ProjectFile.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "media/FFDecoder.h"
#include "media/FFEncoder.h"
#include "support/TestMedia.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QString g_clip;
int64_t g_durationUs = 0;

// An editor over the clip with three text layers and one picture layer, activated.
struct Rig {
  Project project;
  EditorState state;
  LayerEdits edits{project.Layers};
  TFFDecoder decoder;
  TextEditor editor{state, edits, decoder, nullptr};

  Rig() {
    auto picture = std::make_unique<TImageLayer>(DefaultPicture(), QString(), DefaultPictureMask());
    picture->Picture = TFastBMP(400, 300);
    picture->Picture.Fill(40, 160, 220);
    picture->AlphaMask = TFastBMP(400, 300);
    picture->AlphaMask.Fill(180, 180, 180);
    picture->State.PosX = 60;
    picture->State.PosY = 55;
    project.Layers.Append(std::move(picture));
    const char* texts[] = {"Stampwise watermark", "(c) 2024 Example Films", "Preview copy"};
    for (int i = 0; i < 3; ++i) {
      auto t = std::make_unique<TTextLayer>(QStringList{QString::fromLatin1(texts[i])});
      t->State.PosX = 10 + 20 * i;
      t->State.PosY = 20 + 25 * i;
      t->State.FontSize = 64;
      t->State.Shadow = 1;
      project.Layers.InsertFront(std::move(t));
    }
    TextEditorPresenter& p = editor.Presenter();
    p.SetInput(g_clip, g_durationUs);
    p.FormActivate();
    if (state.Scale != TimeScale::Seconds) p.Min_BUTTONClick();
  }
};

void BM_DragRedraw(benchmark::State& st) {
  Rig rig;
  TextEditorPresenter& p = rig.editor.Presenter();
  p.SelectRow(0);
  const PixelRect d = DrawRectOf(*rig.project.Layers.At(0));
  QPointF at((d.Left + d.Right) / 2.0, (d.Top + d.Bottom) / 2.0);
  p.TEXT_DISPLAYMouseMove(at, false);
  p.TEXT_DISPLAYMouseDown(at);
  int step = 0;
  for (auto _ : st) {
    // Back and forth, so the layer stays on the frame.
    at += QPointF((step++ / 20) % 2 == 0 ? 3 : -3, 1);
    p.TEXT_DISPLAYMouseMove(at, false);
  }
  p.TEXT_DISPLAYMouseUp();
  if (rig.project.Layers.At(0) != p.EditedLayer()) st.SkipWithError("the dragged layer was not selected");
}
BENCHMARK(BM_DragRedraw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SeekSlider(benchmark::State& st) {
  Rig rig;
  TextEditorPresenter& p = rig.editor.Presenter();
  std::vector<double> ms;
  int knob = kSeekKnobRest;
  p.JD_ButtonMouseDown(QPoint(0, 0));
  int x = 0;
  for (auto _ : st) {
    // Steps of 37 px (about a second of this clip) that wrap around: every move lands on a new
    // place, before or after the last one, at any distance from its key frame.
    int target = knob + 37;
    if (target > kSeekKnobLast) target = kSeekKnobFirst + (target - kSeekKnobLast) % 11;
    QElapsedTimer t;
    t.start();
    const int dx = target - knob;
    x += dx;
    p.JD_ButtonMouseMove(QPoint(x, 0));
    ms.push_back(t.nsecsElapsed() / 1e6);
    knob = p.SeekKnob();
  }
  p.JD_ButtonMouseUp();
  std::sort(ms.begin(), ms.end());
  st.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  st.counters["max_ms"] = ms.empty() ? 0 : ms.back();
}
BENCHMARK(BM_SeekSlider)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_TimeLine500Keys(benchmark::State& st) {
  Rig rig;
  TextEditorPresenter& p = rig.editor.Presenter();
  p.SelectRow(0);
  TLayer* layer = rig.project.Layers.At(0);
  // 500 keys spread over the first 10 s, shuffled in time so that sorting has work to do.
  rig.edits.Change(layer, EditTag::None, QString(), p.Place(), [](TLayer& l) {
    for (int i = 0; i < 500; ++i) AddKeyAt(l, ((i * 7919) % 500) * 20000LL);
  });
  QImage canvas(896, 80, QImage::Format_RGB32);
  for (auto _ : st) {
    // A key moved by a drag leaves the list unsorted once.
    SetKeyTime(*layer, 250, (KeyTimeOf(*layer, 250) + 20000) % 10000000);
    p.TimeLinePaint();
    QPainter painter(&canvas);
    PaintTimeLine(painter, p.TimeLine(), 0, 80, canvas.rect());
  }
  st.counters["markers"] = static_cast<double>(p.TimeLine().MarkerX.size());
}
BENCHMARK(BM_TimeLine500Keys)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ the shape editor

// A shape editor over the clip with three text layers and three shapes (a filled ellipse, a
// closed and filled polyline of twelve points, an arrow), activated.
struct ShapeRig {
  Project project;
  EditorState state;
  LayerEdits edits{project.Layers};
  TFFDecoder decoder;
  ShapeEditor editor{state, edits, decoder, nullptr};

  ShapeRig() {
    const char* texts[] = {"Stampwise watermark", "(c) 2024 Example Films", "Preview copy"};
    for (int i = 0; i < 3; ++i) {
      auto t = std::make_unique<TTextLayer>(QStringList{QString::fromLatin1(texts[i])});
      t->State.PosX = 10 + 20 * i;
      t->State.PosY = 20 + 25 * i;
      t->State.FontSize = 64;
      t->State.Shadow = 1;
      project.Layers.Append(std::move(t));
    }
    auto ellipse = std::make_unique<TSignLayer>(kShapeEllipse);
    ellipse->State.Points = {MakeFixedPoint(1200, 100), MakeFixedPoint(1800, 500)};
    ellipse->State.Fill = 1;
    ellipse->State.LineWidth = 6;
    project.Layers.Append(std::move(ellipse));
    auto star = std::make_unique<TSignLayer>(kShapePolyline);
    star->State.Points.clear();
    for (int i = 0; i < 12; ++i) {
      const double a = i * 3.14159265 / 6, r = i % 2 ? 120 : 300;
      star->State.Points.push_back(MakeFixedPoint(500 + r * std::cos(a), 700 + r * std::sin(a)));
    }
    star->State.ClosePath = star->State.Fill = 1;
    star->State.LineWidth = 4;
    project.Layers.Append(std::move(star));
    auto arrow = std::make_unique<TSignLayer>(kShapePolyline);
    arrow->State.Points = {MakeFixedPoint(100, 1000), MakeFixedPoint(900, 850)};
    arrow->State.Arrow = 1;
    arrow->State.ArrowSize = 30;
    arrow->State.LineWidth = 8;
    project.Layers.Append(std::move(arrow));
    ShapeEditorPresenter& p = editor.Presenter();
    p.SetInput(g_clip, g_durationUs);
    p.FormActivate();
    if (state.Scale != TimeScale::Seconds) p.Min_BUTTONClick();
  }
  void Click(QPointF at) {
    ShapeEditorPresenter& p = editor.Presenter();
    p.SIGN_DISPLAYMouseMove(at, false);
    p.SIGN_DISPLAYMouseDown(at, false);
    p.SIGN_DISPLAYMouseUp();
  }
};

// Times every step; reports the slowest as max_ms.
template <class Step>
void TimedSteps(benchmark::State& st, Step step) {
  double worst = 0;
  int n = 0;
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    step(n++);
    worst = std::max(worst, t.nsecsElapsed() / 1e6);
  }
  st.counters["max_ms"] = worst;
}

void BM_ShapeDrawRedraw(benchmark::State& st) {
  ShapeRig rig;
  ShapeEditorPresenter& p = rig.editor.Presenter();
  p.ADD_Sign_BUTTONClick();
  rig.Click(QPointF(300, 300));
  rig.Click(QPointF(900, 200));
  rig.Click(QPointF(1300, 700));
  TimedSteps(st, [&](int n) {
    // The pointer wanders over the frame; every move redraws it with the rubber line.
    p.SIGN_DISPLAYMouseMove(QPointF(400 + (n * 37) % 1200, 300 + (n * 23) % 600), false);
  });
  if (!p.RubberBand()) st.SkipWithError("the shape was not being drawn");
  st.counters["frame_w"] = rig.state.FrameBitmap.width();
}
BENCHMARK(BM_ShapeDrawRedraw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ShapePointDrag(benchmark::State& st) {
  ShapeRig rig;
  ShapeEditorPresenter& p = rig.editor.Presenter();
  // Pick the star by its outline, then grab its first point.
  rig.Click(QPointF(800, 700));
  auto* star = dynamic_cast<TSignLayer*>(rig.project.Layers.At(4));
  if (!star || !star->ShowHandles) {
    st.SkipWithError("the star was not picked");
    return;
  }
  QPointF at(800, 702);
  p.SIGN_DISPLAYMouseMove(at, false);
  p.SIGN_DISPLAYMouseDown(at, false);
  if (star->SelPoint != 0) {
    st.SkipWithError("the point was not grabbed");
    return;
  }
  TimedSteps(st, [&](int n) {
    at += QPointF((n / 20) % 2 == 0 ? 3 : -3, 1);
    p.SIGN_DISPLAYMouseMove(at, false);
  });
  p.SIGN_DISPLAYMouseUp();
}
BENCHMARK(BM_ShapePointDrag)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// ------------------------------------------------------------------ the picture editor

// An image editor over the clip with three text layers and a picture layer (400 x 300, read from
// a PNG with alpha), activated, the picture layer selected.
struct ImageRig {
  QTemporaryDir dir;
  Project project;
  EditorState state;
  LayerEdits edits{project.Layers};
  TFFDecoder decoder;
  std::unique_ptr<ImageEditor> editor;

  ImageRig() {
    QImage art(400, 300, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    {
      QPainter p(&art);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(QColor(40, 160, 220, 200));
      p.setPen(QPen(QColor(255, 255, 255, 230), 8));
      p.drawRoundedRect(QRectF(6, 6, 388, 288), 30, 30);
    }
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    art.save(png);
    const char* texts[] = {"Stampwise watermark", "(c) 2024 Example Films", "Preview copy"};
    for (int i = 0; i < 3; ++i) {
      auto t = std::make_unique<TTextLayer>(QStringList{QString::fromLatin1(texts[i])});
      t->State.PosX = 10 + 20 * i;
      t->State.PosY = 20 + 25 * i;
      t->State.FontSize = 64;
      t->State.Shadow = 1;
      project.Layers.Append(std::move(t));
    }
    editor = std::make_unique<ImageEditor>(state, edits, decoder, nullptr,
                                           dir.filePath(QStringLiteral("Setup.ini")));
    ImageEditorPresenter& p = editor->Presenter();
    p.SetInput(g_clip, g_durationUs);
    p.FormActivate();
    if (state.Scale != TimeScale::Seconds) p.Min_BUTTONClick();
    state.ChosenPicturePath = png;
    p.ADD_TEXT_BUTTONClick();
    p.text_xChange(40, 40);
  }
};

void BM_PictureDragRedraw(benchmark::State& st) {
  ImageRig rig;
  ImageEditorPresenter& p = rig.editor->Presenter();
  const PixelRect d = DrawRectOf(*rig.project.Layers.At(0));
  QPointF at((d.Left + d.Right) / 2.0, (d.Top + d.Bottom) / 2.0);
  p.TEXT_DISPLAYMouseMove(at, false);
  p.TEXT_DISPLAYMouseDown(at);
  int step = 0;
  for (auto _ : st) {
    at += QPointF((step++ / 20) % 2 == 0 ? 3 : -3, 1);
    p.TEXT_DISPLAYMouseMove(at, false);
  }
  p.TEXT_DISPLAYMouseUp();
  if (rig.project.Layers.At(0) != p.EditedLayer()) st.SkipWithError("the dragged layer was not selected");
  if (DrawRectOf(*rig.project.Layers.At(0)) == d) st.SkipWithError("the picture did not move");
  st.counters["frame_w"] = rig.state.FrameBitmap.width();
}
BENCHMARK(BM_PictureDragRedraw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The width knob dragged a pixel at a time with the lock down: every step resizes the picture
// both ways and redraws.
void BM_PictureSizeKnob(benchmark::State& st) {
  ImageRig rig;
  ImageEditorPresenter& p = rig.editor->Presenter();
  int x = 0, dir = 1;
  p.WIDTH_JDMouseDown(QPoint(x, 0));
  for (auto _ : st) {
    const int knob = p.Image().WidthKnob;
    if (knob >= kSizeKnobLast - 1) dir = -1;
    if (knob <= kSizeKnobRest - 10) dir = 1;
    x += dir;
    p.WIDTH_JDMouseMove(QPoint(x, 0));
  }
  p.WIDTH_JDMouseUp();
  st.counters["resizes"] =
      static_cast<double>(dynamic_cast<TImageLayer*>(rig.project.Layers.At(0))->ResizeCount());
}
BENCHMARK(BM_PictureSizeKnob)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// ------------------------------------------------------------------ the image library

// A category of 60 pictures: 40 PNG with alpha (800 x 600), 15 JPEG photos (1920 x 1080) and 5
// animated GIF (200 x 200, 8 frames), drawn here.
void MakeCategory(const QString& folder) {
  QDir().mkpath(folder);
  for (int i = 0; i < 60; ++i) {
    const QString base = folder + QStringLiteral("/pic%1").arg(i, 2, 10, QLatin1Char('0'));
    if (i % 12 == 11) {
      std::vector<GifFrame> frames;
      for (int f = 0; f < 8; ++f) {
        QImage img(200, 200, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setBrush(QColor::fromHsv((i * 37 + f * 45) % 360, 200, 230));
        p.drawEllipse(QPointF(100, 100), 20 + f * 10, 20 + f * 10);
        p.end();
        frames.push_back({img, 5 + f});
      }
      GifWriter::WriteGif(base + QStringLiteral(".gif"), frames);
    } else if (i % 4 == 0) {
      QImage img(1920, 1080, QImage::Format_RGB32);
      QPainter p(&img);
      QLinearGradient g(0, 0, 1920, 1080);
      g.setColorAt(0, QColor::fromHsv(i * 6, 180, 240));
      g.setColorAt(1, QColor::fromHsv((i * 6 + 120) % 360, 200, 80));
      p.fillRect(img.rect(), g);
      for (int k = 0; k < 40; ++k)
        p.fillRect(QRect((k * 131) % 1800, (k * 71) % 1000, 90, 60), QColor::fromHsv(k * 9, 255, 200));
      p.end();
      img.save(base + QStringLiteral(".jpg"), "JPEG", 90);
    } else {
      QImage img(800, 600, QImage::Format_ARGB32);
      img.fill(Qt::transparent);
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor::fromHsv(i * 6, 220, 200, 230), 24));
      p.drawEllipse(QRectF(40, 40, 720, 520));
      p.setFont(QFont(QStringLiteral("Sans"), 80, QFont::Bold));
      p.drawText(QRectF(0, 0, 800, 600), Qt::AlignCenter, QStringLiteral("SAMPLE %1").arg(i));
      p.end();
      img.save(base + QStringLiteral(".png"));
    }
  }
}

// Showing the library on the 60 pictures until every thumbnail (and the first picture's
// animation) is read. Counters: show_ms, the time the window took to come up; stall_ms, the
// longest the window's thread went without running its event loop (a 1 ms timer's gaps) from
// the show to the last thumbnail (goal: under 100 ms); fill_ms, the show to the last thumbnail.
void BM_LibraryOpen60(benchmark::State& st) {
  QTemporaryDir root;
  MakeCategory(root.filePath(QStringLiteral("Example/Protection")));
  ProgramPaths::SetOverrideRoot(root.path());
  EditorState state;
  ImageLibraryPresenter presenter(state);
  ImageLibraryWindow window(presenter);
  double worstStall = 0, worstShow = 0, fill = 0;
  int listed = 0;
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    qint64 last = 0, stall = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = t.nsecsElapsed();
      stall = std::max(stall, now - last);
      last = now;
    });
    tick.start();
    window.show();
    QCoreApplication::processEvents();  // the first paint
    worstShow = std::max(worstShow, t.nsecsElapsed() / 1e6);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!presenter.ThumbnailsPending() && !presenter.AnimationPending()) loop.quit();
    });
    poll.start(1);
    loop.exec();
    const double elapsed = t.nsecsElapsed() / 1e6;
    tick.stop();
    stall = std::max(stall, t.nsecsElapsed() - last);
    worstStall = std::max(worstStall, stall / 1e6);
    fill = std::max(fill, elapsed);
    listed = static_cast<int>(presenter.LibraryFiles().size());
    window.hide();
    presenter.FormClose();
    st.SetIterationTime(elapsed / 1000);
  }
  ProgramPaths::SetOverrideRoot(QString());
  st.counters["show_ms"] = worstShow;
  st.counters["stall_ms"] = worstStall;
  st.counters["fill_ms"] = fill;
  st.counters["pictures"] = listed;
  if (listed != 60) st.SkipWithError("not every picture was listed");
}
BENCHMARK(BM_LibraryOpen60)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The 1080p25 H.264 clip (12 s, a key frame every 50 frames), made with our own encoder.
QString MakeClip(const QString& path) {
  TestClipRecipe r;
  r.width = 1920;
  r.height = 1080;
  r.seconds = 12;
  r.withAudio = false;
  r.videoCodec = QStringLiteral("libx264");
  r.extraOptions = QStringLiteral("-b:v 6000k -g 50 -keyint_min 50");
  return MakeTestClip(path, r);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--clip=", 7) == 0) {
      g_clip = QString::fromLocal8Bit(argv[i] + 7);
      for (int j = i; j < argc - 1; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  if (g_clip.isEmpty()) {
    g_clip = dir.filePath("edit1080p.mp4");
    const QString error = MakeClip(g_clip);
    if (!error.isEmpty()) {
      std::fprintf(stderr, "could not make the clip: %s\n", qPrintable(error));
      return 2;
    }
  }
  TFFDecoder probe;
  if (!probe.LoadFile(g_clip)) {
    std::fprintf(stderr, "%s\n", qPrintable(probe.LastError()));
    return 2;
  }
  g_durationUs = probe.GetFileStreamInfo();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
