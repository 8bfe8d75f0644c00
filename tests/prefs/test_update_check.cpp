// The update check from the manifest to the hand-over, against our own HTTP server on 127.0.0.1:
// every outcome the user can meet, and the program folder left as it was after each failure.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <optional>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "prefs/UpdateFixture.h"
#include "prefs/UpdateSettings.h"

namespace {

using State = UpdateController::State;

// The program's own texts, as the user reads them.
const QString kNetwork = QStringLiteral("Can not updating, please check your network connection!");
const QString kNoUpdates = QStringLiteral("No updates available now!");
const QString kServer = QStringLiteral("Server is unavailable, please try again later!");
const QString kDownloadError = QStringLiteral("Downloading error! Please try again later.");
const QString kFinished =
    QStringLiteral("Downloading finished, the software will restart to complete update.");
const QString kRestartFailed = QStringLiteral("Restart failed, please close other programs and try again.");
const QString kConfirmStop = QStringLiteral("In updating process, are you sure to exit?");
const QString kAnnouncement = QStringLiteral("Version 2.5 is here.\nFaster and safer.\n");
const QString kLatest = QStringLiteral("https://stampwise.example/download");

QFileDevice::Permissions Mode755() {
  return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
         QFile::ReadOther | QFile::ExeOther;
}

QByteArray Pattern(int size, char seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) bytes[i] = char(seed + i * 7 + (i >> 9));
  return bytes;
}

// One program folder with an older program, a signed release of two files on our server, and the
// settings that point at them.
struct World {
  struct App {
    App() { EnsureCoreApp(); }
  } app;  // before any QObject below
  ProgramFolder folder;
  UpdateTestServer server;
  Release release;
  RecordingView view;
  UpdateOptions options = TestOptions();
  std::unique_ptr<UpdateController> controller;
  int quits = 0;
  std::optional<QUrl> manifestUrl;  // default: the server's /up.txt

  World() {
    const UpdateSettings settings;
    settings.SetPublicKey(TestKey().PublicBase64);
    settings.SetLatestUrl(kLatest);
    folder.InstallUpdater();
    QDir(folder.Path()).mkdir(QStringLiteral("Data"));
    WriteFile(folder.File(QStringLiteral("stampwise")), "old program");
    QFile::setPermissions(folder.File(QStringLiteral("stampwise")), Mode755());
    WriteFile(folder.File(QStringLiteral("Data/film.dat")), "old film");
    release.Add(QStringLiteral("stampwise"), Pattern(300000, 'a'));  // many chunks
    release.Add(QStringLiteral("Data/film.dat"), Pattern(5001, 'f'));
  }
  ReleaseFile& File(int i) { return release.Files[size_t(i)]; }
  // Serves the release, with the manifest text passed through edit.
  void Serve(const std::function<void(QByteArray&)>& edit = {}) {
    release.ServeAll(server);
    if (edit) {
      QByteArray text = release.Manifest(server);
      edit(text);
      server.Serve(QStringLiteral("/up.txt"), text);
    }
  }
  int FileHits() const {
    int hits = 0;
    for (const ReleaseFile& file : release.Files) hits += server.Hits(file.UrlPath);
    return hits;
  }
  void Start(bool manual) {
    Configure();
    Begin(manual);
  }
  void Configure() {
    UpdateSettings().SetManifestUrl(manifestUrl.value_or(server.Url(QStringLiteral("/up.txt"))).toString());
  }
  void Begin(bool manual, const std::function<void(UpdateController&)>& beforeCheck = {}) {
    controller = std::make_unique<UpdateController>(view, options);
    if (beforeCheck) beforeCheck(*controller);
    view.Controller = controller.get();
    QObject::connect(controller.get(), &UpdateController::QuitRequested, [this] { ++quits; });
    controller->CheckNow(manual);
  }
  bool WaitIdle(int ms = 15000) {
    return QTest::qWaitFor([this] { return controller->CurrentState() == State::Idle; }, ms);
  }
  bool WaitFor(State state, int ms = 10000) {
    return QTest::qWaitFor([this, state] { return controller->CurrentState() == state; }, ms);
  }
  QString UpdateDat() const { return folder.File(QStringLiteral("Update.dat")); }
};

