// Wall time of a whole run, ours against the ffmpeg program, on one generated input (720p H.264 +
// AAC; 20 s unless SW_BENCH_SECONDS says otherwise). Each benchmark iteration runs one pair A B
// (ours, then ffmpeg) and the reported figure is the median of the per-pair ratios ours / ffmpeg.
// Run with --benchmark_repetitions=1; the iteration count is fixed at 5 pairs.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "batch/FramePainter.h"
#include "effects/Effects.h"
#include "layers/LayerList.h"
#include "layers/ProjectFile.h"
#include "media/FFEncoder.h"

namespace {

// A function-local static, made on the first call and removed at exit; the input, logo, project
// and every output of this file live in it, so later runs reuse the same names.
QTemporaryDir& Work() {
  static QTemporaryDir dir;
  return dir;
}

// qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so "abc", "0" or "-5"
// all give 20.
int Seconds() {
  const int s = qEnvironmentVariableIntValue("SW_BENCH_SECONDS");
  return s > 0 ? s : 20;
}

// Runs queued tasks to their end; false on any failure.
// Waits in an event loop, as the program does: a loop polling processEvents would spin the
// main thread and take a core away from the encoder.
bool RunAll(TFFEncoder& enc, QString* error) {
  QEventLoop loop;
  bool failed = false;
  // Any call carrying an exception marks the run failed and keeps its message; only the call with
  // TaskIndex -1 quits the loop, so calls for other task indexes leave it running.
  enc.OnTerminate = [&](const TTerminateInfo& info) {
    if (info.Exception) {
      failed = true;
      if (error) *error = info.ExceptionMsg;
    }
    if (info.TaskIndex == -1) loop.quit();
  };
  if (!enc.StartTask(1)) return false;
  loop.exec();
  enc.ClearTasks();
  return !failed;
}

// Builds one task with one output and runs it; when adding the task or setting its output fails,
// error gets LastError and nothing runs.
bool Encode(const QString& input, const QString& inputOptions, const QString& output, const QString& options,
            std::function<void(VideoHookInfo&)> hook = {}, QString* error = nullptr) {
  TFFEncoder enc;
  const int t = enc.AddTask(input, {input, inputOptions});
  if (t < 0) {
    if (error) *error = enc.LastError();
    return false;
  }
  TOutputOptions out;
  out.FileName = output;
  out.Options = options;
  // An empty hook sets this false, so the plain, null and copy runs get no per-frame call.
  out.VideoInputHook = static_cast<bool>(hook);
  // Every round writes the same name again, as "ffmpeg -y" does.
  out.Creation = OutputCreation::Replace;
  if (enc.SetOutput(t, output, out) < 0) {
    if (error) *error = enc.LastError();
    return false;
  }
  // Moved in after SetOutput, so the hook is in place before RunAll starts the task.
  enc.OnVideoInputHook = std::move(hook);
  return RunAll(enc, error);
}

// Made once and cached in the static: the first call, whichever benchmark makes it, encodes the
// input; later calls only return the path.
const QString& Input() {
  static QString path;
  if (path.isEmpty()) {
    path = Work().filePath("input.mp4");
    // Two lavfi sources labelled out0 and out1, both lasting Seconds(); at 20 s that is 500 frames
    // at rate 25.
    const QString graph =
        QStringLiteral(
            "testsrc2=size=1280x720:rate=25:duration=%1[out0];"
            "sine=frequency=440:sample_rate=44100:duration=%1,aformat=channel_layouts=stereo[out1]")
            .arg(Seconds());
    QString error;
    // No pair can run without the input, so a failure ends the program.
    if (!Encode(graph, " -f lavfi", path, " -c:v libx264 -b:v 4000k -c:a aac -b:a 128k", {}, &error))
      qFatal("cannot make the bench input: %s", qPrintable(error));
  }
  return path;
}

// The project of benchmark (2): a shadowed text, a 300x120 logo, a second logo turning 0..360
// degrees over the clip, with brightness, saturation and blur 2.
std::unique_ptr<LayerList> WatermarkProject() {
  // A 300x120 transparent picture with a half-opaque rounded rectangle, saved to logo.png in
  // Work(); FfFilters reads the same file through movie=.
  const QString logo = Work().filePath("logo.png");
  QImage img(300, 120, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setBrush(QColor(30, 144, 255, 200));
  p.drawRoundedRect(QRectF(2, 2, 296, 116), 20, 20);
  p.end();
  img.save(logo);
  // The last rotation key's time is Seconds() times 1000000, so 20000000 at 20 s; the first key is
  // at 0.
  const QString json = QStringLiteral(R"({"format": "Stampwise project", "version": 1, "layers": [
    {"kind": "text", "lines": ["Stampwise benchmark"], "state": {"FontSize": 48, "Shadow": 1, "PosX": 5, "PosY": 5}},
    {"kind": "picture", "FileName": "logo.png", "state": {"PosX": 70, "PosY": 5}},
    {"kind": "picture", "FileName": "logo.png", "state": {"PosX": 40, "PosY": 60},
     "keys": [{"KeyTime": 0, "Rotation": 0}, {"KeyTime": %1, "Rotation": 360}]}]})")
                           .arg(static_cast<qint64>(Seconds()) * 1000000);
  const QString path = Work().filePath("bench.swp");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(json.toUtf8());
  f.close();
  Project project;
  QString error;
  QStringList warnings;
  if (!LoadProject(path, project, &error, &warnings)) qFatal("bench project: %s", qPrintable(error));
  // Only the loaded layers are kept; they feed MakeVideoHook in the watermark benchmarks.
  return std::make_unique<LayerList>(std::move(project.Layers));
}

