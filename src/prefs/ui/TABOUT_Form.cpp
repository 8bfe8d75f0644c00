/*
 * Builds the About dialog by hand at fixed positions: labels for the version and edition, two link
 * labels for the support mail and home page, and an OK button that accepts. The link labels show
 * an anchor to "#" and ignore its target; their linkActivated handlers open the addresses from
 * links_ instead. Refresh rewrites both link texts and their accessible names, and runs at
 * construction and on every show. paintEvent draws the mark and logo over the skinned background.
 */
#include "prefs/ui/TABOUT_Form.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/Skin.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "prefs/ProgramVersion.h"

namespace {
// Rich text with link interaction makes only the anchor clickable, and TabFocus lets keyboard
// users reach and activate it.
QLabel* Link(QWidget* parent, const QRect& geometry) {
  auto* label = new QLabel(parent);
  label->setGeometry(geometry);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setCursor(Qt::PointingHandCursor);
  label->setFocusPolicy(Qt::TabFocus);
  return label;
}

QString LinkHtml(const QString& text) {
  // The shown text is HTML-escaped, so an address containing < or & shows as written instead of
  // being read as markup.
  return QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration: underline;\">%2</a>")
      .arg(Skin::LinkColor().name(), text.toHtmlEscaped());
}
}  // namespace

TABOUT_Form::TABOUT_Form(QWidget* parent, ProductLinks links)
    : SkinnedDialog(parent, 0), links_(std::move(links)) {
  setObjectName(QStringLiteral("TABOUT_Form"));
  setWindowTitle(tr("About"));
  setFixedSize(408, 233);
  QFont bold = font();
  bold.setBold(true);

  Label1 = new QLabel(tr("Version: "), this);
  Label1->setFont(bold);
  Label1->setGeometry(150, 64, 80, 22);
  ver = new QLabel(ProgramVersion(), this);
  ver->setObjectName(QStringLiteral("ver"));
  ver->setFont(bold);
  ver->setGeometry(232, 64, 150, 22);
  Label1->setBuddy(ver);
  Label7 = new QLabel(tr("Free software edition"), this);
  Label7->setFont(bold);
  Label7->setGeometry(150, 88, 240, 22);

  Label2 = new QLabel(tr("Support:"), this);
  Label2->setGeometry(150, 120, 80, 22);
  Label5 = Link(this, QRect(232, 120, 170, 22));
  Label5->setObjectName(QStringLiteral("Label5"));
  Label3 = new QLabel(tr("HomePage:"), this);
  Label3->setGeometry(150, 146, 80, 22);
  Label4 = Link(this, QRect(232, 146, 170, 22));
  Label4->setObjectName(QStringLiteral("Label4"));
  connect(Label5, &QLabel::linkActivated, this, &TABOUT_Form::Label5Click);
  connect(Label4, &QLabel::linkActivated, this, &TABOUT_Form::Label4Click);

  ok_BUTTON = new TGlyphButton(this);
  ok_BUTTON->setObjectName(QStringLiteral("ok_BUTTON"));
  ok_BUTTON->setGeometry(292, 188, 100, 32);
  GlyphArt::Dress(ok_BUTTON, {GlyphArt::Icon::Ok, tr("OK"), GlyphArt::Kind::Bar, true});
  connect(ok_BUTTON, &TGlyphButton::clicked, this, &QDialog::accept);
  Refresh();
}

void TABOUT_Form::Refresh() {
  Label5->setText(LinkHtml(links_.SupportMail()));
  // The accessible name carries the plain address, since screen readers would otherwise get the
  // anchor markup or just the link text.
  Label5->setAccessibleName(tr("Support: %1").arg(links_.SupportMail()));
  Label4->setText(LinkHtml(links_.HomePage()));
  Label4->setAccessibleName(tr("Home page: %1").arg(links_.HomePage()));
}

void TABOUT_Form::showEvent(QShowEvent* e) {
  Refresh();
  SkinnedDialog::showEvent(e);
}

void TABOUT_Form::paintEvent(QPaintEvent* e) {
  SkinnedDialog::paintEvent(e);
  QPainter p(this);
  // Painted after the base class so the mark and logo sit on top of the skinned background.
  Skin::PaintMark(p, QRectF(24, 48, 104, 104));
  Skin::PaintLogo(p, QRectF(150, 18, 220, 36));
}

void TABOUT_Form::Label5Click() {
  QDesktopServices::openUrl(links_.SupportMailUrl());
}

void TABOUT_Form::Label4Click() {
  QDesktopServices::openUrl(links_.HomePageUrl());
}
