/*
 * Keeps, per kind of signal, which rows have been seen and which still wait, and turns that into
 * menu texts and a blinking toolbar button. An event enters through SignalEvent, changes the two
 * row lists of its item, and the item's Refresh rewrites its text and calls the manager's
 * UpdateMenu, which recounts the lit kinds and repaints the button. The timer enters through
 * UpdateMenu(false), which also wakes reminders. Clicks run the other way: button to last active
 * item to browse action, with the item's reset queued. The menu owns the items, and the manager
 * finds them by action code, so destroying either side has to clear the link to the other.
 */
#include "windows/signals.h"

#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "controls/actions/display_actions.h"
#include "controls/desktop/caption_panel.h"
#include "foundation/application/feature_module.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/user_profile.h"
#include "foundation/text/translator.h"
#include "marketdata/description/market_types.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/record.h"
#include "windows/desktop_host.h"

namespace windows {

namespace {

// 1 ms past the zero date: a reminder delay that any interval has outlasted.
constexpr rtl::TDateTime kLongAgo = 1.0 / 86400000.0;

// Whole seconds between two times, counted on milliseconds so that ten
// seconds stored as a fraction of a day are not read as 9.999.
int64_t SecondsBetween(rtl::TDateTime A, rtl::TDateTime B) {
  // Rounds to whole milliseconds first, then the integer division drops the rest: 9999.6 ms
  // becomes 10000 and gives 10, while 9400 ms gives 9. The order of A and B does not matter.
  return std::llround(std::fabs(A - B) * 86400000.0) / 1000;
}

// The fraction of the day: 45000.75 gives 0.75, which is 18:00. It is what a reminder's Startup is
// compared with.
rtl::TDateTime TimeOf(rtl::TDateTime Value) { return Value - std::floor(Value); }

// A signal without a row is filed under identifier 0, so all such signals of one kind count as a
// single event.
uint32_t RowIdOf(const table::TVyxRecord* Row) { return Row ? Row->RowID() : 0; }

bool HasMarket(const controls::TVyxBrowseAction* Action) {
  return Action->Market() != table::mktAnything && Action->Market() != table::mktNone;
}

QColor ToColor(foundation::TAlphaColor Value) { return QColor::fromRgba(Value); }

// Owned by the menu. Without a text: a separator with one is drawn as a
// titled section.
QAction* NewSeparator(QMenu* Menu) {
  auto* separator = new QAction(Menu);
  separator->setSeparator(true);
  return separator;
}

}  // namespace

// ---- TSortedList -----------------------------------------------------------------

bool TSortedList::Find(uint32_t Value, int& Index) const {
  // The first item not below Value. In {3, 7, 9}, 7 gives index 1 and true, 8 gives index 2 and
  // false, and 10 gives index 3, the end. Inserting at that index keeps the order that this search
  // depends on.
  const auto it = std::lower_bound(fItems.begin(), fItems.end(), Value);
  Index = int(it - fItems.begin());
  return it != fItems.end() && *it == Value;
}

int TSortedList::Add(uint32_t Value) {
  int index = 0;
  if (!Find(Value, index)) fItems.insert(fItems.begin() + index, Value);
  return index;
}

int TSortedList::IndexOf(uint32_t Value) const {
  int index = 0;
  return Find(Value, index) ? index : -1;
}

bool TSortedList::Remove(uint32_t Value) {
  int index = 0;
  if (!Find(Value, index)) return false;
  fItems.erase(fItems.begin() + index);
  return true;
}

// ---- TSignalButton, TSignalHighlight ---------------------------------------------

TSignalButton::TSignalButton(QWidget* Parent) : QToolButton(Parent) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // OnClick is read at the moment of the click, so handlers can be swapped without touching this
  // connection, and an empty one is skipped.
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}

foundation::TAlphaColor TSignalButton::TextColor() const { return palette().color(QPalette::ButtonText).rgba(); }

void TSignalButton::SetTextColor(foundation::TAlphaColor Value) {
  QPalette p = palette();
  p.setColor(QPalette::ButtonText, ToColor(Value));
  p.setColor(QPalette::WindowText, ToColor(Value));
  setPalette(p);
}

TSignalHighlight::TSignalHighlight(QWidget* Parent) : QWidget(Parent) {
  // Mouse events pass through to whatever lies beneath, so the rectangle cannot swallow clicks. It
  // stays hidden until UpdateMenu shows it in the lit phase.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void TSignalHighlight::SetColor(foundation::TAlphaColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  update();
}

