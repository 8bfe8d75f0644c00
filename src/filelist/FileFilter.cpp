/*
 * Holds one fixed table of video filters and derives from it the joined filter text, the Qt dialog
 * name filters, and an extension test that searches the lower-cased joined text.
 */
#include "filelist/FileFilter.h"

#include <QFileInfo>

namespace FileFilter {

// Built once on first call and shared by every caller; the order here is the order the dialog
// shows.
const std::vector<std::pair<QString, QString>>& Items() {
  static const std::vector<std::pair<QString, QString>> items = {
      {"AVI *.avi;*.avm;*.avs", "*.avi;*.avm;*.avs"},
      {"MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT", "*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT"},
      {"Windows Media *.wmv;*.wm;*.asf", "*.wmv;*.wm;*.asf"},
      {"DVD *.vob", "*.vob"},
      {"MicroSoft TV *.dvr-ms", "*.dvr-ms"},
      {"RealMedia *.rm;*.rmvb", "*.rm;*.rmvb"},
      {"Flash Video *.flv;*.swf", "*.flv;*.swf"},
      {"QuickTime *.mov", "*.mov"},
      {"Other Video Files *.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts",
       "*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts"},
      {"All Supported Video Files  "
       "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*."
       "RM;"
       "*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS",
       "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*."
       "RM;"
       "*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS"},
      {"All Files *.*", "*.*"},
  };
  return items;
}

QString FilterText() {
  QStringList parts;
  // Description and patterns alternate, e.g. "AVI *.avi;*.avm;*.avs|*.avi;*.avm;*.avs|MPEG ...".
  for (const auto& [description, patterns] : Items()) parts << description << patterns;
  return parts.join(QLatin1Char('|'));
}

QStringList DialogNameFilters() {
  QStringList out;
  for (const auto& [description, patterns] : Items()) {
    QString p = patterns;
    // Qt separates patterns with blanks, so "*.rm;*.rmvb" becomes "RealMedia *.rm;*.rmvb (*.rm
    // *.rmvb)".
    p.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << description + QStringLiteral(" (") + p + QLatin1Char(')');
  }
  return out;
}

bool ExtensionListed(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  // Built once; a match anywhere in the text counts, e.g. "clip.MKV" gives ".mkv", which occurs in
  // the "Other Video Files" patterns.
  static const QString lowered = FilterText().toLower();
  return lowered.contains(name.mid(dot).toLower());
}

}  // namespace FileFilter
