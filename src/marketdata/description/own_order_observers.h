// The table observers through which an interface description keeps its
// own-order books current: changes of the orders table go to the books'
// update, rows of the order-book table have the user's own orders filled in.
// Both act on an inserted row once it is stored or restored from the cache,
// and on an updated row just before the update is posted, so that the old
// and the new values can be read. User-interface thread only.
#pragma once

#include <functional>

#include "marketdata/description/message.h"
#include "rtl/ref.h"
#include "table/table_fwd.h"

namespace marketdata {

class TZarelIface;

using TOwnOrdersUpdate = std::function<void(bool NewOrder, table::TVyxRecord* Row)>;
using TOwnOrdersFill = std::function<void(table::TVyxRecord* Row)>;

// Whether a change of Reason at Moment is one the own-order books follow.
bool OwnOrdersFollow(TUpdateReason Reason, TUpdateMoment Moment);

// On the orders table: holds back the order-book table's notifications
// until the interface unlocks its tables, then hands the row to Update
// (NewOrder for an insert).
rtl::Ref<IMessageObserver> OrdersObserver(TZarelIface& Iface, TOwnOrdersUpdate Update);
// On the order-book table: hands the row to FillOwnOrders.
rtl::Ref<IMessageObserver> OrderBookObserver(TOwnOrdersFill FillOwnOrders);

}  // namespace marketdata
