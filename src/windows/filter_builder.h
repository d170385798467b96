// The filter builder: the modal dialog that edits the whole filter of a table
// window as a stack of criterion editors, one per criterion, with a menu that
// appends a criterion for any column the window lets the user filter, and
// named filters saved and loaded through the named-filters list. It works on
// a copy of the window's filter and writes it back, in one change bracket of
// the window's filter, on OK and Apply; invalid criteria are dropped then.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "forms/base_dialog.h"
#include "rtl/ref.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;

namespace rtl {
class XmlNode;
}  // namespace rtl
namespace table {
class IVyxBrowseContext;
class IVyxBrowser;
class TVyxColumn;
class TVyxFilter;
}  // namespace table

namespace windows {

class TfrmFilterEditor;

// What a named filter's entry is handed to: written into when saving, read
// from when chosen.
using TNamedFilterEvent = std::function<void(const rtl::XmlNode& Node)>;

// The named-filters list of Context's code, modal, in saving mode with
// SaveMode. Saving finds or creates the entry of the name and hands it to
// OnSave; choosing one hands its entry to OnSelect and closes the list;
// deleting drops the entry. True when the list changed.
bool ExecuteNamedFilters(const rtl::Ref<table::IVyxBrowseContext>& Context, bool SaveMode,
                         const TNamedFilterEvent& OnSave, const TNamedFilterEvent& OnSelect);

class TdlgFilterBuilder : public forms::TdlgBase {
  Q_OBJECT

public:
  static constexpr int kClientWidth = 586;
  static constexpr int kClientHeight = 378;
  // How far PageUp and PageDown scroll the criteria.
  static constexpr int kPageStep = 54;

  TdlgFilterBuilder();
  ~TdlgFilterBuilder() override;

  // Sets the dialog up for the window, shows it modally and answers whether
  // the list of named filters changed (the windows of the same code then
  // rebuild their filters menus). The filter reaches the window by OK and Apply.
  static bool Execute(table::IVyxBrowser* aBrowser);

  void Setup(table::IVyxBrowser* aBrowser);

  const QString& FilterPrompt() const { return fFilterPrompt; }
  const QString& FilterExists() const { return fFilterExists; }
  int Changes() const { return fChanges; }
  table::IVyxBrowser* Browser() const { return fBrowser; }
  // The filterable columns by label, sorted by label.
  const std::vector<std::pair<QString, table::TVyxColumn*>>& Columns() const { return fColumns; }
  table::TVyxFilter* Subject() const { return fSubject.get(); }
  bool Modified() const { return fModified; }
  const std::vector<TfrmFilterEditor*>& Editors() const { return fEditors; }

  // A criterion editor for Column, placed last; raises when no editor fits.
  TfrmFilterEditor* AddEditor(table::TVyxColumn* Column);
  // Frees the editor and its criterion; the column returns to the menu.
  void RemoveEditor(TfrmFilterEditor* Editor);
  void AppendClick();
  void FieldItemSelect(QAction* Item);
  void ApplyExecute();
  void OKExecute();
  void ClearExecute();
  // Opens the named-filters list, to save with Save as sender, else to load.
  void SaveExecute(bool SaveMode);
  void ActionsUpdate();
  void UpdateActions() override { ActionsUpdate(); }

  QWidget* Interior = nullptr;
  QScrollArea* Contents = nullptr;
  QLabel* EmptyFilter = nullptr;
  QWidget* Controls = nullptr;
  QPushButton* Append = nullptr;
  QPushButton* btClear = nullptr;
  QWidget* Commands = nullptr;
  QPushButton* btSave = nullptr;
  QPushButton* btLoad = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* Cancel = nullptr;
  QPushButton* btApply = nullptr;
  QAction* Clear = nullptr;
  QAction* Save = nullptr;
  QAction* Load = nullptr;
  QAction* OK = nullptr;
  QAction* Apply = nullptr;
  QMenu* FieldsMenu = nullptr;

protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void BuildFilterColumns();
  void CreateEditors();
  QString LabelOf(table::TVyxColumn* Column) const;
  void ShowFieldItem(table::TVyxColumn* Column, bool Visible);
  void UpdateAppend();
  void LoadFilterNames();
  void ScrollToEditor(QWidget* Editor);
  TfrmFilterEditor* EditorOf(QWidget* Widget) const;

  bool fModified = false;
  QString fFilterPrompt;
  QString fFilterExists;
  QString fCaption;
  table::IVyxBrowser* fBrowser = nullptr;
  std::vector<std::pair<QString, table::TVyxColumn*>> fColumns;
  std::unique_ptr<table::TVyxFilter> fSubject;
  int fChanges = 0;
  bool SizeLock = false;
  QStringList fMapping;
  QStringList Filters;
  // Borrowed: the editors belong to the dialog.
  std::vector<TfrmFilterEditor*> fEditors;
  QWidget* fBody = nullptr;
  QMetaObject::Connection fFocusWatch;
};

}  // namespace windows
