// The value logic of the number edit: its format settings and their setters,
// the validation of every text the edit may hold, the limits, formatting,
// key filtering, stepping and the display normalisation. The model belongs to
// one TCustomZarelNumberEdit and reads the edit's text and selection.
// User-interface thread only.
#pragma once

#include "controls/edit/number_edit_value.h"
#include "controls/tree/tree_types.h"
#include "rtl/enum_set.h"

#include <QChar>
#include <QString>
#include <cstdint>

namespace controls {

class TCustomZarelNumberEdit;

enum TNumberEditFormat : uint8_t { nefInteger, nefFloat, nefFixed };
enum TNumberEditOption : uint8_t {
  neoNegativeAllowed,
  neoSignRequired,
  neoNoSpin,
  neoMultipleOfIncrement,
  neoHiddenSpin
};
using TNumberEditOptions = rtl::EnumSet<TNumberEditOption, uint8_t>;

class TNumberEditModel {
public:
  // What became of a typed character.
  enum class TKeyVerdict { Pass, Rejected, Assigned };

  explicit TNumberEditModel(TCustomZarelNumberEdit* Owner);

  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment Value);
  double Increment() const { return fIncrement; }
  void SetIncrement(double Value);
  double IncrementBase() const { return fIncrementBase; }
  void SetIncrementBase(double Value);
  int MaxLength() const { return fMaxLength; }
  void SetMaxLength(int Value);
  TNumberEditOptions Options() const { return fOptions; }
  void SetOptions(TNumberEditOptions Value);
  int Precision() const { return fPrecision; }
  void SetPrecision(int Value);
  TNumberEditFormat Format() const { return fFormat; }
  void SetFormat(TNumberEditFormat Value);
  bool Thousands() const { return fThousands; }
  void SetThousands(bool Value);

  // The text without thousands separators; assigned only when it differs.
  QString Text() const;
  void SetText(const QString& Value);

  bool TryValue(TNumberEditValue& Result) const;
  // Raises EInvalidOp "Invalid numeric value "%s"" for text that does not parse.
  TNumberEditValue Value() const;
  // Clamps, formats and shows the value.
  void SetValue(const TNumberEditValue& Value);
  // At most min(15, MaxLength) decimals; an unconvertible double empties the text.
  void SetFloat(double Value);

  bool Validate(const QString& Text) const;
  TNumberEditValue Clamp(const TNumberEditValue& Value) const;
  QString FormatValue(const TNumberEditValue& Value) const;
  // Replaces a text that parses by its clamped, formatted value, keeping the selection.
  void Reformat();

  // A typed character: may replace it (every decimal mark becomes the
  // locale's separator); an accepted one leaves the text it should produce in
  // EditedText.
  TKeyVerdict KeyCharPress(QChar& Key);
  // Up and Down step and answer True (the key is consumed).
  bool KeyPress(int QtKey, TShiftState Shift);
  const QString& EditedText() const { return fEditedText; }
  void ClearEditedText() { fEditedText.clear(); }

  // Steps by Count increments (already multiplied by the modifiers); False
  // when stepping is not allowed.
  bool Step(int Count, TShiftState Shift);
  static int StepCount(int Direction, TShiftState Shift);

  // The display: normalisation, then thousands while unfocused.
  void Normalize(QString& Text, bool Focused) const;
  void Paint(QString& Text, bool Focused) const;

  // Fires the owner's change event when validity or value differ from the last check.
  void CheckValue();

private:
  QString WithoutSelection() const;
  int SignWidth() const;

  TCustomZarelNumberEdit* fOwner;
  bool fModified = false;
  TAlignment fAlignment = taLeftJustify;
  double fIncrement = 1.0;
  int fMaxLength = 18;
  TNumberEditOptions fOptions;
  int fPrecision = 0;
  TNumberEditFormat fFormat = nefInteger;
  bool fThousands = false;
  double fIncrementBase = 0.0;
  QString fEditedText;
  bool fPrevValid = false;
  TNumberEditValue fPrevValue;
};

}  // namespace controls
