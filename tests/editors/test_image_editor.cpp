// The picture editor without its window: the arithmetic of its knobs, grid and thumbnail, and
// its controls against the layer (size knobs with the lock, automatic size, the grid, tile, blend
// mode, keep looping, keys), the chooser with the `logo` setting and the library, new layers,
// undo, and pictures that do not read or carry awkward names.

#include "editors/ImageTestSupport.h"

#include "app/core/SettingsStore.h"
#include "layers/ImageLayer.h"
#include "layers/TextLayer.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

bool SameBitmap(const TFastBMP& a, const TFastBMP& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.Size() == b.Size() &&
         std::memcmp(a.Bits(), b.Bits(), a.Size()) == 0;
}

// The width Paint draws a picture of `width` pixels at a size percentage.
int DrawnWidth(int width, int percent) {
  const double f = percent <= 100 ? percent / 100.0 : (percent * (percent - 100) / 100.0 + percent) / 100.0;
  return RoundEvenInt(f * width);
}

// ------------------------------------------------------------------ arithmetic

TEST(ImageEditorMath, SizeKnobs) {
  const struct {
    int left, percent;
  } fromKnob[] = {{669, 0}, {690, 100}, {711, 200}, {680, 52}, {672, 14}, {685, 76}, {700, 148}};
  for (const auto& c : fromKnob) EXPECT_EQ(SizeFromKnob(c.left), c.percent) << c.left;
  // Back: rounded(v x 0.21) + 669 in extended precision, kept on the track.
  const struct {
    int percent, left;
  } toKnob[] = {{0, 669},   {100, 690}, {200, 711}, {52, 680}, {50, 679},
                {150, 700}, {148, 700}, {500, 711}, {-20, 669}};
  for (const auto& c : toKnob) EXPECT_EQ(KnobFromSize(c.percent), c.left) << c.percent;
}

TEST(ImageEditorMath, GridPlacement) {
  const struct {
    int button;
    QSize frame;
    int dw, dh;
    QPoint expect;
  } cases[] = {
      {2, {640, 480}, 200, 100, {69, 5}},   // right column: round(440 / 640 x 100)
      {0, {640, 480}, 200, 100, {5, 5}},    // the left column and the top row keep 5 %
      {4, {640, 480}, 200, 100, {34, 40}},  // 34.375; (240 - 50) / 480 = 39.58
      {8, {640, 480}, 200, 100, {69, 79}},  // (480 - 100) / 480 = 79.17
      {4, {320, 240}, 80, 60, {38, 38}},    // 37.5 rounds to even
      {5, {320, 240}, 90, 60, {72, 38}},    // 71.875
      {1, {320, 240}, 90, 60, {36, 5}},     // 35.9375
      {7, {318, 240}, 2, 2, {50, 99}},      // 49.69; 99.17
      {6, {320, 240}, 400, 300, {5, -25}},  // larger than the frame
      {4, {0, 0}, 10, 10, {5, 5}},          // no frame yet
  };
  for (const auto& c : cases)
    EXPECT_EQ(PicturePlacement(c.button, c.frame, c.dw, c.dh), c.expect) << c.button << " " << c.dw;
}

