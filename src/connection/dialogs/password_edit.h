// The password field of the logon and password-change dialogs: a line edit
// masked from the start, with an "eye" button at its right end that shows the
// text while it is held down. The button is offered only while the field has
// the focus, holds text and the eye is allowed; leaving the field, committing
// with Enter, or Paste from the context menu (which pastes nothing) masks the
// text and withholds the eye until the field is emptied, so that a password
// typed earlier cannot be revealed by whoever sits down at the desk next.
// The text's memory is overwritten when the field is cleared or destroyed.
// User-interface thread only.
#pragma once

#include <QLineEdit>

class QMenu;
class QToolButton;

namespace connection {

// What the model needs of its control: showing or hiding the eye button.
class IZarelButtonedEdit {
public:
  // Changes the button's visibility only when Value differs from it.
  virtual void SetButtonVisible(bool Value) = 0;

protected:
  ~IZarelButtonedEdit() = default;
};

// The eye's state: whether it is withheld until the text is emptied.
class TPasswordEditModel {
public:
  explicit TPasswordEditModel(QLineEdit* Owner) : fOwner(Owner) {}

  // Masks the text and withholds the eye while the field holds text.
  void HidePassword();
  // After every change of the text: an emptied field allows the eye again.
  void ProcessChanging();
  // Offers the button when the eye is allowed, the field has the focus and text.
  void UpdateButton();
  bool DisableEye() const { return fDisableEye; }

private:
  QLineEdit* fOwner;
  bool fDisableEye = false;
  IZarelButtonedEdit* fButtonedEdit = nullptr;
};

class TCustomZarelPaswordEdit : public QLineEdit, public IZarelButtonedEdit {
  Q_OBJECT

public:
  explicit TCustomZarelPaswordEdit(QWidget* Parent = nullptr);
  // Wipes the text.
  ~TCustomZarelPaswordEdit() override;

  TPasswordEditModel& Model() { return fModel; }
  // The eye button: pressed, it shows the text; released, it masks it again.
  QToolButton* Button() const { return fButton; }
  bool ButtonVisible() const;
  void SetButtonVisible(bool Value) override;

  // Overwrites the text where it lies, then empties the field.
  void ClearSecret();
  // Puts a copy of Value, cut to the maximum length, into the field; the
  // caller still wipes Value.
  void SetSecretText(const QString& Value);
  // Sets the maximum length; a longer text is cut without leaving the cut-off
  // characters behind in freed memory.
  void SetMaxLength(int Value);
  // The line edit's context menu (Undo, Redo, Cut, Copy, Paste, Delete,
  // Select All), its Paste ("edit-paste") only masking the text; the caller
  // owns the menu.
  QMenu* CreateContextMenu();

protected:
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void PlaceButton();

  TPasswordEditModel fModel;
  QToolButton* fButton;
};

class TZarelPasswordEdit : public TCustomZarelPaswordEdit {
  Q_OBJECT

public:
  using TCustomZarelPaswordEdit::TCustomZarelPaswordEdit;
};

}  // namespace connection
