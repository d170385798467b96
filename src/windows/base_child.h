// The base of every window on the desktop's sheets (TfrBaseChild) and the
// process-wide registry that maps a window kind's layout code to the class
// that shows it, so that a saved desktop can be rebuilt.
//
// A "class reference" is a pointer to the class's descriptor (TChildClass):
// one static object per window class, made by ClassOf<T>(), that answers the
// class operations (LayoutName, Behaviour, Singleton) from T's static members
// and creates windows of T. A class hides the static members of its base to
// override them, and names itself with VYX_CHILD_CLASS so that its windows
// answer ChildClass() with their own descriptor:
//
//   class TfrBooks : public windows::TfrBaseChild {
//     Q_OBJECT
//     VYX_CHILD_CLASS(TfrBooks)
//   public:
//     explicit TfrBooks(QWidget* Owner = nullptr);
//     static QString LayoutName() { return QStringLiteral("Books"); }
//   };
//   TfrBaseChild::RegisterFactory(windows::ClassOf<TfrBooks>());
//
// The window manager hosts a window in a TMDIFrame through controls::IMDIChild;
// the frame owns the window (its component). What the window needs of the main
// window and the window manager comes from windows::DesktopHost().
// User-interface thread only; an exception while a window reads its layout is
// shown and swallowed, the window staying as created.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_types.h"
#include "forms/base_form.h"
#include "foundation/settings/settings_manager.h"
#include "rtl/enum_set.h"
#include "table_actions/market_type.h"
#include "windows/desktop_host.h"
#include "windows/window_node.h"

class QAction;
class QActionGroup;
class QMenu;

namespace rtl {
class XmlNode;
}  // namespace rtl
namespace table {
class IVyxContext;
}  // namespace table

namespace windows {

enum TChildBehaviourOption : uint8_t {
  // The window can only be opened with a context.
  cbContextRequired,
  // The window may be duplicated with the main window's action "CopyWindow".
  cbDuplicatable,
  cbAlwaysOnTop,
  // The caption never shows the instance number.
  cbNoInstanceIndex,
  cbCustomSortOrder,
};
using TChildBehaviour = rtl::EnumSet<TChildBehaviourOption, uint8_t>;

class TfrBaseChild;
class TChildClass;

// Class references: a window class, the class a code maps to, a factory.
using TBaseChildClass = const TChildClass*;
using TfrBaseChildClass = const TChildClass*;
using TChildFactory = const TChildClass*;

// The descriptor of one window class: its class operations and its constructor.
class TChildClass {
public:
  virtual ~TChildClass() = default;

  // The class's name, for messages: that of its nearest class with Q_OBJECT.
  virtual QString ClassName() const = 0;
  // The name of the window's factory and of its element in the desktop file.
  virtual QString LayoutName() const = 0;
  virtual TChildBehaviour Behaviour() const = 0;
  // The one open window of a kind that allows only one; none in the base.
  virtual TfrBaseChild* Singleton() const = 0;
  // A new window, created and translated; none for a class that cannot be
  // created (an abstract one). The caller hands it to a frame, which owns it.
  virtual std::unique_ptr<TfrBaseChild> Create(QWidget* Owner) const = 0;

  // The registry's operations on this class.
  // Adds Code -> Clazz to the mapping of the factory named by LayoutName();
  // a code registered before keeps its first class. Raises "Factory for %s
  // not found" when that factory was not registered.
  void RegisterChild(const QString& Code, TBaseChildClass Clazz) const;
  // This class when LayoutName() is empty; else the class registered for
  // Code under the factory of that name, or the factory itself when Code is
  // not registered. Raises "Factory for %s not found" without that factory.
  TBaseChildClass GetChildClass(const QString& Code) const;
};

template <class T>
class TChildClassOf final : public TChildClass {
public:
  QString ClassName() const override { return QString::fromLatin1(T::staticMetaObject.className()); }
  QString LayoutName() const override { return T::LayoutName(); }
  TChildBehaviour Behaviour() const override { return T::Behaviour(); }
  TfrBaseChild* Singleton() const override { return T::Singleton(); }
  std::unique_ptr<TfrBaseChild> Create(QWidget* Owner) const override {
    if constexpr (std::is_abstract_v<T> || !std::is_constructible_v<T, QWidget*>)
      return nullptr;
    else
      return forms::CreateFrame<T>(Owner);
  }
};

// The descriptor of T: one object for the whole run.
template <class T>
TBaseChildClass ClassOf() {
  static const TChildClassOf<T> descriptor;
  return &descriptor;
}

class TfrBaseChild : public forms::TfrBase, public controls::IMDIChild, public foundation::ISettingsObserver {
  Q_OBJECT

public:
  // Builds the caption menu and binds its items to the main window's actions
  // of the installed desktop host; clears the component name, so that several
  // windows of one class can coexist.
  explicit TfrBaseChild(QWidget* aOwner = nullptr);
  // Detaches itself from its frame's menu and from its parent.
  ~TfrBaseChild() override;

  // ---- Class operations (hidden, not overridden, by the window classes) ----
  static QString LayoutName() { return QString(); }
  static TChildBehaviour Behaviour() { return {}; }
  static TfrBaseChild* Singleton() { return nullptr; }
  // The descriptor of the window's own class (VYX_CHILD_CLASS overrides it).
  virtual TBaseChildClass ChildClass() const { return ClassOf<TfrBaseChild>(); }

