/*
 * Builds rows of an order packet from rows selected in another table, and drives a firm-limit
 * dialog and two packet pages. The accept dialog needs its packet and selection set before its
 * parameters are displayed, since that step finds the source table, sorts the identifiers and
 * reads the board. Both save buttons then check the entered input and the selection before
 * BuildRows runs. CurrentRecord carries the row in hand between that loop and the hooks, and is
 * null outside it. The packet pages adjust or reject rows as they arrive, and the limit pages
 * share one remembered sort order.
 */
#include "elements/packet_frames.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "connection/session/status_line.h"
#include "controls/actions/context_action.h"
#include "controls/edit/file_dialogs.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/account_frames.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "elements/time_frames.h"
#include "forms/application.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/tables/param_refs.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/import/text_import.h"
#include "rtl/format.h"
#include "rtl/number_format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/main_window.h"
#include "transactions/packet_texts.h"

namespace elements {

namespace {

// CheckImportRecord fills in a default where this holds, so a flag that already has a value, such
// as "N", is kept.
bool NullLimitCell(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// Shared by every firm-limit page of the run, as the user expects the order
// he chose to survive closing the packet dialog.
QString& SetLimit1SortOrder() {
  // A function-local static is built on first use and lives until the program ends, so it outlasts
  // the pages. The reference lets callers assign to it or clear it in place.
  static QString order;
  return order;
}

// Board order methods the accept dialogs look at.
constexpr uint32_t kAcceptMethodPlacement = 0x400;
// Unlike the placement bit, which is tested in what the board reports, this one is added by
// LoadPacketTable itself when the source table is QUOTES.
constexpr uint32_t kAcceptMethodQuotes = 0x8000000;

// The bar separates the single-security text from the general one. The first takes count,
// security, board and table in that order, the second takes count and table. LoadPacketTable must
// pass its arguments in the same order.
constexpr const char* kDesignedHint =
    "%s %[order;orders] for \"%s\" on \"%s\" board in \"%s\" table has been selected to create accept order "
    "packet.|%s %[order;orders] in \"%s\" table has been selected to create accept order packet.";

QString Const(const char* Key) { return foundation::ConstText(QLatin1String(Key)); }

// The count, pluralised and filled into Text.
QString CountText(const char* Key, int Count) {
  // The plural form is chosen first, while the placeholder is still in the text; only then is the
  // number filled in.
  return rtl::Format(foundation::Pluralize(Const(Key), Count), Count);
}

// A lookup key's looked-up text, else the cell's own text.
QString ShownText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  if (!Row || !Column) return QString();
  if (Column->IsLookupKey()) {
    // The cell holds the key, and the lookup gives the text that goes with it. A key with no text
    // falls through to the cell's own text, so the hint still shows something.
    const rtl::Variant text = Column->LookupValue(Row->GetDataC(Column));
    if (!IsBlank(text)) return text.ToString();
  }
  return RowText(Row, Column);
}

// The packet rows written to a file: exactly those the dialog added, in the
// packet file's own format.
class TAddedRowsExporter : public transactions::TPacketExporter {
public:
  // The rows are copied into a hash set, so the exporter does not depend on the caller's vector
  // and each row is tested without a search through the list.
  TAddedRowsExporter(table::TVyxView* View, const QStringList& Columns, transactions::TPacketFileFilter Filter,
                     const std::vector<table::TVyxRecord*>& Rows)
      : TPacketExporter(View, Columns, Filter), fRows(Rows.begin(), Rows.end()) {}

protected:
  // Row is an index into the source view's records, not a row identifier. The membership test
  // comes first, and the base's own filter can still turn down a row that passes it.
  bool AcceptRecord(int Row) override {
    return fRows.count(Source()->Records()->GetItem(Row)) != 0 && TPacketExporter::AcceptRecord(Row);
  }

private:
  std::unordered_set<table::TVyxRecord*> fRows;
};

}  // namespace

// ---- TdlgBaseAcceptPacket ----

TdlgBaseAcceptPacket::TdlgBaseAcceptPacket(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args), SaveDialog(std::make_unique<controls::TZarelSaveDialog>()) {
  setObjectName(QStringLiteral("dlgBaseAcceptPacket"));
  SetCaption(QStringLiteral("Create Accept Order Packet"));
  Ok()->setText(QStringLiteral("Save to Packet"));
  SaveToFile = new QPushButton(QStringLiteral("Save to File..."), this);
  SaveToFile->setObjectName(QStringLiteral("SaveToFile"));
  SaveToFile->setAutoDefault(false);
  HintMessage = new QLabel(this);
  HintMessage->setObjectName(QStringLiteral("HintMessage"));
  HintMessage->setWordWrap(true);
  HintMessage->setMinimumWidth(360);
  // The label stays hidden here; BuildRows takes its text as the caption of the status line's
  // progress.
  ProgressLabel = new QLabel(QStringLiteral("Creating order packet..."), this);
  ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  ProgressLabel->hide();
  // This label is hidden too and serves as a holder for the text that LoadPacketTable copies into
  // HintMessage when there is no source table.
  NoOrdersHint = new QLabel(QStringLiteral("No orders has been selected yet."), this);
  NoOrdersHint->setObjectName(QStringLiteral("NoOrdersHint"));
  NoOrdersHint->hide();
  SetHintTexts(QString::fromUtf8(kDesignedHint));

  fContent = new QVBoxLayout;
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SaveToFile);
  buttons->addStretch();
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(HintMessage);
  layout->addWidget(ProgressLabel);
  layout->addLayout(fContent);
  layout->addStretch();
  layout->addLayout(buttons);

