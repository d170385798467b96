/*
 * Remembers one live window per market type, strips commands from its popup menu and answers
 * whether a row's table has a LOCATION column. A window reads the active board's market once, when
 * it is made, and uses that stored value to take and release its slot, so a later change of board
 * cannot make it touch another market's slot.
 */
#include "windows/found_securities.h"

#include <array>

#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/browse_menus.h"

namespace windows {

namespace {

// One window per market type; none where the slot is free.
std::array<TfrFoundSecsBrowse*, table::kMarketTypeCount> gWindows{};

}  // namespace

TfrFoundSecsBrowse::TfrFoundSecsBrowse(QWidget* aOwner) : TfrBaseBrowse(aOwner), aMarket(CurrentMarket()) {
  setObjectName(QStringLiteral("frFoundSecsBrowse"));
  fMirrorLock.emplace(*this);
  // A second window made past Singleton must not take the first one's slot.
  if (!gWindows[aMarket]) gWindows[aMarket] = this;
}

TfrFoundSecsBrowse::~TfrFoundSecsBrowse() {
  // The slot may hold another window of the same market; clearing it unconditionally would make
  // Singleton lose that one.
  if (gWindows[aMarket] == this) gWindows[aMarket] = nullptr;
}

table::TVyxMarketType TfrFoundSecsBrowse::CurrentMarket() {
  IDesktopHost* host = DesktopHost();
  return host ? host->BoardMarket(nullptr) : table::mktAnything;
}

TfrFoundSecsBrowse* TfrFoundSecsBrowse::SlotWindow(table::TVyxMarketType Market) {
  // The cast turns a negative value into a huge one, so this one comparison rejects both ends of
  // the range.
  return size_t(Market) < gWindows.size() ? gWindows[Market] : nullptr;
}

TfrBaseChild* TfrFoundSecsBrowse::Singleton() { return SlotWindow(CurrentMarket()); }

void TfrFoundSecsBrowse::UpdatePopup(TPopupParts Parts) {
  // The base class fills the menu first; removing before that would find nothing to remove.
  TfrBaseBrowse::UpdatePopup(Parts);
  if (!Parts.Contains(ppActions)) return;
  IDesktopHost* host = DesktopHost();
  if (!host) return;
  for (const char* name : {"EditValueSets", "UseValueSets"})
    if (QAction* action = host->MainAction(QLatin1String(name))) Menus()->RemoveItemsOf(action);
}

void TfrFoundSecsBrowse::UpdateContext(const rtl::Variant& NewSec) {
  const rtl::Ref<table::IVyxContext> context = GetContext();
  if (table::TVyxParams* params = context ? context->GetParams() : nullptr)
    params->Put(QStringLiteral("SECCODE"), NewSec);
}

bool TOztLocationRenderer::Render(QPainter*, table::TVyxColumn*, table::TVyxRecord* Row, QRect&) {
  // A missing row, or a row without a table, answers false.
  return Row && Row->Table() && Row->Table()->Columns()->Find(QStringLiteral("LOCATION"));
}

void RegisterFoundSecuritiesRenderers() {
  for (const char* name : {"OztLocation", "SearchRowLocation"})
    marketdata::RegisterRenderer(QLatin1String(name), rtl::Ref<rtl::IInterface>(new TOztLocationRenderer));
}

}  // namespace windows
