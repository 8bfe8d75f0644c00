/*
 * Writes the tool's output: compact JSON records one per line to stdout and text messages to
 * stderr, each flushed at once so that output appears in the order it is written. Notes and usage
 * errors are messages with the tool's name in front.
 */
#include "cli/CliCommon.h"

#include <QJsonDocument>

#include <cstdio>

#include "effects/EffectSettings.h"
#include "effects/Effects.h"

namespace cli {

void PrintJson(const QJsonObject& object) {
  const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PrintMessage(const QString& text) {
  QString t = text;
  // Carriage returns become newlines, and a final newline is added when missing: "a\rb" is written
  // as "a\nb\n".
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (!t.endsWith(QLatin1Char('\n'))) t += QLatin1Char('\n');
  const QByteArray bytes = t.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

void PrintNote(const QString& text) {
  PrintMessage(QStringLiteral("stampwise-cli: ") + text);
}

void WarnWhenOldFilmLacksTexture() {
  // Only checked when the old film effect is on; a missing texture is a note, not an error.
  if (EffectSettings::Current().Value(EffectKind::OldFilm) == 0) return;
  QString why;
  if (CheckFilmTexture(&why)) return;
  PrintNote(QStringLiteral("old film without its film texture (scratches and colour loss only): ") + why);
}

int UsageError(const QString& text, Command command) {
  const QString name = CommandName(command);
  // The hint names the subcommand only when CommandName gives a non-empty name, so with no
  // subcommand it points at the general help.
  PrintMessage(QStringLiteral("stampwise-cli: ") + text + QStringLiteral("\nTry 'stampwise-cli ") +
               (name.isEmpty() ? QString() : name + QLatin1Char(' ')) + QStringLiteral("--help'."));
  return kUsage;
}

}  // namespace cli
