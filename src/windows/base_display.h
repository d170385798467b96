// The data window base (TfrBaseDisplay): a desktop child window that shows
// data chosen by a context with its parameter set. It keeps the row filters
// every shown record must pass, the caption built from the parameters, the
// "Params" and "Template" parts of its layout node, a context menu with a
// templates submenu, drag and drop of rows onto related detail windows, and a
// register of every open data window in creation order.
// Also the process-wide accessors of what the data windows ask of the main
// window beyond IDesktopHost (IBrowseHost) and of the relations registry.
// User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/desktop/mdi_types.h"
#include "rtl/enum_set.h"
#include "table/table_fwd.h"
#include "table_actions/context.h"
#include "windows/base_child.h"

class QAction;
class QMenu;

namespace controls {
class TZarelGridScheme;
}  // namespace controls
namespace forms {
class IZarelPropertySheets;
}  // namespace forms
namespace foundation {
class TZarelTemplates;
}  // namespace foundation
namespace table {
class TCustomFilter;
class TParamsFilter;
class TVyxFilter;
}  // namespace table

namespace windows {

class TDetailPeer;
class TMasterPeer;
class TRelationsManager;
class TdlgDisplaySetup;

// A class reference of a properties dialog: makes a new dialog of its class.
using TdlgDisplaySetupClass = std::unique_ptr<TdlgDisplaySetup> (*)();

// The generated parts of a data window's context menu.
enum TPopupPart : uint8_t { ppActions, ppTemplates, ppFilters, ppScale };
using TPopupParts = rtl::EnumSet<TPopupPart, uint8_t>;

// What the data windows ask of the main window that IDesktopHost does not
// offer. The main window installs itself with SetBrowseHost while it lives.
class IBrowseHost {
public:
  virtual ~IBrowseHost() = default;
  // The colour scheme of every table window; nullptr for none.
  virtual controls::TZarelGridScheme* BrowseScheme() = 0;
  // The master of the firm filter; nullptr when there is none.
  virtual TMasterPeer* FirmMaster() = 0;
  // Whether the firm filter may take the row's firm.
  virtual bool FirmAcceptedForFilter(table::TVyxRecord* Row) = 0;
  // Around the update of a window that receives dropped rows, so the window
  // manager can hold its repaints.
  virtual void BeginWindowUpdate(QWidget* Window) = 0;
  virtual void EndWindowUpdate(QWidget* Window) = 0;
};

// The installed host; nullptr before one is installed and after it goes.
IBrowseHost* BrowseHost();
void SetBrowseHost(IBrowseHost* Host);

// The relations registry the data windows consult (the main window's);
// borrowed, nullptr while there is none.
TRelationsManager* Relations();
void SetRelations(TRelationsManager* Registry);

// The row filters of a window: borrowed, in the order they were added; a
// record passes when every filter matches it.
class TWindowFilters {
public:
  void Add(table::TCustomFilter* Filter);
  void Remove(table::TCustomFilter* Filter);
  bool Contains(const table::TCustomFilter* Filter) const;
  int Count() const { return static_cast<int>(fItems.size()); }
  bool Match(table::TVyxRecord* Row) const;

private:
  std::vector<table::TCustomFilter*> fItems;
};

class TfrBaseDisplay : public TfrBaseChild,
                       public table::TUncountedInterface,
                       public virtual table::IVyxDisplay,
                       public controls::IMDIChildPreview {
  Q_OBJECT

public:
  // The child window, then the filter list; joins the register.
  explicit TfrBaseDisplay(QWidget* aOwner = nullptr);
  // Leaves the register.
  ~TfrBaseDisplay() override;

  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  // ---- The register of open data windows ----
  // Every registered window whose LayoutCode equals Code exactly, in creation order.
  static void EnumerateFrames(const QString& Code, std::vector<TfrBaseDisplay*>& List);
  // UpdatePopup(Parts) on every window of that layout code, then its
  // context menu's separators are tidied.
  static void UpdateAllPopups(const QString& Code, TPopupParts Parts);

  // ---- Components ----
  QMenu* ContentMenu() const { return fContentMenu; }
  QMenu* TemplatesMenu() const { return fTemplatesMenu; }
  QAction* TemplatesMenuItem() const;
  QAction* SiTemplates() const { return fSiTemplates; }
  QAction* TemplatesSave() const { return fTemplatesSave; }
  QAction* TemplatesSetup() const { return fTemplatesSetup; }

  // ---- Child window ----
  // The child's activation; a given context whose parameters differ (values
  // compared) from the window's own set gives the own set a copy of them.
  void Activate(table::IVyxContext* Context) override;
  // The child's update; the caption follows when a parameter is visible.
  void RequestUpdate() override;
  // The frame also takes rows dropped around the window.
  void SetupFrame() override;
  QString LayoutCode() override;

  // ---- IVyxDisplay ----
  void CopyToClipboard(bool Complete) override = 0;
  rtl::Ref<table::IVyxContext> GetContext() override = 0;
  void SetContext(const rtl::Ref<table::IVyxContext>& Value) override = 0;
  // Target is cleared and takes a copy of each enabled parameter of the context, in order.
  void CopyParams(table::TVyxParams* Target) override;
  // Target's references to the context's parameters take their values.
  void FillParams(table::TVyxParams* Target) override;
  // The order methods of the board named by the context's "SECBOARD".
  uint32_t GetMethods() override;

  // IMDIChildPreview: the window, at most the target's size, into Target.
  void DrawPreview(QPainter& Canvas, const QRectF& Source, const QRectF& Target) override;

  // ---- Data window operations ----
  // Copies the Visible flag of each own parameter to the drop filter's
  // parameter of the same name; true.
  virtual bool AcceptDrop(table::IVyxDisplay* Source, table::TVyxFilter* DropFilter);
  // ppTemplates rebuilds the templates submenu.
  virtual void UpdatePopup(TPopupParts Parts);
  // Where a descendant reads and writes its view layout.
  virtual void LoadBrowseLayout(const rtl::XmlNode& Node) {}
  virtual void SaveBrowseLayout(const rtl::XmlNode& Node) {}
  // The window has something to save as a template.
  virtual bool HasSource() { return true; }
  // Offered a stored parameter the own set lacks; Keep stays false here.
  virtual void IsLocalParam(table::TVyxParam* Param, bool& Keep) {}
  // The text of one parameter in captions.
  virtual QString ParamDisplayText(table::TVyxColumn* Column, table::TVyxParam* Param);
  // Accept := every window filter accepts the record.
  virtual void RecordMatchesFilter(table::TVyxRecord* Record, bool& Accept);
  virtual void FilterChanged() {}
  virtual void Refresh(bool Full) { UpdateCaption(Full); }
  virtual void PrepareDrop(table::IVyxDisplay* Source, table::TVyxFilter* DropFilter, TDetailPeer* Link) {}
  // The context's caption.
  virtual QString ActionCaption();
  virtual QString BuildCaption(bool Full) { return ActionCaption(); }

  // ---- The properties dialog (TdlgDisplaySetup::Execute) ----
  // The dialog class of the window's kind; none here, which the dialog
  // refuses to open.
  virtual TdlgDisplaySetupClass GetSetupClass() { return nullptr; }
  // The window adds its own pages (forms::IZarelPropertySheets::AddSheet);
  // the frames stay the window's, to free in DropPropertySheets.
  virtual void MakePropertySheets(forms::IZarelPropertySheets* Sheets) {}
  // Fills its pages from the window; run at every reload of the dialog.
  virtual void InitPropertySheets() {}
  // Writes its pages into the window; run when the dialog applies.
  virtual void SavePropertySheets() {}
  // The dialog closes: the window lets its pages go. Run exactly once.
  virtual void DropPropertySheets() {}
  // Whether the dialog may leave the page Sheet (the tab page, which holds
  // the frame when it is one of the window's).
  virtual bool CanSwitchFromSheet(QWidget* Sheet) { return true; }

  void UpdateCaption(bool Full);
  // Rebuilds the templates submenu.
  void UpdateTemplatesMenu();

  // ---- Window filters ----
  // A parameter filter on Table set up from Params; added to the filter list
  // and returned when it holds a test, otherwise freed (nullptr).
  std::unique_ptr<table::TParamsFilter> CreateFilter(table::TVyxTable* Table, const table::TVyxParams* Params);
  // Sets Filter up again (Enable) or clears it, creating one when needed;
  // a filter without a test never stays in the list.
  void UpdateFilter(std::unique_ptr<table::TParamsFilter>& Filter, table::TVyxTable* Table,
                    const table::TVyxParams* Params, bool Enable);
  const TWindowFilters& Filters() const { return fFilters; }

  // ---- Drag and drop of rows ----
  // Accept: the nearest table windows under Target and Source are the same,
  // or Source's row may go to Target.
  void FrameDragOver(QObject* Target, QObject* Source, bool& Accept);
  bool CanDropFrom(table::IVyxBrowser* Source, table::IVyxBrowser* Target);
  // Hands Source's current row to the related detail window under Target.
  void FrameDragDrop(QObject* Target, QObject* Source);

protected:
  // "Params" (lmComplete) and the view layout node.
  void LoadPosition(const rtl::XmlNode& Source, TLayoutMode Mode) override;
  void SavePosition(const rtl::XmlNode& Target, TLayoutMode Mode) override;
  // The window filter list.
  TWindowFilters& FilterList() { return fFilters; }
  // The storage the templates submenu and the templates dialog list; the
  // settings manager's.
  virtual foundation::TZarelTemplates* TemplatesStorage();
  friend class TdlgDisplayTemplates;
  friend class TdlgDisplaySetup;
  // Open the templates dialog to save or to choose; when it reports a
  // change, every window of the same layout code rebuilds its templates submenu.
  void TemplatesSaveClick();
  void TemplatesSetupClick();

private:
  void TemplateClick(const QString& Name);

  TWindowFilters fFilters;
  QMenu* fContentMenu;
  QMenu* fTemplatesMenu;
  QAction* fSiTemplates;
  QAction* fTemplatesSave;
  QAction* fTemplatesSetup;
};

// The nearest data window offering IVyxBrowser at Control or above; nullptr when none.
table::IVyxBrowser* FindBrowser(QObject* Control);

}  // namespace windows
