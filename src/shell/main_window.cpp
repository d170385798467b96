// The main window's creation, destruction, update timer, clock, caption,
// closing and posted messages, and the interfaces it offers.
#include "shell/main_window.h"

#include "connection/dialogs/status_indicator.h"
#include "connection/session/facade.h"
#include "foundation/application/broadcasts.h"
#include "foundation/tables/change_highlighter.h"
#include "foundation/tables/schedule_manager.h"
#include "foundation/telemetry/app_analytics.h"
#include "foundation/telemetry/usage_telemetry.h"
#include "marketdata/reference/security_marks.h"
#include "table/params.h"
#include "table/view_link.h"
#include "windows/relations.h"

namespace shell {

namespace {
TfmBaseMain* gMainForm = nullptr;
TPluginManagerClass gPluginManagerClassBeforeCreation;
}  // namespace

int NextTimerInterval(int ServerMilliseconds) {
  int a = ServerMilliseconds;
  if (a >= 500) a -= 500;
  if (a < 51 || a > 449) return kUpdateTimerInterval;
  return a > 249 ? 1000 - a : 500 - a;
}

int SheetIndexToIcon(int Index, int Standard) { return Index < Standard ? Index : Index - Standard + 100; }

int SheetIconToIndex(int Icon, int Standard) {
  if (Icon < Standard) return Icon;
  if (Icon < kFirstAdditionalSheetIcon) return -2;
  return Icon - kFirstAdditionalSheetIcon + Standard;
}

TfmBaseMain::TfmBaseMain(TMainWindowNeighbours aNeighbours) : fNeighbours(std::move(aNeighbours)) {
  gMainForm = this;
}

TfmBaseMain::~TfmBaseMain() {
  if (gMainForm == this) gMainForm = nullptr;
}

TfmBaseMain* TfmBaseMain::Instance() { return gMainForm; }
void TfmBaseMain::SetPluginManagerClassBeforeCreation(TPluginManagerClass Value) {
  gPluginManagerClassBeforeCreation = std::move(Value);
}

table::IProgressIndicator* TfmBaseMain::ProgressIndicator() const { return nullptr; }
table::IVyxDisplay* TfmBaseMain::ActiveDisplay() { return nullptr; }

void TfmBaseMain::ModuleActionUpdate(QAction*, const foundation::TActionEnabledFunc&, bool&) {}
bool TfmBaseMain::IsAdministrator() { return false; }
void TfmBaseMain::VyxExecuteActionUpdate(QObject*) {}
bool TfmBaseMain::ActionAccessible(QAction*) { return false; }
table::IVyxBrowser* TfmBaseMain::ActiveBrowser() { return nullptr; }
foundation::ISignalManager* TfmBaseMain::SignalManager() { return nullptr; }
foundation::IShaderManager* TfmBaseMain::ShaderManager() { return nullptr; }
foundation::IBroadcastManager* TfmBaseMain::BroadcastManager() { return nullptr; }
table::TVyxStore* TfmBaseMain::MainStore() { return fMainStore.get(); }
void TfmBaseMain::UpdateStatusText(const QString&) {}
void TfmBaseMain::SignalManagerBeginUpdate() {}
void TfmBaseMain::NotifySettingsChanged() {}
void TfmBaseMain::SignalManagerEndUpdate() {}

controls::TVyxContextAction* TfmBaseMain::FindContextAction(QObject*, const QString&) { return nullptr; }
controls::TCustomImageList* TfmBaseMain::PageImages() { return nullptr; }
QAction* TfmBaseMain::GoToWindowAction() { return nullptr; }
controls::TCustomImageList* TfmBaseMain::Images() { return nullptr; }
int TfmBaseMain::FirstSheetButtonIndex() { return 0; }
int TfmBaseMain::PageImagesCount() { return 0; }
int TfmBaseMain::IndexToIcon(int Index) { return SheetIndexToIcon(Index, fStandardPageImages); }
int TfmBaseMain::IconToIndex(int Icon) { return SheetIconToIndex(Icon, fStandardPageImages); }
rtl::XmlNode TfmBaseMain::FindTemplate(const QString&, const QString&) { return {}; }
bool TfmBaseMain::ShowLayerCaptions() { return false; }

rtl::TDateTime TfmBaseMain::SystemDateTime() { return 0; }
QString TfmBaseMain::SignalPrefixByAction(controls::TVyxBrowseAction*) { return {}; }

QAction* TfmBaseMain::MainAction(const QString&) { return nullptr; }
void TfmBaseMain::FirmPositionsUpdate(QObject*) {}
controls::TMDISystem& TfmBaseMain::Desktop() { return *fMDIManager; }
bool TfmBaseMain::DesktopRegular() { return true; }
table::TVyxMarketType TfmBaseMain::BoardMarket(const controls::TMDIBoard*) { return table::mktAnything; }
void TfmBaseMain::SwitchToMarket(table::TVyxMarketType) {}
bool TfmBaseMain::SheetDeleted(const QString&) { return false; }
void TfmBaseMain::LoadDesktopLayout(const rtl::XmlNode&, windows::TLayoutMode) {}
void TfmBaseMain::DeleteSheet(controls::TMDILayer*) {}
void TfmBaseMain::PopulateMoveToSheet(QMenu*, controls::TMDIFrame*) {}

void TfmBaseMain::BeginWindowUpdate(QWidget*) {}
void TfmBaseMain::EndWindowUpdate(QWidget*) {}
foundation::TZarelColors* TfmBaseMain::GetEntryColors(char16_t) { return nullptr; }
const foundation::TRenderImageList* TfmBaseMain::RenderImages() const { return nullptr; }
void TfmBaseMain::PrepareContext(const rtl::Ref<table::IVyxContext>&) {}
void TfmBaseMain::ExecuteContext(const rtl::Ref<table::IVyxContext>&) {}
QWidget* TfmBaseMain::AddStatusPanel() { return nullptr; }
QAction* TfmBaseMain::CreateFormMenuItem(QWidget*) { return nullptr; }

void TfmBaseMain::UpdateCaption(bool) {}
int TfmBaseMain::RefreshClock() { return 0; }
void TfmBaseMain::SysTimeClick() {}
void TfmBaseMain::UpdateTimerTimer() {}
void TfmBaseMain::ActionsUpdate(QAction*, bool&) {}
void TfmBaseMain::ExceptionHook(QObject*, const std::exception_ptr&) {}
void TfmBaseMain::ActionExecutedHook(QAction*) {}
void TfmBaseMain::ValueSetsChanged(marketdata::TValueSets*) {}
void TfmBaseMain::ReminderFired(table::TVyxRecord*) {}
void TfmBaseMain::ApplyPermissionsForMarket(bool) {}
bool TfmBaseMain::FinderAccepts(table::TVyxRecord*) { return true; }
bool TfmBaseMain::SearchResultAccepts(table::TVyxRecord*) { return true; }

void TfmBaseMain::Loaded() { forms::TfmBase::Loaded(); }
void TfmBaseMain::AfterConstruction() { forms::TfmBase::AfterConstruction(); }
void TfmBaseMain::FormCreate() {}
void TfmBaseMain::FormShow() {}
void TfmBaseMain::FormShowingChanged(bool Showing) { forms::TfmBase::FormShowingChanged(Showing); }
void TfmBaseMain::Localize() { forms::TfmBase::Localize(); }
void TfmBaseMain::UpdateActions() {}
void TfmBaseMain::FormDestroy() {}
bool TfmBaseMain::FormCloseQuery() { return true; }
void TfmBaseMain::FormClose() {}
void TfmBaseMain::closeEvent(QCloseEvent* Event) { forms::TfmBase::closeEvent(Event); }
void TfmBaseMain::keyPressEvent(QKeyEvent* Event) { forms::TfmBase::keyPressEvent(Event); }
bool TfmBaseMain::event(QEvent* Event) { return forms::TfmBase::event(Event); }
void TfmBaseMain::HandleMessage(foundation::TMessage&) {}
void TfmBaseMain::RestoreBounds(const rtl::XmlNode&) {}
void TfmBaseMain::SaveBounds(const rtl::XmlNode&) {}
uint32_t TfmBaseMain::TickCount() const { return 0; }
void TfmBaseMain::Trace(const QString& Step) const {
  if (fNeighbours.Trace) fNeighbours.Trace(Step);
}
void TfmBaseMain::BuildLayout() {}
void TfmBaseMain::SetupSheetIcons() {}

}  // namespace shell