TEST(ImageEditorMath, FittingIntoABox) {
  const struct {
    QSize picture, box;
    QRect expect;
  } cases[] = {
      {{160, 48}, {120, 120}, QRect(0, 42, 120, 36)},
      {{48, 160}, {120, 120}, QRect(42, 0, 36, 120)},
      {{120, 120}, {120, 120}, QRect(0, 0, 120, 120)},
      {{10, 10}, {66, 66}, QRect(0, 0, 66, 66)},   // small pictures grow to the box
      {{100, 75}, {66, 66}, QRect(0, 8, 66, 50)},  // 49.5 high: margin 16.5 -> 16, 8 + 50
      {{6000, 1}, {66, 66}, QRect(0, 33, 66, 1)},  // at least one line
      {{2, 2}, {66, 66}, QRect(0, 0, 66, 66)},
      {{318, 240}, {66, 66}, QRect(0, 8, 66, 50)},  // 49.8 high
      {{0, 10}, {66, 66}, QRect()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitInBox(c.picture, c.box), c.expect) << c.picture.width() << "x" << c.picture.height();
}

TEST(ImageEditorMath, LibraryStripAndFiles) {
  EXPECT_EQ(LibraryStripWidth(2), 164);
  EXPECT_EQ(LibraryStripWidth(60), 4398);
  EXPECT_EQ(LibraryPaintBoxWidth(2), 656);
  EXPECT_EQ(LibraryPaintBoxWidth(7), 656);
  EXPECT_EQ(LibraryPaintBoxWidth(8), 602);
  EXPECT_EQ(LibraryPaintBoxWidth(10), 748);
  EXPECT_EQ(LibraryCellAt(80), 1);  // the second cell starts at 82: a press just before it picks it
  EXPECT_EQ(LibraryCellAt(0), 0);
  EXPECT_EQ(LibraryCellAt(72), 0);
  EXPECT_EQ(LibraryCellAt(73), 1);
  EXPECT_EQ(LibraryCellX(1), 82);

  QStringList all = FilterExtensions(LibraryFilterText());
  all.sort();
  const QStringList expected =
      QStringLiteral(
          ".bay .bmp .cr2 .crw .cur .dcm .dcr .dcx .dib .dic .dicom .emf .fax .g3f .g3n "
          ".gif .icb .ico .iev .j2c .j2k .jif .jp2 .jpc .jpe .jpeg .jpg .mrw .nef .orf "
          ".pbm .pcx .pef .pgm .pix .png .ppm .psd .pxm .raf .raw .rle .sr2 .srf .targa "
          ".tga .tif .tiff .vda .vst .wbmp .wmf .x3f .xif")
          .split(QLatin1Char(' '));
  EXPECT_EQ(all, expected);
  EXPECT_EQ(LibraryFilterText().count(QLatin1Char('|')), 41);  // 21 pairs

  const struct {
    const char* name;
    bool shown;
  } files[] = {
      {"a.png", true},  {"A.PNG", true},  {"c.jif", true},      {"b.txt", false},         {"x.jp", false},
      {"noext", false}, {"d.jpeg", true}, {"e.tar.png", true},  {"f.png.txt", false},     {"g.iev)", false},
      {".png", true},   {"h.", false},    {"Café ✓.Tif", true}, {"/dir.png/file", false},
  };
  for (const auto& f : files) EXPECT_EQ(IsAcceptedPicture(QString::fromUtf8(f.name)), f.shown) << f.name;

  // The dialog's filters name every extension, in both cases.
  const QStringList dialog = LibraryDialogFilters();
  ASSERT_EQ(dialog.size(), 21);
  EXPECT_TRUE(dialog[0].startsWith(QStringLiteral("All Pictures (*.tif *.TIF *.gif")));
  EXPECT_EQ(dialog[1], QStringLiteral("Portable Network Graphics (*.png *.PNG)"));
}

TEST(ImageEditorMath, UserPictureNames) {
  QStringList taken;
  auto exists = [&](const QString& n) { return taken.contains(n); };
  taken = {QStringLiteral("01.png"), QStringLiteral("02.png")};
  EXPECT_EQ(NextUserPictureName(3, QStringLiteral(".png"), exists), QStringLiteral("03.png"));
  taken << QStringLiteral("03.png");
  EXPECT_EQ(NextUserPictureName(3, QStringLiteral(".png"), exists), QStringLiteral("04.png"));
  // Another extension is another name.
  EXPECT_EQ(NextUserPictureName(3, QStringLiteral(".JPG"), exists), QStringLiteral("03.JPG"));
  EXPECT_EQ(NextUserPictureName(11, QStringLiteral(".gif"), exists), QStringLiteral("11.gif"));
  EXPECT_EQ(NextUserPictureName(1, QString(), exists), QStringLiteral("01"));
  EXPECT_EQ(NextUserPictureName(100, QStringLiteral(".png"), exists), QStringLiteral("100.png"));
}

// ------------------------------------------------------------------ size, lock, automatic size

struct KnobStepCase {
  bool lock;
  bool width;  // which knob is dragged
  int dx;
};

TEST(ImageEditor, SizeKnobsWithTheLock) {
  const struct {
    const char* name;
    std::vector<KnobStepCase> steps;
    int widthKnob, heightKnob, widthPct, heightPct;
  } cases[] = {
      // Height alone to 700, then the width with the lock: both move 10 px left.
      {"lock keeps the distance", {{false, false, 10}, {true, true, -10}}, 680, 690, 52, 100},
      // A move that would leave the track leaves that knob and moves the other.
      {"one knob at its end", {{false, true, -18}, {true, true, -5}}, 672, 685, 14, 76},
      {"height alone", {{false, false, 21}}, 690, 711, 100, 200},
      {"height with the lock", {{true, false, 5}}, 695, 695, 124, 124},
      {"width to nothing", {{false, true, -21}}, 669, 690, 0, 100},
      {"beyond the end in one move", {{true, true, 30}}, 690, 690, 100, 100},
  };
  for (const auto& c : cases) {
    ImageRig r;
    r.Open();
    TImageLayer* layer =
        r.AddPicture(WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(80, 60), Qt::red));
    ASSERT_NE(layer, nullptr);
    for (const KnobStepCase& s : c.steps) {
      r.editor.SIZE_LOCKClick(s.lock);
      s.width ? r.DragWidth(s.dx) : r.DragHeight(s.dx);
    }
    EXPECT_EQ(r.view.image.WidthKnob, c.widthKnob) << c.name;
    EXPECT_EQ(r.view.image.HeightKnob, c.heightKnob) << c.name;
    EXPECT_EQ(layer->State.WidthPct, c.widthPct) << c.name;
    EXPECT_EQ(layer->State.HeightPct, c.heightPct) << c.name;
    EXPECT_EQ(r.view.image.WidthLabel, QString::number(c.widthPct)) << c.name;
    EXPECT_EQ(r.view.image.HeightLabel, QString::number(c.heightPct)) << c.name;
    // The display was drawn at the new size.
    EXPECT_EQ(layer->State.DrawWidth, std::max(1, DrawnWidth(80, c.widthPct))) << c.name;
    EXPECT_EQ(layer->State.DrawHeight, std::max(1, DrawnWidth(60, c.heightPct))) << c.name;
    // Selecting the row again shows the same places.
    r.editor.SelectRow(0);
    EXPECT_EQ(r.view.image.WidthKnob, KnobFromSize(c.widthPct)) << c.name;
  }
}

