// The base classes of every window: TZarelForm (any form, the task dialog
// included), TfmBase (the terminal's forms, translated before their create
// hook runs) and TfrBase (every frame). Forms are built in code, so creation
// has two phases: CreateForm constructs the form, whose constructor builds its
// content, then translates it (Loaded) and only then runs the create hook
// (FormCreate). A frame is translated with the form being created around it;
// a frame created on its own translates itself (CreateFrame).
// Showing a form runs, in order: the toolkit's placement of a screen-centred
// form shown for the first time, the before-shown step (centring on the main
// form or a display, clamped into its work area), then the show step
// (PrepareShow, which dialogs use to restore their placement, and FormShow).
// User-interface thread only.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace forms {

// Modal results: what a button gives when it closes a form.
enum : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrHelp = 9,
  mrTryAgain = 10,
  mrContinue = 11,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14,
};

enum class TFormPosition {
  Designed,
  Default,
  DefaultPosOnly,
  DefaultSizeOnly,
  ScreenCenter,
  DesktopCenter,
  MainFormCenter,
  OwnerFormCenter,
};

enum class TFormBorderStyle { None, Single, Sizeable, ToolWindow, SizeToolWin };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

class TZarelForm;

// Run for every form made by CreateForm and every frame made by CreateFrame
// once its content is built and translated, before the form's create hook:
// the layers above complete here the controls that need their whole form
// (the tree grids). None by default.
using TComponentsLoadedHook = std::function<void(QWidget* Form)>;
extern TComponentsLoadedHook OnComponentsLoaded;

// The application's main form; none until the desktop shell sets one.
QWidget* MainForm();
void SetMainForm(QWidget* Form);
// The form the user works in now: the active modal form when there is one.
QWidget* ActiveModalForm();
// Every form that exists, in creation order.
std::vector<TZarelForm*> Forms();

class TZarelForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)

public:
  TZarelForm();
  ~TZarelForm() override;

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& Value) { setWindowTitle(Value); }
  int HelpContext() const { return fHelpContext; }
  void SetHelpContext(int Value) { fHelpContext = Value; }

  QWidget* PopupParent() const { return fPopupParent.data(); }
  // Ties the form to Form: it stays above it on the desktop. Freeing Form
  // clears the popup parent; it never frees this form.
  void SetPopupParent(QWidget* Form);

  TFormPosition Position() const { return fPosition; }
  void SetPosition(TFormPosition Value) { fPosition = Value; }
  TFormBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  unsigned BorderIcons() const { return fBorderIcons; }
  void SetBorderIcons(unsigned Value);

  bool LockRecreate() const { return fLockRecreate; }
  void SetLockRecreate(bool Value) { fLockRecreate = Value; }
  // True while the user session ends; nothing sets it on this platform.
  bool WindowsShutdown() const { return false; }
  // True between the start of a show and the end of the matching hide.
  bool Showing() const { return fShowing; }

  // A button that closes the form with a modal result when clicked (none
  // for mrNone); Esc clicks the cancel button.
  static void SetModalResult(QAbstractButton* Button, int Result);
  static int ModalResultOf(const QAbstractButton* Button);
  QAbstractButton* CancelButton() const { return fCancelButton.data(); }
  void SetCancelButton(QAbstractButton* Button) { fCancelButton = Button; }

  // The toolkit's idle step: forms enable and check their controls here.
  // Runs when the event loop goes idle and after every show.
  virtual void UpdateActions() {}

  // The centring rectangle of the form's position: the main form (or the
  // work area of its display) or a display's work area; false for none.
  bool GetCenteringRect(QRect& R) const;

  void setVisible(bool Visible) override;

  // Completes a form made by CreateForm: Loaded, then AfterConstruction.
  void CompleteCreation();
  // True while CreateForm is between constructing the form and its create hook.
  bool Creating() const { return fCreating; }

protected:
  // After the content is built; TfmBase translates here.
  virtual void Loaded() {}
  // Runs the create hook.
  virtual void AfterConstruction() { FormCreate(); }
  // The form's OnCreate: its content is built and translated.
  virtual void FormCreate() {}
  virtual void FormShowingChanged(bool Showing);
  // Would move the pointer onto the default button; nothing on this platform.
  virtual void SnapToDefaultButton() {}
  // The show step, run just before the form becomes visible; ends with FormShow.
  virtual void PrepareShow() { FormShow(); }
  virtual void FormShow() {}
  virtual void FormHide() {}

  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  void FormBeforeShown(bool FirstShow);
  void ApplyTransientParent();

  QPointer<QWidget> fPopupParent;
  QMetaObject::Connection fPopupParentWatch;
  QPointer<QAbstractButton> fCancelButton;
  TFormPosition fPosition = TFormPosition::Designed;
  TFormBorderStyle fBorderStyle = TFormBorderStyle::Sizeable;
  unsigned fBorderIcons = biSystemMenu | biMinimize | biMaximize;
  int fHelpContext = 0;
  bool fLockRecreate = false;
  bool fShowing = false;
  bool fWasShown = false;
  bool fCreating = false;
};

class TfmBase : public TZarelForm {
  Q_OBJECT

public:
  TfmBase();
  ~TfmBase() override;

  // Translates the form and its frames; overrides call this one.
  virtual void Localize();

  // Keeps an object exactly as long as the form.
  void FreeOnDestroy(std::unique_ptr<QObject> Object) { fFreeOnDestroy.push_back(std::move(Object)); }

protected:
  void Loaded() override;

private:
  std::vector<std::unique_ptr<QObject>> fFreeOnDestroy;
};

class TfrBase : public QFrame {
  Q_OBJECT

public:
  explicit TfrBase(QWidget* Parent = nullptr);

  // A plain stored colour for descendants (ARGB, 0 for none).
  uint32_t Color() const { return fColor; }
  void SetColor(uint32_t Value) { fColor = Value; }

  virtual void Localize();
  // The first form up the parent chain, or none.
  QWidget* ParentForm() const;

  // Completes a frame made by CreateFrame: Loaded, then OnComponentsLoaded.
  void CompleteCreation();

protected:
  // A frame whose form is being created is translated with it; any other
  // translates itself here.
  virtual void Loaded();

private:
  uint32_t fColor = 0;
};

// Translates Component: the frames it holds from their own sections, the
// variables of every other object it holds, its own variables, then its
// properties from the sections of its class and its bases down to StopClass.
void LocalizeComponentTree(QObject* Component, const QMetaObject* StopClass);

template <class T, class... A>
std::unique_ptr<T> CreateForm(A&&... Args) {
  auto form = std::make_unique<T>(std::forward<A>(Args)...);
  form->CompleteCreation();
  return form;
}

template <class T, class... A>
std::unique_ptr<T> CreateFrame(A&&... Args) {
  auto frame = std::make_unique<T>(std::forward<A>(Args)...);
  frame->CompleteCreation();
  return frame;
}

// Once at start-up: the program's texts come from its compiled-in language
// resources, searched in the domain order "VYX", "TaskDialog", "Libs",
// "Core", "WOBK", "Repo", "OZT", with the class prefixes "Tfm", "Tdlg",
// "Tfrm", "Tfr", "Tmdl" stripped from section names. Repeated calls do nothing.
void RegisterFormTranslation();

}  // namespace forms
