// The hot keys of the main window's commands: the entries of a key map (an
// action's component name, the caption shown for it and its hot key), the
// walk that reads a key map off the menu bar and the one that gives it back
// to the actions, and the manager that keeps the design-time and the user's
// maps and stores the user's in the profile's "KeyMap" element.
// User-interface thread only.
#pragma once

#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "controls/grid/virtual_keys.h"
#include "rtl/collection.h"
#include "rtl/xml_document.h"

class QAction;

namespace shell {

using controls::TShortCut;

// One entry of a key map, found by its Name (the action's component name).
class TKey : public rtl::TCollectionItem {
public:
  TKey() = default;
  ~TKey() override { SetCollection(nullptr); }

  const QString& Name() const { return fName; }
  void SetName(const QString& Value);
  // Reads as Name while no caption of its own is set.
  QString Caption() const { return fCaption.isEmpty() ? fName : fCaption; }
  // A caption equal to Name is stored empty.
  void SetCaption(const QString& Value);
  TShortCut ShortCut() const { return fShortCut; }
  void SetShortCut(TShortCut Value);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);
  // Only visible entries are given to actions and written to the profile.
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);

  void Assign(const rtl::TPersistent* Source) override;

protected:
  QString GetDisplayName() const override { return Caption(); }

private:
  QString fName;
  QString fCaption;
  TShortCut fShortCut = 0;
  bool fEnabled = true;
  bool fVisible = true;
};

class TKeys : public rtl::TOwnedCollection {
public:
  explicit TKeys(rtl::TPersistent* Owner = nullptr);
  ~TKeys() override { DestroyItems(); }

  TKey* Items(int Index) const { return static_cast<TKey*>(rtl::TCollection::Items(Index)); }
  // Appends an entry also when one of that name exists.
  TKey* Add(const QString& Name);
  // The first entry of exactly that name, or none.
  TKey* Find(const QString& Name) const;
  TKey* Need(const QString& Name);
  // Raises EListError "Items named %s not found" for an absent name.
  TKey* Named(const QString& Name) const;
  // Assigns Value into the entry of that name, made when absent.
  void SetNamed(const QString& Name, const TKey* Value);
};

// One whole key map.
class TKeyMap : public rtl::TCollectionItem {
public:
  TKeyMap();
  ~TKeyMap() override { SetCollection(nullptr); }

  const QString& Name() const { return fName; }
  void SetName(const QString& Value);
  TKeys& Keys() { return fKeys; }
  const TKeys& Keys() const { return fKeys; }

  void Assign(const rtl::TPersistent* Source) override;

protected:
  QString GetDisplayName() const override { return fName; }

private:
  QString fName;
  TKeys fKeys;
};

class TKeyMaps : public rtl::TOwnedCollection {
public:
  explicit TKeyMaps(rtl::TPersistent* Owner = nullptr);
  ~TKeyMaps() override { DestroyItems(); }
  TKeyMap* Items(int Index) const { return static_cast<TKeyMap*>(rtl::TCollection::Items(Index)); }
};

// A menu text without its accelerator ampersands (a doubled one stays as one).
QString StripHotkey(const QString& Text);

// An action that can carry a hot key: a named command, not a sub-menu.
bool IsContainedAction(const QAction* Action);
// Rebuilds Map from the menu's commands, depth first in menu order; an
// entry's caption is its menu path ("Menu / Sub-menu / Item") without the
// accelerator ampersands.
void BuildKeyMap(const QMenuBar* Menu, TKeyMap& Map);
// Gives each visible entry's hot key to its action; a later entry of the
// same name wins, names without an action are skipped.
void ApplyKeyMap(const QMenuBar* Menu, const TKeyMap& Map);
// The action of that name among the menu's window's own components, else
// in the data modules in their order; none otherwise.
QAction* FindMenuAction(const QMenuBar* Menu, const QString& Name);

class TKeyMapManager : public QObject {
  Q_OBJECT

public:
  explicit TKeyMapManager(QObject* aOwner = nullptr);
  ~TKeyMapManager() override;

  QMenuBar* MainMenu() const { return fMenu.data(); }
  // Reads the design-time hot keys off Value and resets to them.
  void SetMainMenu(QMenuBar* Value);

  // The hot keys the menu's actions had when it was attached.
  TKeyMap& DefaultMap() { return *fDefaultMap; }
  // The user's hot keys.
  TKeyMap& CurrentMap() { return *fCurrentMap; }
  // Whether CurrentMap came from the profile or the editor; only then is
  // anything written to the profile.
  bool Customized() const { return fCustomized; }

  void ResetToDefault();
  // CurrentMap follows the actions (after the editor gave them new keys).
  void ReloadFromMenu();

  // The profile's "KeyMap" element (null when the profile has none): the
  // user's map replaces the defaults when the element has items, and the
  // result is applied to the actions either way.
  void Load(const rtl::XmlNode& Node);
  // Empties Node, then, when customised, writes an "item" for every visible
  // entry with a complete hot key.
  void Save(const rtl::XmlNode& Node) const;

private:
  QPointer<QMenuBar> fMenu;
  std::unique_ptr<TKeyMap> fDefaultMap;
  std::unique_ptr<TKeyMap> fCurrentMap;
  bool fCustomized = false;
};

}  // namespace shell
