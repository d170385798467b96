/*
 * Keeps three order-dialog frames in step with the frame that holds the price. In the yield frame
 * a change of the price, the yield or the settlement code starts timers; their ticks come back
 * through event(), and a conversion is first looked up in the local YIELD table and loaded only
 * when no row fits. StopTimers raises fYieldRequest, and YieldLoaded drops an answer whose number
 * no longer matches. Prompts are written while fLocked is set, so the change they report does not
 * start the timers again. InitializeControls fills the links to other frames, and an unset link
 * stands for a frame the dialog lacks.
 */
#include "transactions/yield_frames.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStringList>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "foundation/application/posted_messages.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/number_text.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "transactions/engine_texts.h"
#include "transactions/frame_routines.h"
#include "transactions/order_type_frames.h"
#include "transactions/price_frames.h"
#include "transactions/settle_code_frame.h"

namespace transactions {

namespace {

using namespace detail;

const QString kPriceYieldEnterType = QStringLiteral("PRICEYIELDENTERTYPE");
const QString kCalcType = QStringLiteral("CALCTYPE");
// The name serves three times: for the table found in InitializeControls, for its column, and for
// the parameter that carries a yield to convert.
const QString kYield = QStringLiteral("YIELD");
const QString kPrice = QStringLiteral("PRICE");

// A dialog without a market gives an empty set, so the Contains tests on it fail: GkoOrDeposits is
// then false and YieldApplicable true.
table::TVyxMarketTypes MarketsOf(TdlgBaseHB* Dialog) {
  marketdata::TZarelIface* market = Dialog->Market();
  return market ? market->MarketType() : table::TVyxMarketTypes();
}

// The letter names the value that is given, not the one wanted: P goes with a price to turn into a
// yield, Y with a yield to turn into a price.
QString RequestLetter(TfrmTransElemYield::TConversionType Type) {
  return Type == TfrmTransElemYield::cvPriceToYield ? QStringLiteral("P") : QStringLiteral("Y");
}

void SetUnderline(QLabel* Label, bool On) {
  QFont font = Label->font();
  font.setUnderline(On);
  Label->setFont(font);
}

}  // namespace

// ---- TfrmTransElemYield ----

TfrmTransElemYield::TfrmTransElemYield(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fValueParamName(QStringLiteral("PRICE")) {
  // With rvNotNull, InputAccepted takes a typed 0 as an input; without it a zero yield would count
  // as missing.
  SetRequireValue(rvNotNull);
  setObjectName(QStringLiteral("frmTransElemYield"));
  resize(188, 22);
  Yield = AddFrameLabel(this, "Yield", "Yield, %:", QRect(0, 3, 80, 16));
  edYield = AddFrameNumberEdit(this, "edYield", QRect(84, 0, 104, 22));
  Yield->setBuddy(edYield);
  edYield->SetFormat(controls::nefFixed);
  edYield->SetIncrement(0.01);
  edYield->SetOptions({controls::neoNegativeAllowed});
  edYield->SetPrecision(2);
  edYield->OnChangeTracking = [this](controls::TCustomZarelNumberEdit* Sender) { edYieldChange(Sender); };
}

TfrmTransElemYield::~TfrmTransElemYield() {
  // Freed at once: the frame that would hear them goes now.
  fClearTimer.reset();
  fUpdateTimer.reset();
  fSpentTimers.clear();
}

void TfrmTransElemYield::InitializeColors() {
  edYield->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
}

// In these markets YieldBlocked does not look at the order type, and YieldNotRequired may excuse
// an empty yield.
bool TfrmTransElemYield::GkoOrDeposits() const {
  const table::TVyxMarketTypes markets = MarketsOf(Dialog());
  return markets.Contains(table::mktGko) || markets.Contains(table::mktDeposits);
}

// Reads the order type frame without testing the link, so a caller has to check fMarketLimitFrame
// first.
bool TfrmTransElemYield::IsLimitOrWa() const {
  const char16_t type = fMarketLimitFrame->OrderType();
  return type == u'L' || type == u'W';
}

// True when the frame is off or when something else already settles the price: a valid order
// value, a typed price, or a ticked box of either price frame.
bool TfrmTransElemYield::YieldBlocked() {
  if (!FrameEnabled() || (fOrderValueFrame && fOrderValueFrame->HoldsValidValue()) ||
      (fPriceFrame && HoldsNumber(fPriceFrame->edPrice)) || (fWaPriceFrame && fWaPriceFrame->PriceBoxChecked()) ||
      (fByCpPriceFrame && fByCpPriceFrame->PriceBoxChecked()))
    return true;
  // Order types other than L and W block the yield, but only outside the two exempt markets and
  // only if the dialog has an order type frame.
  if (GkoOrDeposits() || !fMarketLimitFrame) return false;
  return !IsLimitOrWa();
}

// Only the equities market restricts the yield. There the current security must have SECTYPE 3;
// with no row or no such column the answer is no.
bool TfrmTransElemYield::YieldApplicable() {
  TdlgBaseHB* dialog = Dialog();
  if (!MarketsOf(dialog).Contains(table::mktEquities)) return true;
  table::TVyxRecord* row = dialog->CurrentSecRow();
  if (row == nullptr) return false;
  table::TVyxColumn* secType = row->Table()->Columns()->Find(QStringLiteral("SECTYPE"));
  return secType && table::AsString(row, secType) == QLatin1String("3");
}

// Lets InputAccepted pass without a yield for order types other than L and W in the exempt
// markets. If the dialog has no order type frame, the yield stays required.
bool TfrmTransElemYield::YieldNotRequired() {
  return GkoOrDeposits() && fMarketLimitFrame && !IsLimitOrWa();
}

void TfrmTransElemYield::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  TdlgBaseHB* dialog = Dialog();
  // Only a replaced yield is cleared below. One held by fFrameDisabled is merely disabled, because
  // its value still belongs to the order being accepted.
  const bool replaced = YieldBlocked() || !YieldApplicable();
  SetEnabled(!replaced && !fFrameDisabled);
  // While the dialog is initializing the text is left alone, or a yield just shown by
  // DisplayParams could be wiped before the other frames have settled.
  if (replaced && !dialog->Initializing() && ClearDisabled()) edYield->Clear();
}

void TfrmTransElemYield::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // The value parameter is PRICE by default, so the same entry can hold a price or a yield. Only
  // the entry type Y tells that it is a yield; without this test a price of 98.5 would appear as a
  // yield of 98.5.
  if (Params && Params->Find(kPriceYieldEnterType) && Params->Get(kPriceYieldEnterType).ToString() == QLatin1String("Y"))
    DisplayNumberParam(edYield, Params->Get(fValueParamName), false);
  else
    edYield->Clear();
}