  // OK saves into the packet instead of submitting a transaction.
  disconnect(Ok(), &QPushButton::clicked, this, nullptr);
  // The connection has to follow the disconnect above: that call drops every link from this signal
  // to the dialog, so it would remove this handler as well if the order were reversed.
  connect(Ok(), &QPushButton::clicked, this, [this] { forms::Reported([this] { OkClick(); }); });
  connect(SaveToFile, &QPushButton::clicked, this, [this] { forms::Reported([this] { SaveToFileClick(); }); });
}

TdlgBaseAcceptPacket::~TdlgBaseAcceptPacket() = default;

void TdlgBaseAcceptPacket::FormCreate() {
  TdlgBaseHB::FormCreate();
  // The caption is set again after the base's step, so it holds whatever text that step gives the
  // button.
  Ok()->setText(QStringLiteral("Save to Packet"));
}

void TdlgBaseAcceptPacket::SetHintTexts(const QString& Designed) {
  // The first section ends at the first bar and the second takes all the rest, later bars
  // included: "A|B|C" gives "A" and "B|C". A text without a bar leaves the second hint empty.
  sSingleSecHint = Designed.section(u'|', 0, 0);
  sMultiSecHint = Designed.section(u'|', 1);
}

// A null packet also clears the packet table, and both save buttons then return without building
// anything. With no session manager the table is looked up in the store by name, and its rows are
// not loaded from the cache.
void TdlgBaseAcceptPacket::SetOrderPacket(transactions::TOrderPacket* Value) {
  fOrderPacket = Value;
  fPacketTable = nullptr;
  if (!Value) return;
  if (Manager()) {
    fPacketTable = Manager()->NeedVyxTable(Value->TableName());
    Manager()->LoadTableFromCache(fPacketTable);
  } else {
    fPacketTable = Store()->Tables()->FindTable(Value->TableName());
  }
}

void TdlgBaseAcceptPacket::DisplayParams(table::TVyxParams* Params) {
  // The source table, board and order methods are settled first, so they are in place when the
  // base displays the parameters.
  LoadPacketTable(Params);
  TdlgBaseHB::DisplayParams(Params);
}

