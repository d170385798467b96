/*
 * Sums the user's active orders into levels per security and side, and writes each level's order
 * count, quantity and value into the matching order-book rows. An order change enters at
 * TOrderBooks::Update, which turns old and new values into deltas, applies them to a TOrderQueue
 * and rewrites the book row. Book rows that arrive by themselves go through FillOwnOrders, which
 * only reads the queues. Queues and fBookView are both keyed by price and activation time, so the
 * two keys must stay in step. When a delta contradicts a queue, Update catches the mismatch and
 * Rebuild counts the security again.
 */
#include "marketdata/description/own_orderbooks.h"

#include <QtDebug>
#include <cmath>

#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/decimal_round.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {

namespace {

constexpr uint32_t kOrderMethodRepoValue = 1u << 20;
// Values are sums of doubles, so adding and removing the same orders can leave a tiny remainder;
// anything smaller than this counts as zero.
constexpr double kValueTolerance = 0.005;

const char* const kMismatchUpdating = "Num-qty mismatch updating TOrderQueue: %s, num=%d, qty=%d, value=%f";
const char* const kNegativeUpdating = "Negative number updating TOrderQueue: %s, num=%d, qty=%d, value=%f";
const char* const kNegativeAdding = "Negative number adding to TOrderQueue: %s, num=%d, qty=%d, value=%f";
const char* const kMismatchAdding = "Num-Qty mismatch adding to TOrderQueue: %s, num=%d, qty=%d, value=%f";

// Only orders in status O or T are counted in a level. T orders sit at the level of their
// activation time, O orders at time 0.
bool IsActive(QChar Status) { return Status == u'O' || Status == u'T'; }

QChar FirstChar(const QString& Text) { return Text.isEmpty() ? QChar() : Text.at(0); }
QChar FirstChar(const rtl::Variant& Value) { return Value.IsNull() ? QChar() : FirstChar(Value.ToString()); }

// The time of day of a date-time; 0 for null. A level's activation time
// never carries a date, whatever the column holds.
rtl::TDateTime TimeOfDay(const rtl::Variant& Value) {
  if (Value.IsNull() || Value.IsEmpty()) return 0;
  // The whole part is the day and the fraction is the time: 45000.4375 gives 0.4375, which is
  // 10:30.
  const double t = Value.ToDateTime();
  return std::fabs(t - std::trunc(t));
}

int64_t Int64OrZero(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty() ? 0 : Value.ToInt64(); }
double DoubleOrZero(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty() ? 0 : Value.ToDouble(); }

[[noreturn]] void RaiseMismatch(const char* Pattern, const TOrderUpdateEvent& Event, const TOrderQueueLevel& Level) {
  throw EOrderBookMismatch(rtl::Format(Pattern, Event.ToString(), Level.Num, Level.Qty, Level.Value));
}

// A level that counts orders must hold something: a quantity, or a value.
bool HoldsNothing(const TOrderQueueLevel& Level) { return Level.Qty < 1 && !(Level.Value > kValueTolerance); }

QString SideText(TOrderDirection Side) { return Side == odBuy ? QStringLiteral("B") : QStringLiteral("S"); }

// Descending on price, then on activation time.
int CompareKey(double Price, rtl::TDateTime ActTime, const TOrderQueueLevel& Level) {
  // A result of -1 places the key before the level. Prices are compared exactly, so a level is
  // found again only by the very same double.
  if (Price != Level.Price) return Price > Level.Price ? -1 : 1;
  if (ActTime != Level.ActTime) return ActTime > Level.ActTime ? -1 : 1;
  return 0;
}

}  // namespace

QString TOrderUpdateEvent::ToString() const {
  return rtl::Format("%s(%s->%s) %s %s%s, price=%f, actTime=%s",
                     NewOrder ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"), QString(OldStatus),
                     QString(NewStatus), BuySell == odBuy ? QStringLiteral("BUY") : QStringLiteral("SELL"), SecBoard,
                     SecCode, Price, rtl::DateTimeToStr(ActTime));
}

