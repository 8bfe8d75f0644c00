#pragma once

#include <QString>
#include <QUrl>

#include "app/core/SettingsStore.h"

// The addresses the About window and the Help menu open, read from Setup.ini at the moment of use
// with built-in defaults: SupportMail (the support e-mail address) and HomePage (the product's
// home page). The latest-version page is the update check's LatestURL.
class ProductLinks {
 public:
  ProductLinks() = default;
  explicit ProductLinks(SettingsStore store) : store_(std::move(store)) {}

  static QString DefaultSupportMail() { return QStringLiteral("support@stampwise.org"); }
  static QString DefaultHomePage() { return QStringLiteral("https://stampwise.org/"); }

  QString SupportMail() const;
  QString HomePage() const;
  // "mailto:" + the support address.
  QUrl SupportMailUrl() const;
  // The home page as a URL; a text without a scheme is taken as an https address.
  QUrl HomePageUrl() const;

 private:
  SettingsStore store_;
};