void TfrmTransElemYield::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  // Needs the edit already filled by DisplayParams, and must come before UpdateEnabledState, which
  // reads the flag. An order to accept that came with a yield keeps it fixed.
  fFrameDisabled = Dialog()->Mode() == dmAccept && HoldsNumber(edYield);
  UpdateEnabledState(true);
}

void TfrmTransElemYield::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // An empty yield leaves the parameters as they are, so an entry type or price put there by
  // another frame survives. A yield of 7.5 gives entry type Y and 7.5 under fValueParamName.
  if (!HoldsNumber(edYield)) return;
  Params->Put(kPriceYieldEnterType, QStringLiteral("Y"));
  Params->Put(fValueParamName, FixedValue(edYield->AsFixed()));
}

void TfrmTransElemYield::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  table::TVyxStore* store = dialog->Store();
  // The dialog's own store goes first and the market's is the fallback. If neither has a YIELD
  // table, fYieldTable stays null and no conversion is requested.
  if (store == nullptr && dialog->Market()) store = dialog->Market()->Store();
  fYieldTable = store ? store->Tables()->FindTable(kYield) : nullptr;
  ApplyPriceEditDecimals(edYield, dialog->Market());
  IOrderValueFrame* orderValue = nullptr;
  TfrmTransElemPriceBase* price = nullptr;
  TfrmTransElemMktLimit* marketLimit = nullptr;
  IWaPriceFrame* waPrice = nullptr;
  IByCpPriceFrame* byCpPrice = nullptr;
  TfrmTransElemSettleCode* settleCode = nullptr;
  dialog->FindFrame(orderValue);
  dialog->FindFrame(price);
  dialog->FindFrame(marketLimit);
  dialog->FindFrame(waPrice);
  dialog->FindFrame(byCpPrice);
  dialog->FindFrame(settleCode);
  fOrderValueFrame.Set(orderValue);
  fPriceFrame.Set(price);
  fMarketLimitFrame.Set(marketLimit);
  fWaPriceFrame.Set(waPrice);
  fByCpPriceFrame.Set(byCpPrice);
  fSettleCodeFrame.Set(settleCode);
  // Comes last because it works out the enabled state from the links set above, and starts the
  // first conversion.
  SecurityChanged(nullptr, 0);
}