// ---- TOrderQueue -------------------------------------------------------------

bool TOrderQueue::FindLevel(double Price, rtl::TDateTime ActTime, int& aIndex) const {
  // Binary search over the sorted list. On a miss aIndex is where the key would be inserted: among
  // prices 101, 100 and 99, a search for 100.5 ends with lo at 1. An empty list gives 0.
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareKey(Price, ActTime, *fList[size_t(mid)]);
    if (c == 0) {
      aIndex = mid;
      return true;
    }
    if (c > 0) lo = mid + 1;
    else hi = mid - 1;
  }
  aIndex = lo;
  return false;
}

bool TOrderQueue::FindLevel(const TOrderUpdateEvent& aOrder, int& aIndex) const {
  return FindLevel(aOrder.Price, aOrder.ActTime, aIndex);
}

// Returns the changed level, or null when its last order has gone, which makes WriteBookRow clear
// the row. A contradiction can throw after the queue has already changed, so the caller must count
// the queue again, as Update does through Rebuild.
POrderQueueLevel TOrderQueue::Apply(const TOrderUpdateEvent& aOrder) {
  int index;
  if (FindLevel(aOrder, index)) {
    TOrderQueueLevel& level = *fList[size_t(index)];
    level.Num += aOrder.NumDelta;
    level.Qty += aOrder.QtyDelta;
    level.Value += aOrder.ValueDelta;
    if (level.Num == 0) {
      // The level is copied because erase destroys it, and its leftovers are still needed for the
      // check and the message.
      const TOrderQueueLevel totals = level;
      fList.erase(fList.begin() + index);
      if (totals.Qty != 0 || std::fabs(totals.Value) >= kValueTolerance)
        RaiseMismatch(kMismatchUpdating, aOrder, totals);
      return nullptr;
    }
    // From 2 orders and 30 units, a delta of -1 and -30 leaves 1 order holding nothing, which
    // throws unless a value remains.
    if (level.Num < 0 || HoldsNothing(level)) RaiseMismatch(kNegativeUpdating, aOrder, level);
    return &level;
  }
  const TOrderQueueLevel proposed{aOrder.Price, aOrder.ActTime, aOrder.NumDelta, aOrder.QtyDelta, aOrder.ValueDelta};
  // No level exists at this key, so the event must bring an order. A mere balance change or a
  // removal arriving here means that the order was not counted at this level.
  if (aOrder.NumDelta < 1) RaiseMismatch(kNegativeAdding, aOrder, proposed);
  if (aOrder.QtyDelta < 1 && !(aOrder.ValueDelta > 0)) RaiseMismatch(kMismatchAdding, aOrder, proposed);
  // Inserting at the index from FindLevel keeps the list sorted. Levels are held through
  // unique_ptr, so pointers to other levels stay valid when the list moves its elements.
  auto it = fList.insert(fList.begin() + index, std::make_unique<TOrderQueueLevel>(proposed));
  if ((*it)->Num < 1 || HoldsNothing(**it)) RaiseMismatch(kNegativeAdding, aOrder, **it);
  return it->get();
}

// Adds without any checks, so that Rebuild can recount from the orders table without raising
// another mismatch.
void TOrderQueue::Accumulate(const TOrderUpdateEvent& aOrder) {
  int index;
  if (!FindLevel(aOrder, index))
    fList.insert(fList.begin() + index,
                 std::make_unique<TOrderQueueLevel>(TOrderQueueLevel{aOrder.Price, aOrder.ActTime, 0, 0, 0}));
  TOrderQueueLevel& level = *fList[size_t(index)];
  level.Num += aOrder.NumDelta;
  level.Qty += aOrder.QtyDelta;
  level.Value += aOrder.ValueDelta;
}

// ---- TOrderBook --------------------------------------------------------------

