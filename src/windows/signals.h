// The signals menu: one menu item per kind of signal (a browse action whose
// table window shows the events), with counters of the events waiting and of
// those seen since the last clearing, reminders after an interval, and a
// toolbar button that counts the lit kinds, blinks once per tick of the main
// window's session timer and opens the kind whose last new event is the latest.
//
// What the main window builds for it: a QMenu that has the main window among
// its ancestors (the window offers ISignalManagerHost), a TSignalButton added
// to a forms::TTBXToolbar, and a TSignalHighlight made as a child of that same
// toolbar before any other TSignalHighlight (the "first rectangle child"),
// placed behind the button; the manager shows and colours it while blinking.
// The button's click handler is its OnClick, which the manager takes over
// while it lives. The main window calls UpdateMenu(false) on every tick while
// connected and sets OrderMethods when they change.
// Time comes only from the host's SystemDateTime. User-interface thread only.
#pragma once

#include <QAction>
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/application/signal_manager.h"
#include "foundation/style/color_text.h"
#include "foundation/text/sorted_string_list.h"
#include "rtl/date_time.h"

namespace windows {

class IDesktopHost;
class TSignalManager;

inline constexpr const char* kSignalHostMissing = "Form MUST implement ISignalManagerOwner";
inline constexpr const char* kBoldItemStyle = "menuitemstyle_bold";
// The lit phase of the blinking button: white text on a red highlight.
inline constexpr foundation::TAlphaColor kSignalLitText = 0xFFFFFFFF;
inline constexpr foundation::TAlphaColor kSignalLitHighlight = 0xFFFF2B05;

// Ascending row identifiers without duplicates, searched by halving.
class TSortedList {
public:
  // Inserts Value unless present; the position of Value either way.
  int Add(uint32_t Value);
  // True when present; Index is its position, or where it would go.
  bool Find(uint32_t Value, int& Index) const;
  // The position of Value, or -1.
  int IndexOf(uint32_t Value) const;
  // True when Value was present.
  bool Remove(uint32_t Value);
  void Clear() { fItems.clear(); }
  int Count() const { return int(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  uint32_t operator[](int Index) const { return fItems.at(size_t(Index)); }

private:
  std::vector<uint32_t> fItems;
};

// What the signal manager asks of the form that owns its menu.
class ISignalManagerHost {
public:
  virtual ~ISignalManagerHost() = default;
  // The trading system's date and time.
  virtual rtl::TDateTime SystemDateTime() = 0;
  // The market type's name and " - " for an action with a market in a build
  // of more than one market type, else empty.
  virtual QString SignalPrefixByAction(controls::TVyxBrowseAction* Action) = 0;
  // The window manager, which switches the desktop to a market's board.
  virtual IDesktopHost* WindowManager() = 0;
};

// The toolbar button of the signals menu. Its click handler is OnClick (run
// when the button is clicked), so that the manager can take it over and give
// it back.
class TSignalButton : public QToolButton {
  Q_OBJECT

public:
  using TClickEvent = std::function<void()>;

  explicit TSignalButton(QWidget* Parent = nullptr);

  foundation::TAlphaColor TextColor() const;
  void SetTextColor(foundation::TAlphaColor Value);

  TClickEvent OnClick;
};

// The rectangle that lights up behind the signals button: a plain filled
// rectangle of its colour.
class TSignalHighlight : public QWidget {
  Q_OBJECT

public:
  explicit TSignalHighlight(QWidget* Parent = nullptr);

  foundation::TAlphaColor Color() const { return fColor; }
  void SetColor(foundation::TAlphaColor Value);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  foundation::TAlphaColor fColor = 0;
};

class TSignalItem;

// Binds a signal item to its browse action: the item takes the action's icon
// and hint but keeps its own text, and refreshes itself on every change of
// the action. An action that goes leaves the item without one.
class TSignalLink {
public:
  TSignalLink(TSignalItem* Item, controls::TVyxBrowseAction* Action);
  ~TSignalLink();
  TSignalLink(const TSignalLink&) = delete;
  TSignalLink& operator=(const TSignalLink&) = delete;

  controls::TVyxBrowseAction* Action() const;

private:
  void ActionChanged();

  TSignalItem* fItem;
  QPointer<controls::TVyxBrowseAction> fAction;
  QMetaObject::Connection fChanged;
};

enum TSignalState : uint8_t { ssOff, ssOnUp, ssOnDown };

// One kind of signal in the menu. Owned by the menu.
class TSignalItem : public QAction {
  Q_OBJECT

public:
  TSignalItem(TSignalManager* Manager, controls::TVyxBrowseAction* Action, QObject* Parent);
  ~TSignalItem() override;

  controls::TVyxBrowseAction* Action() const { return fLink ? fLink->Action() : nullptr; }
  bool AutoReset() const { return fAutoReset; }
  void SetAutoReset(bool Value) { fAutoReset = Value; }
  foundation::TCaptionStyle Style() const { return fStyle; }
  void SetStyle(foundation::TCaptionStyle Value) { fStyle = Value; }
  foundation::TSignalItemSettings* Settings() const { return fSettings; }
  void SetSettings(foundation::TSignalItemSettings* Value) { fSettings = Value; }
  // The style the menu draws the item with; kBoldItemStyle while lit.
  const QString& StyleLookup() const { return fStyleLookup; }
  void SetStyleLookup(const QString& Value) { fStyleLookup = Value; }

  // Takes the base text from the action: the text before the link, the
  // prefix of the action's market and the translated signal text.
  void LinkCaption();
  // Counters in the text, visibility and enabling by the user's rights, then
  // the menu; nothing while the manager is inside BeginUpdate.
  void Refresh();
  // Waiting events, or a reminder due (see the settings' Remind).
  bool Active() const;
  // What a click does: queues a reset (with AutoReset), switches the desktop
  // to the action's market and runs the action. Nothing when disabled.
  void Click();
  // The user has seen the events: none waits; a reminder counts from now.
  void Reset();
  // Every event forgotten.
  void Clear();

  int Position = 0;
  QString SaveCaption;
  QString ItemCaption;
  TSortedList EverSignalled;
  TSortedList CurrentActive;
  rtl::TDateTime LastActivated = 0;
  rtl::TDateTime ActiveDelayed = 0;

private:
  friend class TSignalManager;
  // Whether a reminder of the settings may run at this moment.
  bool RemindNow() const;

  QPointer<TSignalManager> fManager;
  bool fAutoReset = true;
  foundation::TCaptionStyle fStyle = foundation::csBothActiveTotal;
  foundation::TSignalItemSettings* fSettings = nullptr;
  QString fStyleLookup;
  std::unique_ptr<TSignalLink> fLink;
};

// The signals menu and button. Owned by the main window, which destroys it
// before the menu and the button.
class TSignalManager : public QObject, public foundation::ISignalManager {
  Q_OBJECT

public:
  // Raises kSignalHostMissing when no ancestor of aMenu offers ISignalManagerHost.
  TSignalManager(QMenu* aMenu, TSignalButton* aButton);
  ~TSignalManager() override;

  bool AppendEvent(controls::TVyxBrowseAction* Action, foundation::TCaptionStyle Style,
                   foundation::TSignalItemSettings* SignalSettings, int Position,
                   foundation::TSignalSeparator Separator, bool AutoReset) override;
  void DeleteEvent(controls::TVyxBrowseAction* Action) override;
  void SignalEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Silent) override;
  void RemoveEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Forget) override;
  void ResetEvents(controls::TVyxBrowseAction* Action);
  void ClearEvents(controls::TVyxBrowseAction* Action) override;
  void ClearEvents() override;

