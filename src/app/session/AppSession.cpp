/*
 * Wires the session's members together, then carries out the design operations and the steps of a
 * run. The constructor points the file list at the ListView adapter, which stops the player before
 * forwarding each event, and gives the run its video hook built over the layer list. A run goes
 * PrepareRun, then StartRun, which either resumes or calls QueueRun and then run_.Start.
 * PlanOutputs and QueueRun both build each entry through buildEntry with one shared OutputNames
 * seeded with the inputs, so a plan shows the same names a run would use.
 */
#include "app/session/AppSession.h"

#include <QFileInfo>

#include <algorithm>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "batch/FramePainter.h"
#include "batch/RunMath.h"
#include "effects/Effects.h"
#include "layers/ProjectFile.h"
#include "output/OutputNames.h"
#include "output/OutputSource.h"

namespace {

// What the option builder needs of a file list entry.
OutputSource SourceOf(const TList_item& it) {
  // Only these fields of the entry reach the option builder; a field not copied here has no effect
  // on the output options.
  OutputSource s;
  s.FullPath = it.FullPath;
  s.ForcedFormat = it.ForcedFormat;
  s.VideoKbps = it.VideoKbps;
  s.AudioKbps = it.AudioKbps;
  s.Width = it.Width;
  s.Height = it.Height;
  s.FrameRateNum = it.FrameRateNum;
  s.FrameRateDen = it.FrameRateDen;
  s.Channels = it.Channels;
  s.SampleRate = it.SampleRate;
  s.AudioCodec = it.AudioCodec;
  s.VideoCodec = it.VideoCodec;
  return s;
}

}  // namespace

// files_ takes decoder_ and the address of listView_, and playerController_ takes player_ and
// layers_. All of these are declared earlier, so they are already built when they are handed over.
AppSession::AppSession()
    : files_(decoder_, &listView_),
      choices_(DefaultOutputChoices()),
      playerController_(player_, &layers_),
      encoderController_(encoder_),
      run_(encoderController_, nullptr) {
  // The adapter's player pointer is set only after construction; until then ListView's null checks
  // skip the stop.
  listView_.player = &playerController_;
  // The engine calls the hook only for tasks whose output has VideoInputHook set.
  run_.SetVideoHook(MakeVideoHook(layers_));
}

AppSession::~AppSession() {
  // The members go in reverse order; detach the list's view first so that freeing the list
  // tells nobody.
  files_.SetView(nullptr);
}

// ---- file list view ---------------------------------------------------------------------------

void AppSession::ListView::FileListChanged() {
  if (target) target->FileListChanged();
}
void AppSession::ListView::ShowTips(const QString& text) {
  if (target) target->ShowTips(text);
}
void AppSession::ListView::EntriesAvailable() {
  // The preview is stopped before the target hears of the change, so the view reacts to a stopped
  // player.
  if (player) player->Stop();
  if (target) target->EntriesAvailable();
}
void AppSession::ListView::SelectionChanged(int index) {
  if (player) player->Stop();
  if (target) target->SelectionChanged(index);
}
void AppSession::ListView::ListEmptied(bool byClear) {
  if (player) player->Stop();
  if (target) target->ListEmptied(byClear);
}
void AppSession::ListView::Beep() {
  if (target) target->Beep();
}

// ---- design -----------------------------------------------------------------------------------

void AppSession::NewProject() {
  // The player is stopped, waiting, before the layers are disposed, because it paints them. The
  // undo history is cleared first because its steps point at those layers, and SelLayer -1 leaves
  // no layer selected.
  playerController_.StopAndWait();
  layerEdits_.Clear();
  editorState_.SelLayer = -1;
  layers_.DisposeAll();
  ResetEffects();
  choices_ = DefaultOutputChoices();
}

// Every step parses into locals first: project, effects and choices. Session members are touched
// only after all steps have succeeded, which is what keeps a failed load from changing anything.
bool AppSession::LoadProject(const QString& path, QString* error, QStringList* warnings) {
  QString why;
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!QFileInfo(path).isFile()) return fail(path + QStringLiteral(": the project file cannot be found."));
  Project project;
  QStringList found;
  if (!::LoadProject(path, project, &why, &found))
    return fail(why.contains(path) ? why : path + QStringLiteral(": ") + why);
  EffectSettings effects;
  if (!EffectSettings::FromJson(project.effects, effects, &why, &found))
    return fail(path + QStringLiteral(": effects: ") + why);
  OutputChoices choices = DefaultOutputChoices();
  // An absent or empty output object keeps the defaults. Otherwise ChoicesFromJson starts from
  // DefaultOutputChoices, so missing keys keep their default values.
  if (!project.output.isEmpty() &&
      !ChoicesFromJson(project.output, DefaultOutputChoices(), &choices, &why, &found))
    return fail(path + QStringLiteral(": The project's output settings: ") + why);

  // Nothing may paint the old layers while they go.
  playerController_.StopAndWait();
  layerEdits_.Clear();
  editorState_.SelLayer = -1;
  layers_ = std::move(project.Layers);
  // The effects become process-wide only here, after every check has passed.
  effects.MakeCurrent();
  choices_ = choices;
  if (warnings) *warnings = found;
  return true;
}