TOrderBook::TOrderBook(TZarelIface* aClient, const QString& aSecBoard, const QString& aSecCode,
                       table::TVyxRecord* aSecRow)
    : fClient(aClient), fSecBoard(aSecBoard), fSecCode(aSecCode), fSecRow(aSecRow) {
  VYX_ASSERT(aClient, "aClient should be TZynClient");
  fBuyOrders = std::make_unique<TOrderQueue>(odBuy);
  fSellOrders = std::make_unique<TOrderQueue>(odSell);
  // Without a security row the book still counts orders; the pricing data and order methods keep
  // their initial values.
  if (!aSecRow) return;
  table::TVyxTableColumnList* columns = aSecRow->Table()->Columns();
  // A table with QUOTEBASIS supplies face value, base price, lot size and instrument type.
  // Otherwise PRICEVALUE, if present, acts as the lot size with a face value of 1.
  if (table::TVyxColumn* quoteBasis = columns->Find(QStringLiteral("QUOTEBASIS"))) {
    fQuoteBasis = QChar(table::AsChar(aSecRow, quoteBasis));
    table::TVyxColumn* settleCode = columns->Find(QStringLiteral("SETTLECODE"));
    const QString code = settleCode ? table::AsString(aSecRow, settleCode) : QString();
    if (TSecurityArithmetic* math = fClient->SecurityArithmetic())
      fFaceValue = math->GetFaceValueAndAccruedInt(aSecRow, false, 0, code, 0).FaceValue;
    // LevelValue divides by the face value for basis A, so zero is replaced by 1.
    if (fFaceValue == 0) fFaceValue = 1.0;
    if (table::TVyxColumn* basePrice = columns->Find(QStringLiteral("BASEPRICE")))
      if (!aSecRow->GetIsNullC(basePrice)) fBasePrice = table::AsDouble(aSecRow, basePrice);
    if (TSecuritiesTable* secs = fClient->Securities()) {
      fLotSize = secs->LotSize(aSecRow);
      fInstrType = QChar(secs->InstrType(aSecRow));
    } else {
      fLotSize = table::TFixed(1, 0);
    }
    fCanCalcValue = true;
  } else if (table::TVyxColumn* priceValue = columns->Find(QStringLiteral("PRICEVALUE"))) {
    fLotSize = table::AsFixed(aSecRow, priceValue);
    fFaceValue = 1.0;
    fCanCalcValue = true;
  }
  if (table::TVyxColumn* board = columns->Find(QStringLiteral("SECBOARD"))) {
    TZarelMessage* boards = fClient->BoardTable();
    table::TVyxTable* boardTable = boards ? boards->VyxTable() : nullptr;
    table::TVyxView* primary = boardTable ? boardTable->PrimaryView() : nullptr;
    if (primary) {
      const int index = primary->Find(table::TVyxRowValues{aSecRow->GetDataC(board)});
      if (index >= 0) {
        table::TVyxRecord* boardRow = primary->Records()->GetItem(index);
        if (table::TVyxColumn* methods = boardTable->Columns()->Find(QStringLiteral("ORDERMETHODS")))
          fOrderMethods = uint32_t(table::AsInt64(boardRow, methods));
      }
    }
  }
}

// Instrument type F gets no value even when lot size and face value are known; WriteBookRow then
// stores null in the value column.
bool TOrderBook::CanCalcValue(POrderQueueLevel) const { return fCanCalcValue && fInstrType != u'F'; }