TEST(ImageEditor, TheKnobsWithoutAPictureLayerMoveButChangeNothing) {
  ImageRig r;
  r.Open();
  // No layer at all: the knobs do not move.
  r.DragWidth(-10);
  EXPECT_EQ(r.view.image.WidthKnob, kSizeKnobRest);
  // A text layer selected: the knob moves, no layer changes.
  TTextLayer* text = nullptr;
  {
    auto t = std::make_unique<TTextLayer>(QStringList{QStringLiteral("T")});
    text = t.get();
    r.edits.Insert(0, std::move(t), QString(), r.editor.Place());
    r.editor.SelectRow(0);
  }
  const int steps = r.edits.Stack()->count();
  r.DragWidth(-10);
  EXPECT_EQ(r.view.image.WidthKnob, 680);
  EXPECT_EQ(r.edits.Stack()->count(), steps);
  EXPECT_EQ(text->State.FontSize, 18);
}

TEST(ImageEditor, AutomaticSizeTakesTheRatiosOfTheLastDrawing) {
  ImageRig r;
  r.Open();
  TImageLayer* layer =
      r.AddPicture(WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(80, 60), Qt::blue));
  ASSERT_EQ(layer->State.DrawWidth, 80);
  r.editor.AutoSizeCheckClick(true);
  EXPECT_EQ(layer->State.AutoSize, 1);
  EXPECT_DOUBLE_EQ(layer->State.SizeRatio, 80.0 / 320);
  EXPECT_DOUBLE_EQ(layer->State.HeightRatio, 60.0 / 240);
  EXPECT_FALSE(r.view.image.HeightEnabled);
  // In a video four times as wide the picture is drawn four times as wide.
  QImage big(1280, 720, QImage::Format_RGB32);
  big.fill(Qt::black);
  layer->Paint(big, PaintMode::Final, 0);
  EXPECT_EQ(layer->State.DrawWidth, 320);
  EXPECT_EQ(layer->State.DrawHeight, 240);
  r.editor.RedrawDisplay();

  // A size knob moved while it is on: drawn at the knob's size once, the ratio taken from that.
  const int steps = r.edits.Stack()->count();
  r.DragWidth(21);  // with the lock: 200 % each way, four times the picture
  EXPECT_EQ(layer->State.WidthPct, 200);
  EXPECT_EQ(layer->State.AutoSize, 1);
  EXPECT_DOUBLE_EQ(layer->State.SizeRatio, 320.0 / 320);
  EXPECT_DOUBLE_EQ(layer->State.HeightRatio, 240.0 / 240);
  EXPECT_TRUE(r.view.image.AutoSize);
  EXPECT_FALSE(r.view.image.HeightEnabled);
  EXPECT_EQ(r.edits.Stack()->count(), steps + 1) << "one drag, one step";
  r.editor.Undo();
  EXPECT_EQ(layer->State.WidthPct, 100);
  EXPECT_DOUBLE_EQ(layer->State.SizeRatio, 0.25);

  r.editor.AutoSizeCheckClick(false);
  EXPECT_EQ(layer->State.AutoSize, 0);
  EXPECT_TRUE(r.view.image.HeightEnabled);
  // While the controls are loaded the box changes nothing.
  {
    LoadingControlsGuard loading(r.state);
    r.editor.AutoSizeCheckClick(true);
  }
  EXPECT_EQ(layer->State.AutoSize, 0);
}

// ------------------------------------------------------------------ placement, tile, blend, loop

TEST(ImageEditor, TheGridPlacesThePictureAsDrawn) {
  ImageRig r;
  r.Open();
  TImageLayer* layer =
      r.AddPicture(WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(80, 60), Qt::red));
  const QPoint expect[9] = {{5, 5},   {38, 5}, {75, 5},  {5, 38}, {38, 38},
                            {75, 38}, {5, 75}, {38, 75}, {75, 75}};
  for (int b = 0; b < 9; ++b) {
    r.editor.GridClick(b);
    EXPECT_EQ(layer->State.PosX, expect[b].x()) << b;
    EXPECT_EQ(layer->State.PosY, expect[b].y()) << b;
    EXPECT_EQ(r.view.controls.X, expect[b].x()) << b;
    EXPECT_EQ(r.view.controls.Y, expect[b].y()) << b;
  }
  // Bottom right puts the picture against the frame's corner.
  EXPECT_EQ(layer->State.DrawRect, (PixelRect{240, 180, 320, 240}));
  // At a bigger size the grid uses the size drawn.
  r.DragWidth(5);  // 124 %: 119 x 74
  r.editor.GridClick(8);
  EXPECT_EQ(layer->State.PosX, RoundEvenInt((320 - layer->State.DrawWidth) / 320.0L * 100));
  // With the play-head on a key the key moves too.
  r.ClickTimeLine(60);
  r.editor.ADD_KEYClick();
  r.editor.GridClick(0);
  EXPECT_EQ(ReadKeyed(*layer, 0).PosX, 5);
  EXPECT_EQ(ReadKeyed(*layer, 0).PosY, 5);
  // Nothing while the controls are loaded.
  {
    LoadingControlsGuard loading(r.state);
    r.editor.GridClick(8);
  }
  EXPECT_EQ(layer->State.PosX, 5);
}

