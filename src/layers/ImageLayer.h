#pragma once

#include "layers/FastBmp.h"
#include "layers/Layer.h"

#include <QImage>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class PictureReader;

// A picture watermark, possibly animated, with its alpha kept as a grey mask.
class TImageLayer : public TLayer {
 public:
  // Loads frame 0 of fileName when it exists and reads; otherwise keeps copies of picture
  // and alpha (a 24-bit colour bitmap and its grey mask of the same size).
  TImageLayer(const TFastBMP& picture, const QString& fileName, const TFastBMP& alpha);
  ~TImageLayer() override;

  void Paint(QImage& frame, PaintMode final, int64_t timeUs) override;
  void AddKey() override;
  void Dispose() override;

  void SortKeys();
  // As TTextLayer::EvaluateKeys. Without keys, a negative time is also "not started".
  bool EvaluateKeys(int64_t timeUs);
  // Reads frame k of FileName into Picture and AlphaMask. False (bitmaps kept) when the
  // file name is empty, the file is missing or it does not read.
  bool LoadFrame(int k);
  // Whether the constructor read the picture from FileName (false: it keeps the bitmaps given).
  bool ReadFromFile() const { return readFromFile_; }
  // How often Paint has resized the picture for drawing; it is resized again only when the
  // picture, its mask or the drawn size changed.
  int ResizeCount() const { return resizeCount_; }

  QString FileName;
  TFastBMP Picture;    // composed over white
  TFastBMP AlphaMask;  // grey level = alpha; all white without alpha
  TMyIMAGE_LAYER State;
  TMyIMAGE_LAYER* LastKey = nullptr;
  std::vector<std::unique_ptr<TMyIMAGE_LAYER>> Keys;
  uint8_t Animated = 0;
  uint8_t KeepLoop = 1;
  int32_t FrameDelay = 3;  // hundredths of a second, never below 3
  int32_t FrameIndex = 0;
  int32_t FrameCount = 1;

 private:
  // The picture and its mask resized for drawing, kept while the picture, the mask and the size
  // stay the same (an automatic size follows the frame, so it is the same for every frame).
  struct SizedCache {
    TFastBMP Source, SourceMask;  // what Picture and Mask were made from
    TFastBMP Picture, Mask;
  };
  // Picture and AlphaMask at w x h: the layer's own when that is their size, else sized_.
  std::pair<const TFastBMP*, const TFastBMP*> Sized(int w, int h);

  // The tiled canvases of the last tiled Paint, reused while the scaled picture, mask, gap
  // and canvas size stay the same (tiling a whole frame again every frame is the costly part).
  struct TileCache {
    TFastBMP Source, Mask;  // the scaled picture and mask the canvases were made from
    int Gap = -1, Width = 0, Height = 0;
    TFastBMP Canvas, MaskCanvas;
  };
  TileCache& TiledCanvas(const TFastBMP& s, const TFastBMP& m, int gap, int width, int height);

  std::unique_ptr<PictureReader> reader_;  // open picture file, kept between frames
  SizedCache sized_;
  int resizeCount_ = 0;
  bool readFromFile_ = false;
  TileCache tile_;
  TFastBMP frameCopy_;    // 24-bit copy of the frame for whole-frame blends, reused
  TFastBMP modeScratch_;  // the canvas copy a blend mode may overwrite
  TFastBMP maskScratch_;  // the mask block beside modeScratch_
};

// The picture a new picture layer shows until a file is chosen, and its mask; drawn in code.
TFastBMP DefaultPicture();
TFastBMP DefaultPictureMask();

// Puts a new layer's position at its random start: 40 + 0..19 for PosX and PosY.
void PlaceAtRandom(TMyIMAGE_LAYER& state);