double TOrderBook::LevelValue(POrderQueueLevel aLevel) const {
  // With this bit set the value is the sum of the orders' own REPOVALUEBALANCE amounts; otherwise
  // it is computed from quantity and price.
  if (fOrderMethods & kOrderMethodRepoValue) return aLevel->Value;
  double p = fInstrType == u'W' ? fBasePrice : fInstrType == u'Z' ? 1.0 : aLevel->Price;
  // Basis A divides the price by the face value, while basis F reads it as a percentage: a price
  // of 98.5 with a face value of 1000 gives 985, so a quantity of 10 with lot size 1 is worth
  // 9850.
  if (fQuoteBasis == u'A') p = p / fFaceValue;
  else if (fQuoteBasis == u'F') p = fFaceValue * p / 100;
  else if (fInstrType == u'Z') p = fFaceValue;
  const double raw = double(aLevel->Qty) * p * fLotSize.ToDouble();
  const bool convert = fQuoteBasis == u'F' || (fQuoteBasis != u'A' && fInstrType == u'Z');
  if (TSecurityArithmetic* math = fClient->SecurityArithmetic())
    return math->RoundValue(fSecRow, raw, convert ? TSecurityArithmetic::rvmConvert : TSecurityArithmetic::rvmRound,
                            ValueIntermediateRounding);
  return double(table::DecimalRoundDouble(raw, 2, table::drHalfUp));
}

// ---- TOrderBooks -------------------------------------------------------------

TOrderBooks::TOrderBooks(TZarelIface* aClient, table::TVyxTable* aSecsTable, table::TVyxTable* aOrdersTable,
                         table::TVyxTable* aBookTable)
    : fClient(aClient), fSecsTable(aSecsTable), fOrdersTable(aOrdersTable), fBookTable(aBookTable) {
  table::TVyxTableColumnList* orders = aOrdersTable->Columns();
  cOrderUser = orders->GetName(QStringLiteral("USERID"));
  cOrderBoard = orders->GetName(QStringLiteral("SECBOARD"));
  cOrderSec = orders->GetName(QStringLiteral("SECCODE"));
  cOrderStatus = orders->GetName(QStringLiteral("STATUS"));
  cOrderBuySell = orders->GetName(QStringLiteral("BUYSELL"));
  cOrderPrice = orders->GetName(QStringLiteral("PRICE"));
  cOrderBalance = orders->GetName(QStringLiteral("BALANCE"));
  // Columns taken with Find may be missing, and the code that uses them checks for null.
  cOrderActTime = orders->Find(QStringLiteral("ACTIVATIONTIME"));
  cOrderRepoBalance = orders->Find(QStringLiteral("REPOVALUEBALANCE"));
  table::TVyxTableColumnList* book = aBookTable->Columns();
  cBookBoard = book->GetName(QStringLiteral("SECBOARD"));
  cBookSec = book->GetName(QStringLiteral("SECCODE"));
  cBookBuySell = book->GetName(QStringLiteral("BUYSELL"));
  cBookPrice = book->GetName(QStringLiteral("PRICE"));
  cBookActTime = book->Find(QStringLiteral("ACTIVATIONTIME"));
  cBookMyNum = book->Find(QStringLiteral("MYORDERS"));
  cBookMyQty = book->Find(QStringLiteral("VOLUME"));
  cBookMyVal = book->Find(QStringLiteral("VALUE"));
  // The order of these columns must match the key built in FindBookRow, including the optional
  // fifth part.
  QString order = QStringLiteral("SECBOARD,SECCODE,BUYSELL,PRICE");
  if (cBookActTime) order += QStringLiteral(",ACTIVATIONTIME");
  fBookView.reset(aBookTable->Select(order, QString()));
}

TOrderBooks::~TOrderBooks() = default;

void TOrderBooks::SetUserID(const QString& Value) {
  if (Value == fUserID) return;
  // Existing books hold counts made for the old user, so the user has to be set before the first
  // order creates a book. Setting the same id again is allowed.
  if (!fBooks.empty()) throw rtl::Exception(QStringLiteral("Cannot change USERID in not empty TOrderBooks"));
  fUserID = Value;
}

TOrderBook* TOrderBooks::GetOrderBook(const QString& aSecBoard, const QString& aSecCode) const {
  return fList.value(aSecBoard + aSecCode, nullptr);
}