void TdlgBaseAcceptPacket::LoadPacketTable(table::TVyxParams* Params) {
  const QString tableId = Params ? ParamText(Params, QStringLiteral("$TableId")) : QString();
  // Without a table identifier fTable is left as it was. On a first call that is null, which makes
  // both save buttons return early.
  if (tableId.isEmpty()) {
    HintMessage->setText(NoOrdersHint->text());
    return;
  }
  // The session manager is asked first; the store is the fallback, both when there is no manager
  // and when the manager does not know the table.
  fTable = Manager() ? Manager()->FindVyxTable(tableId) : Store()->Tables()->FindTable(tableId);
  if (!fTable) fTable = Store()->Tables()->FindTable(tableId);
  VYX_ASSERT(fTable != nullptr, "The table of the selected orders is not in the store");
  table::TVyxTableColumnList* columns = fTable->Columns();
  // This column may be missing: RecordNumber then reports a quantity of 0.
  QuantityColumn = columns->Find(QStringLiteral("QUANTITY"));
  StatusColumn = columns->GetName(QStringLiteral("STATUS"));
  // The name must have been set through SetRecNoColumnName before the parameters are displayed;
  // otherwise the default DEALNO is used.
  cOrderNo = columns->GetName(fRecNoColumn);
  QuoteMode = fTable->Name().compare(QLatin1String("QUOTES"), Qt::CaseInsensitive) == 0;
  // From here on the rows are checked and built in ascending identifier order, not in the order
  // they were picked: 42, 7, 19 becomes 7, 19, 42.
  std::sort(fDeals.begin(), fDeals.end());

  marketdata::TZarelIface* market = Market();
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  QString boardText, secText;
  // The first identifier that still has a row speaks for the whole selection, and the loop stops
  // there. If 7 has vanished from 7, 19, 42, row 19 supplies the board, the order methods and the
  // security text.
  for (uint32_t id : fDeals) {
    table::TVyxRecord* row = fTable->Records()->FindRowID(id);
    if (!row) continue;
    table::TVyxColumn* board = columns->Find(QStringLiteral("SECBOARD"));
    fBoardId = RowText(row, board).trimmed();
    boardText = ShownText(row, board);
    // Without security arithmetic or with a blank board the mask is 0, so the placement bit tests
    // false later.
    fOrderMethods = math && !fBoardId.isEmpty() ? math->GetBoardOrderMethods(fBoardId, 0) : 0;
    if (QuoteMode) fOrderMethods |= kAcceptMethodQuotes;
    if (fSingleSecMode && math) fSingleSecRow = math->FindSecurity(row);
    secText = ShownText(row, columns->Find(QStringLiteral("SECCODE")));
    break;
  }

  // This counts the selected identifiers, so rows that have vanished since the selection are
  // included.
  const int count = int(fDeals.size());
  const QString countText = rtl::FormatFloat(QStringLiteral("#,##0"), count);
  const QString tableName = ParamText(Params, QStringLiteral("$TableName"));
  // Single-security mode alone is not enough: when the security was not found, the general hint is
  // used.
  if (fSingleSecMode && fSingleSecRow)
    HintMessage->setText(rtl::Format(foundation::Pluralize(sSingleSecHint, count), countText, secText, boardText,
                                     tableName));
  else
    HintMessage->setText(rtl::Format(foundation::Pluralize(sMultiSecHint, count), countText, tableName));

  // In accept mode the board's own row is searched for by its trimmed identifier, and BoardChanged
  // is told of the first match. If the table, its column or the row is missing, no call is made.
  if (fAcceptMode == transactions::amAccept && !fBoardId.isEmpty())
    if (table::TVyxTable* boards = Store()->Tables()->FindTable(QStringLiteral("BOARDS")))
      if (table::TVyxColumn* id = boards->Columns()->Find(QStringLiteral("BOARDID")))
        for (int i = 0; i < boards->Records()->Count(); ++i)
          if (table::TVyxRecord* row = boards->Records()->GetRecord(i); RowText(row, id).trimmed() == fBoardId) {
            BoardChanged(row);
            break;
          }
}

void TdlgBaseAcceptPacket::GatherParams(table::TVyxParams* Params) {
  // BuildRows sets CurrentRecord before it gathers, so a call from anywhere else must set it
  // first.
  VYX_ASSERT(CurrentRecord != nullptr, "The packet row's parameters are gathered for a current order");
  TdlgBaseHB::GatherParams(Params);
}

void TdlgBaseAcceptPacket::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  // The base has just decided whether OK is enabled, and the file button copies that state, so
  // this must come after the base call.
  SaveToFile->setEnabled(Ok()->isEnabled());
}

void TdlgBaseAcceptPacket::RecordNumber(int64_t& Quantity) {
  VYX_ASSERT(CurrentRecord != nullptr, "The quantity is asked of a current order");
  const rtl::Variant value = QuantityColumn ? CurrentRecord->GetDataC(QuantityColumn) : rtl::Variant::Null();
  // A missing column and a blank cell both become 0, which the callers treat the same as a
  // negative value: below 1 means no quantity.
  Quantity = IsBlank(value) ? 0 : value.ToInt64();
}

bool TdlgBaseAcceptPacket::IsPrimarySecurity() {
  VYX_ASSERT(CurrentRecord != nullptr, "The placement is asked of a current order");
  const table::TVyxMarketTypes markets = Manager() ? Manager()->MarketType() : table::TVyxMarketTypes();
  // On the equities market the answer needs both the board's placement bit and instrument type
  // 'Z'. A mask of 0x8000400 has the bit, since its AND with 0x400 is not zero. The mask comes
  // from the first row found, while the type is asked for each current row. Without a manager the
  // market set is empty and this branch is passed over.
  if (markets.Contains(table::mktEquities)) {
    transactions::ITransactionMainWindow* host = transactions::TransactionMainWindow();
    return (fOrderMethods & kAcceptMethodPlacement) != 0 && host && host->GetInstrumentType(CurrentRecord) == u'Z';
  }
  // On the other markets an order without a quantity can count only when own orders are being
  // stored; accepting an incoming one always needs a quantity.
  if (fAcceptMode != transactions::amStoreOwn) return false;
  marketdata::TZarelIface* market = Market();
  return market && market->SecurityArithmetic() && market->SecurityArithmetic()->IsPrimarySec(CurrentRecord);
}