void TfrmTransElemYield::FinalizeControls() {
  // A closed dialog is freed only when the event loop next gets to it; a tick
  // in between would read a security row whose store may be gone already.
  fFinalized = true;
  // With the flag set first, a late FrameChanged or SecurityChanged cannot start the timers again.
  // Stopping also raises the request number, so an answer still on its way is dropped.
  StopTimers();
  TfrmBaseTransElem::FinalizeControls();
}

// The first test covers the frames that decide whether a yield may be typed, the second those
// whose values enter the conversion. The price frame belongs to both.
void TfrmTransElemYield::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  if (fMarketLimitFrame.Is(Frame) || fWaPriceFrame.Is(Frame) || fByCpPriceFrame.Is(Frame) || fPriceFrame.Is(Frame) ||
      fOrderValueFrame.Is(Frame))
    UpdateEnabledState(true);
  if (fPriceFrame.Is(Frame) || fSettleCodeFrame.Is(Frame) || Frame == this) StartTimers();
}

bool TfrmTransElemYield::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  // A disabled or hidden edit must not hold up the order. isVisibleTo(window()) asks about the
  // edit within its window, so the result does not depend on the window itself being on screen.
  if (RequireValue() == rvAny || !edYield->isEnabled() || !edYield->isVisibleTo(window())) return true;
  // A typed 0.00 passes under rvNotNull but is refused under a stricter requirement, where only
  // YieldNotRequired can still let the order through.
  if (HoldsNumber(edYield) && (!edYield->IsZero() || RequireValue() == rvNotNull)) return true;
  return YieldNotRequired();
}

// Another security can change whether a yield applies, and prompts worked out for the previous one
// no longer hold, so the state is renewed before the timers start.
void TfrmTransElemYield::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdateEnabledState(true);
  StartTimers();
}

bool TfrmTransElemYield::HoldsValidYield() const { return HoldsNumber(edYield); }

