// Picture files of a picture layer: any bytes under a name whose extension the first byte picks.
// Read through the layer's reader (Qt's plugins, then libavcodec for the formats Qt lacks), frame
// by frame for animations, and painted as a layer on a small frame; the libavcodec reader and the
// GIF delay scanner also get the bytes directly.
#include "fuzz/FuzzSupport.h"

#include "layers/AvPicture.h"
#include "layers/ImageLayer.h"
#include "layers/PictureReader.h"

#include <QImage>

namespace {

const char* const kExtensions[] = {"png", "gif", "jpg", "bmp", "tif", "webp", "ico",
                                   "svg", "tga", "pcx", "dcx", "psd", "jp2",  "j2k",
                                   "pam", "ppm", "sgi", "xwd", "pix", "vda",  "bin"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const QString name =
      QStringLiteral("picture.") + QLatin1String(kExtensions[in.Take<uint8_t>() % std::size(kExtensions)]);
  const int frame = in.Take<uint8_t>() % 8;
  const QByteArray bytes = in.Rest();

  const QImage still = DecodeStillPicture(bytes, name);
  if (!still.isNull()) {
    FUZZ_CHECK(still.format() == QImage::Format_ARGB32 || still.format() == QImage::Format_RGB32, name);
    FUZZ_CHECK(qint64(still.width()) * still.height() * 4 <= kMaxStillPictureBytes, name);
  }
  for (const int delay : PictureReader::GifDelaysCs(bytes)) FUZZ_CHECK(delay >= 0 && delay <= 0xFFFF, name);

  const QString path = fuzz::WriteScratchFile(name, bytes);
  {
    PictureReader reader;
    PictureFrame f;
    if (reader.ReadFrame(path, 0, f)) {
      FUZZ_CHECK(f.FrameCount >= 1 && f.DelayCs >= 3, name);
      FUZZ_CHECK(f.Picture.Width() == f.AlphaMask.Width() && f.Picture.Height() == f.AlphaMask.Height(),
                 name);
      reader.ReadFrame(path, frame, f);
      reader.ReadFrame(path, 1, f);
    }
  }

  // The file as a picture layer on a small odd-sized frame, at two times.
  TImageLayer layer(DefaultPicture(), path, DefaultPictureMask());
  QImage target(37, 23, QImage::Format_RGB32);
  target.fill(Qt::darkGray);
  layer.Paint(target, PaintMode::Final, 0);
  layer.Paint(target, PaintMode::Final, 120000);
  return 0;
}