int TdlgBaseAcceptPacket::AddRecord(table::TVyxParams* Params, table::TVyxRecord* Row) {
  // The smart pointer owns the new row until it is moved into the table's records, so a failure
  // while the parameters are stored does not leak it.
  table::VyxPtr<table::TVyxRecord> added(fPacketTable->NewRow(true));
  if (Row) added->SetDecimals(Row->Decimals());
  foundation::StoreParamsInRecord(Params, added.get(), false);
  fPacketTable->Records()->Add(std::move(added));
  // BuildRows ignores this number and compares the table before and after instead, so an override
  // that adds two rows or none is still counted correctly.
  return 1;
}

bool TdlgBaseAcceptPacket::IsActiveRow(table::TVyxRecord* Row) const {
  const QString status = RowText(Row, StatusColumn).trimmed();
  // The comparison is exact in case, and any other status, a blank one included, makes the row
  // inactive.
  return status == u"E" || status == u"O" || status == u"T";
}

bool TdlgBaseAcceptPacket::CheckSelection() {
  PacketLoaded();
  // The guard clears CurrentRecord on each way out, including the early return on Cancel and an
  // exception, so no stale row is left for the hooks.
  rtl::ScopeGuard noCurrent([this] { CurrentRecord = nullptr; });
  int candidates = 0;
  int bad = 0;
  for (uint32_t id : fDeals) {
    CurrentRecord = fTable ? fTable->Records()->FindRowID(id) : nullptr;
    const bool inactive = CurrentRecord && fAcceptMode == transactions::amAccept && !IsActiveRow(CurrentRecord);
    // A vanished row brings the warning in either mode, while the status matters only in accept
    // mode. The answer not to be asked again is kept in the dialog, so it also holds for later
    // attempts.
    if (!fDontAskAgain && (!CurrentRecord || inactive)) {
      // A vanished row has no number of its own left: its identifier stands in.
      const QString number = CurrentRecord ? RowText(CurrentRecord, cOrderNo).trimmed() : QString::number(id);
      bool dontAsk = false;
      const int answer =
          forms::TaskMessageDlgFor(this, rtl::Format(Const("AcceptOrderMissW"), number), forms::mtWarning,
                                   {forms::mrIgnore, forms::mrCancel}, 0, forms::mrIgnore, &dontAsk,
                                   Const("AcceptOrderMissT"));
      fDontAskAgain = dontAsk;
      if (answer != forms::mrIgnore) return false;
    }
    if (!CurrentRecord || !AcceptRecord(CurrentRecord)) continue;
    ++candidates;
    int64_t quantity = 0;
    RecordNumber(quantity);
    // Rows in primary placement are not counted as bad, which matches the test BuildRows uses to
    // skip rows.
    if (quantity < 1 && !IsPrimarySecurity()) ++bad;
  }
  if (bad == 0) return true;
  const QString text =
      CountText(fAcceptMode == transactions::amAccept ? "AcceptOrderBadQtyW" : "SaveToOrderBadQtyW", bad);
  // With quantities 100, 0 and 0 outside primary placement there are 3 candidates and 2 bad ones,
  // so the user may go on with the rest. If all three were 0, nothing would be left to build and
  // the check would fail with the message below.
  if (bad < candidates) {
    // When this flag is set, the rows without a quantity are dropped without a question; BuildRows
    // skips them by its own test.
    if (IgnoreEmptyOrders) return true;
    return forms::TaskMessageDlgFor(this, Const("AcceptOrderBadQtyT"), forms::mtWarning,
                                    {forms::mrYes, forms::mrCancel}, 0, forms::mrYes, nullptr,
                                    text) == forms::mrYes;
  }
  forms::TaskMessageDlgFor(this, Const("AcceptNoOrder"), forms::mtWarning, {forms::mrClose}, 0, forms::mrClose,
                           nullptr, text);
  return false;
}

std::unordered_set<table::TVyxRecord*> TdlgBaseAcceptPacket::PacketRows() const {
  std::unordered_set<table::TVyxRecord*> rows;
  // These are bare pointers used for comparison, so the set is valid only as a snapshot and does
  // not keep the rows alive.
  for (int i = 0; i < fPacketTable->Records()->Count(); ++i) rows.insert(fPacketTable->Records()->GetRecord(i));
  return rows;
}

std::vector<table::TVyxRecord*> TdlgBaseAcceptPacket::RowsAddedSince(
    const std::unordered_set<table::TVyxRecord*>& Former) const {
  // Known by identity, not by position: the packet's records need not keep
  // the new rows behind the old ones.
  std::vector<table::TVyxRecord*> added;
  for (int i = 0; i < fPacketTable->Records()->Count(); ++i)
    if (table::TVyxRecord* row = fPacketTable->Records()->GetRecord(i); !Former.count(row)) added.push_back(row);
  // The rows come in the order in which the packet table holds them.
  return added;
}

