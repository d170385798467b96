/*
 * Ties a panel's registration with the securities table to its having a row and not being hidden.
 * SetSecurity and the show and hide events lead to UpdateInfo, which registers or calls
 * StopWatching; the table's notifications then go through Updated to SecurityNotify for a derived
 * panel to handle.
 */
#include "windows/info_panel.h"

#include <QEvent>

#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"

namespace windows {

TfrBaseBrowseInfo::TfrBaseBrowseInfo(QWidget* AOwner) : forms::TfrBase(AOwner) {}

// StopWatching is called directly, since a virtual call from a destructor would not reach a
// derived UpdateInfo. The watched table must still exist here.
TfrBaseBrowseInfo::~TfrBaseBrowseInfo() {
  fSecurity = nullptr;
  StopWatching();
}

void TfrBaseBrowseInfo::SetSecurity(table::TVyxRecord* Value) {
  if (Value == fSecurity) return;
  fSecurity = Value;
  UpdateInfo();
}

void TfrBaseBrowseInfo::UpdateInfo() {
  if (fSecurity && PanelVisible()) {
    // The registration is with the table, not the row, so changing from one row to another keeps
    // it.
    if (fWatchingSecurity) return;
    marketdata::TZarelMessage* table = SecTable();
    // fWatchingSecurity stays false here, so a later UpdateInfo tries again.
    if (!table) return;
    table->AppendObserver(rtl::Ref<marketdata::IMessageObserver>(this));
    fWatchedTable = table;
    fWatchingSecurity = true;
  } else {
    StopWatching();
  }
}

void TfrBaseBrowseInfo::StopWatching() {
  if (!fWatchingSecurity) return;
  fWatchingSecurity = false;
  fWatchedTable->RemoveObserver(rtl::Ref<marketdata::IMessageObserver>(this));
  fWatchedTable = nullptr;
}

void TfrBaseBrowseInfo::Updated(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row,
                                marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment, uint32_t) {
  SecurityNotify(Sender, Row, Reason, Moment);
}

void TfrBaseBrowseInfo::RefreshRequired(marketdata::TZarelMessage*, intptr_t, bool& Required) { Required = true; }

marketdata::TZarelMessage* TfrBaseBrowseInfo::SecTable() {
  // A missing table is not remembered: the lookup repeats until one is found.
  if (!fSecTable)
    if (marketdata::IIvraFacade* facade = marketdata::IvraFacade())
      if (marketdata::TZarelIface* market = facade->Market()) fSecTable = market->SecTable();
  return fSecTable;
}

table::TFixed TfrBaseBrowseInfo::SecurityLotSize(table::TVyxRecord* Row) {
  if (Row)
    if (marketdata::IIvraFacade* facade = marketdata::IvraFacade())
      if (marketdata::TZarelIface* market = facade->Market())
        if (marketdata::TSecuritiesTable* securities = market->Securities()) return securities->LotSize(Row);
  return table::TFixed(1);
}

bool TfrBaseBrowseInfo::event(QEvent* Event) {
  const bool result = forms::TfrBase::event(Event);
  // ShowToParent and HideToParent follow the frame's own flag, also while
  // its window is not on the screen.
  if (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent) UpdateInfo();
  return result;
}

}  // namespace windows
