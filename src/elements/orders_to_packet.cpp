/*
 * Works out, for each selected order, the quantity, hidden part and order value its packet row
 * gets, and whether an order without a quantity is stored at all. The dialog builds the rules anew
 * in DisplayParams, the check box sets their mode, and the RecordNumber, GatherParams and
 * IsPrimarySecurity overrides then question them about CurrentRecord; while there are no rules,
 * the base dialog's answers stand. The tick outlives the dialog in a variable of the process. The
 * packet page at the end looks up its columns in SetupGrid, decides per import file whether broker
 * references need dividing, and then divides them row by row.
 */
#include "elements/orders_to_packet.h"

#include <algorithm>

#include <QCheckBox>
#include <QVBoxLayout>

#include "connection/session/facade.h"
#include "elements/frame_helpers.h"
#include "forms/base_form.h"
#include "transactions/main_window.h"
#include "marketdata/import/text_import.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace elements {

namespace {

// Board order methods this store looks at.
constexpr uint32_t kMethodLimitedBalance = 0x4;
constexpr uint32_t kMethodPlacement = 0x400;
constexpr uint32_t kMethodAddIceberg = 0x100000;
constexpr uint32_t kMethodKeepEmpty = 0x2000000;
constexpr uint32_t kMethodQuotes = 0x8000000;
constexpr uint32_t kMethodKeepEmptyC = 0x8;

// Shared by all instances without a lock, which is enough because only the user-interface thread
// uses it. It starts unticked in each run.
bool gRememberedBalance = false;

bool NullOrderCell(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// A null or empty cell counts as 0. Callers pass only columns they know to exist.
int64_t OrderInt(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  const rtl::Variant value = Row->GetDataC(Column);
  return NullOrderCell(value) ? 0 : value.ToInt64();
}

// A table without the column answers false, so optional columns need no test by the caller. Blanks
// around the letter are ignored.
bool OrderIs(table::TVyxRecord* Row, table::TVyxColumn* Column, QStringView Letter) {
  return Column && RowText(Row, Column).trimmed() == Letter;
}

}  // namespace

TStoreOrdersRules::TStoreOrdersRules(table::TVyxTable* Orders, uint32_t OrderMethods,
                                     table::TVyxMarketTypes MarketTypes)
    : fOrderMethods(OrderMethods), fMarketTypes(MarketTypes) {
  table::TVyxTableColumnList* columns = Orders->Columns();
  // LQTY wins when the table has both names. cInitial is never null after construction and is used
  // untested below, whereas the columns fetched with Find alone may be null.
  cInitial = columns->Find(QStringLiteral("LQTY"));
  if (!cInitial) cInitial = columns->GetName(QStringLiteral("QUANTITY"));
  cHidden = columns->Find(QStringLiteral("HIDDEN"));
  cBalance = columns->Find(QStringLiteral("BALANCE"));
  cRepoFlag = columns->Find(QStringLiteral("REPOFLAG"));
  cRepoValueBalance = columns->Find(QStringLiteral("REPOVALUEBALANCE"));
  cValueEntryType = columns->Find(QStringLiteral("VALUEENTRYTYPE"));
  cNegDealEntry = columns->Find(QStringLiteral("NEGDEALENTRY"));
  cStatus = columns->Find(QStringLiteral("STATUS"));
}

// Futures and commodity markets pass whatever the order methods are. Elsewhere any of the three
// restricting bits refuses, unless the quotes bit is set too: 0x400 alone gives false, 0x8000400
// gives true, and 0 gives true.
bool TStoreOrdersRules::CanUseBalance(table::TVyxTable* PacketTable) const {
  if (!cBalance || !PacketTable || !PacketTable->Columns()->Find(cInitial->Name())) return false;
  return fMarketTypes.Contains(table::mktFO) || fMarketTypes.Contains(table::mktCommodity) ||
         (fOrderMethods & (kMethodLimitedBalance | kMethodPlacement | kMethodKeepEmpty)) == 0 ||
         (fOrderMethods & kMethodQuotes) != 0;
}

table::TVyxColumn* TStoreOrdersRules::QuantityColumn() const {
  return fMode == qmBalance ? cBalance : cInitial;
}

// With a hidden column, balance mode stores no more than the initial quantity: initial 100 and
// balance 250 give 100, and GatherParams passes on the other 150 as hidden. In quantity mode the
// iceberg bit adds the hidden part, so 100 with 400 hidden gives 500. Without a hidden column the
// cell's number is used as it is.
int64_t TStoreOrdersRules::RecordNumber(table::TVyxRecord* Order) const {
  table::TVyxColumn* column = QuantityColumn();
  int64_t quantity = column ? OrderInt(Order, column) : 0;
  if (!cHidden) return quantity;
  if (fMode == qmBalance) return std::min(quantity, OrderInt(Order, cInitial));
  if (fOrderMethods & kMethodAddIceberg) quantity += OrderInt(Order, cHidden);
  return quantity;
}

void TStoreOrdersRules::GatherParams(table::TVyxRecord* Order, table::TVyxParams* Params) const {
  if (cHidden) {
    if (fMode == qmQuantity) {
      Params->Put(QStringLiteral("HIDDEN"), Order->GetDataC(cHidden));
    } else if (cBalance) {
      const int64_t initial = OrderInt(Order, cInitial);
      const int64_t balance = OrderInt(Order, cBalance);
      // Must agree with the minimum taken in RecordNumber, so that number and hidden part add up
      // to the balance. With initial 100 and balance 60 the number is 60 and no HIDDEN is put
      // here.
      if (initial < balance) Params->Put(QStringLiteral("HIDDEN"), rtl::Variant(balance - initial));
    }
  }
  // Only an ORDERVALUE that is already among the parameters is replaced, never added, so the base
  // dialog has to gather first.
  if (cRepoFlag && cRepoValueBalance && fMode == qmBalance && OrderIs(Order, cRepoFlag, u"R"))
    if (table::TVyxParam* value = Params->Find(QStringLiteral("ORDERVALUE")))
      value->SetValue(Order->GetDataC(cRepoValueBalance));
}

// One true condition is enough. The 0x8 bit counts only together with SecurityIsC, while the
// 0x2000000 bit counts for any security.
bool TStoreOrdersRules::KeepsEmptyOrder(table::TVyxRecord* Order, bool BaseAllows, bool SecurityIsC) const {
  return BaseAllows || OrderIs(Order, cStatus, u"T") || OrderIs(Order, cValueEntryType, u"V") ||
         (fOrderMethods & kMethodKeepEmpty) != 0 || ((fOrderMethods & kMethodKeepEmptyC) != 0 && SecurityIsC) ||
         OrderIs(Order, cNegDealEntry, u"V");
}

bool TStoreOrdersRules::RememberedBalance() { return gRememberedBalance; }

void TStoreOrdersRules::SetRememberedBalance(bool Value) { gRememberedBalance = Value; }

void TStoreOrdersRules::RememberOnClose(bool Checked, bool BoxEnabled, int ModalResult) {
  // DisplayParams unticks a box it disables; keeping that state would wipe out the user's last
  // real choice.
  if (!BoxEnabled) return;
  switch (ModalResult) {
    case forms::mrNone:
    case forms::mrCancel:
    case forms::mrAbort:
    case forms::mrNo:
      return;
    default:
      gRememberedBalance = Checked;
  }
}

// ---- TdlgStoreOrdersToPacket ----

TdlgStoreOrdersToPacket::TdlgStoreOrdersToPacket(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseAcceptPacket(Args) {
  setObjectName(QStringLiteral("dlgStoreOrdersToPacket"));
  SetCaption(QStringLiteral("Save Orders to Packet"));
  // The designed hint says "ara" for the plural; the user reads "are".
  SetHintTexts(QString::fromUtf8(
      "There %[is %s order;are %s orders] selected for \"%s\" on \"%s\" board in \"%s\" table to be saved to order "
      "packet.|There %[is %s order;are %s orders] selected in \"%s\" table to be saved to order packet."));
  cbUseBalance = new QCheckBox(QStringLiteral("Use Balance instead of Quantity"), this);
  cbUseBalance->setObjectName(QStringLiteral("cbUseBalance"));
  ContentLayout()->addWidget(cbUseBalance);
  // Qt emits clicked for user action but not for setChecked, so code that sets the tick must call
  // cbUseBalanceClick itself.
  connect(cbUseBalance, &QCheckBox::clicked, this, [this] { cbUseBalanceClick(); });
}

TdlgStoreOrdersToPacket::~TdlgStoreOrdersToPacket() = default;

void TdlgStoreOrdersToPacket::FormCreate() {
  TdlgBaseAcceptPacket::FormCreate();
  SetAcceptMode(transactions::amStoreOwn);
  if (MarketType() == table::mktDeposits) SetHelpContext(20590);
}

void TdlgStoreOrdersToPacket::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseAcceptPacket::DisplayParams(Params);
  cbUseBalance->setChecked(TStoreOrdersRules::RememberedBalance());
  if (!Table()) {
    cbUseBalance->setChecked(false);
    cbUseBalance->setEnabled(false);
    return;
  }
  // Rebuilt on each display because the rules hold column pointers of the current table. Without a
  // manager the market types are empty and the order methods alone decide about the balance.
  fRules = std::make_unique<TStoreOrdersRules>(Table(), OrderMethods(),
                                               Manager() ? Manager()->MarketType() : table::TVyxMarketTypes());
  if (!fRules->CanUseBalance(PacketTable())) {
    cbUseBalance->setChecked(false);
    cbUseBalance->setEnabled(false);
  } else {
    cbUseBalance->setEnabled(true);
  }
  // New rules start in quantity mode; this brings them and QuantityColumn in line with the tick
  // set above.
  cbUseBalanceClick();
}

void TdlgStoreOrdersToPacket::cbUseBalanceClick() {
  if (!fRules) return;
  fRules->SetMode(cbUseBalance->isChecked() ? qmBalance : qmQuantity);
  QuantityColumn = fRules->QuantityColumn();
}

void TdlgStoreOrdersToPacket::GatherParams(table::TVyxParams* Params) {
  TdlgBaseAcceptPacket::GatherParams(Params);
  if (fRules) fRules->GatherParams(CurrentRecord, Params);
}

// Once rules exist, their number replaces the one the base has worked out.
void TdlgStoreOrdersToPacket::RecordNumber(int64_t& Quantity) {
  TdlgBaseAcceptPacket::RecordNumber(Quantity);
  if (fRules) Quantity = fRules->RecordNumber(CurrentRecord);
}

// The answer decides whether an order with a quantity below 1 is kept. Without a main window the
// security counts as not being of type "C".
bool TdlgStoreOrdersToPacket::IsPrimarySecurity() {
  const bool base = TdlgBaseAcceptPacket::IsPrimarySecurity();
  if (!fRules) return base;
  transactions::ITransactionMainWindow* host = transactions::TransactionMainWindow();
  const bool securityIsC = host && host->GetInstrumentType(CurrentRecord) == u'C';
  return fRules->KeepsEmptyOrder(CurrentRecord, base, securityIsC);
}

// ModalResult() is read after the base has handled the close, and it, not Result, decides whether
// the tick is remembered.
void TdlgStoreOrdersToPacket::done(int Result) {
  TdlgBaseAcceptPacket::done(Result);
  TStoreOrdersRules::RememberOnClose(cbUseBalance->isChecked(), cbUseBalance->isEnabled(), ModalResult());
}

void RegisterStoreOrdersDialog() {
  // The initialiser of a local static runs once, so later calls register nothing. The cast to void
  // only quiets the unused-variable warning.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgStoreOrdersToPacket>(QString::fromLatin1(TdlgStoreOrdersToPacket::kClassName));
    return true;
  }();
  (void)registered;
}

