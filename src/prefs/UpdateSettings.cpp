/*
 * Reads and writes the update keys through SettingsStore. A getter falls back to the built-in
 * default when its key is absent or holds only blanks; a setter writes the value as given and
 * returns the store's result.
 */
#include "prefs/UpdateSettings.h"

namespace {
const QString kManifestUrl = QStringLiteral("UpdateURL");
const QString kPublicKey = QStringLiteral("UpdateKey");
const QString kUpdater = QStringLiteral("Updater");
const QString kLatestUrl = QStringLiteral("LatestURL");

// A stored value that is only blanks counts as absent.
QString readOr(const SettingsStore& store, const QString& key, const QString& def) {
  // Because of the trimming, a stored value comes back without its surrounding blanks.
  const QString value = store.ReadString(key, def).trimmed();
  return value.isEmpty() ? def : value;
}
}  // namespace

QString UpdateSettings::DefaultManifestUrl() {
  return QStringLiteral("https://stampwise.org/update/up.txt");
}

// The release signing key. Its private half never enters the repository: the release manager keeps
// it offline and signs each release with tools/sign (stampwise-sign).
QString UpdateSettings::DefaultPublicKey() {
  // This text is used whenever UpdateKey is absent or blank.
  return QStringLiteral("EqvB3XEtxobv8U8TqlvebdQQxLX09LG7bFRRR+RQ0B4=");
}

QString UpdateSettings::DefaultUpdater() {
  return QStringLiteral("stampwise-updater");
}

QString UpdateSettings::DefaultLatestUrl() {
  return QStringLiteral("https://stampwise.org/download/");
}

QString UpdateSettings::ManifestUrl() const {
  return readOr(store_, kManifestUrl, DefaultManifestUrl());
}
// A value is written without trimming or checking, so a blank value written here reads back as the
// default.
bool UpdateSettings::SetManifestUrl(const QString& url) const {
  return store_.WriteString(kManifestUrl, url);
}

QString UpdateSettings::PublicKey() const {
  return readOr(store_, kPublicKey, DefaultPublicKey());
}
bool UpdateSettings::SetPublicKey(const QString& base64) const {
  return store_.WriteString(kPublicKey, base64);
}

QString UpdateSettings::Updater() const {
  return readOr(store_, kUpdater, DefaultUpdater());
}
bool UpdateSettings::SetUpdater(const QString& program) const {
  return store_.WriteString(kUpdater, program);
}

QString UpdateSettings::LatestUrl() const {
  return readOr(store_, kLatestUrl, DefaultLatestUrl());
}
bool UpdateSettings::SetLatestUrl(const QString& url) const {
  return store_.WriteString(kLatestUrl, url);
}