TEST(ImageEditor, TileModeAndGap) {
  ImageRig r;
  r.Open();
  TImageLayer* layer =
      r.AddPicture(WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(40, 30), Qt::red));
  r.editor.TITLE_boxChange(1);
  EXPECT_EQ(layer->State.TileMode, 1);
  // A tiled picture covers the frame and cannot be picked on the display.
  EXPECT_EQ(layer->State.DrawRect, (PixelRect{-100, -100, -10, -10}));
  r.editor.TEXT_DISPLAYMouseMove(QPointF(70, 80), false);
  EXPECT_FALSE(r.view.displayMove);
  r.editor.TITLE_boxChange(0);
  r.editor.TEXT_DISPLAYMouseMove(QPointF(70, 80), false);  // over the picture placed at (64, 72)
  EXPECT_TRUE(r.view.displayMove);
  r.editor.TITLE_boxChange(1);
  r.editor.TITLE_JDMouseDown(QPoint(50, 0));
  r.editor.TITLE_JDMouseMove(QPoint(86, 0));  // 639 + 36
  r.editor.TITLE_JDMouseUp();
  EXPECT_EQ(layer->State.TileGap, 50);
  EXPECT_EQ(r.view.image.TileLabel, QStringLiteral("50"));
  r.editor.TITLE_boxChange(0);
  EXPECT_EQ(layer->State.TileMode, 0);
  r.editor.SelectRow(0);
  EXPECT_EQ(r.view.image.TileKnob, 675);
  EXPECT_EQ(r.view.image.TileMode, 0);
}

TEST(ImageEditor, BlendModes) {
  ImageRig r;
  r.Open();
  // A white picture: "Multiply" leaves the video as it is, "Screen" makes it white.
  TImageLayer* layer =
      r.AddPicture(WritePicture(r.dir.file(QStringLiteral("w.png")), QSize(40, 30), Qt::white), 25, 25);
  const QRect area(82, 62, 36, 26);  // inside the picture, off its black border
  auto same = [&](bool expectSame) {
    const QImage shown = r.view.frame.convertToFormat(QImage::Format_RGB32);
    const QImage video = r.editor.DecodedFrame().convertToFormat(QImage::Format_RGB32);
    bool allSame = true, allWhite = true;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        allSame &= (shown.pixel(x, y) & 0xFFFFFF) == (video.pixel(x, y) & 0xFFFFFF);
        // The blend's alpha rule may leave a full white one step short.
        const QRgb c = shown.pixel(x, y);
        allWhite &= qRed(c) >= 253 && qGreen(c) >= 253 && qBlue(c) >= 253;
      }
    return expectSame ? allSame : allWhite;
  };
  EXPECT_TRUE(same(false)) << "Normal shows the white picture";
  for (int mode = 0; mode < 9; ++mode) {
    r.editor.Effect_boxChange(mode);
    EXPECT_EQ(layer->State.BlendMode, mode);
    EXPECT_EQ(r.editor.Image().BlendMode, mode);
    if (mode == 3) {
      EXPECT_TRUE(same(true)) << "Multiply";
    }
    if (mode == 4) {
      EXPECT_TRUE(same(false)) << "Screen";
    }
  }
  r.editor.SelectRow(0);
  EXPECT_EQ(r.view.image.BlendMode, 8);
}

