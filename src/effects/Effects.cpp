#include "effects/Effects.h"

#include "app/core/PendingEvents.h"
#include "app/core/ProgramPaths.h"
#include "effects/EffectRandom.h"
#include "effects/FrameFilters.h"
#include "layers/Compositing.h"
#include "layers/FastBmp.h"
#include "media/FFDecoder.h"

#include <algorithm>
#include <memory>
#include <mutex>

std::atomic<int32_t> EffMirror{0};
std::atomic<int32_t> EffFlip{0};
std::atomic<int32_t> EffBrightness{0};
std::atomic<int32_t> EffContrast{0};
std::atomic<int32_t> EffSaturation{0};
std::atomic<int32_t> EffMosaic{0};
std::atomic<int32_t> EffBlur{0};
std::atomic<int32_t> EffSharpen{0};
std::atomic<int32_t> EffEmboss{0};
std::atomic<int32_t> EffNoise{0};
std::atomic<int32_t> EffOldFilm{0};

namespace {

// The old-film resources. Everything here is guarded by mutex.
struct OldFilmState {
  std::mutex mutex;
  std::vector<TOLDLine> lines;
  std::unique_ptr<TFFDecoder> FAVProbe;  // plays the film texture clip in a loop
  QString openError;                     // why the last clip could not be opened
  int64_t textureTime = -1;
  // The working copy of the frame, kept between calls so that a batch does not allocate (and
  // fault in) a frame-sized buffer for every frame.
  TFastBMP scratch;
};

OldFilmState& State() {
  static OldFilmState state;
  return state;
}

std::atomic<int> busyCount{0};
thread_local bool insideApply = false;

void RebuildLocked(OldFilmState& s, int count, int frameWidth) {
  s.lines.clear();
  for (int i = 0; i < count; ++i) s.lines.push_back(NewScratchLine(frameWidth, EffectRng()));
}

// Advances the texture clip by two decoded frames (the first result does not matter) and copies
// the second into picture. The clip loops at its end. A clip that yields no frame even after
// rewinding is given up for this frame instead of being retried forever.
bool NextTextureFrame(OldFilmState& s, QImage& picture) {
  if (!s.FAVProbe) return false;
  TFFDecoder& probe = *s.FAVProbe;
  probe.Decode();
  int rewinds = 0, failures = 0;
  while (!probe.Decode()) {
    if (probe.EndOfFile()) {
      if (++rewinds > 2) return false;
      probe.Seek(0);
    } else if (++failures > 16) {
      return false;
    }
  }
  s.textureTime = probe.FrameTime();
  return probe.CopyToBitmap(picture);
}

// Steps 2a-2e of the old-film effect: the frame with scratch lines, partly restored, multiplied
// with the texture clip when there is one.
TFastBMP OldFilmPicture(OldFilmState& s, const TFastBMP& frame24, int strength) {
  EffectRandom& rng = EffectRng();
  TFastBMP a(frame24);
  const int w = frame24.Width(), h = frame24.Height();
  // Settings may change without the dialog (project file, command line): keep one line per
  // strength step.
  if (static_cast<int>(s.lines.size()) != strength) RebuildLocked(s, strength, w);

  std::size_t kept = 0;
  int finished = 0;
  for (std::size_t i = 0; i < s.lines.size(); ++i) {
    s.lines[i].Draw(a);
    if (s.lines[i].Finished) {
      ++finished;
    } else {
      s.lines[kept++] = s.lines[i];
    }
  }
  s.lines.resize(kept);
  for (int i = 0; i < finished; ++i) s.lines.push_back(NewScratchLine(w, rng));

  // Bring back random bytes of the unscratched frame, which breaks the lines up like worn film.
  const int64_t n = static_cast<int64_t>(w) * h * 3;
  if (n > 0 && n <= INT32_MAX) {
    const int count = static_cast<int>((n - 1) / 3 + 1);
    const uint8_t* from = frame24.Bits();
    uint8_t* to = a.Bits();
    for (int i = 0; i < count; ++i) {
      const int pos = rng.Random(static_cast<int>(n));
      to[pos] = from[pos];
    }
  }

  QImage texture;
  if (!NextTextureFrame(s, texture) || texture.isNull()) return a;
  const TFastBMP source(texture);
  TFastBMP t(w, h);
  ResizeBilinear(source, t);
  TFastBMP d(w, h);
  if (!FilmMultiply(d, a, t, 255)) return a;
  return d;
}

class ApplyScope {
 public:
  ApplyScope() {
    insideApply = true;
    busyCount.fetch_add(1);
  }
  ~ApplyScope() {
    busyCount.fetch_sub(1);
    insideApply = false;
  }
  ApplyScope(const ApplyScope&) = delete;
  ApplyScope& operator=(const ApplyScope&) = delete;
};

}  // namespace