TOrderBook* TOrderBooks::BookOf(const QString& aSecBoard, const QString& aSecCode) {
  // Every order change looks its book up: the key is built in a kept buffer.
  QString& key = fKeyBuffer;
  key.resize(0);
  key.append(aSecBoard).append(aSecCode);
  if (TOrderBook* book = fList.value(key, nullptr)) return book;
  table::TVyxRecord* secRow = nullptr;
  if (table::TVyxView* primary = fSecsTable ? fSecsTable->PrimaryView() : nullptr) {
    const int index = primary->Find(table::TVyxRowValues{aSecBoard, aSecCode});
    if (index >= 0) secRow = primary->Records()->GetItem(index);
  }
  // fBooks owns the book and fList is the index by key. The book is held through unique_ptr, so
  // the plain pointer stays valid as fBooks grows.
  fBooks.push_back(std::make_unique<TOrderBook>(fClient, aSecBoard, aSecCode, secRow));
  fList.insert(key, fBooks.back().get());
  return fBooks.back().get();
}

bool TOrderBooks::CountsUser(table::TVyxRecord* Row) const {
  // An empty user id means that the orders of all users count.
  return fUserID.isEmpty() || table::AsString(Row, cOrderUser) == fUserID;
}

void TOrderBooks::Update(bool aNewOrder, table::TVyxRecord* aOrdersRow) {
  // 1. Orders of other users.
  if (!CountsUser(aOrdersRow)) return;
  // 2. The new status.
  const QChar status = QChar(table::AsChar(aOrdersRow, cOrderStatus));
  const bool active = IsActive(status);
  if (aNewOrder && !active) return;
  // 3. The side and the price.
  const QChar side = QChar(table::AsChar(aOrdersRow, cOrderBuySell));
  if (side != u'B' && side != u'S') return;
  if (aOrdersRow->GetIsNullC(cOrderPrice)) return;
  // 4. The old status.
  const QChar oldStatus = aNewOrder ? QChar(u'O') : FirstChar(aOrdersRow->GetOldC(cOrderStatus));
  if (!aNewOrder && !IsActive(oldStatus)) return;
  // 5. The security and the price.
  TOrderUpdateEvent event;
  event.SecBoard = table::AsString(aOrdersRow, cOrderBoard);
  event.SecCode = table::AsString(aOrdersRow, cOrderSec);
  event.BuySell = side == u'B' ? odBuy : odSell;
  event.Price = table::AsDouble(aOrdersRow, cOrderPrice);
  event.OldStatus = oldStatus;
  event.NewStatus = status;
  event.NewOrder = aNewOrder;
  TOrderBook* book = BookOf(event.SecBoard, event.SecCode);

  // GetOldC gives the values before the edit, which is why updates must arrive before they are
  // posted. Without a REPOVALUEBALANCE column the value parts are 0.
  auto oldBalance = [&] { return Int64OrZero(aOrdersRow->GetOldC(cOrderBalance)); };
  auto oldRepo = [&] { return cOrderRepoBalance ? DoubleOrZero(aOrdersRow->GetOldC(cOrderRepoBalance)) : 0.0; };
  auto newBalance = [&] { return Int64OrZero(aOrdersRow->GetDataC(cOrderBalance)); };
  auto newRepo = [&] { return cOrderRepoBalance ? DoubleOrZero(aOrdersRow->GetDataC(cOrderRepoBalance)) : 0.0; };

  try {
    // 6. Leaving the waiting state: out of the level it was counted at, which
    // is keyed by the time of day of its old activation time.
    if (!aNewOrder && oldStatus == u'T' && status != u'T' && cOrderActTime) {
      const rtl::Variant oldActTime = aOrdersRow->GetOldC(cOrderActTime);
      // A waiting order with no old activation time was counted at time 0, which is also the level
      // used after it leaves the waiting state, so the plain delta of step 7 is enough.
      if (!oldActTime.IsNull() && !oldActTime.IsEmpty()) {
        TOrderUpdateEvent leaving = event;
        leaving.NumDelta = -1;
        leaving.QtyDelta = -oldBalance();
        leaving.ValueDelta = -oldRepo();
        leaving.ActTime = TimeOfDay(oldActTime);
        leaving.NewOrder = false;
        leaving.OldStatus = u'T';
        // Example: a T order of 10 with time 10:30 turns to O with balance 10. The 10:30 level
        // loses 1 order and 10 units here, then NewOrder makes step 7 add 1 order and 10 units at
        // time 0. For any other new status the removal is all there is to do.
        ApplyEvent(book, leaving);
        if (status != u'O') return;
        event.NewOrder = true;
      }
    }
    // 7. The deltas.
    if (event.NewOrder) {
      event.NumDelta = 1;
      event.QtyDelta = newBalance();
      event.ValueDelta = newRepo();
    } else if (active) {
      // The order stays in its level: a balance falling from 10 to 7 gives 0 orders and -3 units.
      event.NumDelta = 0;
      event.QtyDelta = newBalance() - oldBalance();
      event.ValueDelta = newRepo() - oldRepo();
    } else {
      event.NumDelta = -1;
      // An order that has ended takes out what it was counted for, the old balance, whatever the
      // new balance says.
      event.QtyDelta = -oldBalance();
      event.ValueDelta = -oldRepo();
    }
    // 8. The level's activation time.
    event.ActTime = status == u'T' && cOrderActTime ? TimeOfDay(aOrdersRow->GetDataC(cOrderActTime)) : 0;
    ApplyEvent(book, event);
  } catch (const EOrderBookMismatch& e) {
    // Order data that contradicts the aggregate: the rest of the packet still
    // applies, and the security's levels are counted again from the orders.
    if (fOnInconsistency) fOnInconsistency(e.Message());
    else qWarning().noquote() << e.Message();
    Rebuild(book);
  }
}