TEST(ImageEditor, KeepLoopingIsEnabledForAnimatedChoicesOnly) {
  ImageRig r;
  r.Open();
  EXPECT_FALSE(r.view.image.KeepLoopEnabled);
  const QString gif = WriteAnimation(r.dir.file(QStringLiteral("a.gif")), QSize(8, 6),
                                     {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {10, 10});
  TImageLayer* layer = r.AddPicture(gif);
  EXPECT_EQ(layer->Animated, 1);
  r.view.library = [&] { r.state.ChosenPicturePath = gif; };
  r.editor.GlyphButton10Click();
  EXPECT_TRUE(r.view.image.KeepLoopEnabled);
  r.editor.KEEPLOOPClick(false);
  EXPECT_EQ(layer->KeepLoop, 0);
  const QString still = WritePicture(r.dir.file(QStringLiteral("s.png")), QSize(8, 6), Qt::green);
  r.view.library = [&] { r.state.ChosenPicturePath = still; };
  r.AddPicture(still);
  r.editor.GlyphButton10Click();
  EXPECT_FALSE(r.view.image.KeepLoopEnabled);
  // Selecting the animated layer's row shows its value, the box stays disabled.
  r.editor.SelectRow(1);
  EXPECT_FALSE(r.view.image.KeepLoop);
  EXPECT_FALSE(r.view.image.KeepLoopEnabled);
}

// ------------------------------------------------------------------ the chooser

TEST(ImageEditor, TheChooserStartsFromTheLogoSetting) {
  TestDir pictures;
  const QString png = WritePicture(pictures.file(QStringLiteral("logo.png")), QSize(160, 48), Qt::darkGreen);
  const struct {
    const char* name;
    QString logo;
    QSize chooser;  // the default picture is 160 x 48 too; the path tells them apart
    bool fromFile;
  } cases[] = {
      {"no logo", QString(), QSize(160, 48), false},
      {"a missing file", pictures.file(QStringLiteral("gone.png")), QSize(160, 48), false},
      {"a picture", png, QSize(160, 48), true},
  };
  for (const auto& c : cases) {
    ImageRig r;
    if (!c.logo.isEmpty()) SettingsStore(r.SetupIni()).Setlogo(c.logo);
    r.Open();
    EXPECT_EQ(r.state.ChosenPicturePath, c.logo) << c.name;
    EXPECT_EQ(QSize(r.editor.ChooserPicture().Width(), r.editor.ChooserPicture().Height()), c.chooser)
        << c.name;
    EXPECT_EQ(SameBitmap(r.editor.ChooserPicture(), DefaultPicture()), !c.fromFile) << c.name;
    // The thumbnail: 120 x 36 in the middle of the white box.
    ASSERT_EQ(r.view.thumbnail.size(), QSize(120, 120)) << c.name;
    EXPECT_EQ(r.view.thumbnail.pixel(60, 20) & 0xFFFFFF, 0xFFFFFFu) << c.name;
    EXPECT_NE(r.view.thumbnail.pixel(60, 60) & 0xFFFFFF, 0xFFFFFFu) << c.name;
    // A new layer takes the chosen picture, or the built-in one.
    TImageLayer* layer = r.AddPicture(r.state.ChosenPicturePath);
    EXPECT_EQ(layer->ReadFromFile(), c.fromFile) << c.name;
    EXPECT_EQ(SameBitmap(layer->Picture, DefaultPicture()), !c.fromFile) << c.name;
  }
}

TEST(ImageEditor, LoadingTheChooserRemembersThePictureAsLogo) {
  ImageRig r;
  r.Open();
  const QString a = WritePicture(r.dir.file(QStringLiteral("a.png")), QSize(30, 90), Qt::red);
  EXPECT_TRUE(r.editor.LoadChooser(a));
  EXPECT_EQ(SettingsStore(r.SetupIni()).logo(), a);
  EXPECT_EQ(r.editor.ChooserPicture().Width(), 30);
  // Tall: 40 x 120 in the middle.
  EXPECT_EQ(r.view.thumbnail.pixel(30, 60) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NE(r.view.thumbnail.pixel(60, 60) & 0xFFFFFF, 0xFFFFFFu);
  const QString bad = WriteBytes(r.dir.file(QStringLiteral("bad.png")), QByteArray("not a picture"));
  EXPECT_FALSE(r.editor.LoadChooser(bad));
  EXPECT_EQ(SettingsStore(r.SetupIni()).logo(), a);
  EXPECT_EQ(r.editor.ChooserPicture().Width(), 30);
}

TEST(ImageEditor, ChoosingAPictureChangesTheSelectedPictureLayer) {
  ImageRig r;
  r.Open();
  TImageLayer* layer = r.AddPicture();  // the built-in picture
  const QString gif = WriteAnimation(r.dir.file(QStringLiteral("a.gif")), QSize(50, 40),
                                     {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, {10, 20, 30});
  r.editor.Play_ButtonClick();
  bool playingInside = true;
  r.view.library = [&] {
    playingInside = r.editor.Playing();
    r.state.ChosenPicturePath = gif;
  };
  r.editor.GlyphButton10Click();
  EXPECT_EQ(r.view.libraryOpens, 1);
  EXPECT_FALSE(playingInside);
  EXPECT_TRUE(r.editor.Playing()) << "playback goes on after the library";
  r.editor.Pause_ButtonClick();
  EXPECT_EQ(layer->FileName, gif);
  EXPECT_EQ(layer->Animated, 1);
  EXPECT_EQ(layer->FrameCount, 3);
  EXPECT_EQ(layer->Picture.Width(), 50);
  EXPECT_EQ(layer->State.DrawWidth, 50);
  EXPECT_DOUBLE_EQ(layer->State.SizeRatio, 50.0 / 320);
  EXPECT_EQ(SettingsStore(r.SetupIni()).logo(), gif);
  EXPECT_EQ(r.editor.RowsModel()->data(r.editor.RowsModel()->index(0)).toString(),
            QStringLiteral("Picture: a.gif"));
  // One step, undone to the built-in picture.
  r.editor.Undo();
  EXPECT_TRUE(layer->FileName.isEmpty());
  EXPECT_TRUE(SameBitmap(layer->Picture, DefaultPicture()));
  r.editor.Redo();
  EXPECT_EQ(layer->FileName, gif);

  // A cancelled library applies the picture chosen last all the same, here to another layer.
  TImageLayer* other =
      r.AddPicture(WritePicture(r.dir.file(QStringLiteral("o.png")), QSize(10, 10), Qt::red));
  r.state.ChosenPicturePath = gif;
  r.view.library = [] {};
  r.editor.GlyphButton10Click();
  EXPECT_EQ(other->FileName, gif);

  // With a text layer selected only the chooser changes.
  auto t = std::make_unique<TTextLayer>(QStringList{QStringLiteral("T")});
  r.edits.Insert(0, std::move(t), QString(), r.editor.Place());
  r.editor.SelectRow(0);
  const QString png = WritePicture(r.dir.file(QStringLiteral("n.png")), QSize(12, 34), Qt::blue);
  r.view.library = [&] { r.state.ChosenPicturePath = png; };
  const int steps = r.edits.Stack()->count();
  r.editor.GlyphButton10Click();
  EXPECT_EQ(r.edits.Stack()->count(), steps);
  EXPECT_EQ(r.editor.ChooserPicture().Width(), 12);
  EXPECT_EQ(other->FileName, gif);
}

TEST(ImageEditor, AddMakesAPictureLayerOnTopWithItsOwnValues) {
  ImageRig r;
  r.Open();
  const QString png = WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(20, 10), Qt::red);
  TImageLayer* first = r.AddPicture(png);
  // Controls changed on the first layer do not carry to the next.
  r.editor.Effect_boxChange(3);
  r.editor.TITLE_boxChange(1);
  r.editor.AutoSizeCheckClick(true);
  r.DragWidth(-10);
  r.editor.KEEPLOOPClick(false);
  r.state.ChosenPicturePath = png;
  for (int i = 0; i < 4; ++i) r.editor.ADD_TEXT_BUTTONClick();
  ASSERT_EQ(r.project.Layers.Count(), 5);
  EXPECT_EQ(r.Picture(4), first);
  for (int i = 0; i < 4; ++i) {
    const TImageLayer* l = r.Picture(i);
    ASSERT_NE(l, nullptr);
    const TMyIMAGE_LAYER& s = l->State;
    EXPECT_EQ(l->FileName, png);
    EXPECT_GE(s.PosX, 40);
    EXPECT_LE(s.PosX, 59);
    EXPECT_EQ(s.PosX, std::floor(s.PosX));
    EXPECT_GE(s.PosY, 40);
    EXPECT_LE(s.PosY, 59);
    EXPECT_EQ(s.WidthPct, 100);
    EXPECT_EQ(s.HeightPct, 100);
    EXPECT_EQ(s.Opacity, 255);
    EXPECT_EQ(s.Rotation, 0);
    EXPECT_EQ(s.BlendMode, 0);
    EXPECT_EQ(s.TileMode, 0);
    EXPECT_EQ(s.AutoSize, 0);
    EXPECT_EQ(l->KeepLoop, 1);
    EXPECT_TRUE(l->Keys.empty());
  }
  EXPECT_EQ(r.state.SelLayer, 0);
  EXPECT_EQ(r.view.selectedRow, 0);
  EXPECT_TRUE(r.view.panelShown);
  // The controls show the new layer.
  EXPECT_EQ(r.view.image.BlendMode, 0);
  EXPECT_EQ(r.view.image.TileMode, 0);
  EXPECT_EQ(r.view.image.WidthKnob, kSizeKnobRest);
  EXPECT_TRUE(r.view.image.KeepLoop);
}

TEST(ImageEditor, SizeGoesIntoTheKeyUnderThePlayhead) {
  ImageRig r;
  r.Open();
  TImageLayer* layer =
      r.AddPicture(WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(40, 40), Qt::red));
  r.ClickTimeLine(60);
  r.editor.ADD_KEYClick();
  r.DragWidth(-10);  // with the lock: 52 %
  ASSERT_EQ(layer->Keys.size(), 1u);
  EXPECT_EQ(layer->Keys[0]->WidthPct, 52);
  EXPECT_EQ(layer->Keys[0]->HeightPct, 52);
  r.ClickTimeLine(110);
  r.editor.ADD_KEYClick();
  r.DragWidth(10);  // the second key: 100 %
  EXPECT_EQ(layer->Keys[1]->WidthPct, 100);
  EXPECT_EQ(layer->Keys[0]->WidthPct, 52);
  // Between the keys the change lasts until the next redraw and leaves no step.
  r.ClickTimeLine(85);
  const int steps = r.edits.Stack()->count();
  r.DragWidth(-20);
  EXPECT_EQ(r.edits.Stack()->count(), steps);
  r.editor.RedrawDisplay();
  EXPECT_EQ(layer->State.WidthPct, 76);  // halfway between 52 and 100
  EXPECT_EQ(layer->Keys[0]->WidthPct, 52);
  EXPECT_EQ(layer->Keys[1]->WidthPct, 100);
  // A click on a marker shows that key's size on the knobs.
  r.editor.TimeLineMouseMove(60, 46);
  r.editor.TimeLineMouseDown(60, 46, false);
  r.editor.TimeLineMouseUp();
  EXPECT_EQ(r.view.image.WidthKnob, 680);
  EXPECT_EQ(r.view.image.WidthLabel, QStringLiteral("52"));
  r.editor.NEXT_KEYClick();
  EXPECT_EQ(r.view.image.WidthKnob, 690);
  EXPECT_EQ(r.view.image.HeightLabel, QStringLiteral("100"));
}

TEST(ImageEditor, ActivationRestsTheKnobs) {
  ImageRig r;
  r.Open();
  r.AddPicture(WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(40, 40), Qt::red));
  r.DragWidth(-10);
  r.editor.TITLE_JDMouseDown(QPoint(0, 0));
  r.editor.TITLE_JDMouseMove(QPoint(30, 0));
  r.editor.TITLE_JDMouseUp();
  r.editor.SpeedButton2Click();  // no layer left to load the knobs from
  ASSERT_TRUE(r.project.Layers.IsEmpty());
  EXPECT_EQ(r.view.image.WidthKnob, 680);
  r.editor.FormActivate();
  EXPECT_EQ(r.view.image.WidthKnob, kSizeKnobRest);
  EXPECT_EQ(r.view.image.HeightKnob, kSizeKnobRest);
  EXPECT_EQ(r.view.image.WidthLabel, QStringLiteral("100"));
  EXPECT_EQ(r.view.image.HeightLabel, QStringLiteral("100"));
  EXPECT_EQ(r.view.image.TileKnob, kTileKnobFirst);
  EXPECT_EQ(r.view.image.TileLabel, QStringLiteral("0"));
}

