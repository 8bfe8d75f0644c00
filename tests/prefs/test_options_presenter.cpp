// The Options window's rules on a real Setup.ini: what the first start writes, each change saved
// at once, Cancel writing back the values found when the window was shown, Reset all, and the
// after-done choice kept in step with its owner.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <functional>
#include <vector>

#include "app/core/IniFile.h"
#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "prefs/OptionsPresenter.h"
#include "support/TestSupport.h"

namespace {

struct RecordingView : OptionsView {
  int afterDone = -1, priority = -1, interval = -1;
  QString soundFile;
  bool sound = false, update = false, soundControls = false, intervalEnabled = false;
  void ShowAfterDone(int i) override { afterDone = i; }
  void ShowPriority(int i) override { priority = i; }
  void ShowSoundFile(const QString& p) override { soundFile = p; }
  void ShowSound(bool on) override { sound = on; }
  void ShowUpdate(bool on) override { update = on; }
  void ShowInterval(int i) override { interval = i; }
  void SetSoundControlsEnabled(bool on) override { soundControls = on; }
  void SetIntervalEnabled(bool on) override { intervalEnabled = on; }
};

QString Key(const QString& ini, const char* key) {
  QString v;
  return IniFile::Read(ini, QStringLiteral("Setup"), QLatin1String(key), &v) ? v
                                                                             : QStringLiteral("<missing>");
}

class OptionsPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramPaths::SetOverrideRoot(dir.path());
    ini = dir.file("Setup.ini");
  }
  void TearDown() override { ProgramPaths::SetOverrideRoot({}); }
  TestDir dir;
  QString ini;
};

TEST_F(OptionsPresenterTest, FirstStartShowsTheDefaultsAndWritesEveryKey) {
  RecordingView view;
  std::vector<int> afterDone;
  OptionsPresenter p(view, SettingsStore(ini), [&](int i) { afterDone.push_back(i); });
  p.FormCreate();
  EXPECT_EQ(view.afterDone, 2);
  EXPECT_EQ(view.priority, 3);
  EXPECT_TRUE(view.sound);
  EXPECT_TRUE(view.soundControls);
  EXPECT_TRUE(view.update);
  EXPECT_TRUE(view.intervalEnabled);
  EXPECT_EQ(view.interval, 1);
  EXPECT_EQ(view.soundFile, QDir::toNativeSeparators(dir.path() + "/Complete.wav"));
  EXPECT_EQ(afterDone, std::vector<int>{2});
  EXPECT_EQ(Key(ini, "ThreadMode"), "3");
  EXPECT_EQ(Key(ini, "Sound"), "1");
  EXPECT_EQ(Key(ini, "SoundFile"), view.soundFile);
  EXPECT_EQ(Key(ini, "Updata"), "1");
  EXPECT_EQ(Key(ini, "Autoupdata"), "1");
}

TEST_F(OptionsPresenterTest, StoredValuesAreShown) {
  ASSERT_TRUE(IniFile::Write(ini, "Setup", "ThreadMode", "0"));
  ASSERT_TRUE(IniFile::Write(ini, "Setup", "Sound", "0"));
  ASSERT_TRUE(IniFile::Write(ini, "Setup", "SoundFile", "/snd/ding.wav"));
  ASSERT_TRUE(IniFile::Write(ini, "Setup", "Updata", "0"));
  ASSERT_TRUE(IniFile::Write(ini, "Setup", "Autoupdata", "2"));
  RecordingView view;
  OptionsPresenter p(view, SettingsStore(ini));
  p.FormCreate();
  EXPECT_EQ(view.priority, 0);
  EXPECT_FALSE(view.sound);
  EXPECT_FALSE(view.soundControls);  // the path stays, greyed out
  EXPECT_EQ(view.soundFile, "/snd/ding.wav");
  EXPECT_FALSE(view.update);
  EXPECT_FALSE(view.intervalEnabled);
  EXPECT_EQ(view.interval, 2);
}