  // Changed false: a tick of the main window's timer, which blinks the button.
  void UpdateMenu(bool Changed);
  void BeginUpdate() { ++fUpdateCounter; }
  // The outermost one refreshes every item.
  void EndUpdate();

  uint32_t OrderMethods() const { return fOrderMethods; }
  void SetOrderMethods(uint32_t Value);

  ISignalManagerHost* Host() const { return fHost; }
  QMenu* Menu() const { return fMenu; }
  TSignalButton* Button() const { return fButton; }
  // The item of an action's kind, or nullptr.
  TSignalItem* FindItem(controls::TVyxBrowseAction* Action) const;
  // The signal items in menu order.
  QList<TSignalItem*> Items() const;
  TSignalState State() const { return fState; }
  int TotalActivated() const { return fTotalActivated; }
  TSignalItem* LastActiveItem() const { return fLastActiveItem; }
  bool Updating() const { return fUpdateCounter > 0; }

private:
  friend class TSignalItem;
  void ItemDestroyed(TSignalItem* Item);
  // The toolbar's first highlight rectangle, or nullptr.
  TSignalHighlight* Highlight() const;
  void ButtonClick();

  foundation::TSortedStringList fList;
  QPointer<TSignalButton> fButton;
  QPointer<QMenu> fMenu;
  QString SavedMenuCaption;
  foundation::TAlphaColor SavedMenuColor = 0;
  TSignalButton::TClickEvent SavedClickHandler;
  QIcon fDefaultImage;
  foundation::TAlphaColor fSavedToolbarColor = 0;
  int fUpdateCounter = 0;
  TSignalState fState = ssOff;
  uint32_t fOrderMethods = 0;
  ISignalManagerHost* fHost = nullptr;
  bool InternalUpdate = false;
  QPointer<TSignalItem> fLastActiveItem;
  int fTotalActivated = 0;
};

}  // namespace windows
