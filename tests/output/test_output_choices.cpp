/*
 * Tests the output choices model: the defaults read from settings, how picking a format resets
 * some fields and keeps others, how list items are found by text or by index, and the JSON form a
 * project file stores. Each test builds an OutputChoices value and passes it through ApplyFormat,
 * ChoicesToJson or ChoicesFromJson. It then reads the result back as list texts through the item
 * helper. The first test points ProgramPaths at a temporary folder and must clear that override,
 * or later tests would read its settings.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "output/OutputChoices.h"
#include "output/OutputTestUtil.h"
#include "support/TestSupport.h"

namespace {

QString item(const QStringList& items, int index) {
  return index >= 0 && index < items.size() ? items[index] : QStringLiteral("<none>");
}

TEST(OutputChoices, TheWindowAsCreated) {
  TestDir dir;
  // DefaultOutputChoices takes its folder from the stored OutputDIR, so it has to run while
  // settings point at the temporary folder.
  ProgramPaths::SetOverrideRoot(dir.path());
  ASSERT_TRUE(SettingsStore().SetOutputDIR("/videos/out"));
  const OutputChoices c = DefaultOutputChoices();
  ProgramPaths::SetOverrideRoot(QString());

  EXPECT_EQ(c.Folder, "/videos/out");
  EXPECT_TRUE(c.ToNewFolder);
  EXPECT_TRUE(c.Subtitle);
  EXPECT_FALSE(c.VBR);
  EXPECT_EQ(item(FormatItems(), c.Format), "AVI  (*.avi) Audio Video Interleaved");
  EXPECT_EQ(item(FrameSizeItems(c.Format), c.FrameSize), "Keep Original");
  EXPECT_EQ(VideoEncoderItems(c).join(','), "Auto,DivX,XviD,H264,MPEG4");
  EXPECT_EQ(AudioEncoderItems(c).join(','), "Auto,AAC,AC3,FLAC,MP3");
  EXPECT_EQ(item(NormItems(), c.Norm), "Auto");
  QString error;
  EXPECT_TRUE(ValidateChoices(c, &error)) << error.toStdString();
}

TEST(OutputChoices, AFormatChangeAppliesItsRowAndNothingElse) {
  const struct {
    int format;
    const char* token;
    const char* norm;
    const char* size;
    bool sizeEnabled;
  } rows[] = {
      {ofAVI, ".avi", "Auto", "Keep Original", true},  {ofMPG, ".mpg", "NTSC", "Keep Original", true},
      {ofMP4, ".mp4", "Auto", "Keep Original", true},  {ofWMV, ".wmv", "Auto", "Keep Original", true},
      {ofMKV, ".mkv", "Auto", "Keep Original", true},  {ofMOV, ".mov", "Auto", "Keep Original", true},
      {ofRM, ".rm", "Auto", "Keep Original", true},    {of3GP, ".3gp", "Auto", "176x144 - qcif", true},
      {ofFLV, ".flv", "Auto", "Keep Original", true},  {ofSWF, ".swf", "Auto", "Keep Original", true},
      {ofVCD, ".vcd", "NTSC", "Keep Original", false}, {ofDVD, ".dvd", "NTSC", "Keep Original", false},
  };
  // One row per format, so adding a format without a row fails here.
  ASSERT_EQ(std::size(rows), size_t(ofCount));
  for (const auto& row : rows) {
    // Non-default values go in first, so the checks below show that ApplyFormat resets frame size
    // and both encoders to the row's item and leaves bit rate, volume and subtitle alone.
    OutputChoices c;
    c.FrameSize = 5;
    c.VideoEncoder = 2;
    c.AudioEncoder = 1;
    c.VideoBitrate = 4;
    c.Volume = 3;
    c.Subtitle = false;
    ApplyFormat(c, row.format);
    EXPECT_EQ(FormatToken(row.format), row.token);
    EXPECT_EQ(item(NormItems(), c.Norm), row.norm) << row.token;
    EXPECT_EQ(item(FrameSizeItems(c.Format), c.FrameSize), row.size) << row.token;
    // Only VCD and DVD turn the frame size control off.
    EXPECT_EQ(FrameSizeEnabled(row.format), row.sizeEnabled) << row.token;
    EXPECT_EQ(item(VideoEncoderItems(c), c.VideoEncoder), "Auto") << row.token;
    EXPECT_EQ(item(AudioEncoderItems(c), c.AudioEncoder), "Auto") << row.token;
    EXPECT_EQ(c.VideoBitrate, 4);
    EXPECT_EQ(c.Volume, 3);
    EXPECT_FALSE(c.Subtitle);
    EXPECT_TRUE(ValidateChoices(c, nullptr)) << row.token;
  }
  // Leaving 3GP brings the full list back.
  OutputChoices c;
  ApplyFormat(c, of3GP);
  // 3GP has its own four sizes; leaving it must reset FrameSize to index 0 of the 30-item list and
  // not keep qcif's index.
  EXPECT_EQ(FrameSizeItems(c.Format).size(), 4);
  ApplyFormat(c, ofMP4);
  EXPECT_EQ(FrameSizeItems(c.Format).size(), 30);
  EXPECT_EQ(item(FrameSizeItems(c.Format), c.FrameSize), "Keep Original");
  EXPECT_EQ(AudioEncoderItems(c).join(','), "Auto,AAC,AC3,MP3");
  ApplyFormat(c, 12);  // not a format: nothing happens
  EXPECT_EQ(c.Format, ofMP4);
}

TEST(OutputChoices, FindItemTakesTheTextOrTheIndex) {
  const struct {
    const char* given;
    int index;
  } cases[] = {
      {"Keep Original", 0},
      {"1280x720 - hd720", 15},
      {"15", 15},
      {" 3 ", 3},
      {"29", 29},
      {"30", -1},
      {"-1", -1},
      {"1280x720", -1},
      {"keep original", -1},
      {"", -1},
  };
  // Text must match exactly ("keep original" fails); otherwise a trimmed whole number inside 0..29
  // is taken as an index, so "30" and "-1" give -1.
  for (const auto& c : cases)
    EXPECT_EQ(FindItem(FrameSizeItems(ofAVI), QString::fromLatin1(c.given)), c.index) << c.given;
  // A text that is also a number is found as text first.
  EXPECT_EQ(FindItem(VideoBitrateItems(), "64"), 1);
  EXPECT_EQ(FindItem(VolumeItems(), "0"), 8);
}

TEST(OutputChoices, JsonRoundTripAndItemsByTextOrIndex) {
  OutputChoices c = ChoicesFor(ofMKV, "/videos");
  c.ToNewFolder = false;
  c.VBR = true;
  c.Subtitle = false;
  c.FrameSize = 15;
  c.VideoEncoder = 2;
  c.AudioEncoder = 1;
  c.FrameRate = 4;
  c.AspectRatio = 2;
  c.Norm = nmPAL;
  c.AudioChannels = 3;
  c.AudioBitrate = 6;
  c.SampleRate = 5;
  c.Volume = 8;
  // Items are stored by text: frame size 15 becomes "1280x720 - hd720", and video encoder 2 in
  // MKV's list (Auto, H264, AVC1) becomes "AVC1".
  const QJsonObject json = ChoicesToJson(c);
  EXPECT_EQ(json["frameSize"].toString(), "1280x720 - hd720");
  EXPECT_EQ(json["videoEncoder"].toString(), "AVC1");
  EXPECT_EQ(json["format"].toString(), "MKV  (*.mkv) Matroska video");

  // Through text, as a project file stores it.
  const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
  OutputChoices back;
  QString error;
  ASSERT_TRUE(ChoicesFromJson(reread, OutputChoices(), &back, &error)) << error.toStdString();
  EXPECT_EQ(back, c);

  // Indices work as well; missing keys keep the base.
  QJsonObject partial;
  // Index 7 is 3GP; frame size is absent, so it becomes 3GP's qcif rather than keeping the base's
  // index 15, which the 4-item list lacks.
  partial["format"] = 7;
  partial["audioBitrate"] = "320";
  ASSERT_TRUE(ChoicesFromJson(partial, c, &back, &error)) << error.toStdString();
  EXPECT_EQ(back.Format, of3GP);
  EXPECT_EQ(item(FrameSizeItems(back.Format), back.FrameSize), "176x144 - qcif");
  EXPECT_EQ(item(AudioBitrateItems(), back.AudioBitrate), "320");
  EXPECT_EQ(back.Folder, "/videos");
  EXPECT_TRUE(back.VBR);

  // The lists of the window as created offer FLAC for AVI; the AVI row does not.
  QJsonObject creation;
  // encoderLists names which lists encoder texts are resolved against: "creation" for the window
  // as created, where FLAC exists, or a format's item text for that format's row.
  creation["encoderLists"] = "creation";
  creation["audioEncoder"] = "FLAC";
  ASSERT_TRUE(ChoicesFromJson(creation, OutputChoices(), &back, &error)) << error.toStdString();
  EXPECT_EQ(item(AudioEncoderItems(back), back.AudioEncoder), "FLAC");
  creation["encoderLists"] = FormatItems()[ofAVI];
  EXPECT_FALSE(ChoicesFromJson(creation, OutputChoices(), &back, &error));
}

// Cases: "999" is not in the bit rate list; "AVI" is not a full format item; 31 is past 30 sizes;
// "Keep Original" is not among 3GP's sizes, so format is applied before frameSize; a string for
// vbr, a number for folder, a fraction for norm and an unknown encoderLists value.
TEST(OutputChoices, JsonErrorsNameTheControlAndChangeNothing) {
  const struct {
    const char* json;
    const char* mentions;
  } cases[] = {
      {R"({"videoBitrate": "999"})", "Video bit rate"},
      {R"({"format": "AVI"})", "format"},
      {R"({"frameSize": 31})", "Resolution"},
      {R"({"format": 7, "frameSize": "Keep Original"})", "Resolution"},
      {R"({"vbr": "yes"})", "vbr"},
      {R"({"folder": 3})", "folder"},
      {R"({"norm": 1.5})", "Norm"},
      {R"({"encoderLists": "later"})", "encoderLists"},
  };
  const OutputChoices base = ChoicesFor(ofAVI);
  for (const auto& c : cases) {
    // out starts as DVD and base is AVI, so any partial write into out, from base or from the
    // JSON, shows up as a difference from before.
    OutputChoices out = ChoicesFor(ofDVD);
    const OutputChoices before = out;
    QString error;
    const QJsonObject json = QJsonDocument::fromJson(c.json).object();
    EXPECT_FALSE(ChoicesFromJson(json, base, &out, &error)) << c.json;
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.mentions))) << c.json << ": " << error.toStdString();
    EXPECT_EQ(out, before) << c.json;
  }
}

}  // namespace