void TOrderBooks::ApplyEvent(TOrderBook* Book, const TOrderUpdateEvent& Event) {
  // Apply runs first, since the row shows the level as it is after the change. If no book row
  // matches, the totals stay in the queue and FillOwnOrders writes them when such a row arrives.
  POrderQueueLevel level = Book->Queue(Event.BuySell)->Apply(Event);
  if (table::TVyxRecord* row = FindBookRow(Event.SecBoard, Event.SecCode, Event.BuySell, Event.Price, Event.ActTime))
    WriteBookRow(Book, row, level);
}

table::TVyxRecord* TOrderBooks::FindBookRow(const QString& SecBoard, const QString& SecCode, TOrderDirection Side,
                                            double Price, rtl::TDateTime ActTime) {
  // The key list is kept: one lookup per order change allocates nothing.
  table::TVyxRowValues& key = fBookKey;
  key.resize(cBookActTime ? 5 : 4);
  key[0] = SecBoard;
  key[1] = SecCode;
  key[2] = SideText(Side);
  key[3] = Price;
  // The queues use time 0 where the table holds null; FillOwnOrders makes the reverse step through
  // TimeOfDay.
  if (cBookActTime) key[4] = ActTime == 0 ? rtl::Variant::Null() : rtl::Variant::FromDate(ActTime);
  const int index = fBookView->Find(key);
  return index < 0 ? nullptr : fBookView->Records()->GetItem(index);
}

void TOrderBooks::WriteBookRow(TOrderBook* Book, table::TVyxRecord* BookRow, POrderQueueLevel Level) {
  // A row its owner is editing (an update being decoded) is posted by that
  // owner; a stored row is written through its own edit.
  const bool ownEdit = BookRow->State() == table::rsRegular;
  if (ownEdit) BookRow->Edit();
  // If writing or posting throws, the guard undoes only an edit begun here and leaves an owner's
  // edit open.
  rtl::ScopeGuard cancel([BookRow, ownEdit] {
    if (ownEdit) BookRow->Cancel();
  });
  auto put = [BookRow](table::TVyxColumn* Column, const rtl::Variant& Value) {
    if (!Column) return;
    if (Value.IsNull()) BookRow->SetNullC(Column);
    else BookRow->SetDataC(Column, Value);
  };
  if (Level) {
    put(cBookMyNum, rtl::Variant(Level->Num));
    put(cBookMyQty, rtl::Variant(Level->Qty));
    put(cBookMyVal, Book->CanCalcValue(Level) ? rtl::Variant(Book->LevelValue(Level)) : rtl::Variant::Null());
  } else {
    put(cBookMyNum, rtl::Variant::Null());
    put(cBookMyQty, rtl::Variant::Null());
    put(cBookMyVal, rtl::Variant::Null());
  }
  if (ownEdit) BookRow->Post();
  cancel.Cancel();
}

