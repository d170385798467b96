/*
 * Decides whether an order on a security with a changed lot size may be sent. CheckOrder binds the
 * tables on first use, finds the security by board and code, lets the order pass at the first test
 * that shows nothing to warn of, and otherwise puts a text built from the order's quantity and
 * value to the user. A ticked box writes the previous lot and the change date to SYS_LOTSIZEHIST,
 * where the next CheckOrder compares them with the security's. Attach has to supply a store first;
 * until then orders pass without a question.
 */
#include "transactions/lot_size_warning.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <cmath>
#include <memory>

#include "connection/session/facade.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/number_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/item.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/validation_rows.h"
#include "transactions/validation_texts.h"

namespace transactions {

namespace {

using table::TFixed;
using table::TVyxColumn;
using table::TVyxRecord;

// Tested against the board's order methods. When the bit is set, OrderQuantity leaves HIDDEN out
// and OrderValue ignores the price parameters.
constexpr uint32_t kLotCcpRepoOrders = 0x100000;

using detail::IsNullCell;

// The first of the parameters present with a value; null when none.
rtl::Variant FirstGivenParam(table::TVyxParams* Params, std::initializer_list<const char*> Names) {
  // The order of the names is their priority: with both PRICE and LPRICE given, PRICE is returned
  // because its caller lists it first.
  for (const char* name : Names) {
    const rtl::Variant value = Params->Get(QString::fromLatin1(name));
    if (!value.IsNull() && !value.IsEmpty()) return value;
  }
  return rtl::Variant::Null();
}

QString LotText(TFixed Value) { return table::FixedToStrThousands(Value.Normalize(0), rtl::FormatSettings(), true); }

int AskWithTaskDialog(QWidget* Owner, const QString& Title, const QString& Text, bool& Checked) {
  return forms::TaskMessageDlgFor(Owner, Title, forms::mtWarning, {forms::mrYes, forms::mrNo}, 0, forms::mrNo, &Checked,
                                  Text);
}

}  // namespace

rtl::TDateTime FileBirthOrChange(const QString& FileName) {
  const QByteArray path = QFile::encodeName(FileName);
  struct statx info {};
  // A failed call gives 0, which DatePasses reads as no lower limit on the change date, so a
  // warning is then never held back by date.
  if (statx(AT_FDCWD, path.constData(), 0, STATX_MTIME | STATX_BTIME, &info) != 0) return 0;
  int64_t seconds = info.stx_mtime.tv_sec;
  // Not every file system keeps the birth time; the modification time serves alone then.
  if ((info.stx_mask & STATX_BTIME) != 0 && info.stx_btime.tv_sec > seconds) seconds = info.stx_btime.tv_sec;
  return rtl::FromQDateTime(QDateTime::fromSecsSinceEpoch(seconds));
}

TLotSizeHistory::TLotSizeHistory() {
  fMsgTitle = detail::ZynText(detail::kLotSizeChangeTitle);
  fMsgText = detail::ZynText(detail::kLotSizeChangeText);
  fMsgTextNA = detail::ZynText(detail::kLotSizeChangeTextNA);
}

// The table is dropped at once because it belongs to the former store. Clearing fInitialized makes
// the next Initialize look up the tables and all columns anew; the old column pointers are not
// used while fTable is null.
void TLotSizeHistory::Attach(connection::TIvraManager* Manager, table::TVyxStore* Store) {
  fManager = Manager;
  fStore = Store;
  fTable = nullptr;
  fInitialized = false;
}

marketdata::IIvraFacade* TLotSizeHistory::Facade() const {
  return fManager ? static_cast<marketdata::IIvraFacade*>(fManager) : marketdata::IvraFacade();
}

marketdata::TZarelIface* TLotSizeHistory::Market() const {
  marketdata::IIvraFacade* facade = Facade();
  return facade ? facade->Market() : nullptr;
}

void TLotSizeHistory::Initialize() {
  if (fInitialized) return;
  // Set before the lookups, so a store that lacks a table or column is not searched again for each
  // order. Only Attach allows another try.
  fInitialized = true;
  fTable = fStore ? fStore->Tables()->FindTable(QStringLiteral("SYS_LOTSIZEHIST")) : nullptr;
  table::TVyxTable* secs = fStore ? fStore->Tables()->FindTable(QStringLiteral("SECURITIES")) : nullptr;
  // fTable doubles as the switch of the whole check: if either table or a needed column is missing
  // it goes back to null, and CheckOrder then lets every order pass.
  if (!fTable || !secs) {
    fTable = nullptr;
    return;
  }
  table::TVyxTableColumnList* h = fTable->Columns();
  fHSecBoard = h->Find(QStringLiteral("SECBOARD"));
  fHSecCode = h->Find(QStringLiteral("SECCODE"));
  fHPrevLotSize = h->Find(QStringLiteral("PREVLOTSIZE"));
  fHChangeDate = h->Find(QStringLiteral("CHANGEDATE"));
  table::TVyxTableColumnList* s = secs->Columns();
  fSSecBoard = s->Find(QStringLiteral("SECBOARD"));
  fSSecCode = s->Find(QStringLiteral("SECCODE"));
  fSLotSize = s->Find(QStringLiteral("LOTSIZE_INT"));
  // LOTSIZE_INT is preferred and LOTSIZE serves where the table has no such column. CheckOrder
  // compares this lot with PREVLOTSIZE, and MessageText derives its divider from it.
  if (!fSLotSize) fSLotSize = s->Find(QStringLiteral("LOTSIZE"));
  fSPrevLotSize = s->Find(QStringLiteral("PREVLOTSIZE"));
  fSChangeDate = s->Find(QStringLiteral("LOTSIZECHANGEDATE"));
  if (!fSLotSize || !fSPrevLotSize || !fSChangeDate || !fHSecBoard || !fHSecCode || !fHPrevLotSize || !fHChangeDate ||
      !fSSecBoard || !fSSecCode) {
    fTable = nullptr;
    return;
  }
  // The acknowledgements of earlier sessions come back with the table.
  if (fManager) fManager->LoadTable(QStringLiteral("SYS_LOTSIZEHIST"), nullptr, true, {}, marketdata::tltLoad, 0);
  // Overwrites a date given earlier through SetStartDate, so a date of one's own has to be set
  // after the tables are bound, for instance after a call of Enabled().
  fStartDate = FileBirthOrChange(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                              : QStringLiteral("/proc/self/exe"));
}

// Counts in lots, since MessageText multiplies the result by the lot size. QUANTITY goes before
// LQTY, and the hidden part is added unless the board has the repo flag: QUANTITY 10 with HIDDEN 5
// gives 15, with the flag 10.
int64_t TLotSizeHistory::OrderQuantity(table::TVyxParams* Params, uint32_t Methods) const {
  int64_t quantity = 0;
  try {
    const rtl::Variant q = FirstGivenParam(Params, {"QUANTITY", "LQTY"});
    if (!q.IsNull()) quantity = q.ToInt64();
    if (!(Methods & kLotCcpRepoOrders)) {
      const rtl::Variant hidden = Params->Get(QStringLiteral("HIDDEN"));
      if (!hidden.IsNull() && !hidden.IsEmpty()) quantity += hidden.ToInt64();
    }
  } catch (const std::exception&) {
    // An unreadable quantity counts as none: no warning.
    return 0;
  }
  return quantity;
}

// Uses the first given price, or REPOORDERVALUE when there is no price or the board has the repo
// flag. Each way of having no value returns 0, which MessageText shows as not available, so a
// missing value never stops the warning itself.
double TLotSizeHistory::OrderValue(table::TVyxParams* Params, table::TVyxRecord* Security, int64_t Quantity,
                                   uint32_t Methods) const {
  try {
    const rtl::Variant given = (Methods & kLotCcpRepoOrders)
                                   ? rtl::Variant::Null()
                                   : FirstGivenParam(Params, {"PRICEHINT", "PRICE", "LPRICE"});
    if (!given.IsNull()) {
      marketdata::TZarelIface* market = Market();
      if (!market || !market->SecurityArithmetic()) return 0;
      double price = given.ToDouble();
      TVyxColumn* instrType = Security->Table()->Columns()->Find(QStringLiteral("INSTRTYPE"));
      // For instrument types starting with W the entered price is an addition to a base price. The
      // order's own BASEPRICE goes before the security's: a price of 0.5 on a base of 90 is valued
      // at 90.5.
      if (!IsNullCell(Security, instrType) && table::AsString(Security, instrType).startsWith(u'W')) {
        const rtl::Variant base = Params->Get(QStringLiteral("BASEPRICE"));
        if (!base.IsNull() && !base.IsEmpty())
          price += base.ToDouble();
        else
          price += table::AsDouble(Security, QStringLiteral("BASEPRICE"));
      }
      const rtl::Variant settleCode = Params->Get(QStringLiteral("SETTLECODE"));
      return market->SecurityArithmetic()->QuantityToValue(
          Security, Quantity, price, settleCode.IsNull() || settleCode.IsEmpty() ? QString() : settleCode.ToString(),
          marketdata::vcrIncludePrice, 0);
    }
    // A REPO order on a central-counterparty board, or an order without a
    // price, states its value itself when it has one.
    const rtl::Variant repoValue = Params->Get(QStringLiteral("REPOORDERVALUE"));
    return repoValue.IsNull() || repoValue.IsEmpty() ? 0 : repoValue.ToDouble();
  } catch (const std::exception&) {
    // A value that cannot be computed reads "n/a".
    return 0;
  }
}

// Holds back changes dated before the program file's own day. Whole days are compared, so a change
// on that very day passes: 45000.0 against a start of 45000.6 is 45000 against 45000. A change
// without a date passes too.
bool TLotSizeHistory::DatePasses(table::TVyxRecord* Security) const {
  if (fStartDate == 0 || Security->GetIsNullC(fSChangeDate)) return true;
  try {
    const double date = table::AsDate(Security, fSChangeDate);
    return std::floor(date) >= std::floor(fStartDate);
  } catch (const std::exception&) {
    // A date that cannot be read counts as too old, so the order goes on without a warning.
    return false;
  }
}

// Brings the previous integer lot to the scale of LotSize. With Lot 1000, LotSize 10, PrevLot 500
// and Quantity 3 the divider is 100, the old lot reads 5, the new one 10, and the order covers 30
// securities.
QString TLotSizeHistory::MessageText(rtl::TDateTime ChangeDate, int64_t PrevLot, int64_t Lot, table::TFixed LotSize,
                                     double Value, int64_t Quantity) const {
  // The divider is the integer lot over the fixed-point lot; a lot of 0 or a
  // divider that rounds to 0 leaves the old lot unknown rather than dividing by zero.
  QString oldLot = fMsgTextNA;
  if (!LotSize.IsZero()) {
    const int64_t divider = table::FixedDivideToInteger(TFixed(Lot), LotSize);
    if (divider > 0) oldLot = LotText(TFixed(PrevLot).DivideByInt(divider));
  }
  const QString valueText = Value > 0 ? marketdata::FormatDecimals(2, Value) : fMsgTextNA;
  return rtl::Format(fMsgText, rtl::DateToStr(ChangeDate), oldLot, LotText(LotSize), valueText,
                     LotText(TFixed(Quantity) * LotSize));
}

bool TLotSizeHistory::CheckOrder(QWidget* Owner, table::TVyxParams* Params) {
  Initialize();
  // A table that is set also proves that fStore is set, which the lookup of SECURITIES below
  // relies on.
  if (!fTable || !Params) return true;
  // A withdrawal of every board or security names none: nothing to warn of.
  const QString board = rtl::VarToStr(Params->Get(QStringLiteral("SECBOARD")));
  const QString code = rtl::VarToStr(Params->Get(QStringLiteral("SECCODE")));
  table::TVyxTable* secs = fStore->Tables()->FindTable(QStringLiteral("SECURITIES"));
  TVyxRecord* security = secs ? secs->Records()->Find({board, code}) : nullptr;
  if (!security) return true;
  marketdata::TZarelIface* market = Market();
  uint32_t methods = 0;
  if (market && market->SecurityArithmetic()) methods = market->SecurityArithmetic()->GetBoardOrderMethods(board, 0);
  const int64_t quantity = OrderQuantity(Params, methods);
  // Also the way out for an unreadable quantity, which OrderQuantity returns as 0.
  if (quantity < 1) return true;

  if (IsNullCell(security, fSPrevLotSize)) return true;
  const int64_t prev = table::AsInt64(security, fSPrevLotSize);
  const int64_t lot = table::AsInt64(security, fSLotSize);
  // Equal lots mean there is no change to report, whatever the date says.
  if (prev == lot || !DatePasses(security)) return true;
  const bool dated = !security->GetIsNullC(fSChangeDate);
  const rtl::TDateTime date = dated ? table::AsDate(security, fSChangeDate) : 0;

  // An earlier acknowledgement silences only the very same change: both the previous lot and the
  // date must match, and a missing date matches only a missing date. If 100 was acknowledged and
  // the previous lot is now 10, the user is asked again.
  TVyxRecord* acknowledged = fTable->Records()->Find({board, code});
  if (acknowledged && !IsNullCell(acknowledged, fHPrevLotSize) && table::AsInt64(acknowledged, fHPrevLotSize) == prev &&
      acknowledged->GetIsNullC(fHChangeDate) == !dated && (!dated || table::AsDate(acknowledged, fHChangeDate) == date))
    return true;

  // Without market data the integer lot stands in for the fixed-point one. The divider in
  // MessageText is then 1 and the previous lot is shown unscaled.
  const TFixed lotSize = market && market->Securities() && market->Securities()->Exists()
                             ? market->Securities()->LotSize(security)
                             : TFixed(lot);
  const QString text = MessageText(date, prev, lot, lotSize, OrderValue(Params, security, quantity, methods), quantity);
  bool checked = false;
  const int result =
      fQuestion ? fQuestion(Owner, fMsgTitle, text, checked) : AskWithTaskDialog(Owner, fMsgTitle, text, checked);
  // Only Yes lets the order go on; any other result, such as a dialog closed without an answer,
  // holds it back.
  const bool answer = result == forms::mrYes;

  // The change is acknowledged by the box, whatever the answer to this order.
  if (checked) {
    // An undated change is stored with a null date, because the comparison above expects null on
    // both sides.
    const rtl::Variant dateValue = dated ? rtl::Variant::FromDate(date) : rtl::Variant::Null();
    if (acknowledged) {
      acknowledged->Edit();
      acknowledged->SetDataC(fHPrevLotSize, rtl::Variant(prev));
      acknowledged->SetDataC(fHChangeDate, dateValue);
      acknowledged->Post();
    } else {
      // The cells are filled before the row is moved into the table's records; row must not be
      // used after that.
      table::VyxPtr<TVyxRecord> row(fTable->NewRow(true));
      row->SetDataC(fHSecBoard, rtl::Variant(board));
      row->SetDataC(fHSecCode, rtl::Variant(code));
      row->SetDataC(fHPrevLotSize, rtl::Variant(prev));
      row->SetDataC(fHChangeDate, dateValue);
      fTable->Records()->Add(std::move(row));
    }
    // Needed for the edited row as well as for the new one, so it stands after both branches.
    fTable->SetModified(true);
  }
  return answer;
}

TLotSizeHistory& LotSizeHistory() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::unique_ptr<TLotSizeHistory> history = std::make_unique<TLotSizeHistory>();
  return *history;
}

}  // namespace transactions