TEST(ImageEditor, LoadingControlsWritesNothingBack) {
  ImageRig r;
  r.Open();
  r.view.imageEcho = &r.editor;
  TImageLayer* a = r.AddPicture(WritePicture(r.dir.file(QStringLiteral("a.png")), QSize(40, 40), Qt::red));
  r.editor.TITLE_boxChange(1);
  r.editor.Effect_boxChange(5);
  TImageLayer* b = r.AddPicture(WritePicture(r.dir.file(QStringLiteral("b.png")), QSize(30, 30), Qt::blue));
  const QByteArray before = r.ProjectBytes();
  const int steps = r.edits.Stack()->count();
  r.editor.SelectRow(1);
  r.editor.SelectRow(0);
  r.editor.SelectRow(1);
  EXPECT_EQ(r.edits.Stack()->count(), steps);
  EXPECT_EQ(ProjectDiff(r.ProjectBytes(), before), "");
  EXPECT_EQ(a->State.TileMode, 1);
  EXPECT_EQ(b->State.TileMode, 0);
  EXPECT_EQ(r.view.image.BlendMode, 5);
}

// ------------------------------------------------------------------ undo

using Action = std::function<void(ImageRig&)>;

TEST(ImageEditor, EveryChangeUndoesToTheSameBytes) {
  const struct {
    const char* name;
    Action change;
  } cases[] = {
      {"add picture", [](ImageRig& r) { r.editor.ADD_TEXT_BUTTONClick(); }},
      {"size with the lock", [](ImageRig& r) { r.DragWidth(-7); }},
      {"height alone",
       [](ImageRig& r) {
         r.editor.SIZE_LOCKClick(false);
         r.DragHeight(9);
       }},
      {"automatic size", [](ImageRig& r) { r.editor.AutoSizeCheckClick(true); }},
      {"grid", [](ImageRig& r) { r.editor.GridClick(8); }},
      {"tile mode", [](ImageRig& r) { r.editor.TITLE_boxChange(1); }},
      {"tile gap",
       [](ImageRig& r) {
         r.editor.TITLE_JDMouseDown(QPoint(0, 0));
         r.editor.TITLE_JDMouseMove(QPoint(30, 0));
         r.editor.TITLE_JDMouseUp();
       }},
      {"blend mode", [](ImageRig& r) { r.editor.Effect_boxChange(7); }},
      {"keep looping", [](ImageRig& r) { r.editor.KEEPLOOPClick(false); }},
      {"choose a picture",
       [](ImageRig& r) {
         const QString png = WritePicture(r.dir.file(QStringLiteral("other.png")), QSize(33, 21), Qt::cyan);
         r.view.library = [&r, png] { r.state.ChosenPicturePath = png; };
         r.editor.GlyphButton10Click();
       }},
  };
  for (const auto& c : cases) {
    ImageRig r;
    r.Open();
    r.AddPicture(WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(60, 40), Qt::red), 30, 30);
    r.ClickTimeLine(60);
    r.editor.ADD_KEYClick();
    r.edits.CloseMerging();
    const QByteArray before = r.ProjectBytes();
    const int steps = r.edits.Stack()->count();
    c.change(r);
    const QByteArray after = r.ProjectBytes();
    EXPECT_NE(after, before) << c.name;
    ASSERT_EQ(r.edits.Stack()->count(), steps + 1) << c.name << ": one step for one change";
    r.editor.Undo();
    EXPECT_EQ(ProjectDiff(r.ProjectBytes(), before), "") << c.name;
    r.editor.Redo();
    EXPECT_EQ(ProjectDiff(r.ProjectBytes(), after), "") << c.name;
  }
}

