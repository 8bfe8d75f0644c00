// Setup.ini as anything may have left it: any bytes, any encoding, any line ends. Every setting is
// read through the settings store, then one key is written and the file read again: the key reads
// back as written and every other key keeps its value.
// Input: one byte picks the key, one byte the length of the value, the value (UTF-8), the file.
#include "fuzz/FuzzSupport.h"

#include "app/core/IniFile.h"
#include "app/core/SettingsStore.h"

#include <QMap>

namespace {

const char* const kKeys[] = {"Snap",       "SnapDIR",    "SnapTips", "OutputDIR",  "SoundFile",
                             "Sound",      "ThreadMode", "Updata",   "Autoupdata", "Date",
                             "Date_count", "ScrollTip",  "logo",     "snap",       "Missing Key"};
const QString kSection = QStringLiteral("Setup");

QMap<QString, QString> ReadAll(const QString& path) {
  QMap<QString, QString> values;
  for (const char* key : kKeys) {
    QString v;
    if (IniFile::Read(path, kSection, QLatin1String(key), &v)) values[QString::fromLatin1(key).toLower()] = v;
  }
  return values;
}

// The value as a reader gets it back: line breaks are stored as blanks.
QString Stored(QString v) {
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const QString key = QString::fromLatin1(kKeys[in.Take<uint8_t>() % std::size(kKeys)]);
  const QString value = in.TakeText(in.Take<uint8_t>() % 64);
  const QString path = fuzz::WriteScratchFile(QStringLiteral("Setup.ini"), in.Rest());

  const SettingsStore store(path);
  (void)store.Snap();
  (void)store.SnapDIR();
  (void)store.SnapTips();
  (void)store.OutputDIR();
  (void)store.SoundFile();
  (void)store.Sound();
  const int mode = store.ThreadMode();
  FUZZ_CHECK(mode >= 0 && mode <= 5, QString::number(mode));
  (void)store.Updata();
  const int interval = store.Autoupdata();
  FUZZ_CHECK(interval >= 0 && interval <= 2, QString::number(interval));
  (void)store.Date();
  (void)store.Date_count();
  (void)store.ScrollTip();
  (void)store.logo();

  const QMap<QString, QString> before = ReadAll(path);
  FUZZ_CHECK(store.WriteString(key, value), key);
  QMap<QString, QString> expected = before;
  expected[key.toLower()] = Stored(value);
  const QMap<QString, QString> after = ReadAll(path);
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    FUZZ_CHECK(after.value(it.key()) == it.value(),
               QStringLiteral("%1: expected \"%2\", read \"%3\" (wrote %4)")
                   .arg(it.key(), it.value(), after.value(it.key()), key));
  }
  FUZZ_CHECK(after.size() == expected.size(), QStringLiteral("keys appeared"));
  return 0;
}
