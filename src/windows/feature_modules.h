// What feature modules of the trading terminal add to the module base: the
// main window and its facade, the main window's image list, the default
// market of their actions, and the desktop sheet a module may ship as a
// resource ("<Module>_sheet_layout", a layout document of the desktop's
// format) that it loads, renews or removes. Questions go through the task
// dialog. Also the lookup of context actions across the main window and the
// feature modules, which needs the window-manager's actions. User-interface
// thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "foundation/application/feature_module.h"
#include "rtl/xml_document.h"

namespace connection {
class TIvraManager;
}  // namespace connection
namespace controls {
class TCustomImageList;
class TMDILayer;
class TVyxContextAction;
}  // namespace controls

namespace windows {

inline constexpr const char* kNoDefaultLayout = "There is no default layout for the \"%s\" module";
inline constexpr const char* kReplaceLayout =
    "The default layout for the \"%s\" module is already loaded, replace it?";
inline constexpr const char* kDeleteLayout =
    "The \"%s\" module is no longer supported. Delete the '%s' sheet and close all windows on it?";

class TmdlHBBaseActions : public foundation::TmdlBaseActions {
  Q_OBJECT
  // Message patterns a language file may replace.
  Q_PROPERTY(QString NoDefaultLayout READ NoDefaultLayout WRITE SetNoDefaultLayout)
  Q_PROPERTY(QString ReplaceLayout READ ReplaceLayout WRITE SetReplaceLayout)
  Q_PROPERTY(QString DeleteLayout READ DeleteLayout WRITE SetDeleteLayout)

public:
  explicit TmdlHBBaseActions(QObject* Owner = nullptr);

  const QString& NoDefaultLayout() const { return fNoDefaultLayout; }
  void SetNoDefaultLayout(const QString& Value) { fNoDefaultLayout = Value; }
  const QString& ReplaceLayout() const { return fReplaceLayout; }
  void SetReplaceLayout(const QString& Value) { fReplaceLayout = Value; }
  const QString& DeleteLayout() const { return fDeleteLayout; }
  void SetDeleteLayout(const QString& Value) { fDeleteLayout = Value; }

  // The main window object; nullptr while there is none.
  QObject* BaseMainForm() const;
  connection::TIvraManager* IvraManager() const;
  // The update event of firm-positions actions: the main window decides.
  void FirmPositionsUpdate(QObject* Sender);

  // Appends Images to the main window's image list and moves every action of
  // Actions whose image index is FirstIndex or more onto the appended images.
  void MergeImages(const controls::TCustomImageList* Images, int FirstIndex);

  // Loads the module's default sheet when none of its sheets is on the
  // desktop. An automatic call (without Force) never re-adds a sheet the user
  // deleted and asks nothing; with Force a present sheet is activated and the
  // user is asked whether to replace it, and a module without a default
  // sheet says so. ModuleName is the caption of the texts (empty: GetModuleName).
  void LoadDefaultLayoutSheet(const QString& ResName, const QString& ModuleName, bool Force);
  // Loads the default sheet again over its present copy, keeping the user's
  // active sheet active.
  void UpdateDefaultLayoutSheet(const QString& ResName);
  // Deletes the present default sheet with its windows: at once when Silent,
  // else after activating it and asking the user.
  void DeleteDefaultLayoutSheet(const QString& ResName, const QString& ModuleName, bool Silent);

  void Localize() override;

protected:
  // The layout document of the default sheet: the resource ResName, else
  // "<module name>_sheet_layout". A missing or unreadable resource gives an
  // empty document (no default sheet), without an error.
  rtl::XmlDocument DefaultLayoutNode(const QString& ResName) const;
  // Whether a sheet of Layout ("Layout/Board/Sheets/Sheet" with an "ID") is
  // present, in document order: unless IgnoreDeleted, a sheet the user
  // deleted counts as present (without a sheet object); otherwise the first
  // board holding a sheet of that ID, which Activate makes active. Sheet
  // receives the sheet found on the desktop, nullptr for a deleted one.
  bool FindDefaultLayoutSheet(const rtl::XmlNode& Layout, bool IgnoreDeleted, bool Activate,
                              controls::TMDILayer** Sheet = nullptr) const;

private:
  void LoadTexts();

  QString fNoDefaultLayout;
  QString fReplaceLayout;
  QString fDeleteLayout;
};

// Gives every context action whose market is not set (mktAnything) the first
// market type the program supports.
void AssignDefaultMarket(const QList<controls::TVyxContextAction*>& Actions);

// The first context action of Owner with the code (letter case aside), else
// the first in a feature module, in data-module order; nullptr when none.
controls::TVyxContextAction* FindContextAction(QObject* Owner, const QString& Code);

}  // namespace windows
