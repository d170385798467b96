/*
 * Builds, shows, closes and translates the program's windows. A form joins a shared list in its
 * constructor and leaves it in its destructor; the constructor also hooks the event loop, so
 * visible forms get UpdateActions when the loop is about to wait. CompleteCreation must follow
 * construction: it translates, runs the component hook, then the create hook. Showing passes
 * through setVisible, which places the form before handing over to Qt, and a button's stored modal
 * result reaches its dialog through done. Frames defer their translation while the form around
 * them is being created.
 */
#include "forms/base_form.h"

#include "forms/application.h"
#include "forms/displays.h"
#include "foundation/text/translator.h"
#include "rtl/scope_guard.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

namespace forms {

TComponentsLoadedHook OnComponentsLoaded;

namespace {

// The guarded pointer clears itself when the main form is destroyed, so MainForm then gives null
// rather than a stale address.
QPointer<QWidget>& MainFormRef() {
  static QPointer<QWidget> form;
  return form;
}

// The result lives on the button as a dynamic property under this name; a button that never got
// one has an invalid value there, which SetModalResult uses to tell a first call from a repeat.
const char* const kModalResult = "ModalResult";

// Qt has no idle event: the moment the event loop is about to wait is the
// idle step in which every visible form updates its actions.
void IdleUpdate() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TZarelForm*>(w);
    if (form == nullptr || !form->isVisible()) continue;
    try {
      form->UpdateActions();
    } catch (const std::exception& e) {
      // Nothing above the idle step could catch it: report it as a handler's.
      HandleException(e);
    }
  }
}

// Called by each form's constructor. Without a dispatcher the flag stays false and the next form
// tries again; once connected, later calls return at once, so one idle step doesn't update the
// forms several times.
void HookIdleUpdate() {
  static bool hooked = false;
  if (hooked) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
  if (dispatcher == nullptr) return;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &IdleUpdate);
  hooked = true;
}

// Localizes what an object holds, as a form owns every component of its form
// file: frames from their own sections, anything else by its variables.
void LocalizeOwned(QObject* Owner) {
  const foundation::TZarelTranslator& translator = foundation::Translator();
  for (QObject* child : Owner->children()) {
    if (auto* frame = qobject_cast<TfrBase*>(child)) {
      LocalizeComponentTree(frame, &QFrame::staticMetaObject);
      // LocalizeComponentTree has already walked the frame's own children; descending here too
      // would expand their variables twice.
      continue;
    }
    translator.ExpandClassVars(child);
    LocalizeOwned(child);
  }
}

std::vector<TZarelForm*>& FormList() {
  static std::vector<TZarelForm*> forms;
  return forms;
}

}  // namespace

std::vector<TZarelForm*> Forms() { return FormList(); }

QWidget* MainForm() { return MainFormRef().data(); }
void SetMainForm(QWidget* Form) { MainFormRef() = Form; }
QWidget* ActiveModalForm() { return QApplication::activeModalWidget(); }

// ---------------------------------------------------------------------------
// TZarelForm

TZarelForm::TZarelForm() : QDialog(nullptr) {
  FormList().push_back(this);
  // Until CompleteCreation: frames built into the form wait to be translated with it.
  fCreating = true;
  HookIdleUpdate();
  SetBorderIcons(fBorderIcons);
}

TZarelForm::~TZarelForm() { std::erase(FormList(), this); }

void TZarelForm::CompleteCreation() {
  {
    // The flag must still be true while Loaded runs and is cleared even if Loaded throws. Frames
    // completed later, for instance in FormCreate, then translate themselves.
    rtl::ScopeGuard done([this] { fCreating = false; });
    Loaded();
  }
  if (OnComponentsLoaded) OnComponentsLoaded(this);
  AfterConstruction();
}

void TZarelForm::SetPopupParent(QWidget* Form) {
  // A form can't be its own popup parent, and an unchanged one needs no window work.
  if (Form == fPopupParent.data() || Form == this) return;
  // A guarded pointer: freeing Form clears it.
  fPopupParent = Form;
  if (isVisible()) ApplyTransientParent();
}

void TZarelForm::ApplyTransientParent() {
  QWidget* parent = fPopupParent.data();
  if (parent == nullptr) return;
  // The link is made between native windows, so this form's window is created early if need be.
  // The parent may be a child widget, hence its window(); if that has no native window yet, no
  // link is set.
  if (windowHandle() == nullptr) create();
  QWindow* parentWindow = parent->window()->windowHandle();
  if (windowHandle() && parentWindow) windowHandle()->setTransientParent(parentWindow);
}

