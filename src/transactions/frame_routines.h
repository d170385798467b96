// The routines with which element frames show a parameter: a value in a
// number edit, a number aligned to the edit's step, and a one-letter
// parameter as a group of radio buttons (a choices string whose first
// character stands for no choice and whose character k + 1 belongs to the
// k-th radio button, so " LMW" serves three buttons).
#pragma once

#include <QString>
#include <functional>

#include "rtl/variant.h"

class QWidget;

namespace controls {
class TCustomZarelNumberEdit;
}
namespace marketdata {
class TSecuritiesTable;
}
namespace table {
struct TFixed;
}

namespace transactions {

class TdlgBaseHB;

// A fixed-point number as a parameter value.
rtl::Variant FixedValue(const table::TFixed& Value);
// The securities of the dialog's market; none without a market.
marketdata::TSecuritiesTable* SecuritiesOf(TdlgBaseHB* Dialog);

// ZeroAsEmpty: a value whose text is "0" clears the edit whatever its type.
// Otherwise a fixed-point value is shown as such, empty and null clear the
// edit, single and double set the float, any other value sets the text.
void DisplayNumberParam(controls::TCustomZarelNumberEdit* Edit, const rtl::Variant& Value, bool ZeroAsEmpty);
// Makes the number a multiple of the edit's Increment: with Round cut toward
// zero (AwayFromZero: one step further out), without it the edit is cleared.
// Nothing without a valid number or with a Precision outside 0 to 15; a zero
// increment raises the division-by-zero error.
void AdjustToStep(controls::TCustomZarelNumberEdit* Edit, bool Round, bool AwayFromZero);
// Selects the radio button of Value's first character; Default when Value is
// absent or empty, or matches no choice. Raises "Choice number mismatch for
// groupbox control %s" when Choices does not hold one character per button
// plus one.
void DisplayChoiceParam(QWidget* GroupBox, const QString& Choices, const rtl::Variant& Value, int Default);
// Radio buttons among the group's direct children.
int CountChoices(const QWidget* GroupBox);
// Checks the Index-th radio button (counting radio buttons only); an index
// outside them checks none.
void SelectChoice(QWidget* GroupBox, int Index);
// The first enabled radio button; 0 when none is enabled.
int FirstEnabledChoice(const QWidget* GroupBox);
// The checked radio button; -1 when none is checked.
int CheckedChoice(const QWidget* GroupBox);

// Calls OnDouble on each double click into Control (a lookup, heard through
// its edit); the listener belongs to Control.
void OnDoubleClick(QWidget* Control, std::function<void()> OnDouble);

}  // namespace transactions
