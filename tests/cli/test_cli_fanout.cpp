// A batch fanned out over many processes, as the README's recipes do it: GNU parallel on one
// machine and over "ssh" logins sharing a folder, and the Slurm job array script. Many runs write
// into one folder and one manifest at once; every output gets a name of its own and every task
// one whole manifest line.
//
// No cluster and no other machine is at hand here. The --sshlogin recipe runs with parallel's
// --ssh pointing at a stand-in that runs the command on this machine the way ssh would (the
// remote shell gets the words parallel quoted for it); the Slurm script runs as each array task
// would, with SLURM_ARRAY_TASK_ID set, without sbatch.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <set>

#include "cli/CliProcess.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

QString Source(const QString& relative) {
  return QStringLiteral(SW_SOURCE_DIR "/") + relative;
}

class CliFanout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    TestClipRecipe tiny;
    tiny.width = 64;
    tiny.height = 48;
    tiny.seconds = 0.4;
    tiny.withAudio = false;
    ASSERT_EQ(MakeTestClip(dir_->file("clip.mp4"), tiny), "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QString Clip() { return dir_->file("clip.mp4"); }

  // Twelve inputs in two folders, the same six names in each: "holiday 1.mp4" ... "holiday 6.mp4".
  static QStringList TwelveInputs(const TestDir& work) {
    QStringList inputs;
    for (const char* folder : {"north", "south"}) {
      QDir().mkpath(work.file(folder));
      for (int i = 1; i <= 6; ++i) {
        const QString name = work.file(QStringLiteral("%1/holiday %2.mp4").arg(QLatin1String(folder)).arg(i));
        QFile::copy(Clip(), name);
        inputs << name;
      }
    }
    return inputs;
  }

  // Runs a program to its end; its exit code and what it wrote to both streams.
  static std::pair<int, QString> Run(const QString& program, const QStringList& args,
                                     const QByteArray& input = {}, const QStringList& env = {}) {
    QProcess p;
    if (!env.isEmpty()) p.setEnvironment(QProcess::systemEnvironment() + env);
    p.start(program, args);
    if (!p.waitForStarted()) return {-1, program + QStringLiteral(" did not start")};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000)) {
      p.kill();
      p.waitForFinished();
      return {-1, QStringLiteral("timed out")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
  }

  // The folder's videos and its manifest: every line whole, one finished task each, every output
  // a file of its own that holds the watermarked video.
  static void ExpectDistinctOutputs(const QString& out, int count) {
    QStringList videos = QDir(out).entryList({"*.mkv", "*.mp4"}, QDir::Files);
    EXPECT_EQ(videos.size(), count) << videos.join('\n').toStdString();
    QFile manifest(out + "/manifest.jsonl");
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    std::set<QString> outputs;
    int tasks = 0;
    for (const QByteArray& line : lines) {
      if (line.isEmpty()) continue;
      ++tasks;
      QJsonParseError error;
      const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
      ASSERT_EQ(error.error, QJsonParseError::NoError) << "a torn line: " << line.toStdString();
      EXPECT_EQ(o["type"].toString(), "task");
      EXPECT_EQ(o["status"].toString(), "finished") << line.toStdString();
      EXPECT_FALSE(o["host"].toString().isEmpty());
      EXPECT_GT(o["pid"].toInt(), 0);
      outputs.insert(QFileInfo(o["output"].toString()).fileName());
    }
    EXPECT_EQ(tasks, count);
    EXPECT_EQ(int(outputs.size()), count) << "every task wrote a name of its own";
    for (const QString& v : videos) {
      EXPECT_TRUE(outputs.count(v)) << v.toStdString() << " is not in the manifest";
      const MediaProbe m = ProbeMedia(out + "/" + v, true);
      EXPECT_EQ(m.error, "") << v.toStdString();
      EXPECT_EQ(m.videoFrames, 10) << v.toStdString();
    }
  }

  static TestDir* dir_;
};
TestDir* CliFanout::dir_ = nullptr;

// The README's first recipe: names from find, four runs at a time into one folder.
TEST_F(CliFanout, GnuParallelOnOneMachineGivesEveryInputItsOwnOutput) {
  TestDir work;
  const QStringList inputs = TwelveInputs(work);
  const QString out = work.file("out");
  QByteArray names;
  for (const QString& in : inputs) names += QFile::encodeName(in) + '\0';
  const auto [code, said] = Run("parallel",
                                {"--will-cite", "-0", "-j", "4", CliProgram(), "run", "-q", "-f", "mkv", "-o",
                                 out, "--manifest", out + "/manifest.jsonl", "{}"},
                                names);
  ASSERT_EQ(code, 0) << said.toStdString();
  ExpectDistinctOutputs(out, 12);
}

// Eight runs of one input at the same moment: eight files.
TEST_F(CliFanout, EightRunsOfOneInputAtOnceWriteEightFiles) {
  TestDir work;
  const QString out = work.file("out");
  QStringList args = {"--will-cite", "-j",  "8",  CliProgram(), "run",        "-q",
                      "-f",          "mkv", "-o", out,          "--manifest", out + "/manifest.jsonl",
                      "{}",          ":::"};
  for (int i = 0; i < 8; ++i) args << Clip();
  const auto [code, said] = Run("parallel", args);
  ASSERT_EQ(code, 0) << said.toStdString();
  ExpectDistinctOutputs(out, 8);
}

