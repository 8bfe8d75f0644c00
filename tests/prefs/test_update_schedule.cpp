// The automatic check's schedule: start days counted in Setup.ini, the check once the interval is
// reached, once per run.

#include <gtest/gtest.h>

#include <QTest>

#include "app/core/SettingsStore.h"
#include "prefs/UpdateFixture.h"
#include "prefs/UpdateSchedule.h"
#include "prefs/UpdateSettings.h"

namespace {

TEST(UpdateSchedule, IntervalsAreDayWeekMonth) {
  EXPECT_EQ(UpdateSchedule::IntervalDays(0), 1);
  EXPECT_EQ(UpdateSchedule::IntervalDays(1), 7);
  EXPECT_EQ(UpdateSchedule::IntervalDays(2), 30);
  EXPECT_EQ(UpdateSchedule::IntervalDays(5), 7);
}

TEST(UpdateSchedule, OneStartTable) {
  const QDate today(2024, 3, 9);
  const struct {
    const char* date;
    qint64 count;
    int interval;
    bool updata;
    bool writeDay;
    qint64 countAfter;
    bool reset;
    bool check;
  } cases[] = {
      // same day: nothing counted
      {"2024-03-09", 3, 1, true, false, 3, false, false},
      // a new day below the interval
      {"2024-03-08", 0, 1, true, true, 1, false, false},
      {"2024-03-08", 5, 1, true, true, 6, false, false},
      // a new day reaching the interval: back to 0 and the check
      {"2024-03-08", 6, 1, true, true, 0, true, true},
      {"2024-03-08", 0, 0, true, true, 0, true, true},
      {"2024-01-01", 29, 2, true, true, 0, true, true},
      {"2024-01-01", 28, 2, true, true, 29, false, false},
      // checks switched off: the count still goes back to 0, no check
      {"2024-03-08", 6, 1, false, true, 0, true, false},
      // unreadable or default dates are simply another day
      {"garbage", 0, 1, true, true, 1, false, false},
      {"", 6, 1, true, true, 0, true, true},
      {"2010-02-02", 0, 0, true, true, 0, true, true},
      {"09.03.2024", 0, 1, true, true, 1, false, false},
      // a count already past the interval (an older, longer interval) checks on the same day
      {"2024-03-09", 12, 1, true, false, 0, true, true},
  };
  for (const auto& c : cases) {
    const UpdateSchedule::Step step =
        UpdateSchedule::Advance(QString::fromLatin1(c.date), c.count, today, c.interval, c.updata);
    SCOPED_TRACE(std::string(c.date) + " count " + std::to_string(c.count));
    EXPECT_EQ(step.WriteDay, c.writeDay);
    EXPECT_EQ(step.DateText, QStringLiteral("2024-03-09"));
    EXPECT_EQ(step.Count, c.countAfter);
    EXPECT_EQ(step.ResetCount, c.reset);
    EXPECT_EQ(step.RunCheck, c.check);
  }
}

// "Every Week" started on seven different days checks on the seventh, however far apart they
// are; several starts on one day count once.
TEST(UpdateSchedule, SevenStartDaysMakeAWeek) {
  const QDate days[] = {QDate(2024, 1, 1),  QDate(2024, 1, 1), QDate(2024, 2, 14), QDate(2024, 2, 15),
                        QDate(2024, 2, 15), QDate(2024, 6, 1), QDate(2025, 1, 1),  QDate(2025, 1, 2),
                        QDate(2025, 1, 3),  QDate(2025, 1, 3)};
  QString date = QStringLiteral("2010-02-02");
  qint64 count = 0;
  std::vector<int> checks;
  for (int i = 0; i < int(std::size(days)); ++i) {
    const UpdateSchedule::Step step = UpdateSchedule::Advance(date, count, days[i], 1, true);
    if (step.WriteDay) date = step.DateText;
    count = step.Count;
    if (step.RunCheck) checks.push_back(i);
  }
  // Start days: 1.1, 14.2, 15.2, 1.6, 1.1.25, 2.1.25, 3.1.25 -> the seventh is index 8.
  EXPECT_EQ(checks, std::vector<int>{8});
  EXPECT_EQ(count, 0);
}

class ScheduleInSettings : public ::testing::Test {
 protected:
  void SetUp() override { EnsureCoreApp(); }
  ProgramFolder folder_;
  SettingsStore store_;
  RecordingView view_;
};

TEST_F(ScheduleInSettings, ReadsAndWritesSetupIniAndRunsOncePerController) {
  UpdateTestServer server;
  server.Serve(QStringLiteral("/up.txt"), QByteArray("1.0\nold\n"));
  UpdateSettings().SetManifestUrl(server.Url(QStringLiteral("/up.txt")).toString());
  store_.SetAutoupdata(0);  // every day
  store_.SetDate(QStringLiteral("2024-03-08"));
  store_.SetDate_count(0);

  UpdateController controller(view_, TestOptions());
  view_.Controller = &controller;
  EXPECT_TRUE(controller.RunScheduledCheck());
  EXPECT_EQ(store_.Date(), QStringLiteral("2024-03-09"));
  EXPECT_EQ(store_.Date_count(), 0);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return controller.CurrentState() == UpdateController::State::Idle; }, 5000));
  EXPECT_EQ(server.Hits(QStringLiteral("/up.txt")), 1);
  EXPECT_TRUE(view_.Tips.isEmpty()) << "a scheduled check says nothing when there is no update";

  // A second first-show in the same run does nothing, even on a new day.
  store_.SetDate(QStringLiteral("2024-03-01"));
  EXPECT_FALSE(controller.RunScheduledCheck());
  EXPECT_EQ(store_.Date(), QStringLiteral("2024-03-01"));
  QTest::qWait(50);
  EXPECT_EQ(server.Hits(QStringLiteral("/up.txt")), 1);
}

TEST_F(ScheduleInSettings, CountsWithoutCheckingBelowTheIntervalOrWhenSwitchedOff) {
  UpdateTestServer server;
  server.Serve(QStringLiteral("/up.txt"), QByteArray("1.0\n"));
  UpdateSettings().SetManifestUrl(server.Url(QStringLiteral("/up.txt")).toString());
  const struct {
    int autoupdata;
    bool updata;
    const char* date;
    qint64 count;
    qint64 countAfter;
    bool checks;
  } cases[] = {
      {1, true, "2024-03-08", 2, 3, false},
      {1, true, "2024-03-09", 6, 6, false},  // the same day again
      {1, false, "2024-03-08", 6, 0, false},
      {2, true, "not a date", 29, 0, true},
  };
  for (const auto& c : cases) {
    store_.SetAutoupdata(c.autoupdata);
    store_.SetUpdata(c.updata);
    store_.SetDate(QString::fromLatin1(c.date));
    store_.SetDate_count(c.count);
    const int hitsBefore = server.Hits(QStringLiteral("/up.txt"));
    UpdateController controller(view_, TestOptions());
    EXPECT_EQ(controller.RunScheduledCheck(), c.checks) << c.date;
    EXPECT_EQ(store_.Date_count(), c.countAfter) << c.date;
    EXPECT_EQ(store_.Date(), QStringLiteral("2024-03-09"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return controller.CurrentState() == UpdateController::State::Idle; }, 5000));
    EXPECT_EQ(server.Hits(QStringLiteral("/up.txt")) - hitsBefore, c.checks ? 1 : 0) << c.date;
  }
}

}  // namespace