  // ---- The registry ----
  // Adds a factory under its LayoutName, when that is not empty and not yet
  // registered; registering it again does nothing.
  static void RegisterFactory(TChildFactory Item);
  // The factory registered under Name (letter case ignored), or none.
  static TChildFactory GetChildFactory(const QString& Name);
  // The first class registered for Code in any factory, factories in the
  // order of their names; none is an assertion failure.
  static TBaseChildClass FindChildClass(const QString& Code);

  // ---- Window operations ----
  virtual int64_t GetViewID() { return 0; }
  virtual void SetViewID(int64_t Value) {}
  int64_t ViewID() { return GetViewID(); }
  // The code of the window kind; the code written into the desktop file.
  virtual QString LayoutCode() { return QString(); }
  virtual QString LayoutCodeShort() { return LayoutCode(); }
  // Applies the window kind's default layout.
  virtual void SetDefaultLayout() {}
  // Gives the frame the main window's image list and the window's size.
  virtual void SetupFrame();
  // Brings the window forward; Context is not used here.
  virtual void Activate(table::IVyxContext* Context);
  // Shows the window in its frame; the first time, it takes the focus
  // unless a desktop is being loaded or closed.
  virtual void Display();
  virtual void RequestUpdate() {}
  // The market type of the board that holds the frame; without a frame, of
  // the active board.
  virtual table::TVyxMarketType Market();
  virtual void AppearanceChanged() {}

  // Reads the window's part of its node with snapping switched off; an
  // exception is shown through the application's handler and goes no further.
  void LoadLayout(const rtl::XmlNode& Source, TLayoutMode Mode);
  // In lmComplete and lmLastUsed clears the node and writes "Code" (when not
  // empty); in lmTemplate removes its children only. Then the save hook.
  void SaveLayout(const rtl::XmlNode& Target, TLayoutMode Mode);

  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& Value);
  int InstanceIndex() const { return fInstanceIndex; }
  void SetInstanceIndex(int Value);
  int DisplayCount() const { return fDisplayCount; }
  controls::TMDIFrame* Frame() const { return fFrame.data(); }
  // Out of view: not intersecting the frame's parent; with the window
  // manager's KeepInside, not wholly inside it; without, less than a quarter shows.
  bool IsOutOfView() const;

  // The caption menu and its items.
  QMenu* CaptionMenu() const { return fCaptionMenu; }
  QAction* NewWindow() const { return fNewWindow; }
  QMenu* MoveToSheet() const { return fMoveToSheet; }
  QAction* AlwaysOnTop() const { return fAlwaysOnTop; }
  QMenu* WinHeader() const { return fWinHeader; }
  QAction* CaptionTop() const { return fCaptionTop; }
  QAction* CaptionLeft() const { return fCaptionLeft; }
  QAction* CaptionHide() const { return fCaptionHide; }
  QAction* CaptionTiny() const { return fCaptionTiny; }
  QAction* CloseWindow() const { return fCloseWindow; }
  // Marks the header items after the frame's header and the bound items
  // after the main window's actions.
  void CaptionMenuPopup(QObject* Sender);
  void HeaderPositionClick(QObject* Sender);

  // controls::IMDIChild. The frame owns the window; the count is not used.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  QWidget* Interior() override { return this; }
  QObject* Component() override { return this; }
  // A frame other than the present one: the old frame loses the caption
  // menu, the new one gets it, SetupFrame runs and the caption is refreshed.
  void SetFrame(controls::TMDIFrame* Frame) override;

  // foundation::ISettingsObserver
  void SettingsChanged() override { AppearanceChanged(); }

protected:
  // The layout hooks; overrides call these first.
  virtual void LoadPosition(const rtl::XmlNode& Source, TLayoutMode Mode);
  virtual void SavePosition(const rtl::XmlNode& Target, TLayoutMode Mode);
  // Shows the caption (with the instance number) and hint in the frame.
  void RefreshCaption();

private:
  void AttachMenu(controls::TMDIFrame* Frame);
  void DetachMenu(controls::TMDIFrame* Frame);
  QAction* AddBoundItem(const QString& Name, const char* Text, const QString& MainActionName);

  QMenu* fCaptionMenu = nullptr;
  QAction* fNewWindow = nullptr;
  QMenu* fMoveToSheet = nullptr;
  QAction* fAlwaysOnTop = nullptr;
  QAction* fCaptionSeparator = nullptr;
  QMenu* fWinHeader = nullptr;
  QActionGroup* fHeaderGroup = nullptr;
  QAction* fCaptionTop = nullptr;
  QAction* fCaptionLeft = nullptr;
  QAction* fWindowSeparator = nullptr;
  QAction* fCaptionHide = nullptr;
  QAction* fCaptionTiny = nullptr;
  QAction* fCaptionSeparator2 = nullptr;
  QAction* fCloseWindow = nullptr;

  QString fCaption;
  int fInstanceIndex = 0;
  int fDisplayCount = 0;
  QPointer<controls::TMDIFrame> fFrame;
  QMetaObject::Connection fMenuRequest;
};

}  // namespace windows

// Inside a window class's declaration: its windows answer ChildClass() with
// the descriptor of Class.
#define VYX_CHILD_CLASS(Class) \
public:                        \
  ::windows::TBaseChildClass ChildClass() const override { return ::windows::ClassOf<Class>(); }
