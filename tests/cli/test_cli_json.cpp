// The JSON of probe, info, options and run against the documented schema: every line the tool
// writes is checked with docs/cli-json.schema.json, and every key it uses is in docs/cli-json.md.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <set>

#include "cli/CliProcess.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

// Prefixes the compile-time SW_SOURCE_DIR literal with a slash, so the checker script, schema and
// docs are read from the source tree wherever the test binary runs.
QString Source(const QString& relative) {
  return QStringLiteral(SW_SOURCE_DIR "/") + relative;
}

// Runs the schema checker on a JSON Lines file; its exit code and what it said.
std::pair<int, QString> CheckLines(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("python3"),
          {Source("scripts/check-json-schema.py"), "--lines", Source("docs/cli-json.schema.json"), file});
  // -1 is returned for a run that outlasts 60 s, which keeps it apart from the checker's own exit
  // codes; stdout and stderr are joined so a failure message shows both.
  if (!p.waitForFinished(60000)) return {-1, QStringLiteral("timed out")};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Returns the path whether or not the file could be opened, so it can be passed inline as an
// argument; a failed open or write is not reported here.
QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

// Gathers key names from every nesting level into one flat set, descending only into object values
// and never into arrays. The object under a key named "lists" adds its own key but not its inner
// keys, so those are never looked up in the documentation.
void CollectKeys(const QJsonObject& o, std::set<QString>& keys) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    keys.insert(it.key());
    if (it.value().isObject() && it.key() != QLatin1String("lists")) CollectKeys(it.value().toObject(), keys);
  }
}

TEST(CliJson, EveryLineOfEveryCommandFollowsTheSchema) {
  EnsureTestApp();
  TestDir work;
  TestClipRecipe sound;
  sound.width = 98;
  sound.height = 66;
  sound.seconds = 0.5;
  ASSERT_EQ(MakeTestClip(work.file("sound.mp4"), sound), "");
  TestClipRecipe silent = sound;
  silent.withAudio = false;
  ASSERT_EQ(MakeTestClip(work.file("silent.mkv"), silent), "");
  WriteFile(work.file("notes.mp4"), "not a video");
  TestClipRecipe longer = silent;
  longer.seconds = 2;
  ASSERT_EQ(MakeTestClip(work.file("long.mkv"), longer), "");
  // The truncated copy is cut from a 2 s clip, so it is a damaged input for the run.
  ASSERT_TRUE(CutFile(work.file("long.mkv"), work.file("cut.mkv"), 0.4));
  const QStringList inputs = {work.file("sound.mp4"), work.file("silent.mkv"), work.file("notes.mp4"),
                              work.file("cut.mkv")};

  // Order matters: results[6] is the run without JSON progress, used below for the statuses; the
  // validate call passes one good project and one file holding only "{".
  const std::vector<CliResult> results = {
      RunCliProcess(QStringList{"probe", "--thumbnails", work.file("thumbs")} + inputs +
                    QStringList{work.path()}),
      RunCliProcess({"info", work.file("sound.mp4")}),
      RunCliProcess({"info", work.file("silent.mkv")}),
      RunCliProcess(QStringList{"options", "-f", "mkv", "-y"} + inputs),
      RunCliProcess({"options", "--list-choices", "-f", "3gp"}),
      RunCliProcess(QStringList{"run", "--progress=json", "-f", "mp4", "-o", work.file("out")} + inputs),
      RunCliProcess(QStringList{"run", "-f", "mp4", "-o", work.file("out")} + inputs),
      RunCliProcess({"validate", QCoreApplication::applicationDirPath() + "/demo/demo.stampwise",
                     WriteFile(work.file("broken.stampwise"), "{")}),
  };
  QByteArray all;
  std::set<QString> keys, types;
  for (const CliResult& r : results) {
    // Commands given bad inputs may exit 1, so only exit code 2 is ruled out; every command must
    // also write something to stdout.
    EXPECT_NE(r.exitCode, 2) << r.err.toStdString();
    EXPECT_FALSE(r.out.isEmpty()) << r.err.toStdString();
    for (const QJsonObject& o : r.json) {
      CollectKeys(o, keys);
      types.insert(o["type"].toString());
    }
    // Outputs are joined without separators, so each command's stdout must end with a newline or
    // two records would share a line.
    all += r.out.toUtf8();
  }
  const QString lines = WriteFile(work.file("all.jsonl"), all);
  const auto [code, said] = CheckLines(lines);
  EXPECT_EQ(code, 0) << said.toStdString();
  EXPECT_TRUE(said.contains("documents valid")) << said.toStdString();
  // Set equality: a type missing from the outputs and an unexpected extra type both fail.
  EXPECT_EQ(types, (std::set<QString>{"video", "refused", "info", "plan", "choices", "task", "run",
                                      "taskStarted", "progress", "summary", "validation"}));

  // Every key the tool wrote is documented.
  QFile doc(Source("docs/cli-json.md"));
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(doc.readAll());
  // A key counts as documented only in backticks, e.g. frameRate must appear as `frameRate`; a
  // bare mention is not enough.
  for (const QString& key : keys) EXPECT_TRUE(text.contains('`' + key + '`')) << key.toStdString();

  // Statuses of the run as documented: finished, failed (the cut file), skipped (the text file).
  std::set<QString> statuses;
  // A record without "status" would add an empty string and break the equality, so this also
  // requires every stdout line of this run to be a task record.
  for (const QJsonObject& o : results[6].json) statuses.insert(o["status"].toString());
  EXPECT_EQ(statuses, (std::set<QString>{"finished", "failed", "skipped"}));
}

