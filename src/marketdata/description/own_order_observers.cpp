/*
 * Wraps the two callbacks of the own-order books as table observers that share one filter,
 * OwnOrdersFollow, so that a change reaches a book at one chosen moment and the other
 * notifications are dropped.
 */
#include "marketdata/description/own_order_observers.h"

#include "marketdata/description/iface.h"

namespace marketdata {

bool OwnOrdersFollow(TUpdateReason Reason, TUpdateMoment Moment) {
  if (Reason == urInsert) return Moment == umAfter || Moment == umCache;
  return Moment == umBefore;
}

rtl::Ref<IMessageObserver> OrdersObserver(TZarelIface& Iface, TOwnOrdersUpdate Update) {
  // The observer keeps this plain pointer, so the interface must outlive it.
  TZarelIface* iface = &Iface;
  auto onUpdate = [iface, update = std::move(Update)](TZarelMessage*, table::TVyxRecord* Row, TUpdateReason Reason,
                                                      TUpdateMoment Moment, uint32_t) {
    if (!OwnOrdersFollow(Reason, Moment)) return;
    // The freeze comes before the update, because the update itself writes to order-book rows.
    // Nothing here unlocks the table again.
    if (TZarelMessage* book = iface->OrderBookTable(); book && book->VyxTable()) iface->FreezeTable(book->VyxTable());
    if (update) update(Reason == urInsert, Row);
  };
  // The books never ask for a table to be refreshed.
  return rtl::Ref<IMessageObserver>(new TMessageObserver(std::move(onUpdate), false));
}

rtl::Ref<IMessageObserver> OrderBookObserver(TOwnOrdersFill FillOwnOrders) {
  auto onUpdate = [fill = std::move(FillOwnOrders)](TZarelMessage*, table::TVyxRecord* Row, TUpdateReason Reason,
                                                    TUpdateMoment Moment, uint32_t) {
    if (OwnOrdersFollow(Reason, Moment) && fill) fill(Row);
  };
  return rtl::Ref<IMessageObserver>(new TMessageObserver(std::move(onUpdate), false));
}

}  // namespace marketdata
