// Lists of named presets: the dialog in which the user saves the current state
// under a name, renames, deletes and loads it (TdlgBasePresets), and its two
// kinds here: the window templates of a data window, kept in the templates
// storage (TdlgDisplayTemplates, ShowTemplates), and the named filters of a
// table window, kept in the filters storage (TdlgBrowseFilters). What a preset
// holds is left to the hooks and to the caller's handlers; the dialogs write
// only a preset's "Name" attribute themselves, when renaming.
// A dialog lives for one modal showing; Modified then tells the caller to
// rebuild the popup menus that list the names. User-interface thread only.
#pragma once

#include <QString>
#include <functional>

#include "forms/base_dialog.h"
#include "rtl/ref.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace foundation {
class StringList;
class TZarelFilters;
class TZarelTemplates;
}  // namespace foundation
namespace table {
class IVyxBrowseContext;
class IVyxContext;
}  // namespace table

namespace windows {

class TfrBaseDisplay;

using TPresetSimpleEvent = std::function<void(QObject* Sender, const QString& Name)>;
using TPresetRenameEvent = std::function<void(QObject* Sender, const QString& OldName, const QString& NewName)>;

class TdlgBasePresets : public forms::TdlgBase {
  Q_OBJECT

public:
  // The longest name the name edit takes.
  static constexpr int kMaxNameLength = 64;

  TdlgBasePresets();
  ~TdlgBasePresets() override;

  bool SaveMode() const { return fSaveMode; }
  void SetSaveMode(bool Value) { fSaveMode = Value; }
  bool Modified() const { return fModified; }
  const QString& NamePrompt() const { return fNamePrompt; }
  void SetNamePrompt(const QString& Value) { fNamePrompt = Value; }
  // A message with one %s for the name.
  const QString& NameExists() const { return fNameExists; }
  void SetNameExists(const QString& Value) { fNameExists = Value; }
  void SetOnAppend(TPresetSimpleEvent Value) { fOnAppend = std::move(Value); }
  void SetOnDelete(TPresetSimpleEvent Value) { fOnDelete = std::move(Value); }
  void SetOnRename(TPresetRenameEvent Value) { fOnRename = std::move(Value); }
  void SetOnSelect(TPresetSimpleEvent Value) { fOnSelect = std::move(Value); }

  // True: saving, deleting and loading are offered only when the matching
  // handler is set.
  bool NeedHandlers = true;

  // ---- Components ----
  QLabel* Prompt() const { return fPrompt; }
  QListWidget* Presets() const { return fPresets; }
  QLineEdit* Preset() const { return fPreset; }
  QPushButton* BtAppend() const { return fBtAppend; }
  QPushButton* BtRename() const { return fBtRename; }
  QPushButton* BtRemove() const { return fBtRemove; }
  QPushButton* BtSelect() const { return fBtSelect; }
  QPushButton* CloseButton() const { return fClose; }
  QAction* Append() const { return fAppend; }
  QAction* Rename() const { return fRename; }
  QAction* Remove() const { return fRemove; }
  QAction* Select() const { return fSelect; }

  // ---- Handlers ----
  void PresetsClick();
  void PresetsDblClick();
  // The enabled state of the four actions (and of their buttons).
  virtual void ActionsUpdate();
  void AppendExecute();
  void RenameExecute();
  void RemoveExecute();
  void SelectExecute();
  // False for an empty name or one that another item (index other than
  // Skip) already has, ignoring letter case; for Skip >= 0 the duplicate is
  // reported to the user first.
  bool ValidName(const QString& Name, int Skip);

  void UpdateActions() override { ActionsUpdate(); }

protected:
  // ---- Hooks ----
  virtual bool CanRemove(int Index);
  virtual bool CanRename(int Index) { return true; }
  virtual bool CanSelect(int Index);
  virtual bool CanAppend(int Index);
  // Fills List with the preset names.
  virtual void LoadPresets(foundation::StringList& List) = 0;
  virtual void SortPresets(foundation::StringList& List);
  virtual void DoAppend(const QString& Name);
  virtual void DoRename(const QString& OldName, const QString& NewName);
  virtual void DoDelete(const QString& Name);
  virtual void DoSelect(const QString& Name);

