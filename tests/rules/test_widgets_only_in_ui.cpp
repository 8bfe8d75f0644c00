// The GUI lives only in src/<subsystem>/ui/: no other source file includes a Qt Widgets header,
// and no other target under src/ links Qt Widgets, directly or through a library it links. The
// core stays drivable by the command-line tool and the tests without a display.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace {

// True when the path (relative to src/) lies in a subsystem's ui/ folder or below it.
bool InUiFolder(const QString& relativeToSrc) {
  const QStringList parts = relativeToSrc.split(QLatin1Char('/'));
  return parts.size() >= 3 && parts[1] == QLatin1String("ui");
}

// The Qt Widgets headers among the file's #include lines: <QtWidgets/...>, <QtWidgets>, or a
// bare name that is one of widgetHeaders (<QLabel>, "qwidget.h").
QStringList WidgetsIncludes(const QString& text, const QSet<QString>& widgetHeaders) {
  static const QRegularExpression kInclude(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"),
                                           QRegularExpression::MultilineOption);
  QStringList found;
  for (auto it = kInclude.globalMatch(text); it.hasNext();) {
    const QString path = it.next().captured(1).trimmed();
    const bool widgets = path == QLatin1String("QtWidgets") || path.startsWith(QLatin1String("QtWidgets/")) ||
                         (!path.contains(QLatin1Char('/')) && widgetHeaders.contains(path));
    if (widgets) found << path;
  }
  return found;
}

QSet<QString> InstalledWidgetsHeaders() {
  QSet<QString> names;
  const QDir dir(QStringLiteral(SW_QT_WIDGETS_HEADERS));
  for (const QString& name : dir.entryList(QDir::Files)) names.insert(name);
  return names;
}

QString ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

TEST(WidgetsOnlyInUi, IncludeLinesAreClassified) {
  const QSet<QString> headers{QStringLiteral("QLabel"), QStringLiteral("QWidget"),
                              QStringLiteral("qwidget.h")};
  struct Case {
    const char* text;
    QStringList expected;
  };
  const Case cases[] = {
      {"#include <QLabel>\n", {QStringLiteral("QLabel")}},
      {"  #  include \"QWidget\"\n", {QStringLiteral("QWidget")}},
      {"#include <qwidget.h>\n", {QStringLiteral("qwidget.h")}},
      {"#include <QtWidgets/QPushButton>\n", {QStringLiteral("QtWidgets/QPushButton")}},
      {"#include <QtWidgets>\n", {QStringLiteral("QtWidgets")}},
      {"#include <QImage>\n#include <QtGui/QPainter>\n#include \"app/ui/widgets/Skin.h\"\n", {}},
      {"#include \"layers/QLabel\"\n", {}},
      {"// #include <QLabel>\nint x; /* QWidget */\n", {}},
      {"#include <QImage>\n#include <QLabel>\n#include <QWidget>\n",
       {QStringLiteral("QLabel"), QStringLiteral("QWidget")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WidgetsIncludes(QString::fromUtf8(c.text), headers), c.expected) << c.text;
  }
  EXPECT_TRUE(InUiFolder(QStringLiteral("prefs/ui/TUpdata_form.cpp")));
  EXPECT_TRUE(InUiFolder(QStringLiteral("app/ui/widgets/Skin.h")));
  EXPECT_FALSE(InUiFolder(QStringLiteral("prefs/UpdateController.cpp")));
  EXPECT_FALSE(InUiFolder(QStringLiteral("ui/Stray.cpp")));
  EXPECT_FALSE(InUiFolder(QStringLiteral("app/core/ui/Nested.cpp")));
}

TEST(WidgetsOnlyInUi, NoSourceOutsideUiIncludesQtWidgets) {
  const QSet<QString> headers = InstalledWidgetsHeaders();
  if (headers.isEmpty()) GTEST_SKIP() << "Qt Widgets are not installed: nothing can include them";
  ASSERT_TRUE(headers.contains(QStringLiteral("QWidget"))) << SW_QT_WIDGETS_HEADERS;

  const QDir src(QStringLiteral(SW_SOURCE_DIR "/src"));
  int checked = 0;
  QStringList offenders;
  QDirIterator it(src.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = src.relativeFilePath(path);
    if (InUiFolder(relative)) continue;
    ++checked;
    for (const QString& include : WidgetsIncludes(ReadAll(path), headers))
      offenders << QStringLiteral("src/%1 includes <%2>").arg(relative, include);
  }
  EXPECT_GT(checked, 100);
  EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

TEST(WidgetsOnlyInUi, NoTargetOutsideUiLinksQtWidgets) {
  const QString table = ReadAll(QStringLiteral(SW_SRC_TARGET_LINKS));
  ASSERT_FALSE(table.isEmpty()) << SW_SRC_TARGET_LINKS;

  // Targets defined in a ui/ folder: linking one of them brings Qt Widgets as well.
  struct Row {
    QString target, dir;
    QStringList links;
  };
  QList<Row> rows;
  QSet<QString> uiTargets;
  for (const QString& line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 3) << line.toStdString();
    Row row{fields[0], fields[1], fields[2].split(QLatin1Char(';'), Qt::SkipEmptyParts)};
    if (InUiFolder(row.dir.mid(4) + QLatin1String("/x"))) uiTargets.insert(row.target);
    rows << row;
  }

  QStringList core, offenders;
  for (const Row& row : rows) {
    if (uiTargets.contains(row.target)) continue;
    core << row.target;
    for (const QString& link : row.links) {
      if (link.contains(QLatin1String("Widgets")) || uiTargets.contains(link))
        offenders << QStringLiteral("%1 (%2) links %3").arg(row.target, row.dir, link);
    }
  }
  // The core libraries and the command-line tool are among the targets checked.
  for (const char* name :
       {"sw_appcore", "sw_media", "sw_layers", "sw_effects", "sw_filelist", "sw_output", "sw_batch",
        "sw_preview", "sw_prefs", "sw_appshell", "sw_appsession", "sw_core", "stampwise-cli"})
    EXPECT_TRUE(core.contains(QLatin1String(name))) << name;
  EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
