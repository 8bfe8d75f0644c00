/*
 * Turns one file into a file list entry: it opens the file with the decoder, decodes once, reads
 * the information text and the stream facts, then seeks to a tenth of the duration to grab a frame
 * for the thumbnail. MakeThumbnail fits that frame onto a black 100 x 80 RGB888 image.
 */
#include "filelist/FileProbe.h"

#include <QPainter>

#include <cmath>

#include "filelist/InfoText.h"

QImage MakeThumbnail(const QImage& frame) {
  QImage thumb(kThumbnailWidth, kThumbnailHeight, QImage::Format_RGB888);
  thumb.fill(Qt::black);
  // A null or empty frame still yields a full black thumbnail, never a null image.
  if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0) return thumb;
  QImage src = frame.convertToFormat(QImage::Format_RGB888);
  // Only shrinks; a frame already within 100 x 80 is drawn at its own size. Example: a 1920 x 1080
  // frame becomes 100 x 56 and is drawn at y = 12.
  if (src.width() > kThumbnailWidth || src.height() > kThumbnailHeight)
    src = src.scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter p(&thumb);
  p.drawImage((kThumbnailWidth - src.width()) / 2, (kThumbnailHeight - src.height()) / 2, src);
  return thumb;
}

bool ProbeFile(TFFDecoder& decoder, const QString& path, TList_item& item) {
  // The guard closes the decoder's file on every return, the early false ones included.
  struct Closer {
    TFFDecoder& d;
    ~Closer() { d.CloseFile(); }
  } closer{decoder};

  if (!decoder.LoadFile(path)) return false;
  if (!decoder.Decode(-1)) return false;
  const InfoText::ProbeText text = InfoText::ReadProbeText(decoder.FileInfoText());
  // A still picture is rejected before any field of item is touched.
  if (text.DurationTwelve == QLatin1String(InfoText::kSingleFrameDuration)) return false;

  TFFDecoder::AudioStreamInfo audio;
  decoder.GetAudioStreamInfo(audio);
  TFFDecoder::VideoStreamInfo video;
  decoder.GetVideoStreamInfo(video);

  // Resets item so that nothing from its earlier contents survives.
  item = TList_item{};
  item.Channels = audio.Channels;
  item.FullPath = path;
  item.Selected = false;
  item.ForcedFormat = decoder.ForcedFormat();
  // Keeps the HH:MM:SS part of HH:MM:SS.mmm.
  item.DurationText = text.DurationTwelve.left(8);
  item.SizeText = text.SizeText;
  item.VideoCodec = text.VideoCodec;
  item.AudioCodec = text.AudioCodec;
  item.Width = video.Width;
  item.Height = video.Height;
  // Negative (unknown) rates are stored as 0.
  item.FrameRateNum = std::max(0, video.FrameRateNum);
  item.FrameRateDen = std::max(0, video.FrameRateDen);
  item.SampleRate = std::max(0, audio.SampleRate);
  item.Duration = decoder.GetFileStreamInfo();
  // Duration is in microseconds; 60,000,000 seeks to 6,000,000, and the thumbnail frame is decoded
  // from there.
  decoder.Seek(std::llround(static_cast<double>(item.Duration) * 0.1));
  item.VideoKbps = InfoText::VideoKbpsText(text.BitrateKbps, video.BitRate);
  item.AudioKbps = InfoText::AudioKbpsText(audio.BitRate);

  QImage frame;
  // A failed grab leaves Thumbnail null, but the probe still succeeds.
  if (decoder.Decode(-1) && decoder.CopyToBitmap(frame)) item.Thumbnail = MakeThumbnail(frame);
  return true;
}