TEST(UpdateCheck, NewerVersionDownloadsVerifiesWritesUpdateDatAndHandsOver) {
  World w;
  w.Serve();
  const SettingsStore store;
  store.SetDate(QStringLiteral("2024-01-01"));
  store.SetDate_count(5);
  w.Start(true);
  EXPECT_EQ(w.controller->CurrentState(), State::Fetching);
  ASSERT_TRUE(w.WaitIdle());

  EXPECT_EQ(w.view.Asks, QStringList{kAnnouncement}) << w.controller->LastProblem().toStdString();
  EXPECT_EQ(w.view.Tips, QStringList{kFinished});
  EXPECT_EQ(w.view.Windows, std::vector<int>{2});
  EXPECT_EQ(w.view.Counters, (QStringList{"[1/2]", "[2/2]"}));
  EXPECT_EQ(w.view.LastGaugeText, QStringLiteral("100 %"));
  EXPECT_EQ(w.view.Closes, 1);
  EXPECT_EQ(w.quits, 1);
  EXPECT_TRUE(w.view.Opened.isEmpty());

  const QString dir = QFileInfo(w.folder.Path()).canonicalFilePath();
  EXPECT_EQ(ReadAll(w.folder.File(QStringLiteral("stampwise"))), w.File(0).Bytes);
  EXPECT_EQ(QFileInfo(w.folder.File(QStringLiteral("stampwise"))).permissions() & Mode755(), Mode755());
  EXPECT_EQ(ReadAll(w.folder.File(QStringLiteral("Data/film.dat"))), w.File(1).Bytes);
  EXPECT_EQ(ReadAll(w.UpdateDat()),
            ("stampwise\r\n" + dir + "/stampwise\r\n" + dir + "/Data/film.dat\r\n").toUtf8());
  // Nothing else appeared: no staged or kept files.
  EXPECT_EQ(Snapshot(w.folder.Path()).keys(),
            (QStringList{"Data", "Data/film.dat", "Setup.ini", "Update.dat", "stampwise", "updater.sh"}));

  // The updater ran in the program folder with the path of Update.dat as its one argument.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(w.folder.UpdaterRecord()); }, 5000));
  EXPECT_EQ(ReadAll(w.folder.UpdaterRecord()), (dir + "\n" + dir + "/Update.dat\n").toUtf8());

  EXPECT_EQ(store.Date(), QStringLiteral("2024-03-09"));
  EXPECT_EQ(store.Date_count(), 0);
  // Every request named the program.
  EXPECT_EQ(w.server.Agents(), (QStringList{"stampwise", "stampwise", "stampwise"}));
}

struct Case {
  const char* name;
  std::function<void(World&)> arrange = {};
  bool manual = true;
  QStringList tips = {};
  QStringList asks = {};
  QStringList opened = {};
  bool window = false;
  bool handOver = false;
  int fileHits = -1;  // -1: not checked
  std::deque<bool> answers = {};
};

void Check(const Case& c) {
  SCOPED_TRACE(c.name);

  World w;
  w.view.Answers = c.answers;
  if (c.arrange) c.arrange(w);
  w.Configure();
  const auto before = Snapshot(w.folder.Path());
  const auto outside = Snapshot(w.folder.Outside());
  w.Begin(c.manual);
  ASSERT_TRUE(w.WaitIdle());
  EXPECT_EQ(w.view.Tips, c.tips) << w.controller->LastProblem().toStdString();
  EXPECT_EQ(w.view.Asks, c.asks);
  EXPECT_EQ(w.view.Opened, c.opened);
  EXPECT_EQ(w.view.Windows.size(), c.window ? 1u : 0u);
  EXPECT_EQ(w.quits, c.handOver ? 1 : 0);
  if (c.fileHits >= 0) {
    EXPECT_EQ(w.FileHits(), c.fileHits);
  }
  if (c.fileHits == 0) {
    EXPECT_EQ(w.server.TotalHits(), w.server.Hits("/up.txt") + w.server.Hits("/old/up.txt"))
        << "nothing but the manifest";
  }
  if (!c.handOver) {
    EXPECT_EQ(Snapshot(w.folder.Path()), before) << "the program folder must stay as it was";
    EXPECT_FALSE(QFileInfo::exists(w.UpdateDat()));
  }
  EXPECT_EQ(Snapshot(w.folder.Outside()), outside);
  if (c.handOver) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(w.folder.UpdaterRecord()); }, 5000));
  }
  QFile::setPermissions(w.folder.Path(), Mode755());
}

