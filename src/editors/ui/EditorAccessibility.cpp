/*
 * Gives assistive tools a slider role with a read-only value for ValueSlider and TimeLineWidget,
 * and a graphic role for FrameDisplay, through one accessibility factory that is installed at most
 * once.
 */
#include "editors/ui/EditorAccessibility.h"

#include "editors/ui/FrameDisplay.h"
#include "editors/ui/TimeLineWidget.h"
#include "editors/ui/ValueSlider.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include <mutex>

namespace {

// A painted slider: its value is a place on its track, read-only for assistive tools (the
// knob keys move it).
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    // Hands out the value interface so tools can read the value; every other interface comes from
    // the widget base.
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QVariant currentValue() const override {
    // Both values are pixel offsets from the track's start: the knob from First, the play-head
    // from the left margin.
    if (auto* s = qobject_cast<ValueSlider*>(widget())) return s->KnobLeft() - s->First();
    if (auto* t = qobject_cast<TimeLineWidget*>(widget())) return t->Picture().PlayheadX - kTimeLineMargin;
    return 0;
  }
  // Writes are ignored, which keeps the value read-only.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override {
    if (auto* s = qobject_cast<ValueSlider*>(widget())) return s->width();
    // The play-head's range is the width between the two margins.
    if (auto* t = qobject_cast<TimeLineWidget*>(widget())) return t->Picture().Width - 2 * kTimeLineMargin;
    return 0;
  }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  // Returning null for other classes leaves them to Qt's own interfaces.
  if (!object || !object->isWidgetType()) return nullptr;
  auto* w = static_cast<QWidget*>(object);
  if (className == QLatin1String("ValueSlider") || className == QLatin1String("TimeLineWidget"))
    return new SliderAccessible(w);
  if (className == QLatin1String("FrameDisplay")) return new QAccessibleWidget(w, QAccessible::Graphic);
  return nullptr;
}

}  // namespace

void InstallEditorAccessibility() {
  static std::once_flag once;
  // call_once means the factory is installed only once, however many widgets call this.
  std::call_once(once, [] { QAccessible::installFactory(Factory); });
}
