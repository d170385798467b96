// Dialog parameters: the extra inputs and displays a task dialog carries (a
// text edit, a memo, a check box, a list view, a group of them) and the
// customizer of its colours, fonts and size. The caller binds a parameter to
// its own variables and hands it to the task dialog, which owns it from then
// on: places its control, asks for its size, its control to focus and whether
// input is acceptable, copies its text, and frees it when it closes. Freeing
// an editable parameter whose control was placed writes the edited value
// back, unless the dialog was cancelled (CancelWriteBack).
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>


namespace forms {

class TDialogParameter {
public:
  explicit TDialogParameter(bool Editable);
  virtual ~TDialogParameter();
  TDialogParameter(const TDialogParameter&) = delete;
  TDialogParameter& operator=(const TDialogParameter&) = delete;

  virtual int MinHeight() const { return 0; }
  virtual int MinWidth() const { return 0; }
  QWidget* OwnerForm() const { return FOwnerForm.data(); }
  virtual void SetOwnerForm(QWidget* Form) { FOwnerForm = Form; }
  // The control's width becomes its parent's width less its left position.
  virtual void RecalcWidth();
  // The bound string and CR LF; empty without one.
  virtual QString ToText() const;
  // Places the parameter's controls on Parent from StartingFrom down, at
  // L_RMargins from the left, AvailHeight high; StartingFrom moves below them.
  virtual void ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins);
  virtual QWidget* FocusableControl() const { return nullptr; }
  virtual bool InputAllowed() const { return true; }
  // The dialog closed without a result, with Cancel or with Abort: nothing
  // is written back.
  virtual void CancelWriteBack() { FExpanded = false; }

  bool Editable() const { return FEditable; }
  bool Expanded() const { return FExpanded; }
  QWidget* TargetControl() const { return FTargetControl.data(); }

protected:
  // Creates a control of class C on Parent and places it.
  template <class C>
  C* CreateControl(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) {
    auto* control = new C(Parent);
    PlaceControl(control, Parent, AvailHeight, StartingFrom, L_RMargins);
    return control;
  }
  // The placement rule shared by every control.
  void PlaceControl(QWidget* Control, QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins);
  // The bound string measured line by line in the owner form's font; 0 × 0
  // without a string or an owner form.
  QSize TextSize() const;

  bool FEditable;
  bool FExpanded = false;
  QPointer<QWidget> FOwnerForm;
  QPointer<QWidget> FTargetControl;
  QString* FStr = nullptr;
  int FL_RMargins = 0;
};

// A group: its members one below the other, 8 pixels apart; owns them.
class TDialogParameterArray : public TDialogParameter {
public:
  explicit TDialogParameterArray(std::vector<std::unique_ptr<TDialogParameter>> Params);

  int MinHeight() const override;
  int MinWidth() const override;
  void SetOwnerForm(QWidget* Form) override;
  void RecalcWidth() override;
  QString ToText() const override;
  void ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) override;
  QWidget* FocusableControl() const override;
  bool InputAllowed() const override;
  void CancelWriteBack() override;

  int Count() const { return static_cast<int>(FCtrls.size()); }
  TDialogParameter* Item(int Index) const { return FCtrls.at(size_t(Index)).get(); }

private:
  std::vector<std::unique_ptr<TDialogParameter>> FCtrls;
};

// A read-only memo showing a text, scrollable and selectable.
class TdpMemo : public TDialogParameter {
public:
  TdpMemo(const QString& Str, bool WordWrap);

  int MinHeight() const override;
  int MinWidth() const override;
  void ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) override;

  QTextEdit* Memo() const { return fMemo.data(); }

private:
  QPointer<QTextEdit> fMemo;
  QString fTempStr;
  bool fWordWrap;
};

class TdpCheckbox : public TDialogParameter {
public:
  TdpCheckbox(const QString& Caption, bool* State, bool Editable);
  ~TdpCheckbox() override;

  int MinHeight() const override { return 19; }
  int MinWidth() const override;
  // "[X] " ticked, "[ ] " not, "[?] " with no bound Boolean; then the caption.
  QString ToText() const override;
  void ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) override;

  QCheckBox* CheckBox() const { return fCheckBox.data(); }