std::vector<table::TVyxRecord*> TdlgBaseAcceptPacket::BuildRows() {
  // The snapshot is taken before the PacketLoaded hook, so packet rows which that hook adds count
  // as new too.
  const std::unordered_set<table::TVyxRecord*> former = PacketRows();
  PacketLoaded();
  controls::TVyxContextAction* action = fOrderPacket->GetAction(fAcceptMode);
  VYX_ASSERT(action != nullptr, "A packet kind without an action for this mode takes no selected orders");

  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The guards undo their steps in reverse order on return or on an exception: the current row is
  // cleared, the controls are unlocked, progress is stopped and the cursor is restored last.
  rtl::ScopeGuard cursor([] { QApplication::restoreOverrideCursor(); });
  connection::IStatusLine* indicator =
      Manager() && Manager()->Principal() ? Manager()->Principal()->Indicator() : nullptr;
  if (indicator) indicator->Start(ProgressLabel->text(), int(fDeals.size()), table::icsNone);
  rtl::ScopeGuard progress([indicator] {
    if (indicator) indicator->Stop();
  });
  fPacketTable->FreezeControls();
  rtl::ScopeGuard unlock([this] { fPacketTable->UnlockControls(); });
  rtl::ScopeGuard noCurrent([this] { CurrentRecord = nullptr; });

  rtl::Ref<table::IVyxContext> context;
  std::unique_ptr<table::TVyxParams> rowTemplate;
  table::IVyxHandler* handler = action->FindHandler();
  for (uint32_t id : fDeals) {
    // The guard steps at the end of each pass, also when a row is skipped by continue. Five
    // identifiers with two skipped still make the five steps that Start was given.
    rtl::ScopeGuard step([indicator] {
      if (indicator) indicator->Step(1);
    });
    CurrentRecord = fTable->Records()->FindRowID(id);
    if (!CurrentRecord || !AcceptRecord(CurrentRecord)) continue;
    if (fAcceptMode == transactions::amAccept && !IsActiveRow(CurrentRecord)) continue;
    int64_t quantity = 0;
    RecordNumber(quantity);
    if (quantity < 1 && !IsPrimarySecurity()) continue;
    // The context is created at the first usable row and reused for the later ones, so a selection
    // without usable rows creates none. Since its parameters then carry the previous row's values,
    // an untouched copy is kept and handed to every load.
    if (!context) {
      context = action->CreateContext();
      rowTemplate = std::make_unique<table::TVyxParams>();
      rowTemplate->Assign(context->GetParams());
    }
    table::TVyxParams* params = context->GetParams();
    foundation::LoadParamsFromRecordEx(params, rowTemplate.get(), CurrentRecord, false);
    // From here on the later steps can overwrite the earlier ones: the handler, the action's own
    // preparation, the accepted number, the quantity and finally the dialog's own values.
    if (handler) handler->PrepareContext(context);
    if (action->OnPrepare) action->OnPrepare(action, context);
    if (fAcceptMode == transactions::amAccept)
      params->Put(QuoteMode ? QStringLiteral("ACCEPTEDQUOTENO") : QStringLiteral("ACCEPTEDORDERNO"),
                  CurrentRecord->GetDataC(cOrderNo));
    // A row in primary placement may have quantity 0, and its parameter is then left as the
    // earlier steps made it. An action without a QUANTITY parameter is not given one.
    if (quantity > 0 && params->Find(QStringLiteral("QUANTITY")))
      params->Put(QStringLiteral("QUANTITY"), rtl::Variant(quantity));
    GatherParams(params);
    AddRecord(params, CurrentRecord);
  }
  return RowsAddedSince(former);
}