// Only the first slash divides; later ones stay in the reference. Text without a slash is taken
// wholly as a code, cut to 12 characters, and the reference is emptied.
void SplitClientBrokerRef(const QString& Text, QString& ClientCode, QString& BrokerRef) {
  const qsizetype slash = Text.indexOf(u'/');
  if (slash < 0) {
    ClientCode = Text.left(12);
    BrokerRef.clear();
    return;
  }
  ClientCode = Text.left(std::min<qsizetype>(slash, 12));
  // The reference starts after the slash even when the code was cut. A code of 12 characters
  // leaves 19 - 12 = 7 for it, one of 6 leaves 13, and one of 5 or fewer leaves the full 14.
  BrokerRef = Text.mid(slash + 1, std::min<qsizetype>(14, 19 - ClientCode.size()));
}

void TfrmClientCodeOrderPacket::SetupGrid(table::TVyxTable* aTable) {
  TfrmBaseOrderPacket::SetupGrid(aTable);
  table::TVyxTableColumnList* columns = aTable->Columns();
  cClientCode = columns->Find(QStringLiteral("CLIENTCODE"));
  cBrokerRef = columns->Find(QStringLiteral("BROKERREF"));
  cCpClientCode = columns->Find(QStringLiteral("CPCLIENTCODE"));
  cCpBrokerRef = columns->Find(QStringLiteral("CPBROKERREF"));
}