void ResetEffects() {
  EffectSettings().MakeCurrent();
}

bool EffectsAllZero() {
  return EffectSettings::Current().AllZero();
}

bool OpenFilmTexture(const QString& fileName, const QString& formatName, QString* error) {
  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  s.textureTime = -1;
  auto probe = std::make_unique<TFFDecoder>();
  if (!probe->LoadFile(fileName, formatName)) {
    s.openError =
        QStringLiteral("Cannot open the film texture clip %1: %2").arg(fileName, probe->LastError());
    if (error) *error = s.openError;
    s.FAVProbe.reset();
    return false;
  }
  probe->Seek(0);
  s.FAVProbe = std::move(probe);
  s.openError.clear();
  return true;
}

bool EffectsStartup(QString* error) {
  {
    OldFilmState& s = State();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
  }
  ResetEffects();
  return OpenFilmTexture(ProgramPaths::DataDir() + QStringLiteral("/oldfilm.dat"), {}, error);
}

bool FilmTextureLoaded() {
  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  return s.FAVProbe != nullptr;
}

bool CheckFilmTexture(QString* error) {
  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.FAVProbe) {
    if (error) *error = s.openError.isEmpty() ? QStringLiteral("No film texture clip is open") : s.openError;
    return false;
  }
  QImage picture;
  const bool gives = NextTextureFrame(s, picture) && !picture.isNull();
  s.FAVProbe->Seek(0);
  s.textureTime = -1;
  if (!gives && error)
    *error = QStringLiteral("The film texture clip %1 gives no picture").arg(s.FAVProbe->FileName());
  return gives;
}

void RewindFilmTexture() {
  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.FAVProbe) s.FAVProbe->Seek(0);
}

int64_t FilmTextureTime() {
  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  return s.textureTime;
}

void EffectsShutdown() {
  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  s.FAVProbe.reset();
  s.lines.clear();
  s.textureTime = -1;
  s.scratch = TFastBMP();
}

void RebuildScratchLines(int count, int frameWidth) {
  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  RebuildLocked(s, std::max(0, count), frameWidth);
}

std::vector<TOLDLine> ScratchLines() {
  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  return s.lines;
}

bool EffectsBusy() {
  return busyCount.load() > 0;
}

bool ApplyEffects(QImage& frame, ShowIn show, QImage* view) {
  if (frame.isNull() || insideApply) return false;
  if (show == ShowIn::Frame && frame.depth() != 32) return false;
  ApplyScope scope;
  LetPendingEventsRun();

  OldFilmState& s = State();
  std::lock_guard lock(s.mutex);
  const EffectSettings e = EffectSettings::Current();
  const auto v = [&e](EffectKind kind) { return e.Value(kind); };

  TFastBMP& w = s.scratch;
  w.LoadFromImage(frame);
  if (v(EffectKind::OldFilm) != 0) w = OldFilmPicture(s, w, v(EffectKind::OldFilm));

  EffectRandom& rng = EffectRng();
  if (v(EffectKind::Mirror) != 0) MirrorH(w);
  if (v(EffectKind::Flip) != 0) FlipV(w);
  if (v(EffectKind::Brightness) != 0) Brightness(w, v(EffectKind::Brightness));
  if (v(EffectKind::Contrast) != 0) Contrast(w, v(EffectKind::Contrast));
  if (v(EffectKind::Saturation) != 0) Saturation(w, 255 + v(EffectKind::Saturation));
  if (v(EffectKind::Mosaic) != 0) Mosaic(w, v(EffectKind::Mosaic), v(EffectKind::Mosaic));
  if (v(EffectKind::Blur) != 0) Blur(w, v(EffectKind::Blur));
  if (v(EffectKind::Sharpen) != 0) Sharpen(w, v(EffectKind::Sharpen));
  if (v(EffectKind::Emboss) != 0) Emboss(w);
  if (v(EffectKind::Noise) != 0) Noise(w, v(EffectKind::Noise), rng);
  if (v(EffectKind::OldFilm) != 0) Saturation(w, std::max(0, 255 - 25 * v(EffectKind::OldFilm)));

  if (show == ShowIn::Frame) {
    w.DrawTo(frame, 0, 0);
  } else if (view) {
    *view = w.ToImage();
  }
  return true;
}