void TdlgBaseAcceptPacket::ShowDone(int Count, const QString& FileName) {
  // An empty file name selects the text for rows put into the packet; the file text takes the
  // count first and the name second.
  const QString text = FileName.isEmpty() ? CountText("AcceptOrderDonePkt", Count)
                                          : rtl::Format(foundation::Pluralize(Const("AcceptOrderDoneFile"), Count),
                                                        Count, FileName);
  forms::TaskMessageDlgFor(this, text, forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
}

void TdlgBaseAcceptPacket::Validate(table::TVyxParams* Params, bool& Ok) {
  // TdlgBaseTransaction's check is called directly instead of TdlgBaseHB's, as the parameters
  // passed by FramesValid belong to no row yet.
  transactions::TdlgBaseTransaction::Validate(Params, Ok);
}

bool TdlgBaseAcceptPacket::FramesValid() {
  // The frames and the descendants check what the user entered; the rows'
  // own values come later.
  table::TVyxParams entered;
  // The parameter set is thrown away afterwards; only the flag is used.
  bool ok = true;
  Validate(&entered, ok);
  return ok;
}

void TdlgBaseAcceptPacket::OkClick() {
  if (!FramesValid()) return;
  if (!fPacketTable || !fTable || !CheckSelection()) return;
  // The question comes after the selection check, so a refused selection never costs the user the
  // existing rows. With 4 rows in the packet and 3 new ones, Yes ends with 3 rows and No with 7;
  // Cancel leaves the packet and the dialog as they are.
  if (const int rows = fPacketTable->Records()->Count(); rows > 0) {
    const int answer = forms::TaskMessageDlgFor(
        this, Const(fAcceptMode == transactions::amAccept ? "AcceptPacketClearQ" : "SaveToPacketClearQ"),
        forms::mtConfirmation, {forms::mrYes, forms::mrNo, forms::mrCancel}, 0, forms::mrYes, nullptr,
        CountText("AcceptPacketClearT", rows));
    if (answer == forms::mrCancel || answer == forms::mrNone) return;
    if (answer == forms::mrYes) fPacketTable->Records()->Clear();
  }
  const std::vector<table::TVyxRecord*> added = BuildRows();
  ShowDone(int(added.size()), QString());
  // The caller can tell from mrOk that rows were added; mrClose ends the dialog with none.
  SetModalResult(added.empty() ? forms::mrClose : forms::mrOk);
}

void TdlgBaseAcceptPacket::SaveToFileClick() {
  if (!FramesValid()) return;
  if (!fPacketTable || !fTable) return;
  SaveDialog->Title = QStringLiteral("Save Order Packet");
  SaveDialog->DefaultExt = QStringLiteral("txt");
  SaveDialog->Filter = QString::fromLatin1(kSaveFilter);
  // The save dialog is reused between attempts, so the name from the last one is cleared.
  SaveDialog->FileName.clear();
  SaveDialog->PopupParent = this;
  if (!SaveDialog->Execute()) return;
  // A failed selection check returns false and keeps this dialog open, so the user can try again.
  if (SaveRowsToFile(SaveDialog->FileName, SaveDialog->FilterIndex())) SetModalResult(forms::mrClose);
}

bool TdlgBaseAcceptPacket::SaveRowsToFile(const QString& FileName, int FilterIndex) {
  if (!CheckSelection()) return false;
  const std::unordered_set<table::TVyxRecord*> former = PacketRows();
  // Declared outside the block because the count is needed afterwards. By then the guard has
  // deleted the rows, so the pointers must not be followed, only counted.
  std::vector<table::TVyxRecord*> added;
  {
    // The rows exist only to be written: they leave the packet again whether
    // the file was written or not (or the building failed half-way), so the
    // packet ends with exactly the rows it had.
    rtl::ScopeGuard cleanup([this, &former] {
      // The rows are found afresh from the snapshot instead of taken from the list above, which is
      // still empty if BuildRows throws part of the way through.
      const std::vector<table::TVyxRecord*> doomed = RowsAddedSince(former);
      if (doomed.empty()) return;
      fPacketTable->FreezeControls();
      rtl::ScopeGuard unlock([this] { fPacketTable->UnlockControls(); });
      for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) (*it)->Delete();
    });
    added = BuildRows();
    if (!added.empty()) {
      // The default view covers the whole packet table, so the exporter needs the list of added
      // rows to leave out the former ones. Any filter index other than the TAB one writes the
      // list-separated form.
      TAddedRowsExporter exporter(fPacketTable->DefaultView(), fOrderPacket->Columns(),
                                  FilterIndex == transactions::pffTab ? transactions::pffTab : transactions::pffCsv,
                                  added);
      exporter.SaveToFile(FileName);
    }
  }
  ShowDone(int(added.size()), FileName);
  return true;
}

void RegisterAcceptPacketDialog() {
  // The initialiser of a local static runs once, so repeated calls do not register the class
  // again. If it throws, the next call tries again.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgBaseAcceptPacket>(QString::fromLatin1(TdlgBaseAcceptPacket::kClassName));
    return true;
  }();
  (void)registered;
}

// ---- TdlgTransSetFirmLimitExternal ----

