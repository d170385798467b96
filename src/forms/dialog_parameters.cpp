/*
 * Places the controls of a dialog's extra inputs one below another and carries values between them
 * and the caller's variables. Expansion creates a control, passes it to PlaceControl, which moves
 * StartingFrom down for the next one, and fills it from the bound value. The edit and the check
 * box write back in their destructors, gated by FExpanded, which placing sets and CancelWriteBack
 * clears. Controls are held by QPointer, so one deleted earlier with its parent reads as null and
 * nothing is written: the parameters have to be freed while their controls still live.
 */
#include "forms/dialog_parameters.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace forms {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A final line break ends the last line instead of opening an empty one: "a\r\nb\r" gives "a" and
// "b". An empty string still gives one empty line, so TextSize counts a line's height for it.
QStringList SplitTextLines(const QString& S) {
  QString text = S;
  // CR LF pairs go first; replacing a lone CR earlier would turn each pair into two breaks.
  text.replace(kCrLf, QStringLiteral("\n")).replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  if (text.endsWith(u'\n')) lines.removeLast();
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDialogParameter

TDialogParameter::TDialogParameter(bool Editable) : FEditable(Editable) {}

TDialogParameter::~TDialogParameter() = default;

void TDialogParameter::RecalcWidth() {
  QWidget* control = FTargetControl.data();
  if (control == nullptr || control->parentWidget() == nullptr) return;
  // Clamped at 0 for a control that starts beyond its parent's right edge; in a parent 300 wide, a
  // control at 10 becomes 290 wide.
  control->resize(std::max(0, control->parentWidget()->width() - control->x()), control->height());
}

QString TDialogParameter::ToText() const { return FStr ? *FStr + kCrLf : QString(); }

// Only places a control that is already set; without one StartingFrom stays put, so a parameter
// with no control takes no room.
void TDialogParameter::ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) {
  if (QWidget* control = FTargetControl.data()) PlaceControl(control, Parent, AvailHeight, StartingFrom, L_RMargins);
}

void TDialogParameter::PlaceControl(QWidget* Control, QWidget* Parent, int AvailHeight, int& StartingFrom,
                                    int L_RMargins) {
  FTargetControl = Control;
  // setParent hides the widget and resets its position, so it has to come before the move and
  // setVisible below.
  if (Control->parentWidget() != Parent) Control->setParent(Parent);
  FExpanded = true;
  FL_RMargins = L_RMargins;
  // A line edit is made read-only rather than disabled, so its text can still be selected; other
  // controls are disabled.
  if (auto* edit = qobject_cast<QLineEdit*>(Control))
    edit->setReadOnly(!FEditable);
  else
    Control->setEnabled(FEditable);
  Control->move(L_RMargins, StartingFrom);
  // The 8 is the gap to the next control: one 21 high placed at 10 puts the next at 39.
  StartingFrom += AvailHeight + 8;
  // Needs the left position set by the move above, and keeps the old height, which the next line
  // replaces.
  RecalcWidth();
  Control->resize(Control->width(), AvailHeight);
  Control->setVisible(true);
}

QSize TDialogParameter::TextSize() const {
  QWidget* owner = FOwnerForm.data();
  if (FStr == nullptr || owner == nullptr) return QSize(0, 0);
  const QFontMetricsF metrics(owner->font());
  int width = 0, height = 0;
  for (const QString& line : SplitTextLines(*FStr)) {
    width = std::max(width, int(std::lround(metrics.horizontalAdvance(line))));
    // Each line's height is rounded before adding, so the total is a whole multiple of one rounded
    // line height.
    height += int(std::lround(metrics.height()));
  }
  return QSize(width, height);
}

// ---------------------------------------------------------------------------
// TDialogParameterArray

TDialogParameterArray::TDialogParameterArray(std::vector<std::unique_ptr<TDialogParameter>> Params)
    : TDialogParameter(false), FCtrls(std::move(Params)) {}

int TDialogParameterArray::MinHeight() const {
  int height = 0;
  // The gap counts only between members: an edit of 21 and a check box of 19 need 21 + 8 + 19 =
  // 48.
  for (size_t i = 0; i < FCtrls.size(); ++i) height += FCtrls[i]->MinHeight() + (i > 0 ? 8 : 0);
  return height;
}

int TDialogParameterArray::MinWidth() const {
  int width = 0;
  for (const auto& p : FCtrls) width = std::max(width, p->MinWidth());
  return width;
}