void TSignalHighlight::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToColor(fColor));
}

// ---- TSignalLink -----------------------------------------------------------------

TSignalLink::TSignalLink(TSignalItem* Item, controls::TVyxBrowseAction* Action) : fItem(Item), fAction(Action) {
  if (!Action) return;
  // The lambda holds the link itself while the connection's context is the item, so the destructor
  // has to disconnect: the item can still be alive when the link is gone.
  fChanged = QObject::connect(Action, &QAction::changed, Item, [this] { ActionChanged(); });
  Item->setIcon(Action->icon());
  Item->setToolTip(Action->toolTip());
  Item->setStatusTip(Action->statusTip());
}

TSignalLink::~TSignalLink() { QObject::disconnect(fChanged); }

controls::TVyxBrowseAction* TSignalLink::Action() const { return fAction.data(); }

void TSignalLink::ActionChanged() {
  controls::TVyxBrowseAction* action = fAction.data();
  if (!action) return;
  // The text stays the item's own: it carries the counters.
  if (!action->icon().isNull()) fItem->setIcon(action->icon());
  fItem->setToolTip(action->toolTip());
  fItem->setStatusTip(action->statusTip());
  fItem->Refresh();
}

// ---- TSignalItem -----------------------------------------------------------------

TSignalItem::TSignalItem(TSignalManager* Manager, controls::TVyxBrowseAction* Action, QObject* Parent)
    : QAction(Parent), fManager(Manager) {
  // The order matters: LinkCaption reads the item's text and reaches the action through fLink, so
  // both must be set before it runs. The image list is asked only when the action brought no icon
  // of its own.
  if (Action) setText(Action->text());
  fLink = std::make_unique<TSignalLink>(this, Action);
  if (Action && icon().isNull() && Action->ImageIndex() >= 0) {
    IDesktopHost* windowManager = Manager->Host()->WindowManager();
    if (windowManager && windowManager->Images()) setIcon(windowManager->Images()->Icon(Action->ImageIndex()));
  }
  LinkCaption();
  connect(this, &QAction::triggered, this, [this] { Click(); });
}

TSignalItem::~TSignalItem() {
  // The link goes first, so that no change of the action reaches a half-destroyed item. fManager
  // is null here when the manager went before the menu did.
  fLink.reset();
  if (fManager) fManager->ItemDestroyed(this);
}

void TSignalItem::LinkCaption() {
  // Takes the text as it stands, so this has to run before Refresh writes counters into it. For an
  // action with code "X" the translation key is "X.Signal" in the section of its parent's class,
  // with the saved text as the fallback.
  SaveCaption = text();
  controls::TVyxBrowseAction* action = Action();
  if (!action) {
    ItemCaption = SaveCaption;
    return;
  }
  const QString section =
      action->parent() ? foundation::TZarelTranslator::StripPrefix(foundation::ClassNameOf(action->parent())) : QString();
  ItemCaption = fManager->Host()->SignalPrefixByAction(action) +
                foundation::Translator().Translate(section, action->Code() + QStringLiteral(".Signal"), SaveCaption);
}

void TSignalItem::Refresh() {
  TSignalManager* manager = fManager.data();
  if (!manager || manager->Updating()) return;
  switch (fStyle) {
    case foundation::csBothActiveTotal:
      setText(rtl::Format("%s: \t%d/%d", ItemCaption, CurrentActive.Count(), EverSignalled.Count()));
      break;
    case foundation::csTotalEventsOnly:
      setText(rtl::Format("%s: \t%d", ItemCaption, EverSignalled.Count()));
      break;
    case foundation::csJustText:
      setText(ItemCaption);
      break;
  }
  // Without a user role nothing is allowed, so the item is both hidden and disabled, as it is when
  // its action has gone.
  foundation::TAccessManager& access = foundation::AccessManager();
  controls::TVyxBrowseAction* action = Action();
  const bool allowed = action && !access.UserRoleSafe().isEmpty() &&
                       access.Accessible(action, access.UserRoleSafe(), marketdata::SupportedMarketTypes,
                                         manager->OrderMethods());
  setVisible(allowed);
  setEnabled(allowed);
  manager->UpdateMenu(true);
}