const auto serve = [](World& w) { w.Serve(); };

TEST(UpdateCheck, VersionsAndWhoAsked) {
  const Case cases[] = {
      {"newer, scheduled: the announcement still shows",
       serve,
       false,
       {kFinished},
       {kAnnouncement},
       {},
       true,
       true,
       2},
      {"equal, manual",
       [](World& w) {
         w.Serve();
         w.options.ProgramVersion = "2.5";
       },
       true,
       {kNoUpdates},
       {},
       {},
       false,
       false,
       0},
      {"equal, scheduled",
       [](World& w) {
         w.Serve();
         w.options.ProgramVersion = "2.5";
       },
       false,
       {},
       {},
       {},
       false,
       false,
       0},
      {"older, manual",
       [](World& w) {
         w.Serve();
         w.options.ProgramVersion = "3.0";
       },
       true,
       {kNoUpdates},
       {},
       {},
       false,
       false,
       0},
      {"older, scheduled",
       [](World& w) {
         w.Serve();
         w.options.ProgramVersion = "3.0";
       },
       false,
       {},
       {},
       {},
       false,
       false,
       0},
      {"version line with CR LF reads as no number",
       [](World& w) { w.Serve([](QByteArray& t) { t.replace("2.5\n", "2.5\r\n"); }); },
       true,
       {kNoUpdates},
       {},
       {},
       false,
       false,
       0},
      {"announcement declined", serve, true, {}, {kAnnouncement}, {}, false, false, 0, {false}},
      {"no download marker: nothing at all",
       [](World& w) { w.server.Serve(QStringLiteral("/up.txt"), QByteArray("2.5\nSoon.\n")); },
       true,
       {},
       {},
       {},
       false,
       false,
       0},
      {"link: the browser opens",
       [](World& w) {
         w.server.Serve(QStringLiteral("/up.txt"),
                        QByteArray("2.5\nSee the page: <link>https://stampwise.example/news\n<download>\n"));
       },
       true,
       {},
       {"See the page: \n"},
       {"https://stampwise.example/news"},
       false,
       false,
       0},
      {"link declined",
       [](World& w) {
         w.server.Serve(QStringLiteral("/up.txt"),
                        QByteArray("2.5\nSee the page: <link>https://stampwise.example/news\n<download>\n"));
       },
       true,
       {},
       {"See the page: \n"},
       {},
       false,
       false,
       0,
       {false}},
      {"manifest found through a redirect",
       [](World& w) {
         w.Serve();
         UpdateTestServer::Route moved = UpdateTestServer::Answer(301, "moved");
         moved.location = w.server.Url(QStringLiteral("/up.txt")).toString().toLatin1();
         w.server.Serve(QStringLiteral("/old/up.txt"), moved);
         w.manifestUrl = w.server.Url(QStringLiteral("/old/up.txt"));
       },
       true,
       {kFinished},
       {kAnnouncement},
       {},
       true,
       true,
       2},
  };
  for (const Case& c : cases) Check(c);
}

