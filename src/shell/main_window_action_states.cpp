// The main window's side of its command catalogue: the menu bar built from
// the catalogue, and what the state pass reads of the window on every idle
// pass.
#include <QMenu>

#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "controls/desktop/caption_panel.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/settings_manager.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "windows/base_browse.h"
#include "windows/base_child.h"

namespace shell {

// Builds the window's menus from the action catalogue and collects the facts from which action
// states are decided. BuildCatalogueMenus passes a callback that makes toolbar toggles, has the
// menu bar built, and only then looks up the finished actions and submenus and binds fActionStates
// to them, so the bar has to exist first. ReadActionStates fills a TActionStateInputs from the
// session, the settings, the main store and the active MDI child. It goes from the widest scope to
// the narrowest and returns early when there is no MDI manager or no active child.
void TfmBaseMain::BuildCatalogueMenus() {
  const auto toggle = [this](const QString& Name, const QString& Caption, QObject* Parent) -> QAction* {
    auto* bar = findChild<forms::TTBXToolbar*>(Name);
    // A name without a matching toolbar under this window yields nullptr, so no toggle is made
    // without a bar to control.
    if (!bar) return nullptr;
    auto* item = new forms::TTBXVisibilityToggleItem(Parent);  // owned by the menu
    item->setObjectName(QStringLiteral("View") + Name);
    item->setText(Caption);
    item->SetControl(bar);
    return item;
  };
  BuildCatalogueMenuBar(toggle);
  fConnectAction = MainAction(QStringLiteral("Connect"));
  fDisconnectAction = MainAction(QStringLiteral("Disconnect"));
  TRunTimeMenus menus;
  // Submenus are found by object name inside their parent menus. One that is not found stays null,
  // and for MoveToSheet the listing below is then not connected.
  menus.MoveToSheet = WindowMenu ? WindowMenu->findChild<QMenu*>(QStringLiteral("MoveToSheetMenu")) : nullptr;
  menus.MarkWith = DataMenu ? DataMenu->findChild<QMenu*>(QStringLiteral("MarkWithMenu")) : nullptr;
  menus.Window = WindowMenu;
  fActionStates.Bind(*fActionsList, menus);
  // The active window's sheets, listed as the menu opens.
  if (QMenu* move = menus.MoveToSheet)
    connect(move, &QMenu::aboutToShow, this, [this, move] {
      // The child is looked up at each opening, since the active window can change or close
      // between two openings. Without a child or a frame the menu is left as it is.
      windows::TfrBaseChild* child = fMDIManager ? fMDIManager->ActiveChild() : nullptr;
      if (child && child->Frame()) fMDIManager->PopulateMoveToLayerMenu(move, child->Frame());
    });
}

void TfmBaseMain::LoadCatalogue(foundation::TActionList& List) { AddMainActions(this, List); }

void TfmBaseMain::BuildCatalogueMenuBar(const TMakeToggle& MakeToggle) {
  BuildMainMenu(MainActionCatalogue(), *MainMenu, *fActionsList, MakeToggle);
}

void TfmBaseMain::ReadActionStates(TActionStateInputs& In) {
  connection::TZynClient* principal = fIvraManager ? fIvraManager->Principal() : nullptr;
  In.ClientState = principal ? int(principal->State()) : 0;
  In.Initialized = fInitState == isInitialized;
  In.InitNone = fInitState == isNone;
  In.Offline = fOfflineMode;
  In.OfflinePending = fWantOffline;
  In.ConnectAttempted = principal && principal->ConnectAttempted();
  In.OfflineLogging = fLoggingTurnedOn;
  // No client counts as up to date, so the absence of a session is not mistaken for an outdated
  // program.
  In.ClientUpToDate = !principal || principal->UpToDate();
  // Asked of a session only: without one the market types raise.
  if (In.ClientState == marketdata::mcsConnected || In.Offline) {
    const table::TVyxMarketTypes markets = SessionMarkets();
    In.FoOrCommodity = markets.Contains(table::mktFO) || markets.Contains(table::mktCommodity);
    In.Markets = markets;
    In.OrderMethods = AvailableOrderMethods(table::mktAnything);
  }

  In.ValueSetsWritable = fValueSets && !fValueSets->StorageReadOnly();
  if (foundation::THBProfile* profile = detail::HBProfile()) {
    In.UseValueSets = profile->UseValueSets;
    In.ValidationReadOnly = profile->TransValidationFileReadOnly();
  }
  In.SetupClass = static_cast<bool>(fSetupClass);
  In.AboutClass = static_cast<bool>(fAboutClass);
  In.FullScreen = fFullScreenMode;
  In.AllowSnapshot = AllowSnapshot;
  table::TVyxTable* tradeTime = fMainStore ? fMainStore->Tables()->FindTable(QStringLiteral("TRADETIME")) : nullptr;
  // True only if the store has the table and the table has this column; the null checks let the
  // pass run before a store exists.
  In.TradeTimeConfirmation = tradeTime && tradeTime->Columns()->Find(QStringLiteral("CONFIRMATION"));

  // The fields below are written only with a manager, and those after the child check only with an
  // active child; otherwise they keep what the caller put in.
  if (!fMDIManager) return;
  In.ManagerRegular = fMDIManager->Status() == mdiRegular;
  TRKLayer* layer = fMDIManager->ActiveLayer();
  In.SheetWindows = layer ? layer->Count() : 0;
  // The array index doubles as the layer tag, so the array's size sets how many tags are asked
  // about.
  for (int tag = 0; tag < int(In.CanChooseLayer.size()); ++tag) In.CanChooseLayer[tag] = fMDIManager->CanChooseLayer(tag);
  windows::TfrBaseChild* child = fMDIManager->ActiveChild();
  if (!child) return;
  controls::TMDIFrame* frame = child->Frame();
  In.WindowActive = true;
  In.ChartActive = dynamic_cast<table::IVyxChart*>(child) != nullptr;
  In.Duplicatable = child->ChildClass()->Behaviour().Contains(windows::cbDuplicatable);
  In.Closable = frame && frame->Header().Buttons().testFlag(controls::THeaderButton::hbClose);
  In.OnTopSheet = frame && frame->Layer() && frame->Layer()->Index() == 0;
  In.SecuritySource = IsSecuritySource(child);
  In.Browser = dynamic_cast<table::IVyxBrowser*>(child);
  if (auto* browse = dynamic_cast<windows::TfrBaseBrowse*>(child)) {
    In.FilterHasParams = browse->UserFilter() != nullptr;
    In.FilterActive = browse->UserFilter() && browse->UserFilter()->Active();
    const QPoint focused = browse->GetFocused();
    controls::TVyxGrid* grid = browse->Grid();
    // The focused x is a column index and must be in range before Items() is called. With 5
    // columns, 0 to 4 pass, while -1 or 5 leave ColumnFilterable untouched.
    if (grid && focused.x() >= 0 && focused.x() < grid->Columns()->Count())
      if (table::TVyxColumn* column = grid->Columns()->Items(focused.x())->Binding())
        In.ColumnFilterable = browse->CanFilter(column);
  }
}

}  // namespace shell