void TZarelForm::SetBorderStyle(TFormBorderStyle Value) {
  fBorderStyle = Value;
  setSizeGripEnabled(false);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint,
                Value != TFormBorderStyle::Sizeable && Value != TFormBorderStyle::SizeToolWin);
}

void TZarelForm::SetBorderIcons(unsigned Value) {
  fBorderIcons = Value;
  Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  flags.setFlag(Qt::WindowSystemMenuHint, Value & biSystemMenu);
  flags.setFlag(Qt::WindowCloseButtonHint, Value & biSystemMenu);
  flags.setFlag(Qt::WindowMinimizeButtonHint, Value & biMinimize);
  flags.setFlag(Qt::WindowMaximizeButtonHint, Value & biMaximize);
  flags.setFlag(Qt::WindowContextHelpButtonHint, Value & biHelp);
  const bool wasVisible = isVisible();
  // Qt hides a visible window when its flags change, so it is shown again below. That goes through
  // setVisible and so repeats the show step.
  setWindowFlags(flags);
  if (wasVisible) show();
}

void TZarelForm::SetModalResult(QAbstractButton* Button, int Result) {
  if (Button == nullptr) return;
  // The click handler is connected only on the first call. It reads the property at click time, so
  // a later call just replaces the result, and mrNone makes the click close nothing.
  const bool bound = Button->property(kModalResult).isValid();
  Button->setProperty(kModalResult, Result);
  if (bound) return;
  QObject::connect(Button, &QAbstractButton::clicked, Button, [Button] {
    const int result = ModalResultOf(Button);
    if (result == mrNone) return;
    if (auto* dialog = qobject_cast<QDialog*>(Button->window())) dialog->done(result);
  });
}

int TZarelForm::ModalResultOf(const QAbstractButton* Button) {
  return Button ? Button->property(kModalResult).toInt() : mrNone;
}

// Leaves R untouched when it returns false. DesktopCenter picks the display of the popup parent if
// that is a window, otherwise that of the main form. A hidden or minimized main form has no useful
// bounds to centre on, so its display's work area stands in. ScreenCenter is handled in setVisible
// instead.
bool TZarelForm::GetCenteringRect(QRect& R) const {
  switch (fPosition) {
    case TFormPosition::DesktopCenter: {
      QWidget* form = fPopupParent && fPopupParent->isWindow() ? fPopupParent.data() : MainForm();
      if (form == nullptr) return false;
      R = WorkAreaOf(FormBounds(form));
      return true;
    }
    case TFormPosition::MainFormCenter: {
      QWidget* main = MainForm();
      if (main == nullptr) return false;
      R = main->isVisible() && !main->isMinimized() ? FormBounds(main) : WorkAreaOf(FormBounds(main));
      return true;
    }
    default:
      return false;
  }
}

void TZarelForm::FormShowingChanged(bool Showing) {
  if (!Showing || QCoreApplication::instance() == nullptr) return;
  QRect r;
  if (!GetCenteringRect(r)) return;
  // The midpoint of the rectangle less half the form: edges 100 and 1100 with a width of 400 give
  // (100 + 1100 - 400) / 2 = 400.
  int x = (r.x() + RectRight(r) - width()) / 2;
  int y = (r.y() + RectBottom(r) - height()) / 2;
  const QRect w = WorkAreaOf(r);
  // For a form 1200 wide in a work area from 0 to 1000, x starts at -100, moves to -200 here, and
  // ends at 0 by the left-edge test below.
  if (x + width() > RectRight(w)) x = RectRight(w) - width();
  if (y + height() > RectBottom(w)) y = RectBottom(w) - height();
  // The left and top edges win over the right and bottom ones.
  if (x < w.x()) x = w.x();
  if (y < w.y()) y = w.y();
  fLockRecreate = true;
  rtl::ScopeGuard unlock([this] { fLockRecreate = false; });
  SetFormBounds(this, QRect(x, y, width(), height()));
  // Centring happens once: later shows keep the place the form has by then. If no rectangle was
  // found above, the position stays and the next show tries again.
  fPosition = TFormPosition::Designed;
}

void TZarelForm::FormBeforeShown(bool FirstShow) {
  if (!fShowing) return;
  FormShowingChanged(true);
  if (FirstShow && isModal()) SnapToDefaultButton();
  if (isModal())
    if (auto* main = qobject_cast<TZarelForm*>(MainForm())) main->UpdateActions();
}