// A run that returns false ends the program through qFatal, so a failed run's time never reaches
// the counters.
double Wall(const std::function<bool()>& run) {
  QElapsedTimer t;
  t.start();
  if (!run()) qFatal("a benchmark run failed");
  return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Errors go to this program's stderr; -nostdin keeps ffmpeg from reading the terminal, -y lets it
// overwrite the shared output, and only a run that finishes with exit code 0 counts.
bool Ffmpeg(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y"} + args);
  return p.waitForFinished(-1) && p.exitCode() == 0;
}

// One pair per iteration; the median ratio and both medians go into the counters.
void Pairs(benchmark::State& state, const std::function<bool()>& ours, const std::function<bool()>& theirs) {
  std::vector<double> ratios, a, b;
  for (auto _ : state) {
    const double ta = Wall(ours);
    const double tb = Wall(theirs);
    a.push_back(ta);
    b.push_back(tb);
    ratios.push_back(ta / tb);
    // With UseManualTime the reported time is ours alone; ffmpeg's time shows only in the ffmpeg_s
    // counter and the ratio.
    state.SetIterationTime(ta);
  }
  // Odd counts take the middle value and even counts average the two middle ones, and empty gives
  // 0; ratios {0.9, 1.3, 1.0, 1.1, 0.95} sort to a median of 1.0.
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
  };
  state.counters["ratio_median"] = median(ratios);
  state.counters["ours_s"] = median(a);
  state.counters["ffmpeg_s"] = median(b);
}

// The same codecs and bit rates as kFfEncode, so both sides of a pair encode to the same settings.
const QString kEncode = " -c:v libx264 -b:v 2000k -c:a aac -b:a 128k";
const QStringList kFfEncode = {"-c:v", "libx264", "-b:v", "2000k", "-c:a", "aac", "-b:a", "128k"};

// The watermark graph ffmpeg runs: the logo split in two, one copy turned by 2*PI*t/Seconds() (a
// full turn at 20 s), shadowed text, both logos overlaid, then eq and a blur of 2.
QString FfFilters() {
  return QStringLiteral(
             "movie=%1,split[l1][l2];[l2]rotate=a=2*PI*t/%2:c=none:ow=rotw(iw):oh=roth(ih)[r];"
             "[0:v]drawtext=fontfile=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf:"
             "text='Stampwise benchmark':fontsize=48:fontcolor=red:shadowx=2:shadowy=2:x=64:y=36[t];"
             "[t][l1]overlay=896:36[o1];[o1][r]overlay=512:432,eq=brightness=0.08:saturation=1.3,boxblur=2")
      .arg(Work().filePath("logo.png"))
      .arg(Seconds());
}

// Resets first so no earlier effect values carry into the watermark runs.
void SetEffects() {
  ResetEffects();
  EffBrightness = 20;
  EffSaturation = 80;
  EffBlur = 2;
}

void BM_PlainReencode(benchmark::State& state) {
  const QString out = Work().filePath("plain.mp4");
  Pairs(
      state, [&] { return Encode(Input(), {}, out, kEncode); },
      [&] {
        return Ffmpeg(QStringList{"-i", Input()} + kFfEncode + QStringList{out});
      });
}

void BM_Watermark(benchmark::State& state) {
  auto layers = WatermarkProject();
  SetEffects();
  const QString out = Work().filePath("mark.mp4");
  Pairs(
      state, [&] { return Encode(Input(), {}, out, kEncode, MakeVideoHook(*layers)); },
      [&] {
        return Ffmpeg(QStringList{"-i", Input(), "-filter_complex", FfFilters()} + kFfEncode +
                      QStringList{out});
      });
  // Put back to the reset state so the benchmarks after this one run without these effects.
  ResetEffects();
}

// Both sides write to the null format with "-" as the name, so no file is written.
void BM_NullPlain(benchmark::State& state) {
  Pairs(
      state, [&] { return Encode(Input(), {}, "-", " -f null"); },
      [&] {
        return Ffmpeg({"-i", Input(), "-f", "null", "-"});
      });
}

void BM_NullWatermark(benchmark::State& state) {
  auto layers = WatermarkProject();
  SetEffects();
  Pairs(
      state, [&] { return Encode(Input(), {}, "-", " -f null", MakeVideoHook(*layers)); },
      [&] {
        return Ffmpeg({"-i", Input(), "-filter_complex", FfFilters(), "-f", "null", "-"});
      });
  ResetEffects();
}

// Both sides copy the streams without decoding or encoding them.
void BM_StreamCopy(benchmark::State& state) {
  const QString out = Work().filePath("copy.mp4");
  Pairs(
      state, [&] { return Encode(Input(), {}, out, " -c:v copy -c:a copy"); },
      [&] {
        return Ffmpeg({"-i", Input(), "-c", "copy", out});
      });
}

// Five pairs per benchmark, with the reported time taken from SetIterationTime.
BENCHMARK(BM_PlainReencode)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Watermark)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_NullPlain)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_NullWatermark)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_StreamCopy)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Defaults to the offscreen platform unless one is set, so the benchmarks run without a display;
  // the QGuiApplication below is there for the font text rendering.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  EffectsStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
