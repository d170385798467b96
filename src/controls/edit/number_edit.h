// The numeric edit of every dialog: prices, quantities, amounts, rates and
// counts. A QLineEdit that filters each key through its model before the line
// edit sees it, steps with the arrow keys, the wheel and a small spin button,
// checks deletions, cuts and pastes, and while unfocused paints its text with
// thousands separators and padded decimals (the text itself stays as typed,
// so no change event fires). Dialogs read it through Valid and the As...
// accessors. User-interface thread only.
#pragma once

#include "controls/edit/number_edit_model.h"
#include "controls/tree/tree_types.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"

#include <QLineEdit>
#include <functional>
#include <memory>

class QObject;

namespace controls {

class TCustomZarelNumberEdit;

enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

// Older-style key and drag events: key codes are the classic virtual-key numbers.
class TCustomVclCompatibleEventsZarelNumberEdit : public QLineEdit {
public:
  using TDrunKeyEvent = std::function<void(QObject* Sender, uint16_t& Key, TShiftState Shift)>;
  using TDrunKeyPressEvent = std::function<void(QObject* Sender, QChar& Key, TShiftState Shift)>;
  using TDrunDragDropEvent = std::function<void(QObject* Sender, QObject* Source, int X, int Y)>;
  using TDrunDragOverEvent =
      std::function<void(QObject* Sender, QObject* Source, int X, int Y, TDragState State, bool& Accept)>;

  explicit TCustomVclCompatibleEventsZarelNumberEdit(QWidget* Parent);

  TDrunKeyEvent OnKeyDown;
  TDrunKeyPressEvent OnKeyPress;
  TDrunKeyEvent OnKeyUp;
  TDrunDragDropEvent OnDragDrop;
  TDrunDragOverEvent OnDragOver;

protected:
  // Runs OnKeyDown and, for a key with a character, OnKeyPress; False when a
  // handler cleared the key. Char is the character the key carries (none for
  // keys without one) and may be replaced by OnKeyPress.
  bool DispatchKeyDown(QKeyEvent* Event, QChar& Char);
  void keyReleaseEvent(QKeyEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
};

class TCustomZarelNumberEdit : public TCustomVclCompatibleEventsZarelNumberEdit {
public:
  using TNotifyEvent = std::function<void(TCustomZarelNumberEdit* Sender)>;
  using TZarelNumberEditGetSpinOrigin = std::function<void(TCustomZarelNumberEdit* Owner, TNumberEditValue& SpinOrigin)>;

  explicit TCustomZarelNumberEdit(QWidget* Parent = nullptr);
  ~TCustomZarelNumberEdit() override;

  TNumberEditModel& Model() { return *fModel; }
  const TNumberEditModel& Model() const { return *fModel; }

  TNumberEditFormat Format() const { return fModel->Format(); }
  void SetFormat(TNumberEditFormat Value) { fModel->SetFormat(Value); }
  int Precision() const { return fModel->Precision(); }
  void SetPrecision(int Value) { fModel->SetPrecision(Value); }
  double Increment() const { return fModel->Increment(); }
  void SetIncrement(double Value) { fModel->SetIncrement(Value); }
  double IncrementBase() const { return fModel->IncrementBase(); }
  void SetIncrementBase(double Value) { fModel->SetIncrementBase(Value); }
  TNumberEditOptions Options() const { return fModel->Options(); }
  void SetOptions(TNumberEditOptions Value) { fModel->SetOptions(Value); }
  bool Thousands() const { return fModel->Thousands(); }
  void SetThousands(bool Value) { fModel->SetThousands(Value); }
  TAlignment Alignment() const { return fModel->Alignment(); }
  void SetAlignment(TAlignment Value) { fModel->SetAlignment(Value); }
  // The model's digit limit; the line edit's own character limit is left
  // unbounded so that it never cuts a formatted value short.
  int MaxLength() const { return fModel->MaxLength(); }
  void SetMaxLength(int Value) { fModel->SetMaxLength(Value); }
  bool Modified() const { return fModel->Modified(); }
  void SetModified(bool Value) { fModel->SetModified(Value); }

  double AsFloat() const { return fModel->Value().AsDouble(); }
  double AsDouble() const { return AsFloat(); }
  void SetAsFloat(double Value) { fModel->SetFloat(Value); }
  rtl::Currency AsCurrency() const;
  void SetAsCurrency(rtl::Currency Value) { fModel->SetValue(TNumberEditValue::FromCurrency(Value)); }
  int64_t AsInteger() const;
  void SetAsInteger(int64_t Value) { fModel->SetValue(TNumberEditValue::FromInt64(Value)); }
  // The value as a fixed-point number of the edit's own scale; an empty or
  // invalid text reads as the null fixed value. Writing a null value clears
  // the edit; a negative scale is brought to whole units by multiplying the
  // mantissa by ten while its magnitude allows, and an EAssertionFailed
  // ("Assertion failure") is raised when the number does not fit.
  table::TFixed AsFixed() const;
  void SetAsFixed(const table::TFixed& Value);
  // The prompt shown while the edit is empty.
  QString EmptyText() const { return placeholderText(); }
  void SetEmptyText(const QString& Value) { setPlaceholderText(Value); }
  // Empties the text.
  void Clear();
  // A numeric Variant becomes the value (as a float); anything else empties the edit.
  void PutValueOrClear(const rtl::Variant& Value);
  TNumberEditValue AsValue() const { return fModel->Value(); }
  void SetAsValue(const TNumberEditValue& Value) { fModel->SetValue(Value); }

  bool Valid() const;
  bool IsZero() const;
  bool IsZeroOrNull() const;
  bool IsPositive() const;
  bool IsNegative() const;

  // Run the line edit's cut or paste only when the result is a valid number;
  // the answer says whether it ran.
  bool CutToClipboard();
  bool PasteFromClipboard();
  // Whether deleting the selection, cutting it, or pasting the clipboard over
  // it leaves a valid number.
  bool ProcessClear() const;
  bool ProcessCut() const;
  bool ProcessClipboard() const;
  // The display text: normalised, then with thousands while unfocused.
  void ProcessNormalaize(QString& Text) const;
  void ProcessPaint(QString& Text) const;
  bool ShowBalloonTip() { return false; }
  bool HideBalloonTip() { return false; }

  // What the edit shows: the text itself while focused, else the display text.
  QString DisplayText() const;
  bool SpinVisible() const;
  // Steps as the spin button's halves do: +1 or -1 without modifiers.
  void SpinUp();
  void SpinDown();

  TNotifyEvent OnChange;
  TNotifyEvent OnChangeTracking;
  TNotifyEvent OnTextChange;
  TNotifyEvent OnSpin;
  TZarelNumberEditGetSpinOrigin OnGetSpinOrigin;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;

private:
  friend class TNumberEditModel;
  void UpdateSpinButton();
  void TextChanged();
  void PasteKeepingCaret();
  bool ResultValid(const QString& Inserted) const;

  std::unique_ptr<TNumberEditModel> fModel;
  QWidget* fButton = nullptr;  // owned by this widget as its child
};

class TZarelNumberEdit : public TCustomZarelNumberEdit {
public:
  using TCustomZarelNumberEdit::TCustomZarelNumberEdit;
};

}  // namespace controls
