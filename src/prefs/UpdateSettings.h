#pragma once

#include <QString>

#include "app/core/SettingsStore.h"

// The update check's own keys in Setup.ini (section "Setup"), read at the moment of use like every
// other setting, each with a built-in default:
//   UpdateURL  the manifest "up.txt" (HTTPS by default)
//   UpdateKey  the Ed25519 public key that signs released files (32 bytes, Base64)
//   Updater    the updater program: a bare name or relative path is taken beside the executable,
//              an absolute path as it is; never looked up through PATH
//   LatestURL  the product's latest-version web page (offered when the program cannot update itself)
// Date, Date_count, Updata and Autoupdata stay in SettingsStore.
class UpdateSettings {
 public:
  UpdateSettings() = default;
  explicit UpdateSettings(SettingsStore store) : store_(std::move(store)) {}

  static QString DefaultManifestUrl();
  static QString DefaultPublicKey();
  static QString DefaultUpdater();
  static QString DefaultLatestUrl();

  QString ManifestUrl() const;
  bool SetManifestUrl(const QString& url) const;
  QString PublicKey() const;
  bool SetPublicKey(const QString& base64) const;
  QString Updater() const;
  bool SetUpdater(const QString& program) const;
  QString LatestUrl() const;
  bool SetLatestUrl(const QString& url) const;

  const SettingsStore& Store() const { return store_; }

 private:
  SettingsStore store_;
};