  void FormShow() override;
  bool HasOnSelect() const { return static_cast<bool>(fOnSelect); }

private:
  // Sorts the list box's names with SortPresets and selects Current again.
  void ResortPresets(const QString& Current);
  int SelectedIndex() const;
  QString SelectedName() const;
  // The index of Name in the list box, letter case ignored; -1 when absent.
  int FindPreset(const QString& Name) const;

  bool fSaveMode = false;
  bool fModified = false;
  QString fNamePrompt;
  QString fNameExists;
  TPresetSimpleEvent fOnAppend;
  TPresetSimpleEvent fOnDelete;
  TPresetSimpleEvent fOnSelect;
  TPresetRenameEvent fOnRename;

  QLabel* fPrompt;
  QListWidget* fPresets;
  QLineEdit* fPreset;
  QPushButton* fBtAppend;
  QPushButton* fBtRename;
  QPushButton* fBtRemove;
  QPushButton* fBtSelect;
  QPushButton* fClose;
  QAction* fAppend;
  QAction* fRename;
  QAction* fRemove;
  QAction* fSelect;
};

// The templates of a data window's kind: named copies of its layout, found by
// the window's layout name and layout code. Needs no handlers.
class TdlgDisplayTemplates : public TdlgBasePresets {
  Q_OBJECT

public:
  TdlgDisplayTemplates();
  ~TdlgDisplayTemplates() override;

  // Offers the menu that applies a template to every similar window.
  bool Advanced = false;

  TfrBaseDisplay* Display() const { return fDisplay; }
  // Drops the old window's context and takes the new window's.
  void SetDisplay(TfrBaseDisplay* Value);

  QToolButton* ApplyCommands() const { return fApplyCommands; }
  QMenu* ApplyMenu() const { return fApplyMenu; }
  QAction* LoadSheet() const { return fLoadSheet; }
  QAction* LoadAll() const { return fLoadAll; }

  void ActionsUpdate() override;
  void ApplyCommandsClick();
  void LoadSheetExecute();
  void LoadAllExecute();

protected:
  void LoadPresets(foundation::StringList& List) override;
  void DoAppend(const QString& Name) override;
  void DoRename(const QString& OldName, const QString& NewName) override;
  void DoDelete(const QString& Name) override;
  void DoSelect(const QString& Name) override;
  void FormShow() override;

private:
  foundation::TZarelTemplates* Storage() const;
  // The selected template loaded into every window of the dialog's window
  // kind, on the dialog window's sheet only with SameSheet.
  void ApplyToSimilar(bool SameSheet);

  TfrBaseDisplay* fDisplay = nullptr;
  rtl::Ref<table::IVyxContext> fContext;
  QToolButton* fApplyCommands;
  QMenu* fApplyMenu;
  QAction* fLoadSheet;
  QAction* fLoadAll;
};

// The named filters of a table window's action code. Saving, loading and
// deleting are the caller's handlers; renaming is done here.
class TdlgBrowseFilters : public TdlgBasePresets {
  Q_OBJECT

public:
  TdlgBrowseFilters();
  ~TdlgBrowseFilters() override;

  table::IVyxBrowseContext* Context() const { return fContext.get(); }
  void SetContext(const rtl::Ref<table::IVyxBrowseContext>& Value) { fContext = Value; }

protected:
  void LoadPresets(foundation::StringList& List) override;
  void DoRename(const QString& OldName, const QString& NewName) override;
  void FormShow() override;
  // Where the named filters are kept; the settings manager's.
  virtual foundation::TZarelFilters* Storage();

private:
  rtl::Ref<table::IVyxBrowseContext> fContext;
};

// The templates dialog for Display, modal, owned by the application, to save
// (SaveMode) or to manage and load; true when a template was added, renamed
// or deleted.
bool ShowTemplates(TfrBaseDisplay* Display, bool SaveMode);

}  // namespace windows