TEST(UpdateCheck, ServerAndManifestFailures) {
  const auto stall = [](World& w) {
    w.Serve();
    UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.release.Manifest(w.server));
    route.stallAfter = 10;
    w.server.Serve(QStringLiteral("/up.txt"), route);
    w.options.TimeoutMs = 300;
  };
  const auto silent = [](World& w) {
    w.Serve();
    UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.release.Manifest(w.server));
    route.delayMs = 3000;
    w.server.Serve(QStringLiteral("/up.txt"), route);
    w.options.TimeoutMs = 300;
  };
  const Case cases[] = {
      {"server down, manual",
       [](World& w) { w.manifestUrl = UpdateTestServer::DeadUrl("/up.txt"); },
       true,
       {kNetwork}},
      {"server down, scheduled",
       [](World& w) { w.manifestUrl = UpdateTestServer::DeadUrl("/up.txt"); },
       false,
       {}},
      {"manifest missing (404), manual", [](World&) {}, true, {kNetwork}},
      {"manifest missing (404), scheduled", [](World&) {}, false, {}},
      {"server error 500",
       [](World& w) { w.server.Serve("/up.txt", UpdateTestServer::Answer(500, "oops")); },
       true,
       {kNetwork}},
      {"no length announced",
       [](World& w) {
         w.Serve();
         UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.release.Manifest(w.server));
         route.announceLength = false;
         w.server.Serve(QStringLiteral("/up.txt"), route);
       },
       true,
       {kNetwork}},
      {"manifest cut short",
       [](World& w) {
         w.Serve();
         UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.release.Manifest(w.server));
         route.cutAfter = 20;
         w.server.Serve(QStringLiteral("/up.txt"), route);
       },
       true,
       {kNetwork}},
      {"manifest stalls half-way", stall, true, {kNetwork}},
      {"server never answers", silent, true, {kNetwork}},
      {"server never answers, scheduled", silent, false, {}},
      {"an address we do not fetch",
       [](World& w) { w.manifestUrl = QUrl(QStringLiteral("file:///etc/hostname")); },
       true,
       {kNetwork}},
      {"malformed: a file without signature (shown even when scheduled)",
       [](World& w) {
         w.Serve([&w](QByteArray& t) { t.replace(" " + w.File(0).Signature.toBase64(), ""); });
       },
       false,
       {kServer},
       {},
       {},
       false,
       false,
       0},
      {"malformed: an address without destination",
       [](World& w) {
         w.server.Serve(QStringLiteral("/up.txt"), "2.5\nNew\n<download>\n" +
                                                       w.server.Url("/files/x").toString().toUtf8() + " " +
                                                       QByteArray(64, 's').toBase64() + "\n");
       },
       true,
       {kServer},
       {},
       {},
       false,
       false,
       0},
      {"malformed: nothing listed",
       [](World& w) { w.server.Serve("/up.txt", QByteArray("2.5\nNew\n<download>\n<end>\n")); },
       true,
       {kServer},
       {},
       {},
       false,
       false,
       0},
      {"manifest far too large",
       [](World& w) {
         w.server.Serve("/up.txt", "2.5\nNew\n" + QByteArray(2 << 20, 'x') + "\n<download>\n");
       },
       true,
       {kServer}},
  };
  for (const Case& c : cases) Check(c);
}

// A file whose Route is changed by edit, the other served as released.
std::function<void(World&)> FileRoute(int index, std::function<void(UpdateTestServer::Route&)> edit,
                                      int timeoutMs = 3000) {
  return [=](World& w) {
    w.Serve();
    UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.File(index).Bytes);
    edit(route);
    w.server.Serve(w.File(index).UrlPath, route);
    w.options.TimeoutMs = timeoutMs;
  };
}

