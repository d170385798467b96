/*
 * Connects a feature module to the main window through the desktop host and manages the default
 * sheet that a module ships as a resource. The sheet operations share one path: DefaultLayoutNode
 * reads the resource into a document, FindDefaultLayoutSheet looks for its sheet IDs on the
 * boards, and the caller then loads or deletes through the host. An empty document ends each path
 * early. Plain queries accept a missing host and give nullptr, while operations that act on the
 * main window assert that it exists. The free functions at the end serve context actions and keep
 * no state.
 */
#include "windows/feature_modules.h"

#include <QFile>

#include "controls/actions/context_action.h"
#include "controls/desktop/caption_panel.h"
#include "controls/desktop/mdi_system.h"
#include "forms/task_dialog.h"
#include "marketdata/description/market_types.h"
#include "rtl/format.h"
#include "table_actions/contained_action.h"
#include "windows/desktop_host.h"

namespace windows {

namespace {

// For operations that make no sense without a main window. BaseMainForm and IvraManager call
// DesktopHost directly instead, because they may be asked while there is none.
IDesktopHost& RequiredHost() {
  IDesktopHost* host = DesktopHost();
  VYX_ASSERT(host != nullptr, "the main window serves the feature modules");
  return *host;
}

// Any result other than mrYes counts as a refusal, so closing the box changes nothing.
// DefaultButton is the caller's choice: replacing a layout defaults to mrNo, deleting a sheet to
// mrYes.
bool Ask(const QString& Text, forms::TMsgDlgTypeEx Kind, int DefaultButton) {
  return forms::TaskMessageDlg(Text, Kind, {forms::mrYes, forms::mrNo}, 0, DefaultButton, nullptr, QString()) ==
         forms::mrYes;
}

}  // namespace

TmdlHBBaseActions::TmdlHBBaseActions(QObject* Owner) : TmdlBaseActions(Owner) { LoadTexts(); }

void TmdlHBBaseActions::LoadTexts() {
  fNoDefaultLayout = QString::fromUtf8(kNoDefaultLayout);
  fReplaceLayout = QString::fromUtf8(kReplaceLayout);
  fDeleteLayout = QString::fromUtf8(kDeleteLayout);
}

void TmdlHBBaseActions::Localize() {
  // The patterns first, so that the translation may replace them.
  LoadTexts();
  TmdlBaseActions::Localize();
}

QObject* TmdlHBBaseActions::BaseMainForm() const {
  IDesktopHost* host = DesktopHost();
  return host ? host->MainForm() : nullptr;
}

connection::TIvraManager* TmdlHBBaseActions::IvraManager() const {
  IDesktopHost* host = DesktopHost();
  return host ? host->IvraManager() : nullptr;
}

void TmdlHBBaseActions::FirmPositionsUpdate(QObject* Sender) { RequiredHost().FirmPositionsUpdate(Sender); }

// Indexes below FirstIndex are left alone, so actions that already use the main window's own
// images keep them.
void TmdlHBBaseActions::MergeImages(const controls::TCustomImageList* Images, int FirstIndex) {
  if (!Images) return;
  controls::TCustomImageList* main = RequiredHost().Images();
  // The count must be read before appending, since it is the position the first new image will
  // get.
  const int before = main->Count();
  for (int i = 0; i < Images->Count(); ++i) main->Add(Images->Icon(i));
  for (QAction* action : Actions()->Actions()) {
    auto* contained = qobject_cast<table::TContainedAction*>(action);
    if (!contained || contained->ImageIndex() < FirstIndex) continue;
    // With FirstIndex 100 and 40 images in the main list beforehand, an action with index 103
    // moves to 103 - 100 + 40 = 43, the fourth appended image.
    const int index = contained->ImageIndex() - FirstIndex + before;
    contained->SetImageIndex(index);
    contained->setIcon(main->Icon(index));
  }
}

rtl::XmlDocument TmdlHBBaseActions::DefaultLayoutNode(const QString& ResName) const {
  // For a module named Quotes and an empty ResName the resource read is ":/Quotes_sheet_layout".
  const QString name = ResName.isEmpty() ? GetModuleName() + QStringLiteral("_sheet_layout") : ResName;
  rtl::XmlDocument document;
  QFile resource(QStringLiteral(":/") + name);
  if (!resource.open(QIODevice::ReadOnly)) return document;
  try {
    document.LoadFromBytes(resource.readAll());
  } catch (const rtl::Exception&) {
    // An unreadable layout is no layout: the module simply has no default sheet.
    document.Clear();
  }
  return document;
}

bool TmdlHBBaseActions::FindDefaultLayoutSheet(const rtl::XmlNode& Layout, bool IgnoreDeleted, bool Activate,
                                               controls::TMDILayer** Sheet) const {
  // Cleared first, so the caller never sees a stale pointer when nothing is found or when a
  // deleted sheet ends the search.
  if (Sheet) *Sheet = nullptr;
  IDesktopHost& host = RequiredHost();
  controls::TMDISystem& desktop = host.Desktop();
  const rtl::XmlNode sheets = Layout.FirstChild(QStringLiteral("Board")).FirstChild(QStringLiteral("Sheets"));
  for (const rtl::XmlNode& element : sheets.Elements(QStringLiteral("Sheet"))) {
    const QString id = element.Attribute(QStringLiteral("ID"));
    if (id.isEmpty()) continue;
    // Tested before the boards are searched: the first ID the user deleted ends the search, even
    // if a later sheet of the layout is on the desktop.
    if (!IgnoreDeleted && host.SheetDeleted(id)) return true;
    for (int b = 0; b < desktop.Count(); ++b) {
      controls::TMDIBoard* board = desktop.GetItem(b);
      const int index = board->IndexOfLayerId(id);
      if (index < 0) continue;
      if (Activate) {
        // Both levels are switched, since a sheet made active on a board that is not active would
        // stay in the background.
        desktop.SetActive(b);
        board->SetActive(index);
      }
      if (Sheet) *Sheet = board->GetItem(index);
      return true;
    }
  }
  return false;
}

void TmdlHBBaseActions::LoadDefaultLayoutSheet(const QString& ResName, const QString& ModuleName, bool Force) {
  const QString caption = ModuleName.isEmpty() ? GetModuleName() : ModuleName;
  const rtl::XmlDocument document = DefaultLayoutNode(ResName);
  const rtl::XmlNode layout = document.DocumentElement();
  if (!layout) {
    if (Force)
      forms::TaskMessageDlg(rtl::Format(fNoDefaultLayout, caption), forms::mtInformation, {forms::mrClose}, 0,
                            forms::mrClose, nullptr, QString());
    return;
  }
  // Without Force a sheet the user deleted counts as present, so it is never added back.
  if (!FindDefaultLayoutSheet(layout, Force, Force)) {
    // Force is passed for both flags above: a forced call ignores earlier deletions and brings a
    // present sheet to the front, so the user sees what the question below is about.
    RequiredHost().LoadDesktopLayout(layout, lmLastUsed);
  } else if (Force && Ask(rtl::Format(fReplaceLayout, caption), forms::mtInformation, forms::mrNo)) {
    RequiredHost().LoadDesktopLayout(layout, lmLastUsed);
  }
}

void TmdlHBBaseActions::UpdateDefaultLayoutSheet(const QString& ResName) {
  const rtl::XmlDocument document = DefaultLayoutNode(ResName);
  const rtl::XmlNode layout = document.DocumentElement();
  if (!layout || !FindDefaultLayoutSheet(layout, true, false)) return;
  IDesktopHost& host = RequiredHost();
  // The document counts ordinary sheets only: sheet 0 of a board is its
  // always-on-top sheet, so the loader adds one back.
  controls::TMDISystem& desktop = host.Desktop();
  // If sheet 3 of the active board is active, the attribute becomes 2. Without a valid active
  // board the value from the resource stays.
  if (desktop.Active() >= 0 && desktop.Active() < desktop.Count())
    layout.FirstChild(QStringLiteral("Board")).SetIntAttribute(QStringLiteral("Active"),
                                                             desktop.GetItem(desktop.Active())->Active() - 1);
  host.LoadDesktopLayout(layout, lmLastUsed);
}

void TmdlHBBaseActions::DeleteDefaultLayoutSheet(const QString& ResName, const QString& ModuleName, bool Silent) {
  const QString caption = ModuleName.isEmpty() ? GetModuleName() : ModuleName;
  const rtl::XmlDocument document = DefaultLayoutNode(ResName);
  const rtl::XmlNode layout = document.DocumentElement();
  controls::TMDILayer* sheet = nullptr;
  // Deleted sheets are ignored here, as there is nothing left to remove. The sheet is activated
  // only when the user will be asked about it.
  if (!layout || !FindDefaultLayoutSheet(layout, true, !Silent, &sheet) || !sheet) return;
  if (Silent || Ask(rtl::Format(fDeleteLayout, caption, sheet->Caption()), forms::mtWarning, forms::mrYes))
    RequiredHost().DeleteSheet(sheet);
}

void AssignDefaultMarket(const QList<controls::TVyxContextAction*>& Actions) {
  const table::TVyxMarketTypes supported = marketdata::SupportedMarketTypes;
  int first = -1;
  for (int m = 0; m < table::kMarketTypeCount && first < 0; ++m)
    if (supported.Contains(table::TVyxMarketType(m))) first = m;
  // With no supported market type the actions keep mktAnything.
  if (first < 0) return;
  for (controls::TVyxContextAction* action : Actions)
    if (action && action->Market() == table::mktAnything) action->SetMarket(table::TVyxMarketType(first));
}

controls::TVyxContextAction* FindContextAction(QObject* Owner, const QString& Code) {
  if (controls::TVyxContextAction* action = controls::FindContextActionByCode(Owner, Code)) return action;
  for (foundation::TDataModule* module : foundation::DataModules()) {
    // The data-module list may hold modules of other kinds, and these are skipped.
    if (!dynamic_cast<foundation::TmdlBaseActions*>(module)) continue;
    if (controls::TVyxContextAction* action = controls::FindContextActionByCode(module, Code)) return action;
  }
  return nullptr;
}

}  // namespace windows
