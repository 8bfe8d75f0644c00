#pragma once

// What the program asks of the desktop: open a folder, a page or a mail, and show a file in the
// file manager. Nothing here runs a command line; addresses go to the desktop as URLs and the
// file manager is asked over the session bus.

#include <QString>
#include <QUrl>

namespace DesktopActions {

// Opens a URL with the user's default handler (browser, mail program, file manager).
bool OpenUrl(const QUrl& url);
// Opens a folder in the file manager.
bool OpenFolder(const QString& folder);
// Shows a file selected in its folder (org.freedesktop.FileManager1.ShowItems); when no file
// manager answers on the session bus, opens the folder instead.
bool ShowFileInFolder(const QString& file);

}  // namespace DesktopActions
