/*
 * Implements a line edit for numbers whose changes are judged by a model. Typed keys, pastes, cuts
 * and input-method commits are tested before the line edit applies them, by composing the
 * resulting text and asking the model to validate it. A text change then runs the form's handlers
 * and makes the model check the value, unless a typed key is still passing through an intermediate
 * text. Values are read back from the model as a mantissa with a count of decimals. While
 * unfocused, the edit may paint a formatted display text in place of its real text, which stays
 * untouched.
 */
#include "controls/edit/number_edit.h"

#include "controls/edit/edit_keys.h"
#include "rtl/format_settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWheelEvent>
#include <cmath>

namespace controls {

namespace {

constexpr int kSpinWidth = 16;

// The small spin button at the edit's right edge: its upper half steps up,
// its lower half down. It never takes the focus.
class NumberEditSpinButton : public QWidget {
public:
  // The edit is both parent and target: Qt deletes the button together with its parent, so the
  // plain pointer stays valid for the button's lifetime.
  explicit NumberEditSpinButton(TCustomZarelNumberEdit* Edit) : QWidget(Edit), fEdit(Edit) {
    setObjectName(QStringLiteral("NumberEditSpinButton"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // Integer halving gives the odd pixel to the lower arrow: a height of 15 yields 7 pixels above
    // and 8 below.
    const int half = height() / 2;
    option.rect = QRect(0, 0, width(), half);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowUp, &option, &painter, this);
    option.rect = QRect(0, half, width(), height() - half);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
  }
  void mousePressEvent(QMouseEvent* Event) override {
    if (Event->button() != Qt::LeftButton) return;
    if (Event->position().y() < height() / 2.0)
      fEdit->SpinUp();
    else
      fEdit->SpinDown();
  }

private:
  TCustomZarelNumberEdit* fEdit;
};

}  // namespace

// ---- older-style events ---------------------------------------------------------

TCustomVclCompatibleEventsZarelNumberEdit::TCustomVclCompatibleEventsZarelNumberEdit(QWidget* Parent)
    : QLineEdit(Parent) {}

// Runs the form's key handlers ahead of the edit's own handling; false means a handler consumed
// the key. Only zeroing the key code counts, as the code is a local copy and another non-zero
// value goes nowhere. A changed Char, by contrast, travels back to the caller through the
// reference.
bool TCustomVclCompatibleEventsZarelNumberEdit::DispatchKeyDown(QKeyEvent* Event, QChar& Char) {
  const TShiftState shift = detail::ShiftOf(Event->modifiers());
  uint16_t key = detail::VirtualKey(Event->key());
  if (OnKeyDown) {
    const uint16_t before = key;
    OnKeyDown(this, key, shift);
    // A key without a virtual code starts out as 0, so 0 means consumed only if the code was
    // non-zero before the handler ran.
    if (before != 0 && key == 0) return false;
  }
  if (!Char.isNull() && OnKeyPress) {
    OnKeyPress(this, Char, shift);
    if (Char.isNull()) return false;
  }
  return true;
}

void TCustomVclCompatibleEventsZarelNumberEdit::keyReleaseEvent(QKeyEvent* Event) {
  if (OnKeyUp) {
    uint16_t key = detail::VirtualKey(Event->key());
    const uint16_t before = key;
    OnKeyUp(this, key, detail::ShiftOf(Event->modifiers()));
    if (before != 0 && key == 0) return;
  }
  QLineEdit::keyReleaseEvent(Event);
}

void TCustomVclCompatibleEventsZarelNumberEdit::dragEnterEvent(QDragEnterEvent* Event) {
  // Dropped text would reach the edit without the number checks: only a
  // handler of the form may take a drop.
  if (OnDragOver) {
    // A drag-enter event is also a drag-move event, so the handler decides here too, and is told
    // dsDragMove even on entry.
    dragMoveEvent(Event);
    return;
  }
  Event->ignore();
}

void TCustomVclCompatibleEventsZarelNumberEdit::dragMoveEvent(QDragMoveEvent* Event) {
  // Refusal is the default: the handler must set the flag, otherwise the drag is ignored.
  bool accept = false;
  if (OnDragOver) {
    const QPoint p = Event->position().toPoint();
    OnDragOver(this, Event->source(), p.x(), p.y(), dsDragMove, accept);
  }
  if (accept)
    Event->acceptProposedAction();
  else
    Event->ignore();
}

// The line edit's own drop handling is never called, so the OnDragDrop handler alone decides what
// becomes of the dropped data.
void TCustomVclCompatibleEventsZarelNumberEdit::dropEvent(QDropEvent* Event) {
  if (!OnDragDrop) {
    Event->ignore();
    return;
  }
  const QPointF p = Event->position();
  OnDragDrop(this, Event->source(), int(std::lround(p.x())), int(std::lround(p.y())));
  Event->acceptProposedAction();
}

// ---- the number edit ------------------------------------------------------------

TCustomZarelNumberEdit::TCustomZarelNumberEdit(QWidget* Parent)
    : TCustomVclCompatibleEventsZarelNumberEdit(Parent), fModel(std::make_unique<TNumberEditModel>(this)) {
  setAcceptDrops(true);
  fButton = new NumberEditSpinButton(this);
  // Needs both the model, which holds the neoNoSpin option, and the button, so it must follow
  // their creation.
  UpdateSpinButton();
  connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
  // Qt emits textEdited for user edits but not for setText, so a text set by the program does not
  // mark the value as modified here.
  connect(this, &QLineEdit::textEdited, this, [this] { fModel->SetModified(true); });
}

TCustomZarelNumberEdit::~TCustomZarelNumberEdit() = default;

rtl::Currency TCustomZarelNumberEdit::AsCurrency() const {
  // Currency is built from an integer scaled by 10000, hence the four decimals: 12.5 becomes
  // 125000.
  const TNumberEditValue v = RescaleNumberEditValue(fModel->Value(), 4, true);
  return rtl::Currency::FromScaled(v.Value);
}

namespace {
// The scale that marks a null fixed-point value.
constexpr int16_t kNullFixedScale = -32768;
}  // namespace

// Hands over mantissa and decimals unchanged, so {125, 2} stands for 1.25. A text that gives no
// value, or a count of decimals that does not fit the 16-bit scale, comes back as the null value.
table::TFixed TCustomZarelNumberEdit::AsFixed() const {
  TNumberEditValue v;
  if (!fModel->TryValue(v) || v.Decimals < 0 || v.Decimals > 32767) return {0, kNullFixedScale};
  return {v.Value, int16_t(v.Decimals)};
}

// The null scale empties the text. A negative scale is worked off by multiplying: {5, -2} goes
// through {50, -1} to {500, 0}. If the mantissa reaches the limit while the scale is still
// negative, the assertion is raised instead of storing a wrong number.
void TCustomZarelNumberEdit::SetAsFixed(const table::TFixed& Value) {
  if (Value.Scale == kNullFixedScale) {
    fModel->SetText(QString());
    return;
  }
  // A negative scale is a whole number with trailing zeros; the edit keeps
  // no negative decimals. The bound is tested on the magnitude: a negative
  // mantissa is always below it and would overflow on the multiplication.
  constexpr uint64_t kTimesTenLimit = 0x0CCCCCCCCCCCCCCCull;
  int64_t mantissa = Value.Value;
  int decimals = Value.Scale;
  // Negating in unsigned arithmetic keeps the smallest 64-bit integer from overflowing, which a
  // plain -M would do.
  const auto magnitude = [](int64_t M) { return M < 0 ? 0 - uint64_t(M) : uint64_t(M); };
  while (decimals < 0 && magnitude(mantissa) < kTimesTenLimit) {
    mantissa *= 10;
    ++decimals;
  }
  if (decimals < 0) rtl::RaiseAssertion("Core\\rkNumberEditHelper", __LINE__, QStringLiteral("Assertion failure"));
  fModel->SetValue(TNumberEditValue{mantissa, decimals});
}

void TCustomZarelNumberEdit::Clear() { fModel->SetText(QString()); }

void TCustomZarelNumberEdit::PutValueOrClear(const rtl::Variant& Value) {
  if (Value.IsNumeric())
    SetAsFloat(Value.ToDouble());
  else
    Clear();
}

int64_t TCustomZarelNumberEdit::AsInteger() const { return RescaleNumberEditValue(fModel->Value(), 0, false).Value; }

bool TCustomZarelNumberEdit::Valid() const {
  TNumberEditValue v;
  return fModel->TryValue(v);
}

// Zero and sign are read from the mantissa alone, since the decimals cannot change either. A text
// without a value answers false here and in IsPositive and IsNegative; only IsZeroOrNull counts it
// as true.
bool TCustomZarelNumberEdit::IsZero() const {
  TNumberEditValue v;
  return fModel->TryValue(v) && v.Value == 0;
}

bool TCustomZarelNumberEdit::IsZeroOrNull() const {
  TNumberEditValue v;
  return !fModel->TryValue(v) || v.Value == 0;
}

bool TCustomZarelNumberEdit::IsPositive() const {
  TNumberEditValue v;
  return fModel->TryValue(v) && v.Value > 0;
}

bool TCustomZarelNumberEdit::IsNegative() const {
  TNumberEditValue v;
  return fModel->TryValue(v) && v.Value < 0;
}

// Composes the text an insertion would leave and validates that, without touching the edit. With
// "234" selected in "12345", inserting "9" tests "195". An empty insertion tests the removal of
// the selection, or the current text if nothing is selected.
bool TCustomZarelNumberEdit::ResultValid(const QString& Inserted) const {
  QString result = text();
  int at = cursorPosition();
  if (hasSelectedText()) {
    // The caret may sit at either end of the selection, so the insertion point has to come from
    // the selection's start.
    at = selectionStart();
    result.remove(at, selectedText().size());
  }
  result.insert(at, Inserted);
  return fModel->Validate(result);
}

bool TCustomZarelNumberEdit::ProcessClear() const { return ResultValid(QString()); }
bool TCustomZarelNumberEdit::ProcessCut() const { return ResultValid(QString()); }

bool TCustomZarelNumberEdit::ProcessClipboard() const {
  const QClipboard* clipboard = QApplication::clipboard();
  return ResultValid(clipboard ? clipboard->text() : QString());
}

bool TCustomZarelNumberEdit::CutToClipboard() {
  if (!ProcessCut()) return false;
  cut();
  return true;
}

bool TCustomZarelNumberEdit::PasteFromClipboard() {
  if (!ProcessClipboard()) return false;
  paste();
  return true;
}

// Leaves the caret before the pasted text instead of after it: pasting "5" into "1234" at position
// 2 gives "12534" with the caret still at 2. The start is taken first because pasting moves the
// caret and drops the selection.
void TCustomZarelNumberEdit::PasteKeepingCaret() {
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  PasteFromClipboard();
  setCursorPosition(std::min(start, int(text().size())));
}

void TCustomZarelNumberEdit::ProcessNormalaize(QString& Text) const { fModel->Normalize(Text, hasFocus()); }
void TCustomZarelNumberEdit::ProcessPaint(QString& Text) const { fModel->Paint(Text, hasFocus()); }

// Normalizes, then paints, a copy of the text, so the stored text never takes on the display form.
// With the focus the user sees the raw text being edited.
QString TCustomZarelNumberEdit::DisplayText() const {
  if (hasFocus()) return text();
  QString display = text();
  ProcessNormalaize(display);
  ProcessPaint(display);
  return display;
}

bool TCustomZarelNumberEdit::SpinVisible() const { return !fModel->Options().Contains(neoNoSpin); }

void TCustomZarelNumberEdit::UpdateSpinButton() {
  const bool visible = SpinVisible();
  fButton->setVisible(visible);
  // The right margin keeps the text from running under the button.
  setTextMargins(0, 0, visible ? kSpinWidth : 0, 0);
  // Placed from the current size, so each resize must come back here: an edit of 100 by 24 puts
  // the button at 82, 2 with a size of 16 by 20. The maximum avoids a negative height on a very
  // low edit.
  fButton->setGeometry(width() - kSpinWidth - 2, 2, kSpinWidth, std::max(0, height() - 4));
}

void TCustomZarelNumberEdit::SpinUp() { fModel->Step(1, TShiftState()); }
void TCustomZarelNumberEdit::SpinDown() { fModel->Step(-1, TShiftState()); }

void TCustomZarelNumberEdit::TextChanged() {
  if (OnChangeTracking) OnChangeTracking(this);
  if (OnTextChange) OnTextChange(this);
  // While a typed key is on its way the line edit may pass through texts of
  // its own; only the text the key was expected to produce is checked.
  const QString& expected = fModel->EditedText();
  // An empty expectation means no typed key is pending, so programmatic changes and pastes are
  // checked at once.
  if (!expected.isEmpty() && expected != text()) return;
  fModel->CheckValue();
  fModel->ClearEditedText();
}

// The order matters: form handlers first, then the model, then the guarded editing keys, and the
// line edit last. A key stopped on the way is still accepted, so that it does not travel on to the
// parent widget.
void TCustomZarelNumberEdit::keyPressEvent(QKeyEvent* Event) {
  QChar typed = detail::TypedChar(Event);
  const QChar original = typed;
  if (!DispatchKeyDown(Event, typed)) {
    Event->accept();
    return;
  }
  const TShiftState shift = detail::ShiftOf(Event->modifiers());
  if (!typed.isNull()) {
    switch (fModel->KeyCharPress(typed)) {
      case TNumberEditModel::TKeyVerdict::Rejected:
      // Neither verdict lets the line edit see the key; only Pass goes on.
      case TNumberEditModel::TKeyVerdict::Assigned: Event->accept(); return;
      case TNumberEditModel::TKeyVerdict::Pass: break;
    }
  } else if (fModel->KeyPress(Event->key(), shift)) {
    Event->accept();
    return;
  }

  const bool editable = !isReadOnly();
  if (Event->matches(QKeySequence::Paste)) {
    if (ProcessClipboard()) {
      PasteKeepingCaret();
      fModel->SetModified(true);
    }
    Event->accept();
    return;
  }
  if (Event->matches(QKeySequence::Cut)) {
    if (editable && ProcessCut()) QLineEdit::keyPressEvent(Event);
    Event->accept();
    return;
  }
  if (Event->key() == Qt::Key_Backspace || Event->key() == Qt::Key_Delete) {
    if (editable && ProcessClear()) {
      QLineEdit::keyPressEvent(Event);
      fModel->ClearEditedText();
      fModel->CheckValue();
    }
    Event->accept();
    return;
  }
  if (typed != original && !typed.isNull() && typed.unicode() != 8) {
    // The text of a key event cannot be altered, so a character replaced on the way needs a new
    // event. Its accepted state is copied back because Qt looks only at the original.
    QKeyEvent replaced(Event->type(), Event->key(), Event->modifiers(), QString(typed), Event->isAutoRepeat(),
                       ushort(Event->count()));
    QLineEdit::keyPressEvent(&replaced);
    Event->setAccepted(replaced.isAccepted());
  } else {
    QLineEdit::keyPressEvent(Event);
  }
  // The key has been handled whatever the line edit made of it: the value is
  // checked against the text it left.
  fModel->ClearEditedText();
  fModel->CheckValue();
}

void TCustomZarelNumberEdit::wheelEvent(QWheelEvent* Event) {
  const QPoint delta = Event->angleDelta();
  // The horizontal delta serves only when there is no vertical one.
  const int amount = delta.y() != 0 ? delta.y() : delta.x();
  const TShiftState shift = detail::ShiftOf(Event->modifiers());
  // A wheel turn that makes no step goes to the base class, so that a scrolling parent can use it.
  if (fModel->Step(TNumberEditModel::StepCount(amount > 0 ? 1 : -1, shift), shift))
    Event->accept();
  else
    QLineEdit::wheelEvent(Event);
}

void TCustomZarelNumberEdit::mouseDoubleClickEvent(QMouseEvent* Event) {
  QLineEdit::mouseDoubleClickEvent(Event);
  if (Event->button() == Qt::LeftButton) selectAll();
}

void TCustomZarelNumberEdit::mouseReleaseEvent(QMouseEvent* Event) {
  // The selection clipboard pastes on the middle button: the same check as
  // any paste.
  if (Event->button() == Qt::MiddleButton) {
    const QClipboard* clipboard = QApplication::clipboard();
    if (isReadOnly() || !clipboard || !clipboard->supportsSelection() ||
        !ResultValid(clipboard->text(QClipboard::Selection))) {
      Event->accept();
      return;
    }
  }
  QLineEdit::mouseReleaseEvent(Event);
}

void TCustomZarelNumberEdit::inputMethodEvent(QInputMethodEvent* Event) {
  // Only committed text is tested; a composition still in progress passes through to the line
  // edit.
  if (!Event->commitString().isEmpty() && !ResultValid(Event->commitString())) {
    Event->accept();
    return;
  }
  QLineEdit::inputMethodEvent(Event);
}

void TCustomZarelNumberEdit::focusInEvent(QFocusEvent* Event) {
  QLineEdit::focusInEvent(Event);
  fModel->Reformat();
  // Gaining or losing the focus switches between raw and display text, so a repaint is needed even
  // if the text stayed the same.
  update();
}

void TCustomZarelNumberEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  fModel->Reformat();
  deselect();
  update();
}

void TCustomZarelNumberEdit::paintEvent(QPaintEvent* Event) {
  const QString display = DisplayText();
  // The base class paints whenever the real text is what should be seen. This must be settled
  // before the painter below is created, as two painters cannot be active on one widget.
  if (hasFocus() || display == text()) {
    QLineEdit::paintEvent(Event);
    return;
  }
  // Unfocused with a display text of its own: the frame as the line edit
  // draws it, then the display text (or the prompt) in its place.
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  // Removing the text margins keeps the drawn text clear of the spin button.
  area = area.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
  // A text that is non-empty yet displays as empty shows the prompt.
  const bool prompt = display.isEmpty();
  QColor color = palette().color(QPalette::Text);
  if (prompt) {
    color = palette().color(QPalette::PlaceholderText);
  }
  painter.setPen(color);
  painter.setFont(font());
  painter.drawText(area, int(QStyle::visualAlignment(layoutDirection(), alignment())),
                   prompt ? placeholderText() : display);
}

void TCustomZarelNumberEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  UpdateSpinButton();
}

void TCustomZarelNumberEdit::contextMenuEvent(QContextMenuEvent* Event) {
  // The caller owns the standard menu; exec blocks until it closes, so it can be destroyed on
  // return.
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    const QString name = action->objectName();
    if (name == QLatin1String("edit-cut")) {
      // The standard action is wired straight to the line edit's own cut, which skips the number
      // check; it has to be unhooked before the checked version is connected, or both would run.
      action->disconnect();
      connect(action, &QAction::triggered, this, [this] { CutToClipboard(); });
    } else if (name == QLatin1String("edit-paste")) {
      action->disconnect();
      connect(action, &QAction::triggered, this, [this] { PasteKeepingCaret(); });
    } else if (name == QLatin1String("edit-delete")) {
      action->disconnect();
      connect(action, &QAction::triggered, this, [this] {
        if (hasSelectedText()) del();
      });
    }
  }
  menu->exec(Event->globalPos());
}

}  // namespace controls
