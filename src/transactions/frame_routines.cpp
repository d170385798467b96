/*
 * Moves parameter values into number edits and radio groups and reads the state of the groups
 * back. The radio routines share ForEachRadioButton, so an index means the same in each: the
 * position among the group's direct radio children, other widgets not counted. DisplayChoiceParam
 * turns a letter into such an index and leaves the checking to SelectChoice, which clears the
 * group for an index out of range.
 */
#include "transactions/frame_routines.h"

#include <QEvent>
#include <QRadioButton>
#include <cmath>

#include "controls/edit/number_edit.h"
#include "forms/base_dialog.h"
#include "marketdata/description/iface.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/fixed/fixed_variant.h"
#include "transactions/engine_dialog.h"
#include "transactions/transaction_texts.h"

namespace transactions {

namespace {

// Only listens: the event goes on to the base filter, which returns false, so the control still
// handles the double click itself.
class TDoubleClickFilter : public QObject {
public:
  TDoubleClickFilter(QObject* Parent, std::function<void()> OnDouble)
      : QObject(Parent), fOnDouble(std::move(OnDouble)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonDblClick) fOnDouble();
    return QObject::eventFilter(Watched, Event);
  }

private:
  std::function<void()> fOnDouble;
};

// Visit gets the button and its index and returns false to stop the walk. A null group visits
// nothing, which is why the counts and searches built on this give 0, null or -1 for it.
template <class F>
void ForEachRadioButton(const QWidget* GroupBox, F&& Visit) {
  if (GroupBox == nullptr) return;
  int index = 0;
  for (QObject* child : GroupBox->children())
    if (auto* button = qobject_cast<QRadioButton*>(child))
      if (!Visit(button, index++)) return;
}

QRadioButton* RadioButtonAt(const QWidget* GroupBox, int Index) {
  QRadioButton* found = nullptr;
  ForEachRadioButton(GroupBox, [&](QRadioButton* Button, int I) {
    if (I != Index) return true;
    found = Button;
    return false;
  });
  return found;
}

// Within one group the buttons are exclusive, so unchecking the checked one
// needs the exclusivity switched off for a moment.
void UncheckAll(const QWidget* GroupBox) {
  ForEachRadioButton(GroupBox, [](QRadioButton* Button, int) {
    if (Button->isChecked()) {
      const bool exclusive = Button->autoExclusive();
      Button->setAutoExclusive(false);
      Button->setChecked(false);
      Button->setAutoExclusive(exclusive);
    }
    return true;
  });
}

bool OnBaseDialog(const QWidget* Control) {
  return qobject_cast<const forms::TdlgBase*>(Control ? Control->window() : nullptr) != nullptr;
}

}  // namespace

void DisplayNumberParam(controls::TCustomZarelNumberEdit* Edit, const rtl::Variant& Value, bool ZeroAsEmpty) {
  // Compares the text, so only "0" itself is cleared; a value whose text is "0.00" is still shown.
  if (ZeroAsEmpty && !Value.IsEmpty() && !Value.IsNull() && Value.ToString() == QLatin1String("0")) {
    Edit->setText(QString());
    return;
  }
  if (table::VarIsFixed(Value)) {
    Edit->SetAsFixed(table::VarToFixed(Value));
  } else if (Value.IsEmpty() || Value.IsNull()) {
    Edit->setText(QString());
  } else if (Value.Type() == rtl::varSingle || Value.Type() == rtl::varDouble) {
    Edit->SetAsFloat(Value.ToDouble());
  } else {
    Edit->setText(Value.ToString());
  }
}