void TDialogParameterArray::SetOwnerForm(QWidget* Form) {
  TDialogParameter::SetOwnerForm(Form);
  for (const auto& p : FCtrls) p->SetOwnerForm(Form);
}

void TDialogParameterArray::RecalcWidth() {
  for (const auto& p : FCtrls) p->RecalcWidth();
}

QString TDialogParameterArray::ToText() const {
  QString text;
  // The space goes before each member's whole text, so later lines of a member with several lines
  // are not indented.
  for (const auto& p : FCtrls) text += u' ' + p->ToText();
  return text;
}

void TDialogParameterArray::ExpandControlsOn(QWidget* Parent, int, int& StartingFrom, int L_RMargins) {
  FExpanded = true;
  // Each member gets its own minimum height, not the height offered to the group, and the shared
  // StartingFrom stacks them. A memo's minimum depends on the owner form's font, so SetOwnerForm
  // has to come first.
  for (const auto& p : FCtrls) p->ExpandControlsOn(Parent, p->MinHeight(), StartingFrom, L_RMargins);
}

QWidget* TDialogParameterArray::FocusableControl() const {
  for (const auto& p : FCtrls)
    if (QWidget* w = p->FocusableControl()) return w;
  return nullptr;
}

bool TDialogParameterArray::InputAllowed() const {
  // An empty group allows input.
  return std::all_of(FCtrls.begin(), FCtrls.end(), [](const auto& p) { return p->InputAllowed(); });
}

void TDialogParameterArray::CancelWriteBack() {
  TDialogParameter::CancelWriteBack();
  // Each member writes back from its own destructor, so clearing the group's flag alone would not
  // stop them.
  for (const auto& p : FCtrls) p->CancelWriteBack();
}

// ---------------------------------------------------------------------------
// TdpMemo

TdpMemo::TdpMemo(const QString& Str, bool WordWrap) : TDialogParameter(false), fTempStr(Str), fWordWrap(WordWrap) {
  // Points into this object itself, which is sound because parameters cannot be copied.
  FStr = &fTempStr;
}

int TdpMemo::MinHeight() const {
  const QSize text = TextSize();
  // Text at least 234 wide gets 16 more. A text 240 wide and 80 high gives 96, then 102 with the
  // final 6; the clamp keeps results between 76 and 156.
  const int height = text.height() + (text.width() >= 234 ? 16 : 0);
  return std::clamp(height, 70, 150) + 6;
}

int TdpMemo::MinWidth() const { return std::clamp(TextSize().width(), 80, 250) + 6; }