// The README's second recipe: logins on two "machines" sharing the work folder (relative names,
// --workdir), through a stand-in for ssh.
TEST_F(CliFanout, GnuParallelOverSshLoginsIntoASharedFolder) {
  TestDir work;
  // Six of them, the same three names from both folders.
  const QStringList all = TwelveInputs(work);
  const QStringList inputs = all.mid(0, 3) + all.mid(6, 3);
  const QString log = work.file("logins.txt");
  const QString ssh = work.file("ssh");
  QFile script(ssh);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(
      QStringLiteral("#!/bin/bash\n"
                     "# ssh HOST [--] COMMAND...: runs COMMAND here as the remote shell would.\n"
                     "while [ $# -gt 0 ]; do case \"$1\" in -l|-p|-o|-i|-S) shift 2;; -*) shift;; "
                     "*) break;; esac; done\n"
                     "host=$1; shift\n"
                     "[ \"${1:-}\" = \"--\" ] && shift\n"
                     "echo \"$host\" >> '%1'\n"
                     "# The login's environment as sshd makes it: parallel's remote wrapper runs the\n"
                     "# command through $SHELL and runs nothing, yet exits 0, when it is unset.\n"
                     "export SHELL=/bin/bash\n"
                     "exec bash -c \"$*\"\n")
          .arg(log)
          .toUtf8());
  script.close();
  ASSERT_TRUE(QFile::setPermissions(ssh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  QByteArray names;
  for (const QString& in : inputs) names += QFile::encodeName(QDir(work.path()).relativeFilePath(in)) + '\0';
  const auto [code, said] =
      Run("parallel",
          {"--will-cite", "-0", "--ssh", ssh, "--sshlogin", "2/nodeA,2/nodeB", "--workdir", work.path(),
           CliProgram(), "run", "-q", "-f", "mkv", "-o", "out", "--manifest", "out/manifest.jsonl", "{}"},
          names);
  ASSERT_EQ(code, 0) << said.toStdString();
  ExpectDistinctOutputs(work.file("out"), 6);
  QFile logins(log);
  ASSERT_TRUE(logins.open(QIODevice::ReadOnly));
  const QString used = QString::fromUtf8(logins.readAll());
  EXPECT_TRUE(used.contains("nodeA") && used.contains("nodeB")) << "both logins took work:\n"
                                                                << used.toStdString();
}

// The Slurm script, as each task of a five-task array runs it (all at once), then its mistakes.
TEST_F(CliFanout, TheSlurmArrayScriptRunsOneInputPerTask) {
  TestDir work;
  QStringList inputs = TwelveInputs(work).mid(4, 5);
  const QString list = work.file("list.txt");
  QFile listFile(list);
  ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
  for (const QString& in : inputs) listFile.write(QFile::encodeName(in) + '\n');
  listFile.close();
  const QString out = work.file("out");
  const QString script = Source("scripts/slurm-watermark.sh");
  std::vector<std::unique_ptr<QProcess>> tasks;
  for (int i = 0; i < inputs.size(); ++i) {
    auto p = std::make_unique<QProcess>();
    p->setEnvironment(
        QProcess::systemEnvironment() +
        QStringList{QStringLiteral("SLURM_ARRAY_TASK_ID=%1").arg(i), "STAMPWISE_CLI=" + CliProgram()});
    p->start("bash", {script, list, out, "-q", "-f", "mkv"});
    tasks.push_back(std::move(p));
  }
  for (auto& p : tasks) {
    ASSERT_TRUE(p->waitForFinished(300000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  ExpectDistinctOutputs(out, 5);
  std::set<QString> ran;
  QFile manifest(out + "/manifest.jsonl");
  ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
  for (const QByteArray& line : manifest.readAll().split('\n'))
    if (!line.isEmpty()) ran.insert(QJsonDocument::fromJson(line).object()["input"].toString());
  EXPECT_EQ(ran, std::set<QString>(inputs.begin(), inputs.end())) << "task i ran line i + 1";

  struct Case {
    QStringList env;
    QStringList args;
    const char* says;
  } mistakes[] = {
      {{}, {list, out}, "SLURM_ARRAY_TASK_ID is not set"},
      {{"SLURM_ARRAY_TASK_ID=x"}, {list, out}, "is not a task index"},
      {{"SLURM_ARRAY_TASK_ID=5"}, {list, out}, "task 5 has no line"},
      {{"SLURM_ARRAY_TASK_ID=0"}, {work.file("nolist.txt"), out}, "cannot read the list"},
      {{"SLURM_ARRAY_TASK_ID=0"}, {list}, "usage:"},
      {{"SLURM_ARRAY_TASK_ID=0"}, {list, out, "--formt", "mp4"}, "unknown option '--formt'"},
  };
  for (const Case& c : mistakes) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("SLURM_ARRAY_TASK_ID");
    env.insert("STAMPWISE_CLI", CliProgram());
    for (const QString& e : c.env) env.insert(e.section('=', 0, 0), e.section('=', 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("bash", QStringList{script} + c.args);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2) << c.says;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
  }
}

}  // namespace
