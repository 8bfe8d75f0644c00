// The Options window driven as a user would: clicks on its controls, Setup.ini read after each
// change, Cancel by its button and by Escape, the sound dialog answered by a timer.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/core/IniFile.h"
#include "app/core/ProgramPaths.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "prefs/ui/Toption_form.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

QString Key(const QString& ini, const char* key) {
  QString v;
  return IniFile::Read(ini, QStringLiteral("Setup"), QLatin1String(key), &v) ? v
                                                                             : QStringLiteral("<missing>");
}

void Click(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2 > 8 ? 8 : 2, w->height() / 2));
}

class OptionsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    ProgramPaths::SetOverrideRoot(dir.path());
    ini = dir.file("Setup.ini");
  }
  void TearDown() override { ProgramPaths::SetOverrideRoot({}); }
  // Opens the window modally and runs `inside` while it is shown.
  void WhileShown(Toption_form& form, const std::function<void()>& inside) {
    AnswerNextModal([&](QWidget*) {
      inside();
      if (form.isVisible()) form.OK_BUTTON->Click();
    });
    form.ExecCentred();
  }
  TestDir dir;
  QString ini;
};

TEST_F(OptionsWindow, EveryClickIsSavedAtOnce) {
  int afterDone = -1;
  Toption_form form(nullptr, SettingsStore(ini), [&](int i) { afterDone = i; });
  EXPECT_EQ(form.windowTitle(), "Option");
  EXPECT_EQ(Key(ini, "ThreadMode"), "3");  // written at creation
  EXPECT_EQ(afterDone, 2);
  WhileShown(form, [&] {
    Click(form.priorityButtons->button(0));
    EXPECT_EQ(Key(ini, "ThreadMode"), "0");
    Click(form.priorityButtons->button(4));
    EXPECT_EQ(Key(ini, "ThreadMode"), "4");
    Click(form.Sound_complete);
    EXPECT_EQ(Key(ini, "Sound"), "0");
    EXPECT_FALSE(form.Edit3->isEnabled());
    EXPECT_FALSE(form.openfolderbutton->isEnabled());
    EXPECT_FALSE(form.Edit3->text().isEmpty());  // the path stays
    Click(form.update_check);
    EXPECT_EQ(Key(ini, "Updata"), "0");
    EXPECT_FALSE(form.ComboBox3->isEnabled());
    Click(form.update_check);
    form.ComboBox3->setFocus();
    QTest::keyClick(form.ComboBox3, Qt::Key_Down);
    EXPECT_EQ(Key(ini, "Autoupdata"), "2");
    form.ComboBox1->setFocus();
    QTest::keyClick(form.ComboBox1, Qt::Key_Up);
    EXPECT_EQ(afterDone, 1);
  });
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Key(ini, "ThreadMode"), "4");  // OK keeps everything
}

TEST_F(OptionsWindow, CancelAndEscapePutBackTheValuesFoundOnShowing) {
  Toption_form form(nullptr, SettingsStore(ini));
  AnswerNextModal([&](QWidget*) {
    Click(form.priorityButtons->button(1));
    EXPECT_EQ(Key(ini, "ThreadMode"), "1");
    form.CANCEL_BUTTON->Click();
  });
  form.ExecCentred();
  EXPECT_EQ(Key(ini, "ThreadMode"), "3");
  EXPECT_TRUE(form.priorityButtons->button(3)->isChecked());

  AnswerNextModal([&](QWidget* modal) {
    Click(form.Sound_complete);
    EXPECT_EQ(Key(ini, "Sound"), "0");
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  form.ExecCentred();
  EXPECT_EQ(Key(ini, "Sound"), "1");
  EXPECT_TRUE(form.Sound_complete->isChecked());
  EXPECT_TRUE(form.Edit3->isEnabled());
}

TEST_F(OptionsWindow, SoundFileIsChosenInItsDialog) {
  QFile wav(dir.file("ding.wav"));
  ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
  wav.write("RIFF");
  wav.close();
  Toption_form form(nullptr, SettingsStore(ini));
  WhileShown(form, [&] {
    AnswerNextModal(
        [&](QWidget* modal) {
          auto* dialog = qobject_cast<QFileDialog*>(modal);
          ASSERT_NE(dialog, nullptr);
          EXPECT_EQ(dialog->nameFilters().constFirst(), "Wave File *.wav (*.wav)");
          dialog->selectFile(dir.file("ding.wav"));
          static_cast<QDialog*>(dialog)->accept();
        },
        5000, &form);
    form.openfolderbutton->Click();
    EXPECT_EQ(form.Edit3->text(), dir.file("ding.wav"));
    EXPECT_EQ(Key(ini, "SoundFile"), dir.file("ding.wav"));
  });
}

TEST_F(OptionsWindow, ResetAllAndTheMenuChoice) {
  Toption_form form(nullptr, SettingsStore(ini));
  form.Presenter().SetAfterDone(5);  // Tools > After Done > Shut Down
  EXPECT_EQ(form.ComboBox1->currentText(), "Shut Down");
  WhileShown(form, [&] {
    EXPECT_EQ(form.ComboBox1->currentText(), "Shut Down");
    Click(form.priorityButtons->button(5));
    form.RESETALL_BUTTON->Click();
    EXPECT_TRUE(form.isVisible());  // the window stays open
    EXPECT_EQ(form.ComboBox1->currentText(), "No Action");
    EXPECT_EQ(Key(ini, "ThreadMode"), "3");
  });
  // Check Now stays disabled until the update check exists.
  EXPECT_FALSE(form.Button_now->isEnabled());
  int checks = 0;
  form.SetCheckNow([&] { ++checks; });
  EXPECT_TRUE(form.Button_now->isEnabled());
  WhileShown(form, [&] { form.Button_now->Click(); });
  EXPECT_EQ(checks, 1);
}

}  // namespace