void TdpMemo::ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) {
  QTextEdit* memo = CreateControl<QTextEdit>(Parent, AvailHeight, StartingFrom, L_RMargins);
  fMemo = memo;
  // A memo the user may not change is still enabled, so it scrolls and selects.
  memo->setReadOnly(!memo->isEnabled());
  // Has to follow the read-only line, which reads the disabled state PlaceControl left behind.
  memo->setEnabled(true);
  memo->setLineWrapMode(fWordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  // Plain text, so anything that looks like markup is shown literally.
  memo->setPlainText(fTempStr);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// ---------------------------------------------------------------------------
// TdpCheckbox

TdpCheckbox::TdpCheckbox(const QString& Caption, bool* State, bool Editable)
    : TDialogParameter(Editable), FState(State), FCaption(Caption) {
  FStr = &FCaption;
}

TdpCheckbox::~TdpCheckbox() {
  // FState is the caller's variable and must outlive this object.
  if (FEditable && FExpanded && FState && fCheckBox) *FState = fCheckBox->isChecked();
}

int TdpCheckbox::MinWidth() const { return std::max(50, TextSize().width() + 24); }

QString TdpCheckbox::ToText() const {
  QString marker = QStringLiteral("[?] ");
  if (FState) {
    // The box is asked first because the bound variable is not updated until destruction.
    const bool ticked = fCheckBox ? fCheckBox->isChecked() : *FState;
    marker = ticked ? QStringLiteral("[X] ") : QStringLiteral("[ ] ");
  }
  return marker + FCaption + kCrLf;
}

void TdpCheckbox::ExpandControlsOn(QWidget* Parent, int, int& StartingFrom, int L_RMargins) {
  auto* box = new QCheckBox(FCaption, Parent);
  box->setChecked(FState && *FState);
  fCheckBox = box;
  // Uses its fixed height of 19 instead of the height offered.
  PlaceControl(box, Parent, MinHeight(), StartingFrom, L_RMargins);
}

// ---------------------------------------------------------------------------
// TdpEdit

TdpEdit::TdpEdit(QString* Str, bool Editable, int MaxLength, bool EmptyOk)
    : TDialogParameter(Editable), fMaxLength(MaxLength), fEmptyOk(EmptyOk) {
  FStr = Str;
}

TdpEdit::TdpEdit(const QString& Str) : TDialogParameter(false), fTempStr(Str) { FStr = &fTempStr; }

TdpEdit::~TdpEdit() {
  // The text is stored untrimmed, although InputAllowed trims it for its test.
  if (FEditable && FExpanded && FStr && fEdit) *FStr = fEdit->text();
}

int TdpEdit::MinWidth() const { return std::max(70, TextSize().width()); }

void TdpEdit::ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) {
  QLineEdit* edit = CreateControl<QLineEdit>(Parent, AvailHeight, StartingFrom, L_RMargins);
  fEdit = edit;
  // Set before the text, so a longer bound string is cut to the limit: with 5, "abcdefg" shows as
  // "abcde". Zero leaves QLineEdit's own limit.
  if (fMaxLength > 0) edit->setMaxLength(fMaxLength);
  if (FStr) {
    edit->setText(*FStr);
    edit->selectAll();
  }
}

QWidget* TdpEdit::FocusableControl() const { return FEditable ? fEdit.data() : nullptr; }

bool TdpEdit::InputAllowed() const {
  if (!FEditable || fEmptyOk) return true;
  // A required edit refuses blanks such as "   ", and also refuses while its control does not
  // exist.
  return fEdit && !fEdit->text().trimmed().isEmpty();
}

// ---------------------------------------------------------------------------
// TdpListView

TdpListView::TdpListView(const QStringList* Strings, QList<Qt::Alignment> Align)
    : TDialogParameter(true), FStrings(Strings), FColumnCount(std::max<int>(1, int(Align.size()))),
      FAlign(std::move(Align)) {
  // The copied text is fixed here, but the rows are read again from the caller's list in
  // ExpandControlsOn, so that list must live until then.
  if (FStrings)
    for (const QString& s : *FStrings) FTxt += s + kCrLf;
}

void TdpListView::ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) {
  QTreeWidget* list = CreateControl<QTreeWidget>(Parent, AvailHeight, StartingFrom, L_RMargins);
  FListView = list;
  list->setColumnCount(FColumnCount);
  list->setHeaderHidden(true);
  list->setRootIsDecorated(false);
  if (FStrings == nullptr) return;
  for (const QString& row : *FStrings) {
    // The item adds itself to the tree, which owns it; "a\tb" fills two columns.
    auto* item = new QTreeWidgetItem(list, row.split(u'\t'));
    // Both bounds are needed: with no alignments there is still one column but nothing to read
    // from FAlign.
    for (int c = 0; c < FColumnCount && c < FAlign.size(); ++c) item->setTextAlignment(c, FAlign[c]);
  }
}

// ---------------------------------------------------------------------------
// Customizers

TStyledSettings TFontCustomizer::Update(TTextSettings& Settings, TStyledSettings Styled) const {
  if (fSizeSpecified) {
    Settings.Font.setPixelSize(fFontSize);
    Styled &= ~unsigned(ssSize);
  }
  if (fColorSpecified) {
    // The colour's top byte is its alpha: 0x80FF0000 is a half-transparent red.
    Settings.FontColor = QColor::fromRgba(fFontColor);
    Styled &= ~unsigned(ssFontColor);
  }
  // Runs even if SetFontStyle was never called, so a default customizer switches all four styles
  // off. With only a size specified, Styled 31 becomes 31 - 2 - 4 = 25.
  Settings.Font.setBold(fFontStyle & fsBold);
  Settings.Font.setItalic(fFontStyle & fsItalic);
  Settings.Font.setUnderline(fFontStyle & fsUnderline);
  Settings.Font.setStrikeOut(fFontStyle & fsStrikeOut);
  Styled &= ~unsigned(ssStyle);
  return Styled;
}

TdpCustomizer::TdpCustomizer(int DialogWidth, int DialogHeight)
    : TDialogParameter(false), fDialogWidth(DialogWidth), fDialogHeight(DialogHeight) {}

}  // namespace forms
