#pragma once

// TFFDecoder: probes a media file and grabs its video frames one at a time as 32-bit pictures.
// Used by the file list (probing and thumbnails), the information dialog, the editor previews and
// the effect dialog. One object handles one file at a time; it is not thread-safe (one thread
// drives it). The input file is only ever read.

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class TFFDecoder {
 public:
  struct VideoStreamInfo {
    int Width = -1, Height = -1;
    int64_t BitRate = -1;  // bit/s, -1 when unknown
    int FrameRateNum = -1, FrameRateDen = -1;
  };
  struct AudioStreamInfo {
    int64_t BitRate = -1;  // bit/s
    int Channels = -1;
    int SampleRate = -1;  // Hz
  };

  TFFDecoder();
  ~TFFDecoder();
  TFFDecoder(const TFFDecoder&) = delete;
  TFFDecoder& operator=(const TFFDecoder&) = delete;

  // Opens a file (or, with a forced format such as "lavfi", any input that demuxer accepts).
  // An empty format name probes. Closes any previous file first. False on any failure; the reason
  // is in LastError().
  bool LoadFile(const QString& fileName, const QString& formatName = {});
  // The format name the last LoadFile was given (empty when it probed).
  QString ForcedFormat() const;

  // The default video stream is the best one that is not an attached picture (cover art): a
  // music file with album art has no video.
  // Decodes the next frame of a video stream (-1 = the default video stream). True when a frame
  // was decoded; false at the end of the file, on an error or when there is no such video stream.
  bool Decode(int stream = -1);
  // Positions the file so that the next Decode delivers the frame at (or just after the key frame
  // before) timeUs, microseconds from the file start. Clears EndOfFile.
  bool Seek(int64_t timeUs);

  int BitsPixel() const { return 32; }
  // The last decoded frame as a Format_RGB32 picture of the frame's size; false while there is
  // none. The picture's rows are padded for the scaler (bytesPerLine() may exceed width * 4);
  // passing the same picture again reuses its memory unless it was shared meanwhile.
  bool CopyToBitmap(QImage& bitmap);
  // The last decoded frame scaled to size (averaging the pixels each one covers) as a
  // Format_RGB32 picture, in one pass from the decoder's own format: a small preview of a large
  // frame without converting the whole frame first. Padding and reuse as above; false while
  // there is no frame or for an empty size.
  bool CopyToBitmap(QImage& bitmap, QSize size);
  // The size of the last decoded frame; empty while there is none.
  QSize FrameSize() const;
  // Presentation time of the last decoded frame in microseconds from the file start; negative
  // while no frame is available.
  int64_t FrameTime() const;
  // True once decoding has run past the last frame.
  bool EndOfFile() const;

  // Lines ending with "\r": "File Name: ...", "Duration: HH:MM:SS.mmm, start: ..., bitrate: N kb/s",
  // "File Size: ...", and one "Stream #0:i: Video: codec ..., " / "Audio: codec ..., " line per
  // stream. Empty while no file is open.
  QString FileInfoText() const;
  // Duration of the file in microseconds (0 when unknown or no file is open).
  int64_t GetFileStreamInfo() const;
  // Facts of the default video / audio stream; each value -1 when unknown or no such stream.
  // False when the stream does not exist.
  bool GetVideoStreamInfo(VideoStreamInfo& info) const;
  bool GetAudioStreamInfo(AudioStreamInfo& info) const;

  // Releases the file. Safe to call at any time.
  void CloseFile();
  bool IsOpen() const;
  QString FileName() const;
  // Text of the latest failure, with the file and the library's reason.
  QString LastError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
