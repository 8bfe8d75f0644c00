#pragma once

// The inputs named on the command line, into the session's file list: each file is probed as the
// program's "Add Files" does, a folder adds the files directly inside it by the file list's own
// folder rules (the listed video extensions, no subfolders, no names beginning with "."), in name
// order. What is refused gets its reason in the command line's own words.

#include <QString>
#include <QStringList>

#include <vector>

class AppSession;
class TFFDecoder;

namespace cli {

// One name, as given or found in a folder.
struct GivenInput {
  QString Name;
  int Entry = -1;  // index in the file list; -1 when refused
  QString Reason;  // why it was refused ("no such file", "not a media file", ...)
};

// Adds the names in order. notes: what was passed over without being refused (a folder's files of
// other types).
std::vector<GivenInput> AddInputs(AppSession& session, const QStringList& names, QStringList* notes);

// Why a file that the list refused is not a video: opened again with decoder to tell.
QString RefusalReason(TFFDecoder& decoder, const QString& path);

}  // namespace cli
