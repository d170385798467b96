/*
 * Turns the untouched active sell orders of one board into buy orders for up to three other
 * securities, client by client. Choosing the sell board collects its rows, sums quantity and money
 * per firm, account and client, and gives the rows to the base dialog as its selection.
 * PacketLoaded then copies the chosen securities, prices and weights into fTargetOrders, and
 * AddRecord, called with the packet's rows, splits each client's money with SplitExchangeAmount
 * and lets the base add one record per resulting line. The groups must therefore exist, and the
 * targets be copied, before records are added. The choices are stored once on closing and restored
 * when the dialog is shown.
 */
#include "edition/exchange_packet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/chooser_frames.h"
#include "elements/frame_helpers.h"
#include "forms/application.h"
#include "forms/task_dialog.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/stored_params.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/decimal_round.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/xml_filters.h"

namespace edition {

namespace {

QString X(const char* Text) { return QString::fromUtf8(Text); }

// Null and empty variants count alike as "no value", so callers need one test before converting a
// cell or a stored parameter.
bool IsNullValue(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// A missing row or column reads as an empty string, so optional columns need no test here.
// Trimming matters because the results are compared with literals and board codes and joined into
// client keys.
QString CellText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Row && Column ? table::AsString(Row, Column).trimmed() : QString();
}

// Equality of two sums of weights with the usual tolerance of doubles: a
// millionth of a millionth of the smaller magnitude, at least 1e-12.
bool SameDouble(double A, double B) {
  // Near 100 the tolerance is about 1e-10, so rounding noise from adding 33.33, 33.33 and 33.34
  // passes while 99.99 does not. The fixed floor keeps the tolerance from shrinking to nothing
  // when one side is near zero.
  const double epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return std::fabs(A - B) <= epsilon;
}

// An edit holding a number the user typed (empty is not one).
bool HoldsNumber(const controls::TZarelNumberEdit* Edit) {
  // The text is tested as well as Valid(), so an edit left blank is told apart from one that holds
  // a zero.
  return !Edit->text().trimmed().isEmpty() && Edit->Valid();
}

// The lots bought are worked out from 10,000 lots, so that the value of one
// lot keeps the decimals a single lot's rounded value would lose.
constexpr int64_t kRealPriceLots = 10000;
// Used both when a lot is priced in PacketLoaded and in each order's SETTLECODE. The two have to
// agree, or the money would be split at a value computed for another settlement.
constexpr const char* kExchangeSettleCode = "B0";

controls::TZarelNumberEdit* NumberEdit(QWidget* Parent, const QString& Name, controls::TNumberEditFormat Format,
                                       int MaxLength) {
  // A MaxLength of zero leaves the edit's own limit in place.
  auto* edit = new controls::TZarelNumberEdit(Parent);  // owned by Parent
  edit->setObjectName(Name);
  edit->SetFormat(Format);
  if (MaxLength > 0) edit->SetMaxLength(MaxLength);
  return edit;
}

QLabel* NamedLabel(QWidget* Parent, const QString& Name, const QString& Text) {
  auto* label = new QLabel(Text, Parent);  // owned by Parent
  label->setObjectName(Name);
  return label;
}

// The value at Index of a saved list, or null when the list has none there.
rtl::Variant SavedItem(const table::TVyxParams& Saved, const char* Name, int Index) {
  // A list stored with fewer items than there are targets yields null for the missing rows instead
  // of failing.
  const table::TVyxParam* param = Saved.Find(X(Name));
  if (!param || Index >= param->Items()->Count()) return rtl::Variant::Null();
  return param->Items()->GetItem(Index)->Value();
}

}  // namespace

// ---- The split ----

double RoundExchangeMoney(double Value) { return double(table::DecimalRoundDouble(Value, 2, table::drHalfUp)); }

// Weights are fractions, and Amount is money. Example: 1000.00 raised, quantity 50, threshold 10,
// weights 0.33, 0.34, 0.33, lot prices 30, 40, 25, balance issue first. The second target gets
// trunc(340 / 40) = 8 lots for 320.00, the third trunc(330 / 25) = 13 lots for 325.00. The rest of
// 355.00 buys 11 lots of the first for 330.00, which falls short, so it becomes 12 lots for
// 360.00. The total is 1005.00, less than one lot of 30 above the amount.
std::vector<TExchangeLine> SplitExchangeAmount(double Amount, double Quantity, int Threshold,
                                               const std::array<TExchangeShare, kExchangeTargets>& Targets,
                                               int BalanceIssue) {
  VYX_ASSERT(BalanceIssue >= 0 && BalanceIssue < kExchangeTargets, "The balance issue is one of the targets");
  std::vector<TExchangeLine> lines;
  double total = 0;
  // A quantity equal to the threshold still counts as small: the loop is skipped and the whole
  // amount goes to the balance issue. In the example above that would be 34 lots at 30, or
  // 1020.00.
  if (Quantity > double(Threshold)) {
    for (int i = 0; i < kExchangeTargets; ++i) {
      if (i == BalanceIssue) continue;
      const TExchangeShare& target = Targets[size_t(i)];
      VYX_ASSERT(target.RealPrice > 0, "A target is bought at a positive price");
      // Truncating keeps each weighted target within its share, so what is left over falls to the
      // balance issue. A weight of zero gives zero lots and no line.
      const auto lots = int64_t(std::trunc(Amount * target.Weight / target.RealPrice));
      const double money = RoundExchangeMoney(target.RealPrice * double(lots));
      total += money;
      if (lots > 0) lines.push_back({i, lots, money});
    }
  }
  const double price = Targets[size_t(BalanceIssue)].RealPrice;
  VYX_ASSERT(price > 0, "The balance issue is bought at a positive price");
  // The balance issue's own weight is not used: it takes whatever the others left. This relies on
  // the weights adding up to 1, which Validate checks as 100 percent.
  const double rest = Amount - total;
  auto lots = int64_t(std::trunc(rest / price));
  double money = RoundExchangeMoney(price * double(lots));
  // One more lot is bought only when whole lots leave money over. A rest of 360.00 at 30 is met
  // exactly by 12 lots and stays at 12.
  if (rest > money) {
    ++lots;
    money = RoundExchangeMoney(price * double(lots));
  }
  total += money;
  // An amount of zero passes: no lots are bought, the total is zero and the result is an empty
  // list.
  VYX_ASSERT(total >= Amount && total - Amount < price,
             "The balance issue covers the money raised and exceeds it by less than one lot");
  if (lots > 0) lines.push_back({BalanceIssue, lots, money});
  return lines;
}

// ---- TdlgExchangePacket::TOrdersTable ----

const table::TVyxHelperClass& TdlgExchangePacket::TOrdersTable::Class() {
  using T = TOrdersTable;
  // Built once and shared by all helpers of this type. Columns marked caOptional may be absent
  // from the source table, so their pointers are tested before use; the other columns are used
  // without a test.
  static const table::TVyxHelperClass c = table::TVyxHelperClass("TOrdersTable", &TNamedTableHelper::Class())
                                              .Column(&T::cFirmID, X("FIRMID"))
                                              .Column(&T::cAccount, X("ACCOUNT"))
                                              .Column(&T::cClientCode, X("CLIENTCODE"))
                                              .Column(&T::cQuantity, X("QUANTITY"))
                                              .Column(&T::cValue, X("VALUE"), {table::caOptional})
                                              .Column(&T::cAccruedInt, X("ACCRUEDINT"), {table::caOptional})
                                              .Column(&T::cSecBoard, X("SECBOARD"))
                                              .Column(&T::cSecCode, X("SECCODE"))
                                              .Column(&T::cStatus, X("STATUS"))
                                              .Column(&T::cBuySell, X("BUYSELL"))
                                              .Column(&T::cBalance, X("BALANCE"))
                                              .Column(&T::cVisible, X("SYS_VISIBLE"), {table::caOptional});
  return c;
}

// ---- TdlgExchangePacket ----

TdlgExchangePacket::TdlgExchangePacket(const transactions::TTransactionDialogArgs& Args) : TdlgBaseAcceptPacket(Args) {
  setObjectName(X("dlgExchangePacket"));
  SetCaption(X("Exchange Order Packet"));

  // From here the content is built as three panels, for boards, targets and threshold. Widgets get
  // object names, and Qt parents own them, so the raw pointers kept as fields need no deleting.
  auto* boards = new QWidget(this);  // owned by the dialog
  boards->setObjectName(X("pnBoards"));
  frmSellBoard = new elements::TfrmTransElemBoard(boards);  // owned by the panel
  frmSellBoard->setObjectName(X("frmSellBoard"));
  frmSellBoard->Board->setText(X("Sell board:"));
  // The sell board has a parameter name of its own because SECBOARD, given to the buy board below,
  // is the board of the orders being created.
  frmSellBoard->SetParamName(X("SELLBOARD"));
  frmBuyBoard = new elements::TfrmTransElemBoard(boards);  // owned by the panel
  frmBuyBoard->setObjectName(X("frmBuyBoard"));
  frmBuyBoard->Board->setText(X("Buy board:"));
  frmBuyBoard->SetParamName(X("SECBOARD"));
  auto* boardRows = new QVBoxLayout(boards);  // owned by the panel
  boardRows->setContentsMargins(0, 0, 0, 0);
  for (elements::TfrmTransElemBoard* frame : {frmSellBoard, frmBuyBoard}) {
    // The present size becomes the minimum, so the layout cannot squeeze the frame below it.
    frame->setMinimumSize(frame->size());
    boardRows->addWidget(frame);
  }

  auto* targets = new QWidget(this);  // owned by the dialog
  targets->setObjectName(X("pnTargets"));
  auto* grid = new QGridLayout(targets);  // owned by the panel
  grid->setContentsMargins(0, 4, 0, 4);
  grid->addWidget(NamedLabel(targets, X("lbSecurity"), X("Security:")), 0, 1);
  grid->addWidget(NamedLabel(targets, X("lbPrice"), X("Price")), 0, 2);
  grid->addWidget(NamedLabel(targets, X("lbBalance"), X("Balance issue")), 0, 3);
  grid->addWidget(NamedLabel(targets, X("lbWeight"), X("Weight, %:")), 0, 4);
  for (int i = 0; i < kExchangeTargets; ++i) {
    const QString n = QString::number(i + 1);
    grid->addWidget(NamedLabel(targets, X("lbTarget") + n, n + X(".")), i + 1, 0);
    auto* sec = new elements::TfrmTransElemSecBoard(targets);  // owned by the panel
    sec->setObjectName(X("frmSec") + n);
    // Each row's own parameter: the packet row's SECCODE is the target's,
    // set when the row is made.
    sec->SetParamName(X("SECCODE") + n);
    // No buy board yet: no securities (rather than those of every board).
    sec->SetBoardID(QString());
    // The column heading names the pickers; the lookup alone stays.
    sec->Sec->hide();
    // With the label hidden, the lookup moves to the frame's corner and the frame is narrowed to
    // it; otherwise the label's space would remain as a gap in the grid.
    sec->lcSec->move(0, 0);
    sec->setMinimumSize(sec->lcSec->width(), sec->height());
    sec->setMaximumWidth(sec->lcSec->width());
    grid->addWidget(sec, i + 1, 1);
    // No precision is set yet: it depends on the security and comes from frmSecChange.
    auto* price = NumberEdit(targets, X("nePrice") + n, controls::nefFixed, 0);
    price->SetThousands(true);
    grid->addWidget(price, i + 1, 2);
    auto* balance = new QCheckBox(targets);  // owned by the panel
    balance->setObjectName(X("cbBalance") + n);
    balance->setChecked(i == 0);
    grid->addWidget(balance, i + 1, 3, Qt::AlignHCenter);
    auto* weight = NumberEdit(targets, X("neWeight") + n, controls::nefFixed, 4);
    weight->SetPrecision(2);
    weight->setMaximumWidth(60);
    grid->addWidget(weight, i + 1, 4);
    // Methods that treat the rows alike loop over this array; the numbered fields filled below
    // point to the same widgets.
    fTargetControls[size_t(i)] = {sec, sec->lcSec, price, balance, weight};
  }
  frmSec1 = fTargetControls[0].frmSec;
  frmSec2 = fTargetControls[1].frmSec;
  frmSec3 = fTargetControls[2].frmSec;
  nePrice1 = fTargetControls[0].nePrice;
  nePrice2 = fTargetControls[1].nePrice;
  nePrice3 = fTargetControls[2].nePrice;
  cbBalance1 = fTargetControls[0].cbBalance;
  cbBalance2 = fTargetControls[1].cbBalance;
  cbBalance3 = fTargetControls[2].cbBalance;
  neWeight1 = fTargetControls[0].neWeight;
  neWeight2 = fTargetControls[1].neWeight;
  neWeight3 = fTargetControls[2].neWeight;

  auto* threshold = new QWidget(this);  // owned by the dialog
  threshold->setObjectName(X("pnThreshold"));
  auto* thresholdRow = new QHBoxLayout(threshold);  // owned by the panel
  thresholdRow->setContentsMargins(0, 0, 0, 0);
  thresholdRow->addWidget(NamedLabel(threshold, X("lbThreshold"),
                                  X("Exchange with Balance issue only if sell quantity less or equal to:")));
  neThreshold = NumberEdit(threshold, X("neThreshold"), controls::nefInteger, 2);
  neThreshold->setMaximumWidth(40);
  thresholdRow->addWidget(neThreshold);
  thresholdRow->addStretch();

  IncorrectWeightHint =
      NamedLabel(this, X("IncorrectWeightHint"), X("The sum of weights of purchased securities should be equal to 100%"));
  // The label stays hidden and serves as the holder of the message that Validate shows.
  IncorrectWeightHint->hide();

  ContentLayout()->addWidget(boards);
  ContentLayout()->addWidget(targets);
  ContentLayout()->addWidget(threshold);

  // The frames' lookups tell only their own frame; the dialog follows them here.
  auto follow = [this](controls::TVyxLookupCombo* Lookup, std::function<void()> React) {
    // The frame's own handler is kept and called first, so the frame is up to date before the
    // dialog reads its lookup. Replacing it without this call would cut the frame off from its own
    // lookup.
    auto previous = Lookup->OnChange;
    Lookup->OnChange = [this, previous, React](controls::TCustomVyxLookupCombo* Sender) {
      if (previous) previous(Sender);
      if (fSettingsSaved) return;  // closing: the lists go, nothing is chosen any more
      forms::Reported([&] { React(); });
      UpdateActions();
    };
  };
  follow(frmSellBoard->lcBoard, [this] { frmSellBoardChange(); });
  follow(frmBuyBoard->lcBoard, [this] { frmBuyBoardChange(); });
  for (int i = 0; i < kExchangeTargets; ++i) {
    const TTargetControls& row = fTargetControls[size_t(i)];
    follow(row.lcSec, [this, i] { frmSecChange(i); });
    // The clicked signal is sent for the user's clicks but not for setChecked, so SetBalanceIssue
    // can set the boxes without coming back here.
    connect(row.cbBalance, &QCheckBox::clicked, this, [this, i] { forms::Reported([this, i] { cbBalanceClick(i); }); });
    for (controls::TZarelNumberEdit* edit : {row.nePrice, row.neWeight})
      connect(edit, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
  }
  // The threshold is checked when editing ends, not at each key, so a half-typed number is not
  // replaced under the user's hands. Prices and weights only refresh the actions as they are
  // typed.
  connect(neThreshold, &QLineEdit::editingFinished, this, [this] { forms::Reported([this] { neThresholdExit(); }); });
}

// Covers a dialog destroyed without the closing notification. The child widgets still exist at
// this point, as Qt deletes them later, in the base destructor.
TdlgExchangePacket::~TdlgExchangePacket() { SaveSettings(); }

void TdlgExchangePacket::FormCreate() {
  TdlgBaseAcceptPacket::FormCreate();
  // Own orders are stored as they are: no status test, no accepted number.
  SetAcceptMode(transactions::amStoreOwn);
  fSourceOrders.clear();
  for (const TTargetControls& row : fTargetControls) transactions::ApplyPriceEditDecimals(row.nePrice, Market());
  // A sell board is offered when it has at least one of the first set of method bits and none of
  // the second.
  foundation::TMasks* sell = frmSellBoard->OrderMethods();
  sell->BeginUpdate();
  sell->Add(kExchangeSellAnyMethods, foundation::mmAnyBitSet);
  sell->Add(kExchangeSellNoneMethods, foundation::mmNoneBitSet);
  sell->EndUpdate();
  // The buy board's test is stricter: all bits of the first set are needed, not just one of them.
  foundation::TMasks* buy = frmBuyBoard->OrderMethods();
  buy->BeginUpdate();
  buy->Add(kExchangeBuyAllMethods, foundation::mmAllBitsSet);
  buy->Add(kExchangeBuyNoneMethods, foundation::mmNoneBitSet);
  buy->EndUpdate();
}

bool TdlgExchangePacket::NotifyFrames(QWidget* Parent, int Code, const transactions::TNotifyValue& Value) {
  // The choices are kept while the lookups still hold them: the frames'
  // closing takes their lists away.
  if (Code == transactions::fcFinalizeControls && Parent == this) SaveSettings();
  return TdlgBaseAcceptPacket::NotifyFrames(Parent, Code, Value);
}

// Joins firm, account and client code, for example "F1.A7.C3". Orders without a client code share
// the key "F1.A7." and so form one group per account. Row must belong to the current source table,
// whose columns are used to read it; AddToGroup and AddRecord both rely on this one form of the
// key.
QString TdlgExchangePacket::ClientKey(table::TVyxRecord* Row) const {
  if (!fSourceTable) return QString();
  return rtl::Format(X("%s.%s.%s"), CellText(Row, fSourceTable->cFirmID), CellText(Row, fSourceTable->cAccount),
                     CellText(Row, fSourceTable->cClientCode));
}

// Reads the edit as it stands, so a number outside 1 to kDefaultExchangeThreshold, or none at all,
// counts as the default even before neThresholdExit has corrected the edit.
int TdlgExchangePacket::ThresholdValue() const {
  if (!HoldsNumber(neThreshold)) return kDefaultExchangeThreshold;
  const int64_t value = neThreshold->AsInteger();
  return value >= 1 && value <= kDefaultExchangeThreshold ? int(value) : kDefaultExchangeThreshold;
}

void TdlgExchangePacket::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseAcceptPacket::DisplayParams(Params);
  // Presets come before the restored settings, which replace only what was stored. The three
  // weights add up to 100, so an untouched dialog passes the check in Validate.
  neWeight1->SetAsFloat(33);
  neWeight2->SetAsFloat(34);
  neWeight3->SetAsFloat(33);
  neThreshold->SetAsInteger(kDefaultExchangeThreshold);
  RestoreSettings(Params);
}

// Restores in the order of dependence: boards first, then securities, whose lists depend on the
// buy board, then prices, as choosing a security overwrites its price.
void TdlgExchangePacket::RestoreSettings(table::TVyxParams* Params) {
  table::TVyxParams saved;
  // Tells a first use, where only the starting boards apply, from stored settings.
  bool hasSaved = false;
  if (foundation::TZarelSettingsManager* settings = foundation::SettingsManager())
    if (foundation::TZarelStorage* storage = settings->Storage())
      if (const foundation::TSettingsParams* stored = storage->Find(DialogKey())->Params();
          stored && stored->Count() > 0) {
        table::XmlReadParams(stored->Params(), QString(), &saved, true);
        hasSaved = true;
      }

  // A board remembered that the list no longer offers gives way to the one
  // the dialog was opened with.
  auto chooseBoard = [&](elements::TfrmTransElemBoard* Frame, const char* SavedName, const char* StartName) {
    const rtl::Variant remembered = saved.Get(X(SavedName));
    if (!IsNullValue(remembered)) Frame->lcBoard->SetKeyValue(remembered);
    if (Frame->lcBoard->CurrentRow()) return;
    const rtl::Variant start = Params ? Params->Get(X(StartName)) : rtl::Variant::Null();
    Frame->lcBoard->SetKeyValue(IsNullValue(start) ? rtl::Variant::Null() : start);
  };
  // The handlers are called outright after each choice, so the groups and the security lists are
  // set up even when no board could be chosen. The buy board is stored as BUYBOARD but arrives
  // from the caller as SECBOARD.
  chooseBoard(frmSellBoard, "SELLBOARD", "SELLBOARD");
  frmSellBoardChange();
  chooseBoard(frmBuyBoard, "BUYBOARD", "SECBOARD");
  frmBuyBoardChange();
  if (!hasSaved) return;

  for (int i = 0; i < kExchangeTargets; ++i) {
    const TTargetControls& row = fTargetControls[size_t(i)];
    // Each row has its own try block, so a bad value in one does not keep the next from being
    // restored.
    try {
      if (const rtl::Variant code = SavedItem(saved, "SECCODE", i); !IsNullValue(code)) {
        row.lcSec->SetKeyValue(code);
        // Sets the decimals and the market price of the security; the stored price below then
        // replaces that price.
        frmSecChange(i);
      }
      if (const rtl::Variant price = SavedItem(saved, "PRICE", i); !IsNullValue(price))
        row.nePrice->SetAsFixed(table::VarToFixed(price));
      if (const rtl::Variant weight = SavedItem(saved, "WEIGHT", i); !IsNullValue(weight))
        row.neWeight->SetAsFloat(weight.ToDouble());
    } catch (const std::exception&) {
      // A value the edits cannot take leaves the row as it was preset.
    }
  }
  // Whole numbers, else their defaults.
  auto savedInteger = [&saved](const char* Name, int Default) {
    const rtl::Variant value = saved.Get(X(Name));
    if (IsNullValue(value)) return Default;
    try {
      return int(value.ToInteger());
    } catch (const std::exception&) {
      return Default;
    }
  };
  const int balance = savedInteger("BALANCEISSUE", 0);
  // An index outside the targets falls back to the first row, so exactly one box ends up checked.
  SetBalanceIssue(balance >= 0 && balance < kExchangeTargets ? balance : 0);
  // Unlike ThresholdValue, this moves a stored number to the nearest bound: 0 becomes 1, and one
  // above the maximum becomes the maximum.
  neThreshold->SetAsInteger(std::clamp(savedInteger("THRESHOLD", kDefaultExchangeThreshold), 1,
                                       kDefaultExchangeThreshold));
}

// Runs at most once per dialog, from the closing notification or else from the destructor.
void TdlgExchangePacket::SaveSettings() {
  if (fSettingsSaved) return;
  // Set before anything is read, so the destructor cannot overwrite good choices with those of
  // emptied lookups. The lookup handlers test the same flag to ignore changes during closing.
  fSettingsSaved = true;
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
  foundation::TZarelStorage* storage = settings ? settings->Storage() : nullptr;
  if (!storage) return;
  table::TVyxParams kept;
  kept.Put(X("SELLBOARD"), frmSellBoard->lcBoard->KeyValue());
  kept.Put(X("BUYBOARD"), frmBuyBoard->lcBoard->KeyValue());
  // Bounds are inclusive, giving one item per target. Unset edits are stored as null rather than
  // left out, which keeps each item at the index SavedItem reads it from.
  rtl::Variant codes = rtl::VarArrayCreate(0, kExchangeTargets - 1);
  rtl::Variant prices = rtl::VarArrayCreate(0, kExchangeTargets - 1);
  rtl::Variant weights = rtl::VarArrayCreate(0, kExchangeTargets - 1);
  for (int i = 0; i < kExchangeTargets; ++i) {
    const TTargetControls& row = fTargetControls[size_t(i)];
    rtl::VarArrayPut(codes, row.lcSec->KeyValue(), i);
    rtl::VarArrayPut(prices, HoldsNumber(row.nePrice) ? rtl::Variant(row.nePrice->AsFixed()) : rtl::Variant::Null(), i);
    rtl::VarArrayPut(weights, HoldsNumber(row.neWeight) ? rtl::Variant(row.neWeight->AsFloat()) : rtl::Variant::Null(),
                     i);
  }
  kept.Put(X("SECCODE"), codes);
  kept.Put(X("PRICE"), prices);
  kept.Put(X("WEIGHT"), weights);
  kept.Put(X("BALANCEISSUE"), rtl::Variant(int32_t(fBalanceIssue)));
  kept.Put(X("THRESHOLD"), rtl::Variant(int32_t(ThresholdValue())));
  foundation::TSettingsParams stored;
  table::XmlWriteParams(stored.Params(), QString(), &kept);
  // The key is the one RestoreSettings looks under.
  storage->Find(DialogKey())->SetParams(stored);
}

// Rebuilds everything that depends on the sell board. Clearing the groups also drops their Handled
// marks, so after a new choice each client can be exchanged again.
void TdlgExchangePacket::frmSellBoardChange() {
  table::TVyxRecord* board = frmSellBoard->lcBoard->CurrentRow();
  const QString boardId = board ? frmSellBoard->lcBoard->KeyValue().ToString().trimmed() : QString();
  fSourceOrders.clear();
  fSourceTable.reset();
  // Without a board the base still receives an empty selection and an empty table, so rows of the
  // previous board do not linger.
  if (boardId.isEmpty()) {
    SetDeals({});
    table::TVyxParams none;
    LoadPacketTable(&none);
    return;
  }
  // 1. The source: negotiated deals on a negotiated-deal board, else orders.
  marketdata::TZarelIface* market = Market();
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  // When no arithmetic is at hand the methods read as zero, and the orders table is used.
  const uint32_t methods = math ? math->GetBoardOrderMethods(boardId, 0) : 0;
  const bool deals = (methods & kExchangeNegdealMethod) != 0;
  const QString tableName = deals ? X("NEGDEALS") : X("ORDERS");
  // Has to precede the column lookup for sorting below, which asks for this name.
  SetRecNoColumnName(deals ? X("DEALNO") : X("ORDERNO"));
  // 2. The groups and the helper start again over that table.
  table::TVyxTable* source = Manager() ? Manager()->FindVyxTable(tableName) : nullptr;
  // The store is asked only when the manager does not know the table.
  if (!source && Store()) source = Store()->Tables()->FindTable(tableName);
  if (!source) {
    SetDeals({});
    table::TVyxParams none;
    LoadPacketTable(&none);
    return;
  }
  fSourceTable = table::CreateHelper<TOrdersTable>(source->Store(), source, false);
  // 3. Untouched active sell orders of the board, by their number.
  table::TVyxColumn* number = source->Columns()->GetName(RecNoColumnName());
  std::vector<std::pair<int64_t, table::TVyxRecord*>> rows;
  for (int i = 0; i < source->Records()->Count(); ++i) {
    table::TVyxRecord* row = source->Records()->GetRecord(i);
    if (CellText(row, fSourceTable->cStatus) != u"O" || CellText(row, fSourceTable->cBuySell) != u"S" ||
        CellText(row, fSourceTable->cSecBoard) != boardId)
      continue;
    // Only orders with nothing filled yet are taken: 100 of 100 left is kept, 40 of 100 is not.
    if (!rtl::VarSameValue(row->GetDataC(fSourceTable->cQuantity), row->GetDataC(fSourceTable->cBalance))) continue;
    // Where the visibility column exists, a row needs a true value in it; a null cell hides the
    // row. Without the column, this test is left out.
    if (fSourceTable->cVisible) {
      const rtl::Variant visible = row->GetDataC(fSourceTable->cVisible);
      if (IsNullValue(visible) || !visible.ToBoolean()) continue;
    }
    const rtl::Variant no = row->GetDataC(number);
    // A row without a number sorts first, as 0. The stable sort below keeps rows of equal number
    // in table order, so the packet's order is repeatable.
    rows.emplace_back(IsNullValue(no) ? 0 : no.ToInt64(), row);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  // 4. Each row joins its client's group; the rows are the selection.
  elements::TDealArray ids;
  ids.reserve(rows.size());
  for (const auto& [no, row] : rows) {
    // Groups and selection are filled in the same pass, so each selected row has a group for
    // AddRecord to find.
    AddToGroup(row);
    ids.push_back(row->RowID());
  }
  SetDeals(std::move(ids));
  // 5. The base takes the table and writes the hint.
  table::TVyxParams shown;
  shown.Put(X("$TableId"), tableName);
  shown.Put(X("$TableName"), source->Caption());
  LoadPacketTable(&shown);
}

void TdlgExchangePacket::AddToGroup(table::TVyxRecord* Row) {
  // Creates the group at the client's first row. Example: 30 lots with a lot size of 10 add 300 to
  // Quantity, and a value of 45,000 with accrued interest of 500 adds 45,500 to Amount. A null
  // quantity adds nothing but leaves the row's money counted.
  TSourceOrders& group = fSourceOrders[ClientKey(Row)];
  const rtl::Variant quantity = Row->GetDataC(fSourceTable->cQuantity);
  if (!IsNullValue(quantity)) {
    marketdata::TZarelIface* market = Market();
    marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr;
    // Quantity is kept in single securities, not lots, because lot sizes can differ between a
    // client's orders and the threshold is compared with their sum. Without a securities table a
    // lot counts as one.
    const table::TFixed lot = securities ? securities->LotSize(CellText(Row, fSourceTable->cSecBoard),
                                                               CellText(Row, fSourceTable->cSecCode))
                                         : table::TFixed(int64_t(1));
    group.Quantity = group.Quantity + table::TFixed(quantity.ToInt64()) * lot;
  }
  // A table without the money columns raised nothing by them, as a null cell.
  for (table::TVyxColumn* column : {fSourceTable->cValue, fSourceTable->cAccruedInt})
    if (column)
      if (const rtl::Variant value = Row->GetDataC(column); !IsNullValue(value)) group.Amount += value.ToDouble();
}

void TdlgExchangePacket::frmBuyBoardChange() {
  const rtl::Variant board =
      frmBuyBoard->lcBoard->CurrentRow() ? frmBuyBoard->lcBoard->KeyValue() : rtl::Variant(QString());
  // With no board chosen the frames get an empty code, which leaves their lists without
  // securities. All frames are switched before the rows are refreshed, so each refresh sees the
  // new list.
  for (const TTargetControls& row : fTargetControls) row.frmSec->SetBoardID(board);
  for (int i = 0; i < kExchangeTargets; ++i) frmSecChange(i);
}

// Gives the row the decimals, step and market price of its security, replacing a price the user
// typed. It also runs for each row when the buy board changes.
void TdlgExchangePacket::frmSecChange(int Index) {
  const TTargetControls& row = fTargetControls[size_t(Index)];
  table::TVyxRecord* security = row.lcSec->CurrentRow();
  if (!security) {
    // An empty price makes InputAccepted refuse, so a row without a security blocks the packet.
    row.nePrice->Clear();
    return;
  }
  marketdata::TZarelIface* market = Market();
  if (marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr) {
    // Precision goes first, so the price set below is taken with the decimals of this security.
    row.nePrice->SetPrecision(securities->Decimals(security));
    row.nePrice->SetIncrement(securities->MinStep(security, true));
  }
  table::TVyxColumn* marketPrice = security->Table()->Columns()->Find(X("MARKETPRICE"));
  const rtl::Variant price = marketPrice ? security->GetDataC(marketPrice) : rtl::Variant::Null();
  // A missing column and a null cell both leave the price for the user to enter. A fixed-point
  // price is passed on as it is, without a detour through a double.
  if (IsNullValue(price)) row.nePrice->Clear();
  else if (table::VarIsFixed(price)) row.nePrice->SetAsFixed(table::VarToFixed(price));
  else row.nePrice->SetAsFloat(price.ToDouble());
}

void TdlgExchangePacket::SetBalanceIssue(int Index) {
  fChanging = true;
  // The guard resets the flag on leaving the method, even by an exception; left set, it would make
  // cbBalanceClick ignore further clicks.
  rtl::ScopeGuard done([this] { fChanging = false; });
  for (int i = 0; i < kExchangeTargets; ++i) fTargetControls[size_t(i)].cbBalance->setChecked(i == Index);
  fBalanceIssue = Index;
}

void TdlgExchangePacket::cbBalanceClick(int Index) {
  if (fChanging) return;
  // A click on the checked box leaves it checked: there is always one.
  SetBalanceIssue(Index);
}

// Applies the same range as ThresholdValue, so the edit shows the number the split will use.
void TdlgExchangePacket::neThresholdExit() {
  bool valid = HoldsNumber(neThreshold);
  if (valid) {
    const int64_t value = neThreshold->AsInteger();
    valid = value >= 1 && value <= kDefaultExchangeThreshold;
  }
  if (!valid) neThreshold->SetAsInteger(kDefaultExchangeThreshold);
}

bool TdlgExchangePacket::InputAccepted() {
  if (!TdlgBaseAcceptPacket::InputAccepted()) return false;
  // A price of zero would make the value of a lot zero, and the lots bought
  // for the money would divide by it: only a positive price is a target's.
  for (const TTargetControls& row : fTargetControls)
    if (!HoldsNumber(row.nePrice) || !row.nePrice->IsPositive()) return false;
  // Weights are not tested here; Validate judges their sum and can tell the user why it refuses.
  return true;
}

void TdlgExchangePacket::Validate(table::TVyxParams* Params, bool& Ok) {
  TdlgBaseAcceptPacket::Validate(Params, Ok);
  // A refusal by the base stands, and no second message follows it.
  if (!Ok) return;
  // Empty weights count as zero, so 50, 50 and an empty edit pass, while 50, 50 and 10 give 110
  // and are refused.
  double sum = 0;
  for (const TTargetControls& row : fTargetControls)
    if (HoldsNumber(row.neWeight)) sum += row.neWeight->AsFloat();
  if (SameDouble(sum, 100)) return;
  forms::TaskMessageDlgFor(this, IncorrectWeightHint->text(), forms::mtWarning, {forms::mrClose}, 0, forms::mrClose,
                           nullptr, QString());
  Ok = false;
}

// Copies the edits into fTargetOrders, so AddRecord works from one set of values for the whole
// packet. It has to run after the securities are chosen and before records are added.
void TdlgExchangePacket::PacketLoaded() {
  TdlgBaseAcceptPacket::PacketLoaded();
  marketdata::TZarelIface* market = Market();
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  for (int i = 0; i < kExchangeTargets; ++i) {
    const TTargetControls& row = fTargetControls[size_t(i)];
    TTargetOrder& target = fTargetOrders[size_t(i)];
    target.SecRow = row.lcSec->CurrentRow();
    target.SecCode = target.SecRow ? row.lcSec->KeyValue().ToString().trimmed() : QString();
    target.Price = HoldsNumber(row.nePrice) ? row.nePrice->AsFixed() : table::TFixed::Zero();
    // Percent becomes a fraction, 34 to 0.34, as SplitExchangeAmount expects.
    target.Weight = HoldsNumber(row.neWeight) ? row.neWeight->AsFloat() / 100 : 0;
    // The value of one lot at the entered price. If a lot is worth 10.1234, 10,000 lots give
    // 101,234.00 and the division returns 10.1234, where a single rounded lot would give 10.12.
    // Without a security or the arithmetic it is zero, which the split's assertions do not accept.
    target.RealPrice = target.SecRow && math
                           ? math->QuantityToValue(target.SecRow, kRealPriceLots, target.Price.ToDouble(),
                                                   X(kExchangeSettleCode), marketdata::vcrIncludePrice, 0) /
                                 double(kRealPriceLots)
                           : 0;
  }
}

void TdlgExchangePacket::GatherParams(table::TVyxParams* Params) {
  // The base fills the parameters first, so the values put and deleted below have the last word.
  TdlgBaseAcceptPacket::GatherParams(Params);
  Params->Put(X("BUYSELL"), X("B"));
  Params->Put(X("CPFIRMID"), X(kExchangeCpFirmID));
  Params->Put(X("SETTLECODE"), X(kExchangeSettleCode));
  for (const char* name : {"BROKERREF", "MATCHREF", "REFUNDRATE"}) Params->Delete(X(name));
}

int TdlgExchangePacket::AddRecord(table::TVyxParams* Params, table::TVyxRecord* Row) {
  // 1. Each client's group is exchanged once, at its first row.
  const auto group = fSourceOrders.find(ClientKey(Row));
  // Later rows of a client add nothing. With three orders of one client, the first row yields the
  // buy orders for the sum of all three and the other two return 0.
  if (group == fSourceOrders.end() || group->second.Handled) return 0;
  std::array<TExchangeShare, kExchangeTargets> shares;
  for (int i = 0; i < kExchangeTargets; ++i)
    shares[size_t(i)] = {fTargetOrders[size_t(i)].RealPrice, fTargetOrders[size_t(i)].Weight};
  // 2, 3. The weighted targets, then the balance issue.
  const std::vector<TExchangeLine> lines = SplitExchangeAmount(
      group->second.Amount, group->second.Quantity.ToDouble(), ThresholdValue(), shares, fBalanceIssue);
  // Sums what the base reports for each line, so one source row can count for several records or
  // for none.
  int added = 0;
  for (const TExchangeLine& line : lines) {
    const TTargetOrder& target = fTargetOrders[size_t(line.Target)];
    // The same parameter set serves all lines; security, price and quantity are overwritten each
    // time. The order carries the entered price, while RealPrice serves only to work out the lots.
    Params->Put(X("SECCODE"), target.SecCode);
    Params->Put(X("PRICE"), rtl::Variant(target.Price));
    Params->Put(X("QUANTITY"), rtl::Variant(line.Quantity));
    // The base gets the row of the security bought rather than the sell order's row, which is used
    // only when the target has none.
    added += TdlgBaseAcceptPacket::AddRecord(Params, target.SecRow ? target.SecRow : Row);
  }
  // 4. Done for this client until the sell board is chosen again.
  group->second.Handled = true;
  return added;
}

// Makes sure a given SELLBOARD ends in "BB". One that does is kept, and a missing parameter is not
// added. Any other is replaced by the first board in table order whose code has that ending.
void ChooseExchangeSellBoard(table::TVyxParams* Params, table::TVyxTable* Boards) {
  table::TVyxParam* sell = Params->Find(X("SELLBOARD"));
  if (!sell || sell->Value().ToString().endsWith(X("BB"))) return;
  // Deleted before the search, so without a table, a BOARDID column or a matching board the
  // parameter stays absent and the dialog opens without a starting sell board.
  Params->Delete(X("SELLBOARD"));
  table::TVyxColumn* id = Boards ? Boards->Columns()->Find(X("BOARDID")) : nullptr;
  if (!id) return;
  for (int i = 0; i < Boards->Records()->Count(); ++i)
    if (const QString board = CellText(Boards->Records()->GetRecord(i), id); board.endsWith(X("BB"))) {
      Params->Put(X("SELLBOARD"), board);
      return;
    }
}

void RegisterExchangePacketDialog() {
  // A local static is initialised only once, so repeated calls register the dialog a single time.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgExchangePacket>(QString::fromLatin1(TdlgExchangePacket::kClassName));
    return true;
  }();
  (void)registered;
}

}  // namespace edition