TEST(UpdateCheck, DownloadFailuresLeaveTheProgramFolderAsItWas) {
  const Case cases[] = {
      {"second file cut short",
       FileRoute(1, [](auto& r) { r.cutAfter = 2000; }),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       2},
      {"first file cut short",
       FileRoute(0, [](auto& r) { r.cutAfter = 100000; }),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       1},
      {"first file stalls (timeout)",
       FileRoute(
           0, [](auto& r) { r.stallAfter = 4096; }, 300),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       1},
      {"file longer than announced (no length)",
       FileRoute(1, [](auto& r) { r.announceLength = false; }),
       true,
       {kNetwork},
       {kAnnouncement},
       {},
       true,
       false,
       2},
      {"file missing (404)",
       FileRoute(1, [](auto& r) { r.status = 404; }),
       true,
       {kNetwork},
       {kAnnouncement},
       {},
       true,
       false,
       2},
      {"file replaced on the server",
       FileRoute(1, [](auto& r) { r.body[100] = char(r.body[100] ^ 0x20); }),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       2},
      {"signed by another key",
       [](World& w) {
         w.Serve();
         UpdateSettings().SetPublicKey(UpdateSignature::GenerateKeyPair()->PublicBase64);
       },
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       1},
      {"no usable key in the settings",
       [](World& w) {
         w.Serve();
         UpdateSettings().SetPublicKey(QStringLiteral("not-a-key"));
       },
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       1},
      {"signature of the other file",
       [](World& w) {
         w.Serve([&w](QByteArray& t) {
           t.replace(w.File(1).Signature.toBase64(), w.File(0).Signature.toBase64());
         });
       },
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       2},
      {"signed for another version",
       [](World& w) { w.Serve([](QByteArray& t) { t.replace("2.5\n", "2.6\n"); }); },
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       1},
  };
  for (const Case& c : cases) Check(c);
  // The same bytes moved to another folder (one that exists) fail their signature.
  Check({"signed for another place",
         [](World& w) {
           QDir(w.folder.Path()).mkdir(QStringLiteral("Example"));
           w.Serve([](QByteArray& t) { t.replace("Folder: \\Data\n", "Folder: \\Example\n"); });
         },
         true,
         {kDownloadError},
         {kAnnouncement},
         {},
         true,
         false,
         2});
}