void TfrmClientCodeOrderPacket::RecordToParams(table::TVyxParams* Params, table::TVyxRecord* Row) {
  TfrmBaseOrderPacket::RecordToParams(Params, Row);
  // An empty client code is a value the dialog must see, not a missing field.
  for (table::TVyxColumn* column : {cClientCode, cCpClientCode})
    if (column && NullOrderCell(Row->GetDataC(column))) Params->Put(column->Name(), QString());
}

// Both flags are set afresh for each file, and CheckImportRecord relies on them. A flag is true
// only if the table has both columns of the pair, so the split needs no null test. Header names
// match in any letter case.
void TfrmClientCodeOrderPacket::CheckImportColumns(const marketdata::TImportHeader& Columns) {
  TfrmBaseOrderPacket::CheckImportColumns(Columns);
  auto inFile = [&Columns](const char* Name) {
    return std::any_of(Columns.begin(), Columns.end(), [Name](const marketdata::TImportHeaderEntry& Entry) {
      return Entry.Name.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
    });
  };
  fSplitBrokerRef = cClientCode && cBrokerRef && !inFile("CLIENTCODE");
  fSplitCpBrokerRef = cCpClientCode && cCpBrokerRef && !inFile("CPCLIENTCODE");
}

// The reference cell is read before either cell is written, since its text supplies both:
// "ABC/REF1" becomes code "ABC" and reference "REF1". The counterparty's pair is divided
// independently of the first.
void TfrmClientCodeOrderPacket::CheckImportRecord(table::TVyxRecord* Row) {
  TfrmBaseOrderPacket::CheckImportRecord(Row);
  auto split = [Row](table::TVyxColumn* Code, table::TVyxColumn* Ref) {
    QString code, ref;
    SplitClientBrokerRef(RowText(Row, Ref), code, ref);
    Row->SetDataC(Code, code);
    Row->SetDataC(Ref, ref);
  };
  if (fSplitBrokerRef) split(cClientCode, cBrokerRef);
  if (fSplitCpBrokerRef) split(cCpClientCode, cCpBrokerRef);
}

}  // namespace elements
