/*
 * Builds the "Video Info" dialog as twelve read-only fields in three group boxes and fills them
 * from a background read each time the dialog is shown. Showing runs FormActivate, which clears
 * the fields, bumps a generation counter and reads the file on the global thread pool; the result
 * returns to the main thread through a queued call. An answer for a closed, hidden or superseded
 * showing is dropped, and a failed read rejects the dialog. Field finds an edit by its object
 * name, which fill uses to place each named value.
 */
#include "filelist/ui/TINFO_form.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QThreadPool>

#include <optional>

#include "app/core/ThreadHandover.h"
#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "media/FFDecoder.h"

namespace {
// Object names of the fields by index; index k matches captions[k] in the constructor and
// edits_[k].
constexpr const char* kNames[12] = {"Edit1", "Edit2", "Edit3",  "edit5",  "edit6",  "edit7",
                                    "edit8", "edit9", "edit10", "edit11", "edit12", "edit13"};
}

TINFO_form::TINFO_form(QWidget* parent) : SkinnedDialog(parent, 0) {
  setObjectName(QStringLiteral("TINFO_form"));
  setWindowTitle(tr("Video Info"));
  setFixedSize(444, 510);

  const QString captions[12] = {tr("File name:"), tr("Duration:"), tr("Bit rate:"),    tr("File size:"),
                                tr("Created:"),   tr("Codec:"),    tr("Resolution:"),  tr("Frame rate:"),
                                tr("Codec:"),     tr("Bit rate:"), tr("Sample rate:"), tr("Channels:")};
  struct Group {
    QString title;
    int first, count, top;
  } groups[] = {{tr("File"), 0, 5, 12}, {tr("Video"), 5, 3, 190}, {tr("Audio"), 8, 4, 312}};
  for (const Group& g : groups) {
    auto* box = new QGroupBox(g.title, this);
    box->setGeometry(14, g.top, 416, 28 + g.count * 30);
    for (int i = 0; i < g.count; ++i) {
      const int k = g.first + i;
      auto* label = new QLabel(captions[k], box);
      label->setGeometry(14, 22 + i * 30, 110, 24);
      auto* edit = new QLineEdit(box);
      edit->setObjectName(QLatin1String(kNames[k]));
      edit->setReadOnly(true);
      edit->setGeometry(126, 22 + i * 30, 276, 24);
      label->setBuddy(edit);
      edits_[static_cast<size_t>(k)] = edit;
    }
  }
  ok_BUTTON = new TGlyphButton(this);
  ok_BUTTON->setObjectName(QStringLiteral("ok_BUTTON"));
  ok_BUTTON->setGeometry(172, 462, 100, 34);
  GlyphArt::Dress(ok_BUTTON, {GlyphArt::Icon::Ok, tr("OK"), GlyphArt::Kind::Bar, true});
  connect(ok_BUTTON, &TGlyphButton::clicked, this, &TINFO_form::ok_BUTTONClick);
  ok_BUTTON->setFocus();
}

// Linear search of kNames; a name not listed gives null, so fill skips values that have no field.
QLineEdit* TINFO_form::Field(const char* name) const {
  for (size_t i = 0; i < edits_.size(); ++i)
    if (qstrcmp(kNames[i], name) == 0) return edits_[i];
  return nullptr;
}

void TINFO_form::ShowFile(const QString& path) {
  path_ = path;
  ExecCentred();
}

void TINFO_form::showEvent(QShowEvent* e) {
  SkinnedDialog::showEvent(e);
  FormActivate();
}

void TINFO_form::FormActivate() {
  loaded_ = false;
  for (QLineEdit* edit : edits_) edit->clear();
  // Each showing gets a new generation, so an answer from an earlier showing still in flight is
  // ignored by the check at delivery.
  const quint64 generation = ++generation_;
  const QString path = path_;
  // The QPointer becomes null if the dialog is destroyed before the answer arrives.
  QPointer<TINFO_form> self(this);
  QThreadPool::globalInstance()->start(Handover([self, path, generation] {
    TFFDecoder decoder;
    const std::optional<VideoInfoFields> fields = ReadVideoInfo(decoder, path);
    // Posted to the application object so fill and reject run on the main thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), Handover([self, generation, fields] {
                                if (!self || self->generation_ != generation || !self->isVisible()) return;
                                if (fields) {
                                  self->fill(*fields);
                                } else {
                                  // Set before reject so Loaded() is already true when the window
                                  // closes on a file that did not open.
                                  self->loaded_ = true;
                                  self->reject();
                                  emit self->loaded();
                                }
                              }),
                              Qt::QueuedConnection);
  }));
}

void TINFO_form::fill(const VideoInfoFields& fields) {
  for (const auto& [name, value] : fields.Named())
    if (QLineEdit* edit = Field(name)) {
      edit->setText(value);
      // Shows the start of a value longer than its field.
      edit->setCursorPosition(0);
    }
  loaded_ = true;
  emit loaded();
}

void TINFO_form::ok_BUTTONClick() {
  accept();
}