private:
  QPointer<QCheckBox> fCheckBox;
  bool* FState;
  QString FCaption;
};

class TdpEdit : public TDialogParameter {
public:
  // Bound to the caller's string; MaxLength 0 for no limit.
  TdpEdit(QString* Str, bool Editable, int MaxLength, bool EmptyOk);
  // A read-only edit showing Str.
  explicit TdpEdit(const QString& Str);
  ~TdpEdit() override;

  int MinHeight() const override { return 21; }
  int MinWidth() const override;
  void ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) override;
  QWidget* FocusableControl() const override;
  bool InputAllowed() const override;

  QLineEdit* Edit() const { return fEdit.data(); }

private:
  QPointer<QLineEdit> fEdit;
  QString fTempStr;
  int fMaxLength = 0;
  bool fEmptyOk = true;
};

// A list of the caller's strings; a tab separates the columns of a row and
// each column takes its alignment.
class TdpListView : public TDialogParameter {
public:
  TdpListView(const QStringList* Strings, QList<Qt::Alignment> Align);

  int MinHeight() const override { return 100; }
  int MinWidth() const override { return 300; }
  QString ToText() const override { return FTxt; }
  void ExpandControlsOn(QWidget* Parent, int AvailHeight, int& StartingFrom, int L_RMargins) override;

  QTreeWidget* ListView() const { return FListView.data(); }

private:
  QPointer<QTreeWidget> FListView;
  const QStringList* FStrings;
  QString FTxt;
  int FColumnCount;
  QList<Qt::Alignment> FAlign;
};

// What a caller may change of a text: its font and its colour.
struct TTextSettings {
  QFont Font;
  QColor FontColor;
};
// The parts of a text's look still taken from the style.
enum TStyledSetting : unsigned { ssFamily = 1, ssSize = 2, ssStyle = 4, ssFontColor = 8, ssOther = 16 };
using TStyledSettings = unsigned;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFontCustomizer {
public:
  int FontSize() const { return fFontSize; }
  void SetFontSize(int Value) { fFontSize = Value; fSizeSpecified = true; }
  uint32_t FontColor() const { return fFontColor; }
  void SetFontColor(uint32_t Value) { fFontColor = Value; fColorSpecified = true; }
  unsigned FontStyle() const { return fFontStyle; }
  void SetFontStyle(unsigned Value) { fFontStyle = Value; }

  // Applies the specified size and colour and always the style to Settings;
  // the styled settings left once those parts are taken over.
  TStyledSettings Update(TTextSettings& Settings, TStyledSettings Styled) const;

private:
  int fFontSize = 0;
  uint32_t fFontColor = 0;
  unsigned fFontStyle = 0;
  bool fSizeSpecified = false;
  bool fColorSpecified = false;
};

// No control and no size: the task dialog reads it when shown and frees it.
class TdpCustomizer : public TDialogParameter {
public:
  TdpCustomizer(int DialogWidth, int DialogHeight);

  uint32_t Color() const { return fColor; }
  void SetColor(uint32_t Value) { fColor = Value; }
  Qt::Alignment Alignment() const { return fAlignment; }
  void SetAlignment(Qt::Alignment Value) { fAlignment = Value; }
  TFontCustomizer* MainInstFont() const { return fMainInstFont.get(); }
  void SetMainInstFont(std::unique_ptr<TFontCustomizer> Value) { fMainInstFont = std::move(Value); }
  TFontCustomizer* BodyTextFont() const { return fBodyTextFont.get(); }
  void SetBodyTextFont(std::unique_ptr<TFontCustomizer> Value) { fBodyTextFont = std::move(Value); }
  int DialogWidth() const { return fDialogWidth; }
  int DialogHeight() const { return fDialogHeight; }

private:
  uint32_t fColor = 0xFFFFFFFF;
  int fDialogWidth;
  int fDialogHeight;
  std::unique_ptr<TFontCustomizer> fMainInstFont;
  std::unique_ptr<TFontCustomizer> fBodyTextFont;
  Qt::Alignment fAlignment = Qt::AlignLeading;
};

}  // namespace forms