void TfrmTransElemYield::edYieldChange(QObject* Sender) {
  // The dialog is looked up rather than assumed, since the edit can change while the frame is in
  // none.
  if (TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

void TfrmTransElemYield::PriceToYield(table::TFixed Price) {
  // Must come before the request: it gives the conversion a fresh number, which RequestYield
  // copies, and keeps a pending tick from replacing its result. YieldToPrice relies on the same
  // order.
  StopTimers();
  RequestYield(Price, cvPriceToYield);
}

void TfrmTransElemYield::YieldToPrice(table::TFixed Yield) {
  StopTimers();
  RequestYield(Yield, cvYieldToPrice);
}

bool TfrmTransElemYield::event(QEvent* Event) {
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    foundation::TMessage& message = static_cast<foundation::TMessageEvent*>(Event)->Message();
    if (message.Msg == foundation::kTimerMessage) {
      // While the depth is above zero, FreeTimer sets timers aside instead of destroying them. The
      // guard lowers it again on every way out of the handler.
      ++fTickDepth;
      rtl::ScopeGuard ticked([this] { --fTickDepth; });
      if (message.WParam == kUpdateTimerId)
        UpdateConversion();
      else if (message.WParam == kClearTimerId)
        ClearConversion();
      // Timer messages end here, also those with an unknown identifier; other messages go on to
      // the base class.
      return true;
    }
  }
  return TfrmBaseTransElem::event(Event);
}

// A timer whose tick is being handled is still inside its own signal: it is
// stopped at once and freed once the tick is over.
void TfrmTransElemYield::FreeTimer(std::unique_ptr<foundation::TListenTimer>& Timer) {
  if (Timer) Timer->SetEnabled(false);
  if (fTickDepth > 0) {
    if (Timer) fSpentTimers.push_back(std::move(Timer));
    return;
  }
  // No tick is being handled at this point, so the timers set aside by earlier ticks can be
  // destroyed along with this one.
  Timer.reset();
  fSpentTimers.clear();
}

void TfrmTransElemYield::StartTimers() {
  // fLocked is set while ShowConversion reports the price frame as changed. That report can come
  // back here through FrameChanged, and without the test each result would start another
  // conversion.
  if (fLocked || fFinalized) return;
  // A change makes any answer still out obsolete, even one that arrives
  // before the new pause is over.
  StopTimers();
  fClearTimer = foundation::SetTimer(this, kClearTimerId, kClearInterval, true);
  fUpdateTimer = foundation::SetTimer(this, kUpdateTimerId, kUpdateInterval, true);
}

void TfrmTransElemYield::StopTimers() {
  // Raised even when no timer runs, because a load may still be out; its copy of the number then
  // no longer matches.
  ++fYieldRequest;
  FreeTimer(fClearTimer);
  FreeTimer(fUpdateTimer);
}

void TfrmTransElemYield::UpdateConversion() {
  StopTimers();
  // A conversion needs a current security whose QUOTEBASIS is F, the YIELD table, and a number in
  // at least one of the edits.
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  const bool p = fPriceFrame && HoldsNumber(fPriceFrame->edPrice);
  const bool y = HoldsNumber(edYield);
  table::TVyxColumn* quoteBasis = row ? row->Table()->Columns()->Find(QStringLiteral("QUOTEBASIS")) : nullptr;
  if (fYieldTable && quoteBasis && table::AsString(row, quoteBasis) == QLatin1String("F") && (p || y)) {
    // A missing value counts as zero in the test below. A yield of -1 alone leaves the price at 0,
    // so nothing is converted; the same yield beside a price of 98.5 goes on, and the price is
    // converted.
    const table::TFixed price = p ? fPriceFrame->edPrice->AsFixed() : table::TFixed::Zero();
    const table::TFixed yield = y ? edYield->AsFixed() : table::TFixed::Zero();
    // A negative yield converts only from a price that makes sense.
    if (yield.Value >= 0 || price.ToDouble() >= 1) {
      // With both edits filled the price wins and the yield is worked out from it.
      if (p)
        RequestYield(price, cvPriceToYield);
      else
        RequestYield(yield, cvYieldToPrice);
      return;
    }
  }
  // Nothing can be converted, so both prompts are emptied rather than left showing the result of
  // earlier input.
  ShowConversion(QString(), QString());
}

void TfrmTransElemYield::ClearConversion() {
  FreeTimer(fClearTimer);
  fLocked = true;
  rtl::ScopeGuard unlock([this] { fLocked = false; });
  edYield->SetEmptyText(QString());
  if (TfrmTransElemPriceBase* price = fPriceFrame.Get()) {
    price->edPrice->SetEmptyText(QString());
    Dialog()->FrameChanged(price, price->edPrice);
  }
}

void TfrmTransElemYield::RequestYield(table::TFixed Value, TConversionType ConversionType) {
  // A store without the table converts nothing, also when a dialog asks.
  if (fYieldTable == nullptr) return;
  TdlgBaseHB* dialog = Dialog();
  table::TVyxParams params;
  params.Add(QStringLiteral("SECBOARD"), dialog->CurrentBoard());
  params.Add(QStringLiteral("SECCODE"), dialog->CurrentSec());
  rtl::Variant tradeDate;
  table::TVyxRecord* settleRow =
      fSettleCodeFrame ? fSettleCodeFrame->lcSettleCode->CurrentRow() : nullptr;
  // The date of the chosen settlement code wins. Without one the security's first settlement date
  // is used, and if that is missing too the parameter goes out empty.
  if (settleRow) {
    tradeDate = settleRow->GetDataN(QStringLiteral("SETTLEDATE"));
  } else if (table::TVyxRecord* secRow = dialog->CurrentSecRow()) {
    marketdata::TSecuritiesTable* securities = SecuritiesOf(dialog);
    table::TVyxColumn* column = securities ? securities->cSettleDate1() : nullptr;
    if (column) tradeDate = secRow->GetDataC(column);
  }
  params.Add(QStringLiteral("TRADEDATE"), tradeDate);
  // Either letter, or none at all: the trading system answers without one.
  table::TVyxParam* calcType = params.Add(kCalcType, rtl::Variant::Null());
  // The letter asked for has to be the first item, because FindYield takes the first one as the
  // letter to store in the row.
  calcType->Items()->Add()->SetValue(RequestLetter(ConversionType));
  calcType->Items()->Add()->SetValue(QString(QChar(0)));
  // The value goes under the column it belongs to: a price of 98.5 is sent as PRICE with letter P,
  // a yield as YIELD with letter Y.
  params.Add(ConversionType == cvPriceToYield ? kPrice : kYield, FixedValue(Value));

  QString yield;
  QString price;
  // An answer already in the table is shown at once, without a load. FindYield works on a copy, so
  // the parameters are still complete for the load below.
  if (FindYield(&params, yield, price)) {
    ShowConversion(yield, price);
    return;
  }
  // The dialog's own manager is preferred to the shared facade. With neither, the prompts stay as
  // they are.
  marketdata::IIvraFacade* facade = dialog->Manager() ? static_cast<marketdata::IIvraFacade*>(dialog->Manager())
                                                      : marketdata::IvraFacade();
  if (facade == nullptr) return;
  // The answer may arrive after the frame is destroyed; the guarded pointer is null by then and
  // the callback does nothing.
  QPointer<TfrmTransElemYield> self(this);
  // Copied by value, so it keeps the number of this request while later calls of StopTimers move
  // the field on.
  const int request = fYieldRequest;
  facade->LoadTable(
      fYieldTable->Name(), &params, true,
      [self, request](void* Sender, marketdata::TZarelParamedJob* Job) {
        if (self) self->YieldLoaded(Sender, Job, request);
      },
      marketdata::tltInfoRequest, intptr_t(fYieldRequest));
}

bool TfrmTransElemYield::FindYield(table::TVyxParams* Params, QString& Yield, QString& Price) {
  // Both texts are emptied first, so a false result, or a missing column, leaves nothing from an
  // earlier call.
  Yield.clear();
  Price.clear();
  if (fYieldTable == nullptr || Params == nullptr) return false;
  // The store keeps a blank one-character field as an empty text, which a
  // list of single characters never matches: the letters are compared here,
  // the character with code 0 standing for an answer without a letter.
  QStringList letters;
  table::TVyxParams wanted;
  // CALCTYPE is taken out of a copy only, as the caller still needs it for the load.
  wanted.Assign(Params);
  if (table::TVyxParam* asked = wanted.Find(kCalcType)) {
    for (int i = 0; i < asked->Items()->Count(); ++i) letters << asked->Items()->GetItem(i)->Value().ToString();
    wanted.Delete(kCalcType);
  }
  auto* columns = fYieldTable->Columns();
  table::TVyxColumn* calcType = columns->Find(kCalcType);
  // For the letters P and code 0, a row with P or with a blank letter fits and one with Y does
  // not. Without a CALCTYPE column or any letters asked for, the letter is ignored.
  auto letterFits = [&](table::TVyxRecord* Row) {
    if (calcType == nullptr || letters.isEmpty()) return true;
    const QString letter = table::AsString(Row, calcType);
    return letters.contains(letter.isEmpty() ? QString(QChar(0)) : letter);
  };
  table::TParamsFilter filter(fYieldTable);
  filter.Setup(&wanted);
  table::TVyxRecord* found = nullptr;
  table::TVyxTableRecordList* rows = fYieldTable->Records();
  // The first fitting row wins; the filter compares the remaining parameters and letterFits the
  // letter.
  for (int i = 0; i < rows->Count() && found == nullptr; ++i)
    if (filter.Match(rows->GetRecord(i)) && letterFits(rows->GetRecord(i))) found = rows->GetRecord(i);
  if (found == nullptr) return false;
  if (table::TVyxColumn* yield = columns->Find(kYield)) Yield = found->Format(yield);
  if (table::TVyxColumn* price = columns->Find(kPrice)) Price = found->Format(price);
  // The answer is kept for the letter it was asked with, so that a request
  // of the other kind asks again rather than reading it back.
  if (calcType && !letters.isEmpty()) {
    // A blank row found for a P request is rewritten to P, and a row that already has P is left
    // untouched.
    const QString& letter = letters.first();
    if (table::AsString(found, calcType) != letter) {
      found->Edit();
      found->SetDataC(calcType, letter);
      found->Post();
    }
  }
  return true;
}

void TfrmTransElemYield::YieldLoaded(void*, marketdata::TZarelParamedJob* Job, int Request) {
  // An older number means that the input changed, another conversion began or the dialog closed
  // since the load was sent, so the prompts are not touched.
  if (Request != fYieldRequest) return;
  QString yield;
  QString price;
  // A failed load falls through with empty texts, which clears the prompts instead of keeping an
  // outdated result.
  if (Job && Job->Success()) {
    FindYield(Job->Params(), yield, price);
    // Runs after FindYield has copied its texts, since the row found may be among those removed.
    // Rows go from the front: with 1003 rows, three are deleted and 1000 remain.
    if (fYieldTable)
      while (fYieldTable->Records()->Count() > kYieldRowsKept) fYieldTable->Records()->Delete(0);
  }
  ShowConversion(yield, price);
}

void TfrmTransElemYield::ShowConversion(const QString& Yield, const QString& Price) {
  // Holds until the function returns, so it also covers the FrameChanged call below.
  fLocked = true;
  rtl::ScopeGuard unlock([this] { fLocked = false; });
  edYield->SetEmptyText(Yield);
  TfrmTransElemPriceBase* price = fPriceFrame.Get();
  // A price is shown when the yield edit is usable, or when its yield is fixed in an order being
  // accepted. An empty price is written in any case, so an old prompt goes even if the yield edit
  // is disabled.
  if (price && (fFrameDisabled || edYield->isEnabled() || Price.isEmpty())) {
    price->edPrice->SetEmptyText(Price);
    Dialog()->FrameChanged(price, price->edPrice);
  }
}

// ---- TfrmTransElemWaPrice ----

TfrmTransElemWaPrice::TfrmTransElemWaPrice(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemWaPrice"));
  resize(240, 18);
  WaPrice = new QCheckBox(QStringLiteral("By WA price"), this);  // owned by the frame
  WaPrice->setObjectName(QStringLiteral("WaPrice"));
  WaPrice->setGeometry(0, 0, 120, 18);
  lbWaPrice = AddFrameLabel(this, "lbWaPrice", "-", QRect(124, 1, 116, 16));
  lbWaPrice->setCursor(Qt::PointingHandCursor);
  lbWaPrice->setToolTip(QStringLiteral("Weighted average price\r\nClick to fill Price field with this value"));
  // A label has no click signal, so its clicks and the mouse entering or leaving are picked up in
  // eventFilter.
  lbWaPrice->installEventFilter(this);
  // clicked is sent for the user's clicks but not for setChecked, so code that changes the box and
  // wants the same effects has to call WaPriceClick itself.
  connect(WaPrice, &QCheckBox::clicked, this, [this] { WaPriceClick(WaPrice); });
}

TfrmTransElemWaPrice::~TfrmTransElemWaPrice() = default;

bool TfrmTransElemWaPrice::PriceBoxChecked() const { return WaPrice->isChecked(); }

void TfrmTransElemWaPrice::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // In the currency market the entry type does not touch the box, which InitializeControls
  // disables there.
  if (MarketsOf(Dialog()).Contains(table::mktCurrency)) return;
  const QSignalBlocker quiet(WaPrice);
  WaPrice->setChecked(Params && Params->Find(kPriceYieldEnterType) &&
                      Params->Get(kPriceYieldEnterType).ToString() == QLatin1String("W"));
}

