/*
 * Reads the hot keys of a menu bar's commands into key maps, keyed by the action's object name,
 * and writes them back. BuildKeyMap fills a map through the recursive BuildItems; ApplyKeyMap goes
 * the other way and looks each name up with FindMenuAction. The manager holds two maps:
 * SetMainMenu fills the default one from the menu and copies it into the current one, Load puts
 * stored items in its place and applies the result, and Save writes it out when it is customised.
 * SetMainMenu has to run before Load, since both the defaults and the search for actions depend on
 * the menu.
 */
#include "shell/key_maps.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "foundation/application/data_modules.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace shell {

// An equal value returns before Changed, here as in the setters below. Assign goes through these
// setters, so copying an equal entry raises no change.
void TKey::SetName(const QString& Value) {
  if (Value == fName) return;
  fName = Value;
  Changed(false);
}

// The comparison uses the name held at the time of the call, so the name has to be set first. With
// both equal to "Open" the stored caption is empty, and Caption() then follows a later rename.
void TKey::SetCaption(const QString& Value) {
  const QString stored = Value == fName ? QString() : Value;
  if (stored == fCaption) return;
  fCaption = stored;
  Changed(false);
}

void TKey::SetShortCut(TShortCut Value) {
  if (Value == fShortCut) return;
  fShortCut = Value;
  Changed(false);
}

void TKey::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  fEnabled = Value;
  Changed(false);
}

void TKey::SetVisible(bool Value) {
  if (Value == fVisible) return;
  fVisible = Value;
  Changed(false);
}

void TKey::Assign(const rtl::TPersistent* Source) {
  const auto* key = dynamic_cast<const TKey*>(Source);
  if (!key) return rtl::TCollectionItem::Assign(Source);
  SetEnabled(key->fEnabled);
  SetName(key->fName);
  // The stored caption, so that an entry that reads as its name keeps doing so.
  if (key->fCaption != fCaption) {
    fCaption = key->fCaption;
    Changed(false);
  }
  SetShortCut(key->fShortCut);
  SetVisible(key->fVisible);
}

TKeys::TKeys(rtl::TPersistent* Owner) : rtl::TOwnedCollection(Owner, FactoryOf<TKey>()) {}

TKey* TKeys::Add(const QString& Name) {
  auto* key = static_cast<TKey*>(rtl::TCollection::Add());
  key->SetName(Name);
  return key;
}

TKey* TKeys::Find(const QString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name() == Name) return Items(i);
  return nullptr;
}

// Lets a caller meet the same name twice and still end with one entry, where Add would append a
// second.
TKey* TKeys::Need(const QString& Name) {
  TKey* key = Find(Name);
  return key ? key : Add(Name);
}

TKey* TKeys::Named(const QString& Name) const {
  TKey* key = Find(Name);
  if (!key) throw rtl::EListError(rtl::Format("Items named %s not found", Name));
  return key;
}

void TKeys::SetNamed(const QString& Name, const TKey* Value) { Need(Name)->Assign(Value); }

TKeyMap::TKeyMap() : fKeys(this) {}

void TKeyMap::SetName(const QString& Value) {
  if (Value == fName) return;
  fName = Value;
  Changed(false);
}

void TKeyMap::Assign(const rtl::TPersistent* Source) {
  const auto* map = dynamic_cast<const TKeyMap*>(Source);
  if (!map) return rtl::TCollectionItem::Assign(Source);
  SetName(map->fName);
  fKeys.Assign(&map->fKeys);
}

TKeyMaps::TKeyMaps(rtl::TPersistent* Owner) : rtl::TOwnedCollection(Owner, FactoryOf<TKeyMap>()) {}

// A single ampersand is dropped, also at the very end of the text, and a pair becomes one: "R&&D
// &Tools" gives "R&D Tools".
QString StripHotkey(const QString& Text) {
  QString result;
  result.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      if (i + 1 < Text.size() && Text[i + 1] == u'&') result += u'&';
      else continue;
      // Steps over the second half of the pair, so that it is not read as the start of another:
      // "&&&File" gives "&File".
      ++i;
      continue;
    }
    result += Text[i];
  }
  return result;
}

// The object name is what a map entry is found by, so an action without one could not be matched
// again when the map is applied.
bool IsContainedAction(const QAction* Action) {
  return Action && !Action->isSeparator() && !Action->menu() && !Action->objectName().isEmpty();
}

