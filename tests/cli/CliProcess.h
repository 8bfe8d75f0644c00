#pragma once

// stampwise-cli run as a child process by the tests: its exit code, its output and its JSON lines.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

struct CliResult {
  int exitCode = -1;  // -2 when the process crashed, -1 when it timed out
  QString out, err;
  std::vector<QJsonObject> json;  // stdout, one object per line
};

// Runs program with args; env entries ("NAME=value") are added to the test's own environment.
// workDir empty = the test's own.
inline CliResult RunProcess(const QString& program, const QStringList& args, const QStringList& env = {},
                            int timeoutMs = 300000, const QString& workDir = {}) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  if (!env.isEmpty()) p.setEnvironment(QProcess::systemEnvironment() + env);
  p.start();
  CliResult r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("timed out");
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    r.json.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
  return r;
}

// The tool that sits beside the test binary.
inline QString CliProgram() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/stampwise-cli");
}

inline CliResult RunCliProcess(const QStringList& args, const QStringList& env = {}, int timeoutMs = 300000,
                               const QString& workDir = {}) {
  return RunProcess(CliProgram(), args, env, timeoutMs, workDir);
}

// The environment that runs a child under glibc's heap checker, which aborts on a write past a
// heap block made anywhere, also inside the FFmpeg libraries the address sanitizer does not
// instrument. Empty in the sanitizer builds, whose runtime must own the allocator.
inline QStringList HeapCheckedEnvironment() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return {};
#else
  return {QStringLiteral("LD_PRELOAD=libc_malloc_debug.so.0"), QStringLiteral("MALLOC_CHECK_=3")};
#endif
}