// GetOrderBook does not create a book, so a security without counted orders ends here. A row that
// matches no level is left untouched too.
void TOrderBooks::FillOwnOrders(table::TVyxRecord* aBookRow) {
  TOrderBook* book = GetOrderBook(table::AsString(aBookRow, cBookBoard), table::AsString(aBookRow, cBookSec));
  if (!book) return;
  const QChar side = QChar(table::AsChar(aBookRow, cBookBuySell));
  if (side != u'B' && side != u'S') return;
  if (aBookRow->GetIsNullC(cBookPrice)) return;
  const rtl::TDateTime actTime = cBookActTime ? TimeOfDay(aBookRow->GetDataC(cBookActTime)) : 0;
  TOrderQueue* queue = book->Queue(side == u'B' ? odBuy : odSell);
  int index;
  if (queue->FindLevel(table::AsDouble(aBookRow, cBookPrice), actTime, index))
    WriteBookRow(book, aBookRow, queue->GetLevel(index));
}

void TOrderBooks::Rebuild(TOrderBook* Book) {
  Book->BuyOrders()->Clear();
  Book->SellOrders()->Clear();
  table::TVyxTableRecordList* rows = fOrdersTable->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    if (!CountsUser(row)) continue;
    if (table::AsString(row, cOrderBoard) != Book->SecBoard() || table::AsString(row, cOrderSec) != Book->SecCode())
      continue;
    const QChar status = QChar(table::AsChar(row, cOrderStatus));
    const QChar side = QChar(table::AsChar(row, cOrderBuySell));
    // These are the conditions Update applies to a new order, so later deltas meet levels counted
    // by the same rules.
    if (!IsActive(status) || (side != u'B' && side != u'S') || row->GetIsNullC(cOrderPrice)) continue;
    TOrderUpdateEvent event;
    event.BuySell = side == u'B' ? odBuy : odSell;
    event.Price = table::AsDouble(row, cOrderPrice);
    event.ActTime = status == u'T' && cOrderActTime ? TimeOfDay(row->GetDataC(cOrderActTime)) : 0;
    event.NumDelta = 1;
    event.QtyDelta = Int64OrZero(row->GetDataC(cOrderBalance));
    event.ValueDelta = cOrderRepoBalance ? DoubleOrZero(row->GetDataC(cOrderRepoBalance)) : 0.0;
    Book->Queue(event.BuySell)->Accumulate(event);
  }
  // Every book row of the security shows its level again, or nothing.
  table::TVyxTableRecordList* bookRows = fBookTable->Records();
  for (int i = 0; i < bookRows->Count(); ++i) {
    table::TVyxRecord* row = bookRows->GetRecord(i);
    if (table::AsString(row, cBookBoard) != Book->SecBoard() || table::AsString(row, cBookSec) != Book->SecCode())
      continue;
    const QChar side = QChar(table::AsChar(row, cBookBuySell));
    if ((side != u'B' && side != u'S') || row->GetIsNullC(cBookPrice)) continue;
    const rtl::TDateTime actTime = cBookActTime ? TimeOfDay(row->GetDataC(cBookActTime)) : 0;
    TOrderQueue* queue = Book->Queue(side == u'B' ? odBuy : odSell);
    int index;
    // Unlike in FillOwnOrders, a missing level is written as null, which clears numbers left from
    // before the recount.
    WriteBookRow(Book, row,
                 queue->FindLevel(table::AsDouble(row, cBookPrice), actTime, index) ? queue->GetLevel(index) : nullptr);
  }
}

}  // namespace marketdata