TEST(UpdateCheck, HostileNamesAreRefusedBeforeAnythingIsFetched) {
  const auto destination = [](const char* line) {
    return [line](World& w) {
      w.Serve([line](QByteArray& t) { t.replace("Folder: \\Data\n", QByteArray(line) + "\n"); });
    };
  };
  const auto address = [](const char* name) {
    return [name](World& w) {
      w.Serve([&w, name](QByteArray& t) { t.replace("/files/Data/film.dat", QByteArray("/files/") + name); });
    };
  };
  const Case cases[] = {
      {"parent folder",
       destination("Folder: \\.."),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"far outside",
       destination("Folder: \\..\\..\\..\\tmp"),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"absolute",
       destination("Folder: \\\\tmp"),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"absolute with a slash",
       destination("Folder: /tmp"),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"drive",
       destination("Folder: C:\\Windows"),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"encoded parent in the name",
       address("..%2F..%2Fescape"),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"encoded backslash in the name",
       address("..%5Cescape"),
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"two files to one place",
       [](World& w) {
         w.Serve([](QByteArray& t) {
           t.replace("Folder: \\Data\n", "Folder: \n");
           t.replace("/files/Data/film.dat", "/files/stampwise");
         });
       },
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"the program's own Update.dat",
       [](World& w) {
         w.Serve([](QByteArray& t) {
           t.replace("Folder: \\Data\n", "Folder: \n");
           t.replace("/files/Data/film.dat", "/files/Update.dat");
         });
       },
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"folder that is a link to outside",
       [](World& w) {
         w.Serve();
         QDir(w.folder.Path()).rename(QStringLiteral("Data"), QStringLiteral("RealData"));
         QDir(w.folder.Outside()).mkdir(QStringLiteral("data"));
         QFile::link(w.folder.Outside() + QStringLiteral("/data"), w.folder.File(QStringLiteral("Data")));
       },
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
      {"file that is a link to outside",
       [](World& w) {
         w.Serve();
         QFile::remove(w.folder.File(QStringLiteral("Data/film.dat")));
         WriteFile(w.folder.Outside() + QStringLiteral("/victim"), "must stay");
         QFile::link(w.folder.Outside() + QStringLiteral("/victim"),
                     w.folder.File(QStringLiteral("Data/film.dat")));
       },
       true,
       {kDownloadError},
       {kAnnouncement},
       {},
       true,
       false,
       0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(UpdateCheck, TheProgramThatCannotUpdateItselfSendsTheUserToTheWebPage) {
  const QString installed = QStringLiteral(
      "This copy of the program is installed where it cannot update itself.\nOpen the web page to get the "
      "new "
      "version?");
  const QString noUpdater = QStringLiteral(
      "The updater program is missing, so the new version cannot be installed from here.\nThe web page with "
      "the new "
      "version will open now.");
  const auto readOnly = [](World& w) {
    w.Serve();
    QFile::setPermissions(w.folder.Path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  };
  const Case cases[] = {
      {"read-only program folder",
       readOnly,
       true,
       {},
       {kAnnouncement, installed},
       {kLatest},
       false,
       false,
       0},
      {"read-only program folder, page declined",
       readOnly,
       true,
       {},
       {kAnnouncement, installed},
       {},
       false,
       false,
       0,
       {true, false}},
      {"missing updater",
       [](World& w) {
         w.Serve();
         QFile::remove(w.folder.File(QStringLiteral("updater.sh")));
       },
       true,
       {noUpdater},
       {kAnnouncement},
       {kLatest},
       false,
       false,
       0},
      {"updater named through a path outside",
       [](World& w) {
         w.Serve();
         UpdateSettings().SetUpdater(QStringLiteral("../updater.sh"));
       },
       true,
       {noUpdater},
       {kAnnouncement},
       {kLatest},
       false,
       false,
       0},
      {"updater that is not executable",
       [](World& w) {
         w.Serve();
         QFile::setPermissions(w.folder.File(QStringLiteral("updater.sh")),
                               QFile::ReadOwner | QFile::WriteOwner);
       },
       true,
       {noUpdater},
       {kAnnouncement},
       {kLatest},
       false,
       false,
       0},
      {"updater that does not start: everything is put back",
       [](World& w) {
         w.Serve();
         w.folder.InstallUpdater(QStringLiteral("updater.sh"), QStringLiteral("/nonexistent/interpreter"));
       },
       true,
       {kFinished, kRestartFailed},
       {kAnnouncement},
       {},
       true,
       false,
       2},
  };
  for (const Case& c : cases) Check(c);
}

// Installed under a prefix (<prefix>/bin beside <prefix>/share/stampwise), the program never
// rewrites itself, even where it could.
TEST(UpdateCheck, InstalledUnderAPrefixOffersTheWebPage) {
  EnsureCoreApp();
  TestDir prefix;
  QDir(prefix.path()).mkpath(QStringLiteral("bin"));
  QDir(prefix.path()).mkpath(QStringLiteral("share/stampwise"));
  QDir(prefix.path()).mkpath(QStringLiteral("config"));
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(prefix.file(QStringLiteral("config"))));
  ProgramPaths::SetOverrideRoot(QString());
  ProgramPaths::SetOverrideExecutableDir(prefix.file(QStringLiteral("bin")));
  ASSERT_TRUE(ProgramPaths::SetupIniPath().startsWith(prefix.path()));
  {
    UpdateTestServer server;
    Release release;
    release.Add(QStringLiteral("stampwise"), "new");
    release.ServeAll(server);
    const UpdateSettings settings;
    settings.SetManifestUrl(server.Url(QStringLiteral("/up.txt")).toString());
    settings.SetLatestUrl(kLatest);
    WriteFile(prefix.file(QStringLiteral("bin/stampwise-updater")), "#!/bin/sh\n");
    QFile::setPermissions(prefix.file(QStringLiteral("bin/stampwise-updater")), Mode755());
    const auto before = Snapshot(prefix.file(QStringLiteral("bin")));
    RecordingView view;
    UpdateController controller(view, TestOptions());
    view.Controller = &controller;
    controller.CheckNow(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.CurrentState() == State::Idle; }, 10000));
    EXPECT_EQ(view.Asks.size(), 2);
    EXPECT_EQ(view.Opened, QStringList{kLatest});
    EXPECT_TRUE(view.Windows.empty());
    EXPECT_EQ(server.Hits(QStringLiteral("/files/stampwise")), 0);
    EXPECT_EQ(Snapshot(prefix.file(QStringLiteral("bin"))), before);
  }
  ProgramPaths::SetOverrideExecutableDir(QString());
  if (savedConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST(UpdateCheck, MissingDestinationFolderFailsWithTheSystemsMessage) {
  World w;
  w.release.Add(QStringLiteral("Missing/extra.bin"), "extra");
  w.Serve();
  w.Configure();
  const auto before = Snapshot(w.folder.Path());
  w.Begin(true);
  ASSERT_TRUE(w.WaitIdle());
  const QString dir = QFileInfo(w.folder.Path()).canonicalFilePath();
  EXPECT_EQ(w.view.Tips,
            QStringList{"Cannot create " + dir + "/Missing/extra.bin: No such file or directory"});
  EXPECT_EQ(Snapshot(w.folder.Path()), before);
  EXPECT_EQ(w.quits, 0);
}

TEST(UpdateCheck, CancelBeforeAnyByteStopsWithoutAsking) {
  World w;
  w.Serve();
  UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.File(0).Bytes);
  route.stallAfter = 0;
  w.server.Serve(w.File(0).UrlPath, route);
  w.Configure();
  const auto before = Snapshot(w.folder.Path());
  w.Begin(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.server.Hits(w.File(0).UrlPath) == 1; }, 10000));
  QTest::qWait(50);
  ASSERT_EQ(w.controller->CurrentState(), State::Downloading);
  EXPECT_EQ(w.view.LastGaugeValue, 0);
  EXPECT_TRUE(w.controller->CancelDownload());
  EXPECT_EQ(w.controller->CurrentState(), State::Idle);
  EXPECT_EQ(w.view.Asks, QStringList{kAnnouncement});
  EXPECT_EQ(w.view.Closes, 1);
  EXPECT_TRUE(w.view.Tips.isEmpty());
  EXPECT_EQ(Snapshot(w.folder.Path()), before);
  EXPECT_TRUE(w.controller->CancelDownload()) << "nothing left to stop: the window may close";
}

TEST(UpdateCheck, CancelDuringASlowDownloadAsksFirst) {
  World w;
  w.Serve();
  UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.File(0).Bytes);
  route.stallAfter = 70000;
  w.server.Serve(w.File(0).UrlPath, route);
  w.Configure();
  const auto before = Snapshot(w.folder.Path());
  w.Begin(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.view.LastGaugeValue == 70000; }, 10000));
  EXPECT_EQ(w.view.LastGaugeText, QStringLiteral("23 %"));  // 70000 of 300000

  w.view.Answers = {false};  // "Cancel": go on
  EXPECT_FALSE(w.controller->CancelDownload());
  EXPECT_EQ(w.controller->CurrentState(), State::Downloading);
  EXPECT_EQ(w.view.Closes, 0);
  w.view.Answers = {true};
  EXPECT_TRUE(w.controller->CancelDownload());
  EXPECT_EQ(w.view.Asks, (QStringList{kAnnouncement, kConfirmStop, kConfirmStop}));
  EXPECT_EQ(w.controller->CurrentState(), State::Idle);
  EXPECT_EQ(w.view.Closes, 1);
  EXPECT_TRUE(w.view.Tips.isEmpty());
  EXPECT_EQ(w.quits, 0);
  QTest::qWait(100);
  EXPECT_EQ(Snapshot(w.folder.Path()), before);
}