void TfrmTransElemWaPrice::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Only a ticked box writes the entry type, so an unticked one does not overwrite the Y of the
  // yield frame.
  if (WaPrice->isChecked()) Params->Put(kPriceYieldEnterType, QStringLiteral("W"));
}

void TfrmTransElemWaPrice::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  // Kept because WaPriceClick blanks the tooltip while the box is ticked and needs the text to put
  // it back.
  fStrWaPriceHint = lbWaPrice->toolTip();
  const bool enabled = dialog->Mode() != dmEdit && dialog->Mode() != dmAmend &&
                       !MarketsOf(dialog).Contains(table::mktCurrency);
  SetEnabled(enabled);
  // The order type link is set only for a frame that may be used. Otherwise FrameChanged finds no
  // match and cannot enable the frame again when the order type changes.
  if (enabled) {
    TfrmTransElemMktLimit* marketLimit = nullptr;
    dialog->FindFrame(marketLimit);
    fMarketLimitFrame.Set(marketLimit);
  }
  TfrmTransElemPriceBase* price = nullptr;
  dialog->FindFrame(price);
  fPriceFrame.Set(price);
  SetLabelColor(lbWaPrice, kNavy);
}

void TfrmTransElemWaPrice::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  if (!fMarketLimitFrame.Is(Frame)) return;
  const table::TVyxMarketTypes markets = MarketsOf(Dialog());
  // In these two markets the order type has no say, so the box keeps its state.
  if (markets.Contains(table::mktGko) || markets.Contains(table::mktDeposits)) return;
  const char16_t type = fMarketLimitFrame->OrderType();
  if (type == u'L' || type == u'W') {
    SetEnabled(true);
    return;
  }
  // The box is unticked before the frame is disabled, or the order would still go out with entry
  // type W. The direct call restores the label and tells the dialog, which lets the yield frame
  // drop its block.
  if (WaPrice->isChecked()) {
    WaPrice->setChecked(false);
    WaPriceClick(WaPrice);
  }
  SetEnabled(false);
}

