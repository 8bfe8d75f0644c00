/*
 * Turns the names given on the command line into entries of the session's file list, and gives
 * every name that is not added a reason in plain words. AddInputs walks the names in order and
 * expands a folder into its listable files, sorted by name with numbers compared as numbers. For
 * each file it checks for a duplicate first, then the file-system reasons, and only then probes.
 * Every name, added or refused, goes through AddProbed inside one batch that FinishBatch closes at
 * the end. RefusalReason reopens a file the probe refused, using the session's decoder, to tell
 * why it was refused, and closes it again on every return.
 */
#include "cli/CliInputs.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <memory>

#include "app/session/AppSession.h"
#include "filelist/FileProbe.h"
#include "filelist/InfoText.h"

namespace cli {

namespace {

// Reasons that need no probe.
QString FileReason(const QString& path) {
  // QFileInfo::exists() follows links, so a link whose target is gone fails here, and isSymLink()
  // tells it apart from a name that is missing.
  const QFileInfo fi(path);
  if (!fi.exists())
    return fi.isSymLink() ? QStringLiteral("a link to a file that does not exist")
                          : QStringLiteral("no such file");
  if (!fi.isFile()) return QStringLiteral("not a regular file");
  if (!fi.isReadable()) return QStringLiteral("cannot be read (permission denied)");
  // A zero-size file is refused here, before any decoder opens it.
  if (fi.size() == 0) return QStringLiteral("empty file");
  // An empty result means no reason was found: the file has to be probed.
  return {};
}

}  // namespace

QString RefusalReason(TFFDecoder& decoder, const QString& path) {
  // The file-system reasons come first, so the decoder is only ever asked to open a regular,
  // readable, non-empty file.
  if (const QString why = FileReason(path); !why.isEmpty()) return why;
  // Closes the decoder on every return below, including those after a successful LoadFile, so the
  // shared decoder is left with no file open.
  struct Closer {
    TFFDecoder& d;
    ~Closer() { d.CloseFile(); }
  } closer{decoder};
  if (!decoder.LoadFile(path)) {
    const QString detail = decoder.LastError();
    // The decoder opens only files with video; one that is a media file all the same says so.
    if (detail.endsWith(QLatin1String(": no video stream"))) return QStringLiteral("no video stream");
    // With no error text the bare reason is returned; otherwise the decoder's text follows it in
    // brackets.
    return detail.isEmpty() ? QStringLiteral("not a media file")
                            : QStringLiteral("not a media file (%1)").arg(detail);
  }
  TFFDecoder::VideoStreamInfo video;
  if (!decoder.GetVideoStreamInfo(video)) return QStringLiteral("no video stream");
  // A file that opens and has a video stream, but yields no frame from Decode(-1), gets its own
  // reason.
  if (!decoder.Decode(-1)) return QStringLiteral("its video cannot be decoded");
  // A file whose probe duration text is the single-frame duration is named a still picture rather
  // than a video.
  if (InfoText::ReadProbeText(decoder.FileInfoText()).DurationTwelve ==
      QLatin1String(InfoText::kSingleFrameDuration))
    return QStringLiteral("a single picture, not a video");
  // Reached when every check passed and the probe still refused the file.
  return QStringLiteral("not a usable video");
}

std::vector<GivenInput> AddInputs(AppSession& session, const QStringList& names, QStringList* notes) {
  FileList& list = session.Files();
  // All names share one batch, which is finished once after the last name.
  AddResult batch = FileList::BeginBatch();
  std::vector<GivenInput> inputs;
  const auto addFile = [&](const QString& name, bool fromFolder) {
    GivenInput in;
    in.Name = name;
    // The duplicate check comes before any disk access, so a name given twice is refused without
    // being probed again.
    const FileList::PrecheckResult pre = list.Precheck(name, fromFolder);
    if (pre == FileList::PrecheckResult::Duplicate) {
      in.Reason = QStringLiteral("given more than once");
      list.AddProbed(batch, name, pre, nullptr, false);
    } else if (const QString why = FileReason(name); !why.isEmpty()) {
      in.Reason = why;
      list.AddProbed(batch, name, pre, nullptr, false);
    } else {
      auto item = std::make_unique<TList_item>();
      // On success, ownership of the filled item moves into the list.
      if (ProbeFile(session.Decoder(), name, *item)) {
        list.AddProbed(batch, name, pre, std::move(item), false);
        // Relies on AddProbed appending the item as the list's last entry.
        in.Entry = list.Count() - 1;
      } else {
        // Only a failed probe pays for a second open, which is needed to name the reason.
        in.Reason = RefusalReason(session.Decoder(), name);
        list.AddProbed(batch, name, pre, nullptr, false);
      }
    }
    inputs.push_back(in);
  };

  // Numeric mode sorts "clip2" before "clip10".
  QCollator byName;
  byName.setNumericMode(true);
  for (const QString& name : names) {
    if (!QFileInfo(name).isDir()) {
      addFile(name, false);
      continue;
    }
    QStringList files = FileList::FolderNames(name);
    std::sort(files.begin(), files.end(),
              [&](const QString& a, const QString& b) { return byName.compare(a, b) < 0; });
    int videos = 0, otherTypes = 0;
    for (const QString& file : files) {
      // A file type the list does not take is counted rather than refused; it only shows up in a
      // note or in the folder's reason.
      if (list.Precheck(file, true) == FileList::PrecheckResult::NotListed) {
        ++otherTypes;
        continue;
      }
      ++videos;
      addFile(file, true);
    }
    // A folder with no video becomes one refused input under the folder's own name. For example, a
    // folder holding 3 other files gives "a folder without video files (3 files of other types)".
    if (videos == 0) {
      inputs.push_back(
          {name, -1,
           otherTypes > 0
               ? QStringLiteral("a folder without video files (%1 files of other types)").arg(otherTypes)
               : QStringLiteral("a folder without video files")});
    } else if (otherTypes > 0 && notes) {
      *notes << (otherTypes == 1 ? QStringLiteral("%1: 1 file passed over (not a video file type)").arg(name)
                                 : QStringLiteral("%1: %2 files passed over (not video file types)")
                                       .arg(name)
                                       .arg(otherTypes));
    }
  }
  // Must follow every AddProbed call of the batch.
  list.FinishBatch(batch);
  return inputs;
}

}  // namespace cli