// ------------------------------------------------------------------ awkward pictures

TEST(ImageEditor, PicturesThatDoNotReadLeaveThingsAsTheyWere) {
  TestDir d;
  const struct {
    const char* name;
    QString path;
  } cases[] = {
      {"missing", d.file(QStringLiteral("missing.png"))},
      {"empty", WriteBytes(d.file(QStringLiteral("empty.png")), QByteArray())},
      {"text", WriteBytes(d.file(QStringLiteral("text.jpg")), QByteArray("hello, not a JPEG\n"))},
      {"huge png header", WriteBytes(d.file(QStringLiteral("huge.png")), HugePng())},
      {"huge gif header", WriteBytes(d.file(QStringLiteral("huge.gif")), HugeGif())},
      {"huge bmp header", WriteBytes(d.file(QStringLiteral("huge.bmp")), HugeBmp())},
      {"a folder",
       [&] {
         QDir().mkpath(d.file(QStringLiteral("folder.png")));
         return d.file(QStringLiteral("folder.png"));
       }()},
  };
  for (const auto& c : cases) {
    ImageRig r;
    r.Open();
    const QString good = WritePicture(r.dir.file(QStringLiteral("good.png")), QSize(24, 16), Qt::magenta);
    ASSERT_TRUE(r.editor.LoadChooser(good));
    EXPECT_FALSE(r.editor.LoadChooser(c.path)) << c.name;
    EXPECT_EQ(r.editor.ChooserPicture().Width(), 24) << c.name;
    EXPECT_EQ(SettingsStore(r.SetupIni()).logo(), good) << c.name;
    // A new layer of it shows the built-in picture.
    TImageLayer* fresh = r.AddPicture(c.path);
    EXPECT_FALSE(fresh->ReadFromFile()) << c.name;
    EXPECT_TRUE(SameBitmap(fresh->Picture, DefaultPicture())) << c.name;
    // Chosen for a layer with a picture: the layer keeps its bitmaps.
    TImageLayer* layer = r.AddPicture(good);
    r.view.library = [&] { r.state.ChosenPicturePath = c.path; };
    r.editor.GlyphButton10Click();
    EXPECT_EQ(layer->FileName, c.path) << c.name;
    EXPECT_EQ(layer->Picture.Width(), 24) << c.name;
    EXPECT_FALSE(r.view.frame.isNull()) << c.name;
    // Saved and opened again, the project says what is wrong.
    const QString saved = r.dir.file(QStringLiteral("bad.swp"));
    QString error;
    ASSERT_TRUE(SaveProject(r.project, saved, &error)) << error.toStdString();
    Project back;
    QStringList warnings;
    EXPECT_TRUE(LoadProject(saved, back, &error, &warnings)) << error.toStdString();
    EXPECT_EQ(warnings.size(), 2) << c.name;
  }
}

