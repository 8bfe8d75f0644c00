// The main window's control states as the file list changes, through a recording view: what is
// enabled at start, after adding, selecting, removing and clearing, and what stays disabled while
// its window does not exist. The title with the project's name and the changes mark.

#include <gtest/gtest.h>

#include <vector>

#include "app/shell/MainPresenter.h"
#include "support/TestMedia.h"

namespace {

struct RecordingView : MainView {
  std::vector<MainState> states;
  QStringList titles;
  QStringList tips;
  int changes = 0;
  void ApplyState(const MainState& s) override { states.push_back(s); }
  void SetTitle(const QString& t) override { titles << t; }
  void ShowTips(const QString& t) override { tips << t; }
  void FileListChanged() override { ++changes; }
  const MainState& last() const { return states.back(); }
};

bool FakeProbe(const QString& path, TList_item& item) {
  if (path.contains(QLatin1String("bad"))) return false;
  item.Width = 2;
  item.Height = 2;
  return true;
}

MainFeatures Everything() {
  MainFeatures f;
  f.Preview = f.TextEditor = f.ImageEditor = f.ShapeEditor = f.Effects = f.Output = true;
  return f;
}

// Enabled-ness of the entry controls: delete, clear, play, text, image, shape, effect, run, info.
std::vector<bool> Entry(const MainState& s) {
  return {s.DELETE_Button.Enabled,   s.clear_button.Enabled,     s.Play_Button.Enabled,
          s.ADD_TEXT_BUTTON.Enabled, s.ADD_IMAGE_BUTTON.Enabled, s.ADD_SIGN_BUTTON.Enabled,
          s.EFFECT_BUTTON.Enabled,   s.RUN_Button.Enabled,       s.FileInformation};
}

TEST(MainPresenter, StartsWithOnlyTheAddButton) {
  RecordingView view;
  MainPresenter p(view, Everything());
  p.Show();
  ASSERT_EQ(view.states.size(), 1u);
  const MainState& s = view.last();
  EXPECT_TRUE(s.ADD_Button.Enabled);
  EXPECT_EQ(Entry(s), std::vector<bool>(9, false));
  EXPECT_FALSE(s.Pause_Button.Visible);
  EXPECT_FALSE(s.Display.Visible);
  EXPECT_TRUE(s.Play_Button.Visible);
}

TEST(MainPresenter, FollowsTheListThroughAddRemoveAndClear) {
  RecordingView view;
  MainPresenter p(view, Everything());
  FileList list(FakeProbe, &p);
  p.Show();

  list.AddFiles({"/v/bad.avi"});  // nothing added: nothing changes
  EXPECT_EQ(Entry(view.last()), std::vector<bool>(9, false));
  ASSERT_EQ(view.tips.size(), 1);

  list.AddFiles({"/v/a.avi", "/v/b.avi", "/v/c.avi"});
  EXPECT_EQ(Entry(view.last()), std::vector<bool>(9, true));
  EXPECT_FALSE(view.last().Stop_Button.Enabled);
  EXPECT_FALSE(view.last().Pause_Button.Visible);
  EXPECT_GE(view.changes, 3);

  list.Select(0);
  EXPECT_FALSE(view.last().Display.Visible);
  EXPECT_TRUE(view.last().DELETE_Button.Enabled);

  // Removing with entries left changes no control.
  const size_t before = view.states.size();
  list.Remove();
  list.Remove();
  EXPECT_EQ(view.states.size(), before);
  // Removing the only entry disables everything but add.
  list.Remove();
  EXPECT_EQ(Entry(view.last()), std::vector<bool>(9, false));
  EXPECT_TRUE(view.last().ADD_Button.Enabled);

  // Clearing leaves the play button enabled (it does nothing without a selection).
  list.AddFiles({"/v/d.avi"});
  list.Clear();
  std::vector<bool> afterClear(9, false);
  afterClear[2] = true;
  EXPECT_EQ(Entry(view.last()), afterClear);
  EXPECT_FALSE(view.last().Stop_Button.Enabled);
}

TEST(MainPresenter, ControlsOfMissingWindowsStayDisabled) {
  RecordingView view;
  MainPresenter p(view);  // no other window exists yet
  FileList list(FakeProbe, &p);
  p.Show();
  list.AddFiles({"/v/a.avi"});
  const MainState& s = view.last();
  EXPECT_TRUE(s.DELETE_Button.Enabled);
  EXPECT_TRUE(s.clear_button.Enabled);
  EXPECT_TRUE(s.FileInformation);
  EXPECT_FALSE(s.Play_Button.Enabled);
  EXPECT_FALSE(s.Display.Visible);
  EXPECT_FALSE(s.ADD_TEXT_BUTTON.Enabled);
  EXPECT_FALSE(s.EFFECT_BUTTON.Enabled);
  EXPECT_FALSE(s.RUN_Button.Enabled);
  EXPECT_EQ(p.ListMenu(), ListMenuState{});
  // The state by the list's rules is kept: the editor lands and its button comes alive.
  EXPECT_TRUE(p.State().ADD_TEXT_BUTTON.Enabled);
  MainFeatures f;
  f.TextEditor = true;
  p.SetFeatures(f);
  EXPECT_TRUE(view.last().ADD_TEXT_BUTTON.Enabled);
  EXPECT_TRUE(p.ListMenu().AddText);
  EXPECT_FALSE(p.ListMenu().ConvertTo);
}

TEST(MainPresenter, ListMenuFollowsTheButtons) {
  RecordingView view;
  MainPresenter p(view, Everything());
  FileList list(FakeProbe, &p);
  p.Show();
  list.AddFiles({"/v/a.avi"});
  const ListMenuState m = p.ListMenu();
  EXPECT_TRUE(m.Preview);
  EXPECT_TRUE(m.AddText);
  EXPECT_TRUE(m.AddImage);
  EXPECT_TRUE(m.AddShape);
  EXPECT_TRUE(m.ConvertTo);
}

TEST(MainPresenter, ClosingStopsPaintingAndTheEditors) {
  RecordingView view;
  MainPresenter p(view, Everything());
  FileList list(FakeProbe, &p);
  EXPECT_TRUE(p.EditorsOpen());
  p.SetClosing();
  const int changes = view.changes;
  list.AddFiles({"/v/a.avi"});
  EXPECT_EQ(view.changes, changes);
  EXPECT_FALSE(p.EditorsOpen());
}

TEST(MainPresenter, TitleShowsTheProjectAndItsChanges) {
  EnsureTestApp();
  struct Case {
    const char* path;
    bool modified;
    const char* title;
  } cases[] = {
      {"", false, "Stampwise"},
      {"", true, "Untitled* - Stampwise"},
      {"/home/u/logo.stampwise", false, "logo - Stampwise"},
      {"/home/u/logo.stampwise", true, "logo* - Stampwise"},
      {"/home/u/old.design.swp", false, "old.design - Stampwise"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MainWindowTitle(QString::fromUtf8(c.path), c.modified), QString::fromUtf8(c.title)) << c.path;
  RecordingView view;
  MainPresenter p(view);
  p.SetProject(QStringLiteral("/p/demo.stampwise"), false);
  p.SetModified(true);
  p.SetModified(true);  // no change, no new title
  p.SetModified(false);
  EXPECT_EQ(view.titles, QStringList({"demo - Stampwise", "demo* - Stampwise", "demo - Stampwise"}));
}

}  // namespace