TdlgTransSetFirmLimitExternal::TdlgTransSetFirmLimitExternal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgTransSetFirmLimitExternal"));
  SetCaption(QStringLiteral("Set External Firm Limit by Money"));
  Firm = new QLabel(QStringLiteral("Firm:"), this);
  Firm->setObjectName(QStringLiteral("Firm"));
  edFirm = new QLineEdit(this);
  edFirm->setObjectName(QStringLiteral("edFirm"));
  edFirm->setReadOnly(true);
  Firm->setBuddy(edFirm);
  // The dialog has both a read-only firm field and a firm chooser; FormCreate shows one of them
  // according to the mode.
  frmFirm = new TfrmTransElemFirm(this);
  frmBankAccId = new TfrmTransElemBankAccId(this);
  Limit = new TfrmTransElemSetLimit(this);
  Limit->setObjectName(QStringLiteral("Limit"));
  Limit->Limit->setText(QStringLiteral("Internal limit:"));
  // Taking each frame's present size as its minimum stops the layout from squeezing it.
  for (QWidget* frame : std::initializer_list<QWidget*>{frmFirm, frmBankAccId, Limit})
    frame->setMinimumSize(frame->size());
  auto* firmRow = new QHBoxLayout;
  firmRow->addWidget(Firm);
  firmRow->addWidget(edFirm, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(firmRow);
  layout->addWidget(frmFirm);
  layout->addWidget(frmBankAccId);
  layout->addWidget(Limit);
  layout->addStretch();
  layout->addLayout(buttons);
}

TdlgTransSetFirmLimitExternal::~TdlgTransSetFirmLimitExternal() = default;

void TdlgTransSetFirmLimitExternal::FormCreate() {
  const bool packet = Mode() == transactions::dmPacket;
  Firm->setVisible(!packet);
  edFirm->setVisible(!packet);
  frmFirm->setVisible(packet);
  TdlgBaseHB::FormCreate();
  // The limit frame is set up after the base's FormCreate. LIMIT1SET is also the column that the
  // limit packet page fills with a default on import.
  Limit->SetExternalLimit(true);
  Limit->SetSetLimitName(QStringLiteral("LIMIT1SET"));
  const table::TVyxMarketTypes markets = Manager() ? Manager()->MarketType() : table::TVyxMarketTypes();
  // On other markets, and when there is no session manager, the limit frame keeps its own number
  // format.
  if (markets.Contains(table::mktEquities) || markets.Contains(table::mktCurrency) ||
      markets.Contains(table::mktClearing))
    Limit->SetFormat(controls::nefFixed);
}

QString TdlgTransSetFirmLimitExternal::ConfirmPrompt() {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QStringLiteral("ConfirmSetLimit1"),
                                            QStringLiteral("change firm external limit by money"));
}

void TdlgTransSetFirmLimitExternal::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  // Starting from the field's own font keeps its family and size and changes the weight alone.
  QFont bold = edFirm->font();
  bold.setBold(true);
  edFirm->setFont(bold);
  if (Mode() == transactions::dmPacket) return;
  fFirmId = ParamText(Params, QStringLiteral("FIRMID"));
  // The name replaces the identifier on screen only. fFirmId keeps the identifier, and that is
  // what GatherParams sends.
  QString shown = fFirmId;
  const foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
  if (profile && profile->NamesInsteadOfIds) {
    table::TVyxTable* positions = Store()->Tables()->FindTable(QStringLiteral("POSITIONS"));
    table::TVyxColumn* firm = positions ? positions->Columns()->Find(QStringLiteral("FIRMID")) : nullptr;
    // The name is found through the lookup on the FIRMID column of POSITIONS. If the table, the
    // column, the lookup or the name is missing, the identifier stays on show.
    if (firm && firm->IsLookupKey()) {
      const rtl::Variant name = firm->LookupValue(fFirmId);
      if (!IsBlank(name)) shown = name.ToString();
    }
  }
  edFirm->setText(shown);
}

void TdlgTransSetFirmLimitExternal::GatherParams(table::TVyxParams* Params) {
  // In packet mode fFirmId is never filled, so the firm has to come from the firm frame instead.
  if (Mode() != transactions::dmPacket) Params->Put(QStringLiteral("FIRMID"), fFirmId);
  TdlgBaseHB::GatherParams(Params);
}

bool TdlgTransSetFirmLimitExternal::AcceptsNotification(transactions::TfrmBaseTransaction* Frame, int Code) {
  if (Frame == frmFirm && Mode() != transactions::dmPacket) return false;
  return TdlgBaseHB::AcceptsNotification(Frame, Code);
}

void TdlgTransSetFirmLimitExternal::SetupFocus() {
  TdlgBaseHB::SetupFocus();
  // Set after the base's choice, so the external limit field ends up with the focus.
  Limit->edExtLimit->setFocus();
}

void RegisterSetFirmLimitDialog() {
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgTransSetFirmLimitExternal>(
        QString::fromLatin1(TdlgTransSetFirmLimitExternal::kClassName));
    return true;
  }();
  (void)registered;
}

// ---- Packet pages ----

void TfrmSendMessagePacket::ParamsToRecord(table::TVyxParams* Params, table::TVyxRecord* Row) {
  TfrmBaseOrderPacket::ParamsToRecord(Params, Row);
  // A row made from the dialog's parameters gets the same TOALL rule as an imported one.
  CheckImportRecord(Row);
}