TEST_F(OptionsPresenterTest, EveryChangeIsWrittenAtOnce) {
  RecordingView view;
  OptionsPresenter p(view, SettingsStore(ini));
  p.FormCreate();
  struct Change {
    std::function<void()> act;
    const char* key;
    const char* value;
  } changes[] = {
      {[&] { p.grpPriorityClick(5); }, "ThreadMode", "5"},
      {[&] { p.grpPriorityClick(0); }, "ThreadMode", "0"},
      {[&] { p.Sound_completeClick(false); }, "Sound", "0"},
      {[&] { p.SoundFileChosen("/a/b.wav"); }, "SoundFile", "/a/b.wav"},
      {[&] { p.SoundFileChosen(""); }, "SoundFile", "/a/b.wav"},  // a cancelled dialog
      {[&] { p.update_checkClick(false); }, "Updata", "0"},
      {[&] { p.ComboBox3Change(0); }, "Autoupdata", "0"},
      {[&] { p.ComboBox3Change(7); }, "Autoupdata", "0"},  // not an item: ignored
  };
  for (const Change& c : changes) {
    c.act();
    EXPECT_EQ(Key(ini, c.key), QLatin1String(c.value)) << c.key << " " << c.value;
  }
  EXPECT_FALSE(view.soundControls);
  EXPECT_FALSE(view.intervalEnabled);
  EXPECT_EQ(view.soundFile, "/a/b.wav");
}

TEST_F(OptionsPresenterTest, CancelWritesBackTheValuesFoundOnShowing) {
  RecordingView view;
  std::vector<int> afterDone;
  OptionsPresenter p(view, SettingsStore(ini), [&](int i) { afterDone.push_back(i); });
  p.FormCreate();
  p.FormActivate();
  p.grpPriorityClick(1);
  p.ComboBox1Click(5);
  p.Sound_completeClick(false);
  p.SoundFileChosen("/x.wav");
  p.update_checkClick(false);
  p.ComboBox3Change(2);
  EXPECT_EQ(Key(ini, "ThreadMode"), "1");
  p.CANCEL_BUTTONClick();
  EXPECT_EQ(Key(ini, "ThreadMode"), "3");
  EXPECT_EQ(Key(ini, "Sound"), "1");
  EXPECT_EQ(Key(ini, "Updata"), "1");
  EXPECT_EQ(Key(ini, "Autoupdata"), "1");
  EXPECT_EQ(Key(ini, "SoundFile"), QDir::toNativeSeparators(dir.path() + "/Complete.wav"));
  EXPECT_EQ(p.AfterDone(), 2);
  EXPECT_EQ(view.afterDone, 2);
  EXPECT_EQ(view.priority, 3);
  EXPECT_TRUE(view.sound);
  EXPECT_EQ(afterDone.back(), 2);
}

TEST_F(OptionsPresenterTest, ResetAllResetsTheRunPreferencesOnly) {
  RecordingView view;
  OptionsPresenter p(view, SettingsStore(ini));
  p.FormCreate();
  p.grpPriorityClick(5);
  p.Sound_completeClick(false);
  p.SoundFileChosen("/x.wav");
  p.update_checkClick(false);
  p.ComboBox3Change(2);
  p.RESETALL_BUTTONClick();
  EXPECT_EQ(p.AfterDone(), 0);  // "No Action", not the start-up choice
  EXPECT_EQ(view.afterDone, 0);
  EXPECT_EQ(Key(ini, "ThreadMode"), "3");
  EXPECT_EQ(Key(ini, "Sound"), "1");
  EXPECT_TRUE(view.soundControls);
  EXPECT_EQ(Key(ini, "SoundFile"), QDir::toNativeSeparators(dir.path() + "/Complete.wav"));
  EXPECT_EQ(Key(ini, "Updata"), "0");
  EXPECT_EQ(Key(ini, "Autoupdata"), "2");
}

TEST_F(OptionsPresenterTest, AfterDoneFromTheMenuShowsInTheList) {
  RecordingView view;
  std::vector<int> afterDone;
  OptionsPresenter p(view, SettingsStore(ini), [&](int i) { afterDone.push_back(i); });
  p.FormCreate();
  p.SetAfterDone(5);
  EXPECT_EQ(view.afterDone, 5);
  EXPECT_EQ(afterDone.back(), 5);
  p.SetAfterDone(6);  // out of range: nothing
  EXPECT_EQ(p.AfterDone(), 5);
  EXPECT_EQ(Key(ini, "AfterDone"), "<missing>");  // never stored
}

}  // namespace