// The checker finds what breaks the schema, so a passing check means something.
TEST(CliJson, TheCheckerRefusesLinesThatBreakTheSchema) {
  TestDir work;
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {R"({"type":"task","schema":1,"input":"a","output":null,"status":"done","reason":"x","notes":[]})",
       "status"},
      {R"({"type":"task","schema":1,"input":"a","output":null,"status":"failed","notes":[]})", "reason"},
      {R"({"type":"video","schema":1,"file":"a","name":"a","duration":"12","size":1,"width":1,"height":1,
           "frameRate":25,"videoCodec":"h264","videoBitrate":null,"audio":null})",
       "duration"},
      {R"({"type":"info","schema":2})", "schema"},
      {R"({"type":"refused","schema":1,"file":"a","reason":"x","Edit1":"a"})", "Edit1"},
      {R"({"type":"summary","schema":1,"finished":1,"failed":0,"stopped":0,"skipped":0,"partialOutputs":[],
           "started":"yesterday","ended":"2024-01-01T00:00:00.000Z","seconds":1})",
       "started"},
  };
  // All in one file, one line each: every line is reported, by its number.
  QByteArray lines;
  // The raw strings span several lines; newlines become spaces so that case i is line i + 1 of the
  // file.
  for (const Case& c : cases) lines += QByteArray(c.line).replace('\n', ' ') + '\n';
  const auto [code, said] = CheckLines(WriteFile(work.file("bad.jsonl"), lines));
  // Exit code 1 here means the checker ran and found invalid lines.
  EXPECT_EQ(code, 1) << said.toStdString();
  const QStringList reported = said.split('\n');
  for (size_t i = 0; i < std::size(cases); ++i) {
    const QString prefix = QStringLiteral("bad.jsonl:%1: ").arg(i + 1);
    bool found = false;
    // A case passes only when one report line carries both its 1-based line prefix, e.g.
    // "bad.jsonl:4: ", and the name of the field it breaks, e.g. "schema".
    for (const QString& r : reported)
      found |= r.contains(prefix) && r.contains(QString::fromLatin1(cases[i].says));
    EXPECT_TRUE(found) << cases[i].line << "\n" << said.toStdString();
  }
}

}  // namespace