void TfrmTransElemWaPrice::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdateWaPrice();
}

// The average price can change while the security stays the same, so the label is renewed here as
// well.
void TfrmTransElemWaPrice::SecurityModified() {
  TfrmBaseTransElem::SecurityModified();
  UpdateWaPrice();
}

void TfrmTransElemWaPrice::UpdateWaPrice() {
  TdlgBaseHB* dialog = Dialog();
  table::TVyxRecord* row = dialog->CurrentSecRow();
  table::TVyxColumn* column = row ? row->Table()->Columns()->Find(QStringLiteral("WAPRICE")) : nullptr;
  // With no security, no WAPRICE column or a null value the label is hidden, so no old price can
  // be read or clicked.
  if (column == nullptr || row->GetIsNullC(column)) {
    lbWaPrice->setVisible(false);
    return;
  }
  marketdata::TSecuritiesTable* securities = SecuritiesOf(dialog);
  const int decimals = securities ? securities->Decimals(row) : row->Decimals();
  lbWaPrice->setText(marketdata::FormatDecimals(decimals, row->GetDataC(column).ToDouble()));
  lbWaPrice->setVisible(true);
}

// Shared by the click and the hover, so the underline appears only where a click would fill the
// price.
bool TfrmTransElemWaPrice::PriceEditEnabled() const {
  TfrmTransElemPriceBase* price = fPriceFrame.Get();
  return price && price->edPrice->isEnabled();
}

