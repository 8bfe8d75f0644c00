/*
 * Reads each address from the store on every call, so a changed Setup.ini applies at once; a
 * missing value, or one that is blank after trimming, falls back to the built-in default.
 */
#include "prefs/ProductLinks.h"

namespace {
QString ReadOr(const SettingsStore& store, const char* key, const QString& def) {
  const QString v = store.ReadString(QLatin1String(key), QString()).trimmed();
  return v.isEmpty() ? def : v;
}
}  // namespace

QString ProductLinks::SupportMail() const {
  return ReadOr(store_, "SupportMail", DefaultSupportMail());
}

QString ProductLinks::HomePage() const {
  return ReadOr(store_, "HomePage", DefaultHomePage());
}

QUrl ProductLinks::SupportMailUrl() const {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(SupportMail());
  return url;
}

QUrl ProductLinks::HomePageUrl() const {
  return QUrl::fromUserInput(HomePage());
}