void TfrmSendMessagePacket::GetExportColumns(QStringList& List) {
  TfrmBaseOrderPacket::GetExportColumns(List);
  // The base fills the list first, then the column and its text form are both taken out; a name
  // that is not in the list does no harm.
  List.removeAll(QStringLiteral("TOALL"));
  List.removeAll(QStringLiteral("TOALL.TEXT"));
}

void TfrmSendMessagePacket::CheckImportRecord(table::TVyxRecord* Row) {
  TfrmBaseOrderPacket::CheckImportRecord(Row);
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  table::TVyxColumn* toAll = columns->Find(QStringLiteral("TOALL"));
  if (!toAll) return;
  // One addressee is enough: a blank USERIDTO and EXCHANGE with FIRMIDTO "AB" give "N", and all
  // three blank give "Y". The result replaces whatever value the row brought with it.
  bool addressed = false;
  for (const char* name : {"USERIDTO", "FIRMIDTO", "EXCHANGE"})
    if (table::TVyxColumn* column = columns->Find(QLatin1String(name)))
      addressed = addressed || !RowText(Row, column).trimmed().isEmpty();
  Row->SetDataC(toAll, addressed ? QStringLiteral("N") : QStringLiteral("Y"));
}

TfrmSetLimit1Packet::~TfrmSetLimit1Packet() {
  // This must happen in the derived destructor, while the base and its grid still exist. A page
  // that never got a grid or a view leaves the remembered order unchanged.
  if (table::TVyxView* view = Grid() ? Grid()->View() : nullptr)
    SetLimit1SortOrder() = view->OrderBy();
}

void TfrmSetLimit1Packet::SetupGrid(table::TVyxTable* aTable) {
  table::TVyxTableColumnList* columns = aTable->Columns();
  // The columns are found before the base sets up the grid, so that overrides such as
  // GetSortOrder, which reads cLimit1, can already rely on them.
  cLimit1 = columns->Find(QStringLiteral("LIMIT1"));
  cLimit1Set = columns->Find(QStringLiteral("LIMIT1SET"));
  cAllowBreach = columns->Find(QStringLiteral("ALLOWBREACH"));
  // Clearing first keeps a second setup from listing the columns twice. A column the table lacks
  // is left out, so CheckImportRecord does not demand it.
  fLimitColumns.clear();
  for (const char* name : {"FIRMID", "CURRCODE", "TAG", "BANKACCID", "LIMIT1"})
    if (table::TVyxColumn* column = columns->Find(QLatin1String(name))) fLimitColumns.push_back(column);
  TfrmBaseOrderPacket::SetupGrid(aTable);
}

QString TfrmSetLimit1Packet::GetSortOrder() {
  // The user's last order wins. Without one the page starts with the largest limits on top, or
  // unsorted if the table has no LIMIT1.
  if (!SetLimit1SortOrder().isEmpty()) return SetLimit1SortOrder();
  return cLimit1 ? cLimit1->Name() + QStringLiteral(" desc") : QString();
}

controls::TDrunColumnOptions TfrmSetLimit1Packet::ColumnOptions() {
  controls::TDrunColumnOptions options = TfrmBaseOrderPacket::ColumnOptions();
  options.Include(controls::dcoClickable);
  return options;
}

marketdata::TVyxImportOptions TfrmSetLimit1Packet::ImportFlags() {
  marketdata::TVyxImportOptions options = TfrmBaseOrderPacket::ImportFlags();
  options.Include(marketdata::ioIgnoreWrongColumns);
  return options;
}

void TfrmSetLimit1Packet::CheckImportRecord(table::TVyxRecord* Row) {
  // The flags get their default before the base's check, so that check sees the completed row. A
  // column the table lacks is a null pointer here and is skipped.
  for (table::TVyxColumn* flag : {cLimit1Set, cAllowBreach})
    if (flag && NullLimitCell(Row->GetDataC(flag))) Row->SetDataC(flag, QStringLiteral("Y"));
  TfrmBaseOrderPacket::CheckImportRecord(Row);
  // The first blank column ends the check with an error naming it, in the order set by SetupGrid:
  // a row without TAG and LIMIT1 is reported for TAG. The base's check has already run by then.
  for (table::TVyxColumn* column : fLimitColumns)
    if (RowText(Row, column).trimmed().isEmpty())
      throw marketdata::EImportLineError(
          rtl::Format(transactions::detail::CatalogueText(transactions::detail::kImportMissingCol),
                      column->DisplayLabel()));
}

QString TfrmSetLimit1Packet::RememberedSortOrder() { return SetLimit1SortOrder(); }

// After this the next page falls back to the descending LIMIT1 order, until a closing page stores
// an order again.
void TfrmSetLimit1Packet::ForgetSortOrder() { SetLimit1SortOrder().clear(); }

}  // namespace elements