bool AppSession::SaveProject(const QString& path, QString* error) const {
  return ::SaveProject(layers_, Effects().ToJson(), ChoicesToJson(choices_), path, error);
}

QByteArray AppSession::DesignFingerprint() const {
  return DesignJson(layers_, Effects().ToJson(), ChoicesToJson(choices_)).toJson(QJsonDocument::Compact);
}

// ---- run --------------------------------------------------------------------------------------

bool AppSession::HasChanges() const {
  // Any layer in the list counts, whatever its state, as does any non-zero effect.
  return !layers_.IsEmpty() || !Effects().AllZero();
}

bool AppSession::LayerFlag() const {
  return NeedsVideoHook(layers_);
}

QStringList AppSession::inputs() const {
  QStringList list;
  // The inputs' full paths in list order; OutputNames is seeded with them so that no output is
  // given an input's name.
  for (int i = 0; i < files_.Count(); ++i) list << files_.Item(i).FullPath;
  return list;
}

BuiltOptions AppSession::buildEntry(int index, OutputNames& names, bool layerFlag) const {
  OptionEnvironment env = OptionEnvironment::System();
  // The lambdas capture names by reference and are used only within this call. With overwrite on,
  // only names reserved by this run count as taken (TakenByRun); otherwise the wider Taken test
  // applies.
  if (overwrite_)
    env.FileExists = [&names](const QString& name) { return names.TakenByRun(name); };
  else
    env.FileExists = [&names](const QString& name) { return names.Taken(name); };
  BuiltOptions built = BuildOutputOptions(choices_, SourceOf(files_.Item(index)), layerFlag, {}, env);
  // A name is reserved only for a successful build, so the next entry avoids it and a failed entry
  // holds no name.
  if (built.Ok) names.Reserve(built.OutputName);
  // Replace is set after the name is chosen, so an output may reuse an existing file's name but
  // still never one reserved by an earlier entry.
  if (built.Ok && overwrite_) built.Output.Creation = OutputCreation::Replace;
  return built;
}

std::vector<BuiltOptions> AppSession::PlanOutputs() const {
  OutputNames names(inputs());
  const bool layerFlag = LayerFlag();
  std::vector<BuiltOptions> plan;
  plan.reserve(static_cast<size_t>(files_.Count()));
  // One OutputNames serves the whole loop, so entries are made unique against each other in list
  // order, just as QueueRun does.
  for (int i = 0; i < files_.Count(); ++i) plan.push_back(buildEntry(i, names, layerFlag));
  return plan;
}

void AppSession::PrepareRun() {
  playerController_.StopAndWait();
  // The film texture is rewound only after the player has fully stopped, so the run begins at the
  // start of the clip.
  RewindFilmTexture();
  run_.SetThreadPriority(SettingsStore().ThreadMode());
  run_.SetAfterDone(afterDone_);
  run_.Open(files_.Count());
}

RunStart AppSession::StartRun() {
  // A busy encoder means a paused run: it is resumed, and nothing is queued again.
  if (encoderController_.Working()) {
    run_.Resume();
    return RunStart::Resumed;
  }
  const RunStart queued = QueueRun();
  // NoFolder or NotQueued is returned as is, and Start is never called.
  if (queued != RunStart::Queued) return queued;
  return run_.Start() ? RunStart::Started : RunStart::NotStarted;
}

RunStart AppSession::QueueRun() {
  // The default output folder of an installed copy is made when first needed.
  if (choices_.ToNewFolder && !ProgramPaths::MakeDefaultFolder(choices_.Folder)) {
    if (BatchView* view = run_.View()) view->ShowTips(QString::fromLatin1(RunMath::kNoFolder));
    return RunStart::NoFolder;
  }
  OutputNames names(inputs());
  const bool layerFlag = LayerFlag();
  // The lambda captures names by reference, so each entry queued through it reserves its name
  // against those built after it.
  const auto build = [&](int i, QString& error) -> std::optional<QueuedTask> {
    const BuiltOptions b = buildEntry(i, names, layerFlag);
    if (!b.Ok) {
      error = b.Error;
      return std::nullopt;
    }
    return QueuedTask{b.Input, b.Output};
  };
  return run_.Queue(files_.Count(), build) ? RunStart::Queued : RunStart::NotQueued;
}

void AppSession::SetAfterDone(int choice) {
  // Out-of-range choices are clamped, not rejected: 9 becomes 5 and -1 becomes 0. The value is
  // kept here and also passed to run_; PrepareRun sends it again.
  afterDone_ = std::clamp(choice, 0, 5);
  run_.SetAfterDone(afterDone_);
}