void TfrmTransElemWaPrice::lbWaPriceClick(QObject*) {
  if (!PriceEditEnabled()) return;
  fPriceFrame->edPrice->setText(foundation::StripNonNumericText(lbWaPrice->text()));
}

void TfrmTransElemWaPrice::lbWaPriceMouseEnter(QObject*) {
  if (PriceEditEnabled()) SetUnderline(lbWaPrice, true);
}

// Does not ask PriceEditEnabled, because the price edit may have been disabled after the underline
// was drawn.
void TfrmTransElemWaPrice::lbWaPriceMouseLeave(QObject*) { SetUnderline(lbWaPrice, false); }

void TfrmTransElemWaPrice::WaPriceClick(QObject* Sender) {
  const bool byWa = WaPrice->isChecked();
  // A disabled label is ignored by eventFilter, so the average price cannot be copied into the
  // price edit while the box is ticked.
  lbWaPrice->setEnabled(!byWa);
  lbWaPrice->setToolTip(byWa ? QString() : fStrWaPriceHint);
  if (TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

bool TfrmTransElemWaPrice::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lbWaPrice && lbWaPrice->isEnabled()) {
    switch (Event->type()) {
      case QEvent::MouseButtonRelease: lbWaPriceClick(Watched); break;
      case QEvent::Enter: lbWaPriceMouseEnter(Watched); break;
      case QEvent::Leave: lbWaPriceMouseLeave(Watched); break;
      default: break;
    }
  }
  // The events handled above are passed on too, so the label still gets its normal processing.
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

// ---- TfrmTransElemByCpPrice ----

TfrmTransElemByCpPrice::TfrmTransElemByCpPrice(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemByCpPrice"));
  resize(240, 18);
  ByCpPrice = new QCheckBox(QStringLiteral("Use counterparty price"), this);  // owned by the frame
  ByCpPrice->setObjectName(QStringLiteral("ByCpPrice"));
  ByCpPrice->setGeometry(0, 0, 240, 18);
  connect(ByCpPrice, &QCheckBox::clicked, this, [this] { ByCpPriceClick(ByCpPrice); });
}

TfrmTransElemByCpPrice::~TfrmTransElemByCpPrice() = default;

bool TfrmTransElemByCpPrice::PriceBoxChecked() const { return ByCpPrice->isChecked(); }

void TfrmTransElemByCpPrice::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  const bool accept = Dialog()->Mode() == dmAccept;
  // The frame's own state is combined with the mode: when a deal is being accepted the box is
  // disabled and hidden whatever the base class says.
  SetEnabled(FrameEnabled() && !accept);
  setVisible(!accept);
}