void TZarelForm::setVisible(bool Visible) {
  if (Visible && !isVisible()) {
    const bool firstShow = !fWasShown;
    // Set before the placement steps because FormBeforeShown does nothing while it is false.
    fShowing = true;
    if (firstShow && fPosition == TFormPosition::ScreenCenter) {
      // The toolkit's own placement of a screen-centred form.
      const QRect w = WorkAreaOf(FormBounds(this));
      move((w.x() + RectRight(w) - width()) / 2, (w.y() + RectBottom(w) - height()) / 2);
    }
    ApplyTransientParent();
    FormBeforeShown(firstShow);
    PrepareShow();
    // Set only after PrepareShow returns: if a show step throws, the next attempt still counts as
    // the first show.
    fWasShown = true;
    QDialog::setVisible(true);
    UpdateActions();
    return;
  }
  if (!Visible && isVisible()) {
    // The window is hidden first, so FormHide runs with both isVisible and Showing already false.
    QDialog::setVisible(false);
    fShowing = false;
    FormHide();
    return;
  }
  // Visibility doesn't change here, so none of the show or hide steps run.
  QDialog::setVisible(Visible);
}

void TZarelForm::keyPressEvent(QKeyEvent* Event) {
  // A disabled, hidden or absent cancel button makes plain Esc do nothing; the key is still
  // consumed, so QDialog can't reject the form.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
    // Esc means the cancel button, never a bare rejection.
    if (QAbstractButton* cancel = fCancelButton.data(); cancel && cancel->isEnabled() && cancel->isVisible())
      cancel->click();
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

void TZarelForm::closeEvent(QCloseEvent* Event) {
  if (!(fBorderIcons & biSystemMenu)) {
    // No close box: only a button closes the form.
    Event->ignore();
    return;
  }
  if (isModal() && isVisible()) {
    // QDialog's own handling would reject with 0, which equals mrNone; done gives the caller of a
    // modal form mrCancel instead.
    done(mrCancel);
    Event->accept();
    return;
  }
  QDialog::closeEvent(Event);
}

// ---------------------------------------------------------------------------
// TfmBase

TfmBase::TfmBase() = default;
TfmBase::~TfmBase() = default;

void TfmBase::Loaded() {
  TZarelForm::Loaded();
  // Localize is virtual and runs after construction, so an override in the final class is reached
  // and finds its content built.
  Localize();
}

void TfmBase::Localize() { LocalizeComponentTree(this, &QDialog::staticMetaObject); }

// ---------------------------------------------------------------------------
// TfrBase

TfrBase::TfrBase(QWidget* Parent) : QFrame(Parent) { resize(320, 240); }

void TfrBase::Localize() { LocalizeComponentTree(this, &QFrame::staticMetaObject); }

QWidget* TfrBase::ParentForm() const {
  // The search starts at the parent, so a frame without one gets null even when it is a window
  // itself.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (w->isWindow()) return w;
  return nullptr;
}

void TfrBase::CompleteCreation() {
  Loaded();
  if (OnComponentsLoaded) OnComponentsLoaded(this);
}

void TfrBase::Loaded() {
  if (auto* form = qobject_cast<TZarelForm*>(ParentForm()); form && form->Creating()) return;
  Localize();
}

// Works from the inside out: owned objects first, then the variables of Component, then its
// properties. LocalizeOwned calls back here for each nested frame, so a frame's virtual Localize
// is not involved on that path.
void LocalizeComponentTree(QObject* Component, const QMetaObject* StopClass) {
  if (Component == nullptr) return;
  LocalizeOwned(Component);
  foundation::Translator().ExpandClassVars(Component);
  foundation::Translator().Localize(Component, StopClass);
}

void RegisterFormTranslation() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  using foundation::TZarelTranslator;
  foundation::TranslatorClass = &foundation::MakeTranslator<foundation::TZarelResourceTranslator>;
  for (const char* domain : {"VYX", "TaskDialog", "Libs", "Core", "WOBK", "Repo", "OZT"})
    TZarelTranslator::Priority().Add(QString::fromLatin1(domain));
  for (const char* prefix : {"Tfm", "Tdlg", "Tfrm", "Tfr", "Tmdl"})
    TZarelTranslator::Prefixes().Add(QString::fromLatin1(prefix));
}

}  // namespace forms
