/*
 * The fixed-size "Tips" dialog shown after a snapshot. Its check box shows SnapTips each time the
 * dialog appears and writes it on each user click. Its Ok button only closes it.
 */
#include "preview/ui/TForm15.h"

#include <QCheckBox>
#include <QLabel>

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"

TForm15::TForm15(QWidget* parent, SettingsStore settings)
    : SkinnedDialog(parent), settings_(std::move(settings)) {
  setObjectName(QStringLiteral("TForm15"));
  setWindowTitle(tr("Tips"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setFixedSize(278, 128);

  Label1 = new QLabel(tr("Successful!"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(14, 8, 250, 20);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label2 = new QLabel(tr("Please click the inverted triangle icon and choos "), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(14, 30, 258, 18);
  Label3 = new QLabel(tr("\"Open output folder\" to find your saved picture."), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(14, 48, 258, 18);
  CheckBox1 = new QCheckBox(tr("Show this message everytime."), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(14, 74, 250, 20);
  // A default only: showEvent replaces it with the stored setting every time the dialog opens.
  CheckBox1->setChecked(true);
  Button1 = new TGlyphButton(this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(188, 96, 80, 26);
  GlyphArt::Dress(Button1, {GlyphArt::Icon::Ok, tr("Ok"), GlyphArt::Kind::Bar, true});

  // clicked fires only for user clicks, not for setChecked in showEvent, so opening the dialog
  // never writes the setting.
  connect(CheckBox1, &QCheckBox::clicked, this, &TForm15::CheckBox1Click);
  connect(Button1, &TGlyphButton::clicked, this, &QDialog::accept);
}

void TForm15::showEvent(QShowEvent* e) {
  SkinnedDialog::showEvent(e);
  CheckBox1->setChecked(settings_.SnapTips());
}

void TForm15::CheckBox1Click(bool checked) {
  settings_.SetSnapTips(checked);
}