bool TSignalItem::RemindNow() const {
  return fSettings && fSettings->Remind && fManager &&
         TimeOf(fManager->Host()->SystemDateTime()) >= fSettings->Startup;
}

// Lit by a waiting event, or by a reminder: events were seen earlier, reminders may run now, and
// ActiveDelayed is 0. A nonzero ActiveDelayed is the time from which the interval is still being
// counted.
bool TSignalItem::Active() const {
  if (!CurrentActive.IsEmpty()) return true;
  return RemindNow() && !EverSignalled.IsEmpty() && ActiveDelayed == 0;
}

void TSignalItem::Click() {
  // Enabled follows the user's rights: a kind the user may not open is not
  // opened from the button either.
  if (!isEnabled()) return;
  // Queued, so the reset runs from the event loop and not inside this click, and it is dropped if
  // the item is destroyed before then.
  if (fAutoReset)
    QMetaObject::invokeMethod(this, [this] { Reset(); }, Qt::QueuedConnection);
  controls::TVyxBrowseAction* action = Action();
  if (!action) return;
  // The desktop is switched before the action runs, so that the action executes with its own
  // market's board in front.
  if (HasMarket(action)) {
    if (IDesktopHost* windowManager = fManager ? fManager->Host()->WindowManager() : nullptr)
      windowManager->SwitchToMarket(action->Market());
  }
  action->Execute();
}

void TSignalItem::Reset() {
  // EverSignalled is kept on purpose: it feeds the total and the reminder, and it stops the same
  // row from signalling again. Only Clear, or RemoveEvent with Forget, lets a row count anew.
  if (fSettings && fManager) ActiveDelayed = fManager->Host()->SystemDateTime();
  CurrentActive.Clear();
  Refresh();
}

void TSignalItem::Clear() {
  EverSignalled.Clear();
  CurrentActive.Clear();
  ActiveDelayed = 0;
  Refresh();
}

// ---- TSignalManager --------------------------------------------------------------

namespace {

// The search starts at the menu's parent and the nearest host wins. The interface is not a
// QObject, hence the dynamic_cast.
ISignalManagerHost* FindHost(const QObject* Menu) {
  for (QObject* owner = Menu ? Menu->parent() : nullptr; owner; owner = owner->parent())
    if (auto* host = dynamic_cast<ISignalManagerHost*>(owner)) return host;
  return nullptr;
}

}  // namespace

TSignalManager::TSignalManager(QMenu* aMenu, TSignalButton* aButton) : fList(rtl::dupIgnore) {
  // The host is checked before the button is touched, so a failed construction leaves the button's
  // own click handler in place.
  fHost = FindHost(aMenu);
  if (!fHost) throw rtl::Exception(QString::fromLatin1(kSignalHostMissing));
  fMenu = aMenu;
  fButton = aButton;
  if (aButton) {
    SavedMenuCaption = aButton->text();
    SavedMenuColor = aButton->TextColor();
    SavedClickHandler = aButton->OnClick;
    fDefaultImage = aButton->icon();
    aButton->OnClick = [this] { ButtonClick(); };
  }
}

TSignalManager::~TSignalManager() {
  // The installed handler captures this manager, so it must be replaced before the manager is
  // gone.
  if (fButton) fButton->OnClick = SavedClickHandler;
  // The items stay with the menu; they must not report back to a manager that is gone.
  for (int i = 0; i < fList.Count(); ++i) fList.Object<TSignalItem>(i)->fManager = nullptr;
}

TSignalItem* TSignalManager::FindItem(controls::TVyxBrowseAction* Action) const {
  if (!Action) return nullptr;
  int index = 0;
  // Kinds are told apart by action code alone: two actions with the same code share one item.
  return fList.Find(Action->Code(), index) ? fList.Object<TSignalItem>(index) : nullptr;
}

QList<TSignalItem*> TSignalManager::Items() const {
  QList<TSignalItem*> items;
  if (!fMenu) return items;
  for (QAction* action : fMenu->actions())
    if (auto* item = qobject_cast<TSignalItem*>(action)) items << item;
  return items;
}

void TSignalManager::ItemDestroyed(TSignalItem* Item) {
  // Compares pointers, because the action and its code may already be gone. Counting down keeps
  // the remaining indexes valid after a deletion.
  for (int i = fList.Count() - 1; i >= 0; --i)
    if (fList.Object<TSignalItem>(i) == Item) fList.Delete(i);
}

