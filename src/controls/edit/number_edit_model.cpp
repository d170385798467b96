/*
 * Holds the number edit's value rules and applies them to the owner's text, which stays the single
 * copy of the number; a value is parsed from it whenever one is needed. Values written by code run
 * through Clamp, FormatValue and SetText, while typed keys are tried on a copy of the text and
 * must pass Validate. The setters for precision, options and length adjust one another so that a
 * whole digit and a sign still fit, then call Reformat to bring the shown number in line.
 * Normalize and Paint work on a string handed in for display and leave the edit alone.
 */
#include "controls/edit/number_edit_model.h"

#include "controls/edit/edit_texts.h"
#include "controls/edit/number_edit.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"

#include <algorithm>

namespace controls {

namespace {

// Both separators are read from the format settings on each call, so a changed setting applies
// from the next use.
QChar DecimalSeparator() { return rtl::FormatSettings().DecimalSeparator; }
QChar ThousandSeparator() { return rtl::FormatSettings().ThousandSeparator; }

// Zeros a multiplier letter appends: 2, 3 or 6; 0 for any other character.
int MultiplierZeros(QChar Key) {
  // In the Russian keyboard layout the H, T and M keys type Р, Е and Ь, so the multipliers work
  // without switching layouts. Both cases of the Cyrillic letters are listed because the
  // upper-casing here is meant for ASCII.
  const char16_t c = Key.unicode();
  const char16_t upper = rtl::AsciiUpper(c);
  switch (upper) {
    case u'H': case u'Р': case u'р': return 2;
    case u'T': case u'Е': case u'е': return 3;
    case u'M': case u'Ь': case u'ь': return 6;
    default: return 0;
  }
}

// Multiplies the typed number by 10^Zeros in its text. An integer gets the
// zeros at its end; a number with decimals has its separator moved right, so
// that "1.5" times a thousand is "1500", not "1000.5".
QString Multiplied(const QString& Text, int Zeros, QChar Separator) {
  // Works on the text rather than on a parsed value, so no digit is lost to rounding. "1.2345"
  // times a hundred takes "23" from the decimals and gives "123.45"; "-0.25" gives "-025", and
  // dropping the leading zero leaves "-25".
  const qsizetype at = Text.indexOf(Separator);
  if (at < 0) return Text + QString(Zeros, u'0');
  QString sign;
  QString whole = Text.left(at);
  // The sign is set aside so that the removal of leading zeros sees digits first.
  if (!whole.isEmpty() && (whole[0] == u'-' || whole[0] == u'+')) {
    sign = whole.left(1);
    whole.remove(0, 1);
  }
  QString fraction = Text.mid(at + 1);
  // Missing decimals are filled with zeros, so "1.5" with three zeros moves "500" in front of the
  // separator.
  if (fraction.size() < Zeros) fraction.append(QString(Zeros - fraction.size(), u'0'));
  whole += fraction.left(Zeros);
  fraction.remove(0, Zeros);
  while (whole.size() > 1 && whole[0] == u'0') whole.remove(0, 1);
  if (whole.isEmpty()) whole = QStringLiteral("0");
  return sign + whole + (fraction.isEmpty() ? QString() : Separator + fraction);
}

}  // namespace

TNumberEditModel::TNumberEditModel(TCustomZarelNumberEdit* Owner) : fOwner(Owner) {
  VYX_ASSERT(Owner != nullptr, detail::kOwnerMustBeDefined);
}

void TNumberEditModel::SetAlignment(TAlignment Value) {
  fAlignment = Value;
  const Qt::Alignment horizontal =
      Value == taRightJustify ? Qt::AlignRight : (Value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
  fOwner->setAlignment(horizontal | Qt::AlignVCenter);
}

// The one column that a sign takes out of fMaxLength. The setters add it to the digits they need,
// which keeps room for a whole digit beside the sign.
int TNumberEditModel::SignWidth() const {
  return fOptions.Contains(neoNegativeAllowed) || fOptions.Contains(neoSignRequired) ? 1 : 0;
}

void TNumberEditModel::SetFormat(TNumberEditFormat Value) {
  // A number outside the enumeration is brought to the nearest format.
  Value = TNumberEditFormat(std::clamp(int(Value), int(nefInteger), int(nefFixed)));
  if (Value == fFormat) return;
  // Must be stored before SetPrecision runs, because SetPrecision reads fFormat to decide whether
  // decimals are allowed.
  fFormat = Value;
  if (Value == nefInteger || Value == nefFloat) SetPrecision(0);
  // The integer and fixed formats start again from steps of 1 counted from 0; the float format
  // keeps the increment and base it finds.
  if (Value == nefInteger || Value == nefFixed) {
    fIncrement = 1.0;
    fIncrementBase = 0.0;
  }
}

void TNumberEditModel::SetPrecision(int Value) {
  // The float format also keeps a precision of 0. Its decimals are limited by fMaxLength instead,
  // in Validate and FormatValue.
  Value = (fFormat == nefInteger || fFormat == nefFloat) ? 0 : std::clamp(Value, 0, 15);
  if (Value == fPrecision) return;
  fPrecision = Value;
  // The length grows when needed and does not shrink here: 4 decimals with negatives allowed need
  // 4 + 1 + 1 = 6.
  fMaxLength = std::max(fMaxLength, Value + 1 + SignWidth());
  if (fFormat == nefInteger || fFormat == nefFixed) {
    TNumberEditValue v;
    // The step and its base are rounded to the new precision, so that stepping stays on numbers
    // the edit can show: 0.125 at two decimals becomes 0.13.
    fIncrement = DoubleToNumberEditValue(fIncrement, Value, false, v) ? v.AsDouble() : fIncrement;
    fIncrementBase = DoubleToNumberEditValue(fIncrementBase, Value, false, v) ? v.AsDouble() : fIncrementBase;
  }
  Reformat();
}

// Zero, negative and non-finite increments fall back to 1. A positive one too small for the scale
// becomes the smallest unit instead of 0, so stepping still moves: 0.3 in the integer format
// rounds to 0 and is stored as 1.
void TNumberEditModel::SetIncrement(double Value) {
  const int decimals = fFormat == nefInteger ? 0 : 15;
  TNumberEditValue v;
  double increment;
  if (Value <= 0 || !DoubleToNumberEditValue(Value, decimals, false, v))
    increment = 1.0;
  else if (v.Value == 0)
    increment = TNumberEditValue(1, decimals).AsDouble();
  else
    increment = v.AsDouble();
  if (SameNumberEditFloat(increment, fIncrement)) return;
  fIncrement = increment;
  // In the fixed format a finer increment raises the precision: 0.25 at one decimal makes it 2.
  // The field is assigned first because SetPrecision rounds it again, at the new precision.
  if (fFormat == nefFixed && DoubleToNumberEditValue(increment, 15, false, v) && v.Decimals > fPrecision)
    SetPrecision(v.Decimals);
}

// Follows SetIncrement, except that zero and negative bases are kept and a value that cannot be
// converted becomes 0.
void TNumberEditModel::SetIncrementBase(double Value) {
  const int decimals = fFormat == nefInteger ? 0 : 15;
  TNumberEditValue v;
  const double base = DoubleToNumberEditValue(Value, decimals, false, v) ? v.AsDouble() : 0.0;
  if (SameNumberEditFloat(base, fIncrementBase)) return;
  fIncrementBase = base;
  if (fFormat == nefFixed && DoubleToNumberEditValue(base, 15, false, v) && v.Decimals > fPrecision)
    SetPrecision(v.Decimals);
}

void TNumberEditModel::SetOptions(TNumberEditOptions Value) {
  // neoHiddenSpin has a meaning only together with neoNoSpin: no button, but stepping still works.
  // Alone it is dropped before the comparison, so it does not count as a change.
  if (!Value.Contains(neoNoSpin)) Value.Exclude(neoHiddenSpin);
  if (Value == fOptions) return;
  fOptions = Value;
  fMaxLength = std::max(fMaxLength, 1 + SignWidth());
  fOwner->UpdateSpinButton();
  // The number is clamped again under the new options: with negatives no longer allowed, -5
  // becomes 0.
  Reformat();
}

void TNumberEditModel::SetMaxLength(int Value) {
  const int minimum = 1 + SignWidth();
  // Eighteen digits is the most that fits in 64 bits whatever the digits are.
  Value = std::clamp(Value, minimum, 18);
  if (Value == fMaxLength) return;
  fMaxLength = Value;
  // Decimals give way to keep one whole digit: length 5 with negatives allowed has a minimum of 2,
  // so at most 3 decimals remain.
  if (Value - minimum < fPrecision) fPrecision = Value - minimum;
  Reformat();
}

void TNumberEditModel::SetThousands(bool Value) {
  // A repaint is enough, because the separators exist in the painted text and not in the edit's
  // own.
  fThousands = Value;
  fOwner->update();
}

QString TNumberEditModel::Text() const { return fOwner->text(); }

void TNumberEditModel::SetText(const QString& Value) {
  QString text = Value;
  text.remove(ThousandSeparator());
  // QLineEdit's setText moves the caret to the end and drops the selection and undo history, so an
  // equal text is not assigned.
  if (text != fOwner->text()) fOwner->setText(text);
}

bool TNumberEditModel::TryValue(TNumberEditValue& Result) const {
  return ParseNumberEditValue(Text(), DecimalSeparator(), Result);
}

TNumberEditValue TNumberEditModel::Value() const {
  TNumberEditValue v;
  if (!TryValue(v)) throw rtl::EInvalidOp(rtl::Format(detail::kInvalidNumericValue, Text()));
  return v;
}

// The limits follow from the digit count, at the scale of fPrecision, with a sign using up one
// digit. With length 5, precision 2 and negatives allowed, the range is -99.99 to 999.99, which
// agrees with the widths Validate accepts.
TNumberEditValue TNumberEditModel::Clamp(const TNumberEditValue& Value) const {
  if (Value.Value < 0 && !fOptions.Contains(neoNegativeAllowed)) return TNumberEditValue(0, Value.Decimals);
  const bool signRequired = fOptions.Contains(neoSignRequired);
  const int positiveDigits = fMaxLength - (signRequired ? 1 : 0);
  const int negativeDigits = fMaxLength - 1;
  const TNumberEditValue highest(PowerOfTen(positiveDigits) - 1, fPrecision);
  const TNumberEditValue lowest(-(PowerOfTen(negativeDigits) - 1), fPrecision);
  if (CompareNumberEditValues(Value, highest) > 0) return highest;
  if (CompareNumberEditValues(Value, lowest) < 0) return lowest;
  return Value;
}

QString TNumberEditModel::FormatValue(const TNumberEditValue& Value) const {
  const QChar separator = DecimalSeparator();
  QString text;
  if (fFormat == nefFloat) {
    // Counts characters: the digits plus one for the separator. For a positive number with a
    // required sign that extra place is held back for the plus added at the end.
    int limit = fMaxLength + ((Value.Value < 0 || !fOptions.Contains(neoSignRequired)) ? 1 : 0);
    TNumberEditValue current = Value;
    for (;;) {
      // A whole number has no separator, so it loses the place reserved for one.
      if (current.Decimals <= 0) --limit;
      text = WriteNumberEditValue(current, separator);
      if (text.size() <= limit || current.Decimals - 1 < 0) break;
      // One decimal is rounded off per pass until the text fits or no decimals remain. With length
      // 5, 3.14159 takes 7 characters against a limit of 6 and becomes 3.1416.
      current = RescaleNumberEditValue(current, current.Decimals - 1, false);
    }
  } else {
    // Multiplying is allowed here, so missing decimals are written as zeros: 1.5 at precision 2
    // shows as "1.50".
    text = WriteNumberEditValue(RescaleNumberEditValue(Value, fPrecision, true), separator);
  }
  if (fOptions.Contains(neoSignRequired) && !text.startsWith(u'+') && !text.startsWith(u'-')) text.prepend(u'+');
  return text;
}

void TNumberEditModel::SetValue(const TNumberEditValue& Value) { SetText(FormatValue(Clamp(Value))); }

void TNumberEditModel::SetFloat(double Value) {
  TNumberEditValue v;
  // With saturation on, a huge number arrives as the 64-bit limit and Clamp brings it into range;
  // only NaN and the infinities fail and empty the text.
  if (!DoubleToNumberEditValue(Value, std::min(15, fMaxLength), true, v)) {
    SetText(QString());
    return;
  }
  SetValue(v);
}

void TNumberEditModel::Reformat() {
  TNumberEditValue v;
  // An empty or half-typed text is left as it is.
  if (!TryValue(v)) return;
  // Selection and caret are read before SetValue, since assigning the text resets both.
  const int start = fOwner->selectionStart();
  const int length = int(fOwner->selectedText().size());
  const int cursor = fOwner->cursorPosition();
  SetValue(v);
  if (start >= 0 && length > 0) {
    fOwner->setSelection(start, length);
  } else {
    fOwner->setCursorPosition(std::min(cursor, int(fOwner->text().size())));
  }
}

// Judges texts that are still being typed, so an empty text, a lone sign and "5." can pass
// although TryValue may refuse them. Thousands separators must already be gone.
bool TNumberEditModel::Validate(const QString& Text) const {
  if (Text.isEmpty()) return true;
  const QChar separator = DecimalSeparator();
  qsizetype i = 0;
  QChar sign;
  if (Text[0] == u'+' || Text[0] == u'-') {
    sign = Text[0];
    if (sign == u'+' && !fOptions.Contains(neoSignRequired)) return false;
    if (sign == u'-' && !fOptions.Contains(neoNegativeAllowed)) return false;
    ++i;
  }
  int wholeDigits = 0;
  while (i < Text.size() && Text[i] >= u'0' && Text[i] <= u'9') {
    ++wholeDigits;
    ++i;
  }
  // A required sign takes its column even before it is typed. With length 5 and precision 2, three
  // columns are left for the whole part: "123" fits, "-123" does not.
  const int wholeWidth = wholeDigits + ((fOptions.Contains(neoSignRequired) || sign == u'-') ? 1 : 0);
  if (wholeWidth > fMaxLength - fPrecision) return false;
  if (i == Text.size()) return true;
  if (Text[i] != separator) return false;
  if (fPrecision < 1 && fFormat != nefFloat) return false;
  ++i;
  int fractionDigits = 0;
  while (i < Text.size() && Text[i] >= u'0' && Text[i] <= u'9') {
    ++fractionDigits;
    ++i;
  }
  if (i != Text.size()) return false;
  switch (fFormat) {
    case nefFixed: return fractionDigits <= fPrecision;
    // Here fPrecision is 0, so whole digits, sign and decimals share fMaxLength and the separator
    // is not counted.
    case nefFloat: return wholeWidth + fractionDigits <= fMaxLength;
    case nefInteger: return fractionDigits == 0;
  }
  return false;
}

QString TNumberEditModel::WithoutSelection() const {
  QString text = fOwner->text();
  if (fOwner->hasSelectedText()) text.remove(fOwner->selectionStart(), fOwner->selectedText().size());
  return text;
}

// Builds the text the key would produce and validates that, so a second separator or a minus after
// a digit is refused without its own test. A plain key passes on to the line edit, which does the
// actual insertion; a multiplier is carried out here.
TNumberEditModel::TKeyVerdict TNumberEditModel::KeyCharPress(QChar& Key) {
  const char16_t code = Key.unicode();
  // These control codes pass before the read-only test and leave fEditedText as it was.
  if (code == 3 || code == 22 || code == 24 || code == 27) return TKeyVerdict::Pass;
  if (fOwner->isReadOnly()) return TKeyVerdict::Rejected;
  const QChar separator = DecimalSeparator();
  const int zeros = MultiplierZeros(Key);
  const bool accepted = Key == separator || code == 8 || QStringLiteral("0123456789.,/-+").contains(Key) || zeros > 0;
  if (!accepted) return TKeyVerdict::Rejected;

  QString result;
  if (zeros > 0) {
    // A multiplier applies to the whole text, whatever the caret or selection.
    result = Multiplied(fOwner->text(), zeros, separator);
    fModified = true;
  } else {
    // Key is a reference, so the caller goes on with the locale's separator.
    if (Key == u'.' || Key == u',' || Key == u'/') Key = separator;
    result = fOwner->text();
    int caret = fOwner->cursorPosition();
    // A selection is replaced first, as the line edit does it; code 8 then has nothing more to
    // remove, and without a selection it takes the character before the caret.
    if (fOwner->hasSelectedText()) {
      caret = fOwner->selectionStart();
      result.remove(caret, fOwner->selectedText().size());
    } else if (code == 8) {
      if (caret > 0) result.remove(--caret, 1);
    }
    if (code != 8) result.insert(caret, Key);
  }
  if (!Validate(result)) return TKeyVerdict::Rejected;
  if (zeros > 0) {
    SetText(result);
    fOwner->setCursorPosition(int(fOwner->text().size()));
    return TKeyVerdict::Assigned;
  }
  fEditedText = result;
  return TKeyVerdict::Pass;
}

// Up and Down are consumed even when Step refuses them. Delete only records the expected text and
// answers false, leaving the deletion to the line edit.
bool TNumberEditModel::KeyPress(int QtKey, TShiftState Shift) {
  switch (QtKey) {
    case Qt::Key_Up:
      Step(StepCount(1, Shift), Shift);
      return true;
    case Qt::Key_Down:
      Step(StepCount(-1, Shift), Shift);
      return true;
    case Qt::Key_Delete:
      if (!fOwner->isReadOnly()) {
        QString result = fOwner->text();
        if (fOwner->hasSelectedText())
          result = WithoutSelection();
        else
          result.remove(fOwner->cursorPosition(), 1);
        // An invalid result is kept out by the edit's own deletion check.
        if (Validate(result)) fEditedText = result;
      }
      return false;
    default:
      return false;
  }
}

// Ctrl steps by 10, Shift by 100 and both together by 1000, with the sign of Direction kept.
int TNumberEditModel::StepCount(int Direction, TShiftState Shift) {
  const bool shift = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  if (shift && ctrl) return Direction * 1000;
  if (shift) return Direction * 100;
  if (ctrl) return Direction * 10;
  return Direction;
}

// Brings value, increment and base to one scale, moves in whole numbers there, then clamps and
// formats the result. The answer is true even when the number is already at its limit and nothing
// changes.
bool TNumberEditModel::Step(int Count, TShiftState Shift) {
  if ((fOptions.Contains(neoNoSpin) && !fOptions.Contains(neoHiddenSpin)) || Shift.Contains(ssAlt) ||
      fOwner->isReadOnly())
    return false;
  TNumberEditValue value;
  if (!TryValue(value)) {
    // Without a number to start from, stepping begins at zero or at whatever OnGetSpinOrigin
    // supplies.
    value = TNumberEditValue();
    if (fOwner->OnGetSpinOrigin) fOwner->OnGetSpinOrigin(fOwner, value);
  }
  TNumberEditValue increment;
  TNumberEditValue base;
  if (!DoubleToNumberEditValue(fIncrement, 15, false, increment)) return true;
  if (!DoubleToNumberEditValue(fIncrementBase, 15, false, base)) return true;
  // The finest of the three scales is used, so none of them is rounded.
  const int decimals = std::max({value.Decimals, increment.Decimals, base.Decimals});
  value = RescaleNumberEditValue(value, decimals, true);
  increment = RescaleNumberEditValue(increment, decimals, true);
  base = RescaleNumberEditValue(base, decimals, true);
  // RescaleNumberEditValue returns its input unchanged when the scales are 19 or more apart;
  // adding such mantissas would be meaningless.
  VYX_ASSERT(value.Decimals == decimals && increment.Decimals == decimals && base.Decimals == decimals,
             "Assertion failure");
  // 128-bit sums: a step from the edge of the range saturates instead of wrapping.
  __int128 v = value.Value;
  const __int128 step = increment.Value;
  if (fOptions.Contains(neoMultipleOfIncrement) && step > 0) {
    const __int128 offset = v - base.Value;
    // Division truncates toward zero, hence the corrections by the sign of the rest. With step 5
    // and base 0, going up from 7 starts at 5 and lands on 10; going down starts at 10 and lands
    // on 5. From -7 upwards, k goes from -1 to -2, so -10 leads to -5.
    __int128 k = offset / step;
    const __int128 rest = offset % step;
    if (Count > 0 && rest < 0) --k;  // the largest multiple not above
    if (Count < 0 && rest > 0) ++k;  // the smallest multiple not below
    v = base.Value + k * step;
  }
  v += step * Count;
  const __int128 top = std::numeric_limits<int64_t>::max();
  const __int128 bottom = std::numeric_limits<int64_t>::min();
  const TNumberEditValue next = Clamp(TNumberEditValue(int64_t(std::clamp(v, bottom, top)), decimals));
  TNumberEditValue old;
  const bool hadValue = TryValue(old);
  // The text is parsed again because value may hold the spin origin; an edit without a number is
  // filled even if the result equals that origin.
  if (!hadValue || CompareNumberEditValues(old, next) != 0) {
    const QString newText = FormatValue(next);
    // Set before the text changes, so handlers run by the assignment already see it.
    fModified = true;
    const int start = fOwner->selectionStart() >= 0 ? fOwner->selectionStart() : fOwner->cursorPosition();
    SetText(newText);
    fOwner->setCursorPosition(std::min(start, int(fOwner->text().size())));
    if (fOwner->OnSpin) fOwner->OnSpin(fOwner);
  }
  return true;
}

// Turns the text into its display form; whatever fails Validate in the end is shown as empty.
void TNumberEditModel::Normalize(QString& Text, bool Focused) const {
  const QChar separator = DecimalSeparator();
  // Must come before the marks are unified: with a comma for thousands, "1,234.5" would otherwise
  // get two decimal separators.
  Text.remove(ThousandSeparator());
  for (QChar& c : Text)
    if (c == u'.' || c == u',') c = separator;
  if (Text.startsWith(u'+') && !fOptions.Contains(neoSignRequired)) Text.remove(0, 1);
  if (Text == QStringLiteral("-") || Text == QStringLiteral("+")) Text.clear();
  qsizetype at = Text.indexOf(separator);
  // Zeros beyond the precision are cut, other digits stay. At precision 0, "2.500" becomes "2.5"
  // and "2.000" becomes "2.", whose separator is removed further down.
  if (at >= 0) {
    while (Text.size() - at - 1 > fPrecision && Text.endsWith(u'0')) Text.chop(1);
  }
  // Padding waits until the focus is gone, so it does not get in the way of typing: "3" at
  // precision 2 becomes "3.00".
  if (!Focused && fPrecision > 0 && !Text.isEmpty()) {
    if (at < 0) {
      Text += separator;
      at = Text.size() - 1;
    }
    const qsizetype fraction = Text.size() - at - 1;
    if (fraction < fPrecision) Text.append(QString(fPrecision - fraction, u'0'));
  }
  if (fPrecision == 0 && Text.endsWith(separator)) Text.chop(1);
  if (!Validate(Text)) Text.clear();
}

void TNumberEditModel::Paint(QString& Text, bool Focused) const {
  if (Focused || !fThousands || Text.isEmpty()) return;
  TNumberEditValue v;
  if (!ParseNumberEditValue(Text, DecimalSeparator(), v)) return;
  qsizetype end = Text.indexOf(DecimalSeparator());
  if (end < 0) end = Text.size();
  qsizetype first = 0;
  while (first < end && !(Text[first] >= u'0' && Text[first] <= u'9')) ++first;
  // Inserting from right to left keeps the remaining positions valid, and stopping at the first
  // digit avoids a separator right after the sign: "-1234567" gets one at 5, then at 2, giving
  // "-1,234,567".
  for (qsizetype at = end - 3; at > first; at -= 3) Text.insert(at, ThousandSeparator());
}

void TNumberEditModel::CheckValue() {
  TNumberEditValue value;
  const bool valid = TryValue(value);
  // Numbers are compared, not texts, so going from "1.5" to "1.50" fires nothing.
  if (valid != fPrevValid || (valid && CompareNumberEditValues(value, fPrevValue) != 0)) {
    // The new state is stored before the handler runs, so a handler that changes the text and
    // comes back here is compared with the current value.
    fPrevValid = valid;
    fPrevValue = valid ? value : TNumberEditValue();
    if (fOwner->OnChange) fOwner->OnChange(fOwner);
    return;
  }
  fPrevValid = valid;
  fPrevValue = valid ? value : TNumberEditValue();
}

}  // namespace controls
