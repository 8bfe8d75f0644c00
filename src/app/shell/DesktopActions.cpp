/*
 * Sends desktop requests in layers: ShowFileInFolder asks the FileManager1 service over the
 * session bus, and when that fails it falls back to OpenFolder. OpenFolder turns the folder into a
 * file URL for OpenUrl.
 */
#include "app/shell/DesktopActions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace DesktopActions {

bool OpenUrl(const QUrl& url) {
  // An invalid URL returns false without reaching QDesktopServices.
  return url.isValid() && QDesktopServices::openUrl(url);
}

bool OpenFolder(const QString& folder) {
  return OpenUrl(QUrl::fromLocalFile(folder));
}

bool ShowFileInFolder(const QString& file) {
  const QFileInfo fi(file);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, sent here as an empty string.
    call << QStringList{QUrl::fromLocalFile(fi.absoluteFilePath()).toString()} << QString();
    // Blocks for up to 3000 ms. An error reply or a timeout falls through to opening the
    // containing folder.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
  }
  return OpenFolder(fi.absolutePath());
}

}  // namespace DesktopActions