TEST(ImageEditor, PictureNamesWithSpacesAccentsAndOtherScripts) {
  ImageRig r;
  r.Open();
  const QString folder = r.dir.file(QStringLiteral("Bilder été 水印"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path =
      WritePicture(folder + QStringLiteral("/Café ✓ 标志 логотип.png"), QSize(36, 18), Qt::red);
  const QString gif = WriteAnimation(folder + QStringLiteral("/anim ü ñ.gif"), QSize(6, 4),
                                     {qRgb(9, 9, 9), qRgb(200, 200, 200)}, {5, 5});
  for (const QString& p : {path, gif}) {
    ASSERT_TRUE(r.editor.LoadChooser(p)) << p.toStdString();
    EXPECT_EQ(SettingsStore(r.SetupIni()).logo(), p);
    TImageLayer* layer = r.AddPicture(p);
    EXPECT_TRUE(layer->ReadFromFile());
    EXPECT_EQ(layer->FileName, p);
  }
  // The project keeps the names and reads the pictures back.
  const QString saved = r.dir.file(QStringLiteral("projet été.swp"));
  QString error;
  ASSERT_TRUE(SaveProject(r.project, saved, &error)) << error.toStdString();
  Project back;
  QStringList warnings;
  ASSERT_TRUE(LoadProject(saved, back, &error, &warnings)) << error.toStdString();
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(back.Layers.Count(), 2);
  auto* reread = dynamic_cast<TImageLayer*>(back.Layers.At(1));
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->FileName, path);
  EXPECT_TRUE(reread->ReadFromFile());
  // The editor made again starts from the remembered picture.
  ImageEditorPresenter again(r.state, r.edits, r.decoder, r.SetupIni());
  again.FormCreate();
  EXPECT_EQ(r.state.ChosenPicturePath, gif);
  EXPECT_TRUE(again.ChooserAnimated());
}

}  // namespace
