// Driver for transcode_bench.sh: makes the 720p input and runs one transcode with TFFEncoder.
//   bench_transcode make OUT SECONDS        H.264 + AAC 1280x720 25 fps from lavfi sources
//   bench_transcode run IN OUT MODE         MODE: plain | hook (reads every pixel) | copy
// Prints the wall time of the run in seconds; exits non-zero when the task failed.

#include "media/FFEncoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>
#include <cstring>

namespace {

int Run(TFFEncoder& enc) {
  QEventLoop loop;
  bool failed = false;
  enc.OnTerminate = [&](const TTerminateInfo& t) {
    if (t.Exception) {
      std::fprintf(stderr, "%s\n", qPrintable(t.ExceptionMsg));
      failed = true;
    }
    if (t.TaskIndex == -1) loop.quit();
  };
  QElapsedTimer timer;
  timer.start();
  if (!enc.StartTask(1)) return 2;
  loop.exec();
  std::printf("%.3f\n", timer.nsecsElapsed() / 1e9);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TFFEncoder enc;
  volatile uint32_t sink = 0;
  if (argc == 4 && !std::strcmp(argv[1], "make")) {
    const QString graph =
        QStringLiteral(
            "testsrc2=size=1280x720:rate=25:duration=%1[out0];"
            "sine=frequency=440:sample_rate=48000:duration=%1,aformat=channel_layouts=stereo[out1]")
            .arg(argv[3]);
    TOutputOptions out;
    out.FileName = argv[2];
    out.Options = " -c:v libx264 -b:v 4000k -c:a aac -b:a 128k";
    if (enc.AddTask(graph, {QString(), " -f lavfi"}) < 0 || enc.SetOutput(0, argv[2], out) < 0) {
      std::fprintf(stderr, "%s\n", qPrintable(enc.LastError()));
      return 2;
    }
    return Run(enc);
  }
  if (argc == 5 && !std::strcmp(argv[1], "run")) {
    const QString mode = argv[4];
    TOutputOptions out;
    out.FileName = argv[3];
    out.Options = mode == "copy" ? " -c:v copy -c:a copy" : " -c:v libx264 -b:v 2000k -c:a aac -b:a 128k";
    out.VideoInputHook = mode == "hook";
    out.Creation = OutputCreation::Replace;  // every round writes the same name again, like "ffmpeg -y"
    enc.OnVideoInputHook = [&sink](VideoHookInfo& h) {
      const QImage& img = *h.Bitmap;
      const int w = img.width(), ht = img.height();
      uint32_t sum = 0;
      for (int y = 0; y < ht; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) sum += row[x];
      }
      sink = sink + sum;
    };
    if (enc.AddTask(argv[2]) < 0 || enc.SetOutput(0, argv[3], out) < 0) {
      std::fprintf(stderr, "%s\n", qPrintable(enc.LastError()));
      return 2;
    }
    return Run(enc);
  }
  std::fprintf(stderr, "usage: bench_transcode make OUT SECONDS | run IN OUT plain|hook|copy\n");
  return 2;
}