bool TSignalManager::AppendEvent(controls::TVyxBrowseAction* Action, foundation::TCaptionStyle Style,
                                 foundation::TSignalItemSettings* SignalSettings, int Position,
                                 foundation::TSignalSeparator Separator, bool AutoReset) {
  // One item per code: a second append for the same kind changes nothing and returns false.
  // SignalSettings is stored as a bare pointer, so it must outlive the item.
  if (!Action || !fMenu || FindItem(Action)) return false;
  auto* item = new TSignalItem(this, Action, fMenu);
  item->SetAutoReset(AutoReset);
  item->SetSettings(SignalSettings);
  item->SetStyle(Style);
  item->Position = Position;

  // The item goes before the first one with a greater Position, hence after its equals: with 10,
  // 20, 30 in the menu, a new 20 lands before the 30. Separators carry no position and are passed
  // over. With no greater one, before is null and insertAction appends.
  const QList<QAction*> actions = fMenu->actions();
  qsizetype index = actions.size();
  for (qsizetype i = 0; i < actions.size(); ++i) {
    auto* other = qobject_cast<TSignalItem*>(actions[i]);
    if (other && other->Position > Position) {
      index = i;
      break;
    }
  }
  QAction* before = index < actions.size() ? actions[index] : nullptr;
  fMenu->insertAction(before, item);
  fList.AddObject(Action->Code(), item);
  if (Separator == foundation::spBefore) {
    fMenu->insertAction(item, NewSeparator(fMenu));
  } else if (Separator == foundation::spAfter) {
    fMenu->insertAction(before, NewSeparator(fMenu));
  }
  // Only now is the item in the menu, where the recount started by Refresh looks for it.
  item->Refresh();
  return true;
}

void TSignalManager::DeleteEvent(controls::TVyxBrowseAction* Action) {
  TSignalItem* item = FindItem(Action);
  if (!item) return;
  delete item;  // leaves fList through ItemDestroyed
  UpdateMenu(true);
}

void TSignalManager::SignalEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Silent) {
  TSignalItem* item = FindItem(Action);
  if (!item) return;
  const uint32_t row = RowIdOf(Row);
  // A row signals once. A repeat changes nothing, even after the user's reset has emptied
  // CurrentActive.
  if (item->EverSignalled.IndexOf(row) >= 0) return;
  item->EverSignalled.Add(row);
  if (Silent) {
    // A silent event raises the total but waits for nobody. The ancient time makes the reminder
    // interval count as elapsed, so the kind lights at the next UpdateMenu if its reminders may
    // run, and otherwise stays unlit.
    item->ActiveDelayed = kLongAgo;
  } else {
    if (item->CurrentActive.IndexOf(row) < 0) {
      item->CurrentActive.Add(row);
      item->LastActivated = fHost->SystemDateTime();
    }
    item->ActiveDelayed = 0;
  }
  item->Refresh();
}

void TSignalManager::RemoveEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Forget) {
  TSignalItem* item = FindItem(Action);
  if (!item) return;
  const uint32_t row = RowIdOf(Row);
  const bool wasActive = item->CurrentActive.Remove(row);
  if (!Forget) {
    if (wasActive) item->Refresh();
    return;
  }
  // Rows enter CurrentActive only together with EverSignalled, so this one test also covers a row
  // that was just taken off the waiting list. A forgotten row can signal again.
  if (item->EverSignalled.Remove(row)) item->Refresh();
}

void TSignalManager::ResetEvents(controls::TVyxBrowseAction* Action) {
  if (TSignalItem* item = FindItem(Action)) item->Reset();
}

void TSignalManager::ClearEvents(controls::TVyxBrowseAction* Action) {
  if (TSignalItem* item = FindItem(Action)) item->Clear();
}

void TSignalManager::ClearEvents() {
  for (TSignalItem* item : Items()) item->Clear();
}

void TSignalManager::EndUpdate() {
  // Never drops below zero, so a surplus call merely refreshes the items.
  if (fUpdateCounter > 0) --fUpdateCounter;
  if (fUpdateCounter > 0) return;
  for (TSignalItem* item : Items()) item->Refresh();
}

void TSignalManager::SetOrderMethods(uint32_t Value) {
  if (Value == fOrderMethods) return;
  fOrderMethods = Value;
  for (TSignalItem* item : Items()) item->Refresh();
}