// Works in whole units of the last decimal to keep binary fractions out of the remainder. With
// precision 2 and step 0.05, 1.23 becomes 123 with rest 3 and is cut to 1.20, or with AwayFromZero
// set to 1.25.
void AdjustToStep(controls::TCustomZarelNumberEdit* Edit, bool Round, bool AwayFromZero) {
  if (!Edit->Valid()) return;
  const int precision = Edit->Precision();
  if (precision < 0 || precision > 15) return;
  const double p = std::pow(10.0, precision);
  // Rounded to nearest, ties to even, as the step arithmetic always was.
  int64_t v = int64_t(std::nearbyint(Edit->AsFloat() * p));
  const int64_t s = int64_t(std::nearbyint(Edit->Increment() * p));
  if (s == 0) throw rtl::EDivByZero(QString::fromLatin1(rtl::kDivByZero));
  const int64_t rest = v % s;
  if (rest == 0) return;
  if (!Round) {
    Edit->setText(QString());
    return;
  }
  v -= rest;
  // Once v is cut to 0 its sign is lost, so the rest decides: -0.03 with step 0.05 leaves v = 0
  // and rest = -3, and goes to -0.05.
  if (AwayFromZero) v += v < 0 || (v == 0 && rest < 0) ? -s : s;
  Edit->SetAsFloat(double(v) / p);
}

int CountChoices(const QWidget* GroupBox) {
  int count = 0;
  ForEachRadioButton(GroupBox, [&](QRadioButton*, int) {
    ++count;
    return true;
  });
  return count;
}

void SelectChoice(QWidget* GroupBox, int Index) {
  if (GroupBox == nullptr) return;
  if (Index < 0 || Index >= CountChoices(GroupBox)) {
    UncheckAll(GroupBox);
    return;
  }
  if (OnBaseDialog(GroupBox)) {
    forms::TdlgBase::SetRadioGroupItemIndex(GroupBox, Index, false);
    return;
  }
  if (QRadioButton* button = RadioButtonAt(GroupBox, Index)) button->setChecked(true);
}

// With choices " LMW" the value "M" is found at 2 and selects button 1. An absent or empty value
// takes Default before the length check, so a mismatch is raised only once there is a value to
// show.
void DisplayChoiceParam(QWidget* GroupBox, const QString& Choices, const rtl::Variant& Value, int Default) {
  const QString text = Value.IsEmpty() || Value.IsNull() ? QString() : Value.ToString();
  if (text.isEmpty()) {
    SelectChoice(GroupBox, Default);
    return;
  }
  if (Choices.size() != CountChoices(GroupBox) + 1)
    throw rtl::Exception(rtl::Format(detail::kChoiceMismatch, GroupBox->objectName()));
  // The search starts at 1 to pass over the no-choice character; a value beginning with that
  // character therefore finds no match there and takes Default.
  const int at = Choices.indexOf(text.at(0), 1);
  SelectChoice(GroupBox, at >= 1 ? at - 1 : Default);
}

int FirstEnabledChoice(const QWidget* GroupBox) {
  int first = 0;
  ForEachRadioButton(GroupBox, [&](QRadioButton* Button, int I) {
    if (!Button->isEnabled()) return true;
    first = I;
    return false;
  });
  return first;
}

int CheckedChoice(const QWidget* GroupBox) {
  int checked = -1;
  ForEachRadioButton(GroupBox, [&](QRadioButton* Button, int I) {
    if (!Button->isChecked()) return true;
    checked = I;
    return false;
  });
  return checked;
}

void OnDoubleClick(QWidget* Control, std::function<void()> OnDouble) {
  // Making the control the parent ties the filter's life to it. Each call adds another filter, so
  // calling twice reports a double click twice.
  Control->installEventFilter(new TDoubleClickFilter(Control, std::move(OnDouble)));  // owned by the control
}

rtl::Variant FixedValue(const table::TFixed& Value) { return rtl::Variant::FromCustom(table::VarFixedType(), Value); }

marketdata::TSecuritiesTable* SecuritiesOf(TdlgBaseHB* Dialog) {
  marketdata::TZarelIface* market = Dialog->Market();
  return market ? market->Securities() : nullptr;
}

}  // namespace transactions