namespace {

QString JoinPath(const QString& Path, const QString& Text) {
  return Path.isEmpty() ? Text : rtl::Format("%s / %s", Path, Text);
}

void BuildItems(const QList<QAction*>& Items, const QString& Path, TKeys& Keys) {
  for (QAction* item : Items) {
    if (!item || item->isSeparator()) continue;
    const QString text = StripHotkey(item->text());
    if (IsContainedAction(item)) {
      // A command placed in two menus gets one entry; the later place visited overwrites its
      // caption.
      TKey* key = Keys.Need(item->objectName());
      key->SetShortCut(controls::KeySequenceToShortCut(item->shortcut()));
      // Hidden commands are recorded too, but marked, so that ApplyKeyMap and Save pass over them.
      key->SetVisible(item->isVisible());
      key->SetCaption(Path.isEmpty() ? text : JoinPath(Path, text));
    }
    // A sub-menu's own action makes no entry and only adds its text to the path: "&File",
    // "&Export", "To &Disk" end as "File / Export / To Disk".
    if (QMenu* sub = item->menu()) BuildItems(sub->actions(), JoinPath(Path, text), Keys);
  }
}

QAction* ContainedChild(const QObject* Owner, const QString& Name, Qt::FindChildOptions Options) {
  for (QAction* action : Owner->findChildren<QAction*>(Name, Options))
    if (IsContainedAction(action)) return action;
  return nullptr;
}

}  // namespace

void BuildKeyMap(const QMenuBar* Menu, TKeyMap& Map) {
  Map.Keys().Clear();
  if (Menu) BuildItems(Menu->actions(), QString(), Map.Keys());
}

QAction* FindMenuAction(const QMenuBar* Menu, const QString& Name) {
  // An empty name must stop here, because findChildren takes a null name as matching all children.
  if (!Menu || Name.isEmpty()) return nullptr;
  // The main window owns its actions directly; a module's may sit in its
  // action lists.
  if (QAction* action = ContainedChild(Menu->window(), Name, Qt::FindDirectChildrenOnly)) return action;
  for (foundation::TDataModule* module : foundation::DataModules())
    if (QAction* action = ContainedChild(module, Name, Qt::FindChildrenRecursively)) return action;
  return nullptr;
}

void ApplyKeyMap(const QMenuBar* Menu, const TKeyMap& Map) {
  const TKeys& keys = Map.Keys();
  for (int i = 0; i < keys.Count(); ++i) {
    const TKey* key = keys.Items(i);
    if (!key->Visible()) continue;
    if (QAction* action = FindMenuAction(Menu, key->Name()))
      action->setShortcut(controls::ShortCutToKeySequence(key->ShortCut()));
  }
}

TKeyMapManager::TKeyMapManager(QObject* aOwner)
    : QObject(aOwner), fDefaultMap(std::make_unique<TKeyMap>()), fCurrentMap(std::make_unique<TKeyMap>()) {}

TKeyMapManager::~TKeyMapManager() = default;

void TKeyMapManager::SetMainMenu(QMenuBar* Value) {
  fMenu = Value;  // a guarded pointer: a freed menu is forgotten
  BuildKeyMap(Value, *fDefaultMap);
  ResetToDefault();
}

void TKeyMapManager::ResetToDefault() {
  fCurrentMap->Assign(fDefaultMap.get());
  fCustomized = false;
}

void TKeyMapManager::ReloadFromMenu() {
  BuildKeyMap(fMenu.data(), *fCurrentMap);
  fCustomized = true;
}

void TKeyMapManager::Load(const rtl::XmlNode& Node) {
  // Resetting first means that a null node or one without items ends with the defaults, which are
  // then given to the actions below.
  ResetToDefault();
  const QList<rtl::XmlNode> items = Node ? Node.Elements(QStringLiteral("item")) : QList<rtl::XmlNode>();
  if (!items.isEmpty()) {
    fCustomized = true;
    TKeys& keys = fCurrentMap->Keys();
    keys.Clear();
    for (const rtl::XmlNode& item : items) {
      // Entries made here carry no caption and are visible by default, so ApplyKeyMap does not
      // skip them.
      TKey* key = keys.Add(item.Attribute(QStringLiteral("name")));
      key->SetShortCut(controls::TextToShortCut(item.Attribute(QStringLiteral("keys"))));
    }
  }
  ApplyKeyMap(fMenu.data(), *fCurrentMap);
}

void TKeyMapManager::Save(const rtl::XmlNode& Node) const {
  if (!Node) return;
  // The old items go before the customised test, so a return to the defaults also removes the list
  // stored earlier.
  Node.RemoveChildren();
  if (!fCustomized) return;
  const TKeys& keys = fCurrentMap->Keys();
  for (int i = 0; i < keys.Count(); ++i) {
    const TKey* key = keys.Items(i);
    if (!key->Visible() || !controls::IsShortCutComplete(key->ShortCut())) continue;
    rtl::XmlNode item = Node.AppendElement(QStringLiteral("item"));
    item.SetAttribute(QStringLiteral("name"), key->Name());
    item.SetAttribute(QStringLiteral("keys"), controls::ShortCutToText(key->ShortCut()));
  }
}

}  // namespace shell