// The file completes while the stop question is open (a question box runs its own event loop):
// nothing moves on until the answer, and the answer decides.
TEST(UpdateCheck, FileEndingWhileTheStopQuestionIsOpenWaitsForTheAnswer) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "go on");
    World w;
    w.Serve();
    UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.File(0).Bytes);
    route.stallAfter = 1000;
    route.resumeAfterMs = 100;
    w.server.Serve(w.File(0).UrlPath, route);
    w.Configure();
    const auto before = Snapshot(w.folder.Path());
    w.Begin(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view.LastGaugeValue == 1000; }, 10000));
    bool fileDoneWhileAsking = false;
    State stateWhileAsking = State::Idle;
    w.view.OnAsk = [&] {
      fileDoneWhileAsking =
          QTest::qWaitFor([&] { return w.view.LastGaugeValue == w.File(0).Bytes.size(); }, 5000);
      QTest::qWait(100);  // the transfer's end is delivered meanwhile
      stateWhileAsking = w.controller->CurrentState();
    };
    w.view.Answers = {stop};
    EXPECT_EQ(w.controller->CancelDownload(), stop);
    w.view.OnAsk = nullptr;
    EXPECT_TRUE(fileDoneWhileAsking);
    EXPECT_EQ(stateWhileAsking, State::Downloading);
    EXPECT_EQ(w.server.Hits(w.File(1).UrlPath), 0) << "the next file waits for the answer";
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.quits, stop ? 0 : 1);
    if (stop) {
      EXPECT_TRUE(w.view.Tips.isEmpty());
      EXPECT_EQ(Snapshot(w.folder.Path()), before);
    } else {
      EXPECT_EQ(w.view.Tips, QStringList{kFinished});
      EXPECT_EQ(ReadAll(w.folder.File(QStringLiteral("stampwise"))), w.File(0).Bytes);
      EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(w.folder.UpdaterRecord()); }, 5000));
    }
  }
}