void TfrmTransElemByCpPrice::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // No parameter records the box, so it is inferred: QUANTITY or VALUE without PRICE ticks it. A
  // quantity of 100 alone does, a quantity of 100 with a price of 98.5 does not, and neither does
  // an empty set.
  const bool ticked = isEnabled() && Params && !Params->Find(kPrice) &&
                      (Params->Find(QStringLiteral("QUANTITY")) || Params->Find(QStringLiteral("VALUE")));
  const QSignalBlocker quiet(ByCpPrice);
  ByCpPrice->setChecked(ticked);
}

void TfrmTransElemByCpPrice::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // The missing PRICE is what expresses the choice, and DisplayParams reads it back that way. It
  // removes only a price already gathered, so the frame that puts PRICE has to run earlier.
  if (ByCpPrice->isChecked()) Params->Delete(kPrice);
}

void TfrmTransElemByCpPrice::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // Saved before a price is first added to it; UpdateCaption builds on this text each time, so
  // prices do not pile up in the caption.
  sOrigCaption = ByCpPrice->text();
  UpdateEnabledState(true);
}

void TfrmTransElemByCpPrice::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdateCaption();
}

void TfrmTransElemByCpPrice::SecurityModified() {
  TfrmBaseTransElem::SecurityModified();
  UpdateCaption();
}

void TfrmTransElemByCpPrice::UpdateCaption() {
  TdlgBaseHB* dialog = Dialog();
  marketdata::TSecuritiesTable* securities = SecuritiesOf(dialog);
  table::TFixed counterPrice;
  // counterPrice is used only when the call reports a price; otherwise the plain caption returns.
  if (securities && dialog->CurrentSecRow() && securities->HasCounterPrice(dialog->CurrentSecRow(), counterPrice))
    ByCpPrice->setText(sOrigCaption + rtl::Format(" (%s)", table::FixedToStr(counterPrice.Normalize(0))));
  else
    ByCpPrice->setText(sOrigCaption);
}

void TfrmTransElemByCpPrice::ByCpPriceClick(QObject*) {
  // Tells the other frames of the new state; the yield frame answers by working out again whether
  // it is blocked.
  if (TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, ByCpPrice);
}

}  // namespace transactions