TSignalHighlight* TSignalManager::Highlight() const {
  QWidget* toolbar = fButton ? fButton->parentWidget() : nullptr;
  return toolbar ? toolbar->findChild<TSignalHighlight*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TSignalManager::UpdateMenu(bool Changed) {
  QWidget* toolbar = fButton ? fButton->parentWidget() : nullptr;
  // Refresh calls back into UpdateMenu, and the InternalUpdate flag stops that inner call. While
  // the toolbar is hidden nothing is counted or painted.
  if (!toolbar || toolbar->isHidden() || InternalUpdate) return;
  InternalUpdate = true;
  rtl::ScopeGuard leave([this] { InternalUpdate = false; });
  // Remembered before a due reminder sets Changed, so that one tick can both recount and blink.
  const bool tick = !Changed;
  const QList<TSignalItem*> items = Items();

  // Reminders that fall due light their kinds again.
  const rtl::TDateTime now = fHost->SystemDateTime();
  for (TSignalItem* item : items) {
    const foundation::TSignalItemSettings* settings = item->Settings();
    if (!settings || settings->Interval < 1 || !item->RemindNow()) continue;
    // With an Interval of 60, an item reset at 10:00:00 lights again on the first update from
    // 10:01:00. Setting ActiveDelayed to 0 is what makes Active true, and it also keeps the
    // reminder from firing again until the next reset.
    if (item->ActiveDelayed > 0 && SecondsBetween(now, item->ActiveDelayed) >= settings->Interval) {
      item->ActiveDelayed = 0;
      item->Refresh();
      Changed = true;
    }
  }

  if (Changed) {
    fTotalActivated = 0;
    const QString bold = QString::fromLatin1(kBoldItemStyle);
    for (TSignalItem* item : items) {
      QFont font = item->font();
      if (item->Active()) {
        // Only an empty style is replaced and only the bold one is taken away, so a style set by
        // someone else survives.
        if (item->StyleLookup().isEmpty()) item->SetStyleLookup(bold);
        font.setBold(true);
        ++fTotalActivated;
      } else {
        if (item->StyleLookup() == bold) item->SetStyleLookup(QString());
        font.setBold(false);
      }
      item->setFont(font);
    }
    TSignalItem* last = nullptr;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
      TSignalItem* item = items[i];
      // The strict comparison, going from the bottom up, means that on equal times the lower item
      // wins. An item lit by a reminder alone competes with the time of its last audible event, or
      // 0.
      if (item->Active() && (!last || item->LastActivated > last->LastActivated)) last = item;
    }
    fLastActiveItem = last;
  }

  TSignalHighlight* highlight = Highlight();
  // On a plain tick the count is the one left by the last change.
  if (fTotalActivated > 0) {
    fButton->setText(rtl::Format("%s: %d", SavedMenuCaption, fTotalActivated));
    if (fLastActiveItem) fButton->setIcon(fLastActiveItem->icon());
    if (tick) {
      // Ticks alternate between lit (ssOnUp) and normal (ssOnDown). A change outside a tick only
      // moves ssOff to ssOnDown, so the next tick lights the button and bursts of events do not
      // speed up the blinking.
      fState = fState == ssOnUp ? ssOnDown : ssOnUp;
      if (fState == ssOnDown) {
        fButton->SetTextColor(SavedMenuColor);
        if (highlight) {
          highlight->SetColor(fSavedToolbarColor);
          highlight->hide();
        }
      } else {
        fButton->SetTextColor(kSignalLitText);
        if (highlight) {
          highlight->SetColor(kSignalLitHighlight);
          highlight->show();
        }
      }
    } else if (fState == ssOff) {
      fState = ssOnDown;
    }
  } else if (fState != ssOff) {
    // Runs once when the last kind goes out. Later ticks find ssOff and leave the button alone.
    fState = ssOff;
    fButton->setIcon(fDefaultImage);
    fButton->setText(SavedMenuCaption);
    fButton->SetTextColor(SavedMenuColor);
    if (highlight) highlight->hide();
  }
}

void TSignalManager::ButtonClick() {
  // Goes through the item's Click, so rights, reset and market switch work as in the menu. The
  // button's earlier handler still runs afterwards, even when no kind is lit.
  if (TSignalItem* item = fLastActiveItem.data()) item->Click();
  if (SavedClickHandler) SavedClickHandler();
}

}  // namespace windows