TEST(UpdateCheck, ASecondRequestWhileCheckingIsIgnored) {
  World w;
  w.Serve();
  UpdateTestServer::Route route = UpdateTestServer::Answer(200, w.release.Manifest(w.server));
  route.delayMs = 200;
  w.server.Serve(QStringLiteral("/up.txt"), route);
  w.view.Answers = {false};
  w.Start(true);
  EXPECT_TRUE(w.view.Waiting);
  w.controller->CheckNow(true);
  w.controller->RunScheduledCheck();
  ASSERT_TRUE(w.WaitIdle());
  EXPECT_FALSE(w.view.Waiting);
  EXPECT_EQ(w.server.Hits(QStringLiteral("/up.txt")), 1);
  EXPECT_EQ(w.view.Asks, QStringList{kAnnouncement});
}

TEST(UpdateCheck, CheckingChangedSpansTheWholeCheck) {
  World w;
  w.Serve();
  w.options.ProgramVersion = QStringLiteral("2.5");
  std::vector<bool> changes;
  w.Configure();
  w.Begin(true, [&](UpdateController& c) {
    QObject::connect(&c, &UpdateController::CheckingChanged, [&](bool on) { changes.push_back(on); });
  });
  EXPECT_EQ(changes, std::vector<bool>{true});
  ASSERT_TRUE(w.WaitIdle());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));

  // Through the announcement and the whole download, until the update window has closed.
  World d;
  d.Serve();
  d.Configure();
  std::vector<std::pair<bool, int>> seen;  // (checking, update windows closed so far)
  d.Begin(true, [&](UpdateController& c) {
    QObject::connect(&c, &UpdateController::CheckingChanged,
                     [&](bool on) { seen.emplace_back(on, d.view.Closes); });
  });
  ASSERT_TRUE(d.WaitIdle());
  EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{true, 0}, {false, 1}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(d.folder.UpdaterRecord()); }, 5000));
}

TEST(UpdateCheck, GaugeAndCounterTexts) {
  EXPECT_EQ(UpdateController::GaugeText(0, 300), QStringLiteral("0 %"));
  EXPECT_EQ(UpdateController::GaugeText(1, 300), QStringLiteral("0 %"));
  EXPECT_EQ(UpdateController::GaugeText(2, 300), QStringLiteral("1 %"));
  EXPECT_EQ(UpdateController::GaugeText(150, 300), QStringLiteral("50 %"));
  EXPECT_EQ(UpdateController::GaugeText(300, 300), QStringLiteral("100 %"));
  EXPECT_EQ(UpdateController::GaugeText(0, 0), QStringLiteral("100 %"));  // an empty file is complete
  EXPECT_EQ(UpdateController::GaugeText(qint64(3) << 30, qint64(4) << 30), QStringLiteral("75 %"));
  EXPECT_EQ(UpdateController::CounterText(0, 3), QStringLiteral("[1/3]"));
  EXPECT_EQ(UpdateController::CounterText(2, 3), QStringLiteral("[3/3]"));
}

}  // namespace
