/*
 * Runs the price edits of the engine dialogs: formats them for the current security, enables or
 * clears them as other frames take over the price, and moves their values to and from the dialog's
 * parameters. InitializeControls links the neighbouring frames once; FrameChanged, BoardChanged
 * and SecurityChanged then re-evaluate state through UpdateEnabledState and SetStepAndDecimals,
 * both of which read the dialog's current rows and those links. The derived frames hang their hint
 * lines on the virtual UpdatePriceHints, which runs after the base class has handled a security
 * change. The condition frame at the end stands apart and shares just the helpers.
 */
#include "transactions/price_frames.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "controls/desktop/active_control.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/number_text.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_texts.h"
#include "transactions/frame_routines.h"
#include "transactions/order_type_frames.h"
#include "transactions/repeat_dialogs.h"
#include "transactions/settle_code_frame.h"

namespace transactions {

namespace {

using namespace detail;

// A security whose value in this column is F gets the percent prompt and shows accrued interest
// even when ShowAccrued is off.
const QString kQuoteBasis = QStringLiteral("QUOTEBASIS");

// The securities of the dialog's market; nullptr without one.
marketdata::TSecuritiesTable* MarketSecurities(TdlgBaseHB* Dialog) {
  marketdata::TZarelIface* market = Dialog->Market();
  return market ? market->Securities() : nullptr;
}

// The picture beside the prices: an arrow up over an arrow down.
QPixmap PriceArrows() {
  QPixmap picture(24, 24);
  // A new QPixmap has undefined contents, so it must be filled before painting; otherwise stray
  // pixels could show around the two triangles.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 128, 0));
  painter.drawPolygon(QPolygon({QPoint(2, 10), QPoint(8, 2), QPoint(14, 10)}));
  painter.setBrush(QColor(192, 0, 0));
  painter.drawPolygon(QPolygon({QPoint(10, 14), QPoint(16, 22), QPoint(22, 14)}));
  return picture;
}

}  // namespace

QLabel* detail::AddFrameLabel(QWidget* Parent, const char* Name, const char* Text, const QRect& Place) {
  auto* label = new QLabel(QString::fromUtf8(Text), Parent);  // owned by Parent
  label->setObjectName(QString::fromLatin1(Name));
  label->setGeometry(Place);
  return label;
}

controls::TZarelNumberEdit* detail::AddFrameNumberEdit(QWidget* Parent, const char* Name, const QRect& Place) {
  auto* edit = new controls::TZarelNumberEdit(Parent);  // owned by Parent
  edit->setObjectName(QString::fromLatin1(Name));
  edit->setGeometry(Place);
  return edit;
}

// The palette is changed as a copy and set back, so the label's other colour roles stay as they
// are.
void detail::SetLabelColor(QLabel* Label, foundation::TAlphaColor Color) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(Color));
  Label->setPalette(palette);
}

// Text of blanks alone counts as no number here, although it is not an empty string; GatherParams
// relies on that difference when it decides whether to send the hint.
bool HoldsNumber(const controls::TZarelNumberEdit* Edit) {
  return Edit != nullptr && !Edit->text().trimmed().isEmpty() && Edit->Valid();
}

// ---- TfrmTransElemPriceBase ----

TfrmTransElemPriceBase::TfrmTransElemPriceBase(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      fValueParamName(QStringLiteral("PRICE")),
      fValidationName(QStringLiteral("PRICE")),
      sPercentPricePrompt(QStringLiteral("Price, %")),
      sFloatingRatePrompt(QStringLiteral("Spread, %")) {
  setObjectName(QStringLiteral("frmTransElemPriceBase"));
  resize(190, 22);
  // By default a zero price is refused like an empty one; a dialog that accepts zero must set
  // rvNotNull instead.
  SetRequireValue(rvNotNullOrZero);
  Price = AddFrameLabel(this, "Price", "Price:", QRect(0, 3, 80, 16));
  edPrice = AddFrameNumberEdit(this, "edPrice", QRect(84, 0, 106, 22));
  Price->setBuddy(edPrice);
  edPrice->SetFormat(controls::nefFixed);
  edPrice->SetOptions({controls::neoMultipleOfIncrement});
  edPrice->SetPrecision(4);
  // Typing in the edit goes through edPriceChange to the dialog, which is how other frames learn
  // of a new price.
  edPrice->OnChangeTracking = [this](controls::TCustomZarelNumberEdit* Sender) { edPriceChange(Sender); };
}

TfrmTransElemPriceBase::~TfrmTransElemPriceBase() = default;

bool TfrmTransElemPriceBase::NegativeAllowed() const {
  return edPrice->Options().Contains(controls::neoNegativeAllowed);
}

// Rewrites one option and keeps the rest, so the multiple-of-increment rule set in the constructor
// survives.
void TfrmTransElemPriceBase::SetNegativeAllowed(bool Value) {
  controls::TNumberEditOptions options = edPrice->Options();
  if (Value)
    options.Include(controls::neoNegativeAllowed);
  else
    options.Exclude(controls::neoNegativeAllowed);
  edPrice->SetOptions(options);
}

// Without a market the set is empty, so GkoOrDeposits is false and the hints take the branch for
// markets other than derivatives.
table::TVyxMarketTypes TfrmTransElemPriceBase::SessionMarkets() const {
  marketdata::TZarelIface* market = Dialog()->Market();
  return market ? market->MarketType() : table::TVyxMarketTypes();
}

bool TfrmTransElemPriceBase::GkoOrDeposits() const {
  const table::TVyxMarketTypes markets = SessionMarkets();
  return markets.Contains(table::mktGko) || markets.Contains(table::mktDeposits);
}

TfrmTransElemSettleCode* TfrmTransElemPriceBase::SettleCodeFrame() const { return fSettleCodeFrame.Get(); }

void TfrmTransElemPriceBase::InitializeColors() {
  edPrice->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
}

// The decision is worked out from the linked frames and the dialog mode each time, so callers pass
// true just to ask for a fresh evaluation. It must run again after any change to those inputs.
void TfrmTransElemPriceBase::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  TdlgBaseHB* dialog = Dialog();
  // The price gives way when another frame already determines it: an incompatible order value or a
  // yield that holds a valid entry, or a ticked price box. A market order (type M) blocks it too,
  // except on GKO and deposit markets.
  const bool blocked = !FrameEnabled() ||
                       (fOrderValueFrame && !fOrderValueFrame->CompatibleWithPrice() &&
                        fOrderValueFrame->HoldsValidValue()) ||
                       (fYieldFrame && fYieldFrame->HoldsValidYield()) ||
                       (fWaPriceFrame && fWaPriceFrame->PriceBoxChecked()) ||
                       (fByCpPriceFrame && fByCpPriceFrame->PriceBoxChecked()) ||
                       (!GkoOrDeposits() && IsOrderType(u'M'));
  // In dmAccept a price that came with the deal is locked unless the board's methods allow the
  // change. Methods 0x8000004 hold both the negotiated bit and the editable bit, so the edit stays
  // open; 0x4 alone locks it. An empty price can still be typed.
  SetEnabled(!blocked && (dialog->Mode() != dmAccept || !HoldsNumber(edPrice) ||
                          AcceptEditable(dialog->CurrentOrderMethods(), kOmNegotiated | kOmRepoNegotiated)));
  // Only a blocked price is cleared. One locked by the accept rule above keeps its text, since it
  // belongs to the received deal, and nothing is cleared while the dialog is still initializing.
  if (blocked && !dialog->Initializing() && ClearDisabled()) edPrice->Clear();
}

// Without parameters an empty Variant is displayed, so the edit does not keep the value of an
// earlier display.
void TfrmTransElemPriceBase::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  DisplayNumberParam(edPrice, Params ? Params->Get(fValueParamName) : rtl::Variant(), fZeroEmpty);
}

void TfrmTransElemPriceBase::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  // Waits until the parameters are displayed, because the decision reads the number in this edit
  // and the entries of the linked frames.
  UpdateEnabledState(true);
}

// Puts at most one of two parameters. With the default name a typed number goes out as PRICE,
// while an empty edit showing a computed text sends PRICEHINT; text that does not read as a number
// sends neither.
void TfrmTransElemPriceBase::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  if (HoldsNumber(edPrice)) {
    Params->Put(fValueParamName, rtl::Variant::FromCustom(table::VarFixedType(), edPrice->AsFixed()));
  } else if (edPrice->text().isEmpty() && !edPrice->EmptyText().isEmpty()) {
    // A price another frame computed travels as its hint, never as the price.
    Params->Put(fValueParamName + QStringLiteral("HINT"), foundation::StripNonNumeric(edPrice->EmptyText()));
  }
}

void TfrmTransElemPriceBase::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  // Must come before fPriceLength is read below, so that the stored length is the one that belongs
  // to the market's decimals.
  ApplyPriceEditDecimals(edPrice, dialog->Market());
  IOrderValueFrame* orderValue = nullptr;
  IYieldFrame* yield = nullptr;
  TfrmTransElemMktLimit* marketLimit = nullptr;
  IWaPriceFrame* waPrice = nullptr;
  IByCpPriceFrame* byCpPrice = nullptr;
  dialog->FindFrame(orderValue);
  dialog->FindFrame(yield);
  dialog->FindFrame(marketLimit);
  dialog->FindFrame(waPrice);
  dialog->FindFrame(byCpPrice);
  fOrderValueFrame.Set(orderValue);
  fYieldFrame.Set(yield);
  fMarketLimitFrame.Set(marketLimit);
  fWaPriceFrame.Set(waPrice);
  fByCpPriceFrame.Set(byCpPrice);
  fPriceLength = edPrice->MaxLength();
  // The label's text at this point becomes the money prompt that SecurityChanged restores, so a
  // dialog that wants another wording has to set it before this step.
  sMoneyPricePrompt = Price->text();
  // This call is virtual: in the derived frames it also runs UpdatePriceHints, so whatever the
  // hints need must be ready by now.
  SecurityChanged(nullptr, 0);
  TfrmTransElemSettleCode* settleCode = nullptr;
  dialog->FindFrame(settleCode);
  fSettleCodeFrame.Set(settleCode);
}

// A changed order type first refits the step and adjusts the typed price, then the enabled state
// is evaluated again. An order value frame that is compatible with a price is ignored, since it
// cannot block the edit.
void TfrmTransElemPriceBase::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  const bool orderType = fMarketLimitFrame.Is(Frame);
  if (orderType) SetStepAndDecimals(true);
  if (orderType || fWaPriceFrame.Is(Frame) || fByCpPriceFrame.Is(Frame) || fYieldFrame.Is(Frame) ||
      (fOrderValueFrame.Is(Frame) && !fOrderValueFrame->CompatibleWithPrice()))
    UpdateEnabledState(true);
}

bool TfrmTransElemPriceBase::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  // A disabled or hidden edit passes, because another frame then supplies the price or none is
  // needed. Asking for visibility relative to the window gives the right answer even before the
  // window itself is shown.
  if (RequireValue() == rvAny || !edPrice->isEnabled() || !edPrice->isVisibleTo(window())) return true;
  // With 0 in the edit, rvNotNull accepts it, while the default rvNotNullOrZero falls through to
  // the market order exception below.
  if (HoldsNumber(edPrice) && (!edPrice->IsZero() || RequireValue() == rvNotNull)) return true;
  // A market order on GKO and deposit markets keeps its edit but needs no price.
  return GkoOrDeposits() && IsOrderType(u'M');
}

// Checks the step first and asks the dialog for its own validation only when that passes, so the
// user meets one complaint at a time; on failure the focus returns to the price. Packet rows and
// empty prices skip both checks, the latter being the business of InputAccepted.
bool TfrmTransElemPriceBase::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  TdlgBaseHB* dialog = Dialog();
  if (dialog->Mode() == dmPacket || !HoldsNumber(edPrice)) return true;
  bool ok = CheckPriceStep(dialog, edPrice, dialog->CurrentSecRow(), UseMinStep());
  if (ok)
    ok = dialog->ValidateParameter(fValidationName,
                                   rtl::Variant::FromCustom(table::VarFixedType(), edPrice->AsFixed()), Params);
  if (!ok && controls::CanFocus(edPrice)) edPrice->setFocus();
  return ok;
}

// Orders at the weighted-average price keep to the step of that price.
bool TfrmTransElemPriceBase::UseMinStep() { return !IsOrderType(u'W'); }

void TfrmTransElemPriceBase::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  // The order methods that decide whether a received price may be edited can differ on the new
  // board.
  UpdateEnabledState(true);
}

void TfrmTransElemPriceBase::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  // When the security goes away, the last step, decimals and prompt stay until another one is
  // chosen.
  if (SecRow == nullptr) return;
  SetStepAndDecimals(false);
  TdlgBaseHB* dialog = Dialog();
  table::TVyxColumn* quoteBasis = SecRow->Table()->Columns()->Find(kQuoteBasis);
  marketdata::TSecuritiesTable* securities = MarketSecurities(dialog);
  marketdata::TSecuritiesTable::TFloatingRate rate;
  // The percent prompt wins over the floating-rate one, but not when the order methods carry the
  // CCP repo bit 0x100000. Such an order goes on to the board test and ends with the spread or the
  // money prompt.
  if (quoteBasis && table::AsString(SecRow, quoteBasis) == QLatin1String("F") &&
      (OrderMethods & kOmCcpRepoOrders) == 0)
    Price->setText(sPercentPricePrompt);
  else if (securities && dialog->CurrentBoardRow() && securities->IsFloatingRateBoard(dialog->CurrentBoardRow(), rate))
    Price->setText(sFloatingRatePrompt);
  else
    Price->setText(sMoneyPricePrompt);
}

void TfrmTransElemPriceBase::edPriceChange(QObject* Sender) {
  // Uses the lookup that may find no dialog, since the edit can change while the frame is not yet
  // placed on one.
  if (TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, Sender);
}

double TfrmTransElemPriceBase::GetAccruedInt(double Quantity) {
  TdlgBaseHB* dialog = Dialog();
  marketdata::TZarelIface* market = dialog->Market();
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  // Zero stands for an amount that cannot be computed as well as for no interest, so callers
  // cannot tell the two apart.
  if (math == nullptr || dialog->CurrentSecRow() == nullptr) return 0;
  TfrmTransElemSettleCode* settleCode = fSettleCodeFrame.Get();
  const QString code = settleCode ? settleCode->lcSettleCode->KeyValue().ToString() : QString();
  return math->GetFaceValueAndAccruedInt(dialog->CurrentSecRow(), false, Quantity, code, 0).AccruedInt;
}

// The link is reset before the state is evaluated again, so the departing frame is no longer asked
// and a price it blocked opens up. When the order type frame goes, the format is also refitted,
// without adjusting the typed price.
void TfrmTransElemPriceBase::RemoveFrameLink(QObject* Frame) {
  if (fMarketLimitFrame.Is(Frame)) {
    fMarketLimitFrame.Reset();
    SetStepAndDecimals(false);
  } else if (fWaPriceFrame.Is(Frame)) {
    fWaPriceFrame.Reset();
  } else if (fByCpPriceFrame.Is(Frame)) {
    fByCpPriceFrame.Reset();
  } else if (fYieldFrame.Is(Frame)) {
    fYieldFrame.Reset();
  } else if (fOrderValueFrame.Is(Frame)) {
    fOrderValueFrame.Reset();
  }
  UpdateEnabledState(true);
}

// False without an order type frame, so a dialog lacking one follows the rules of an ordinary
// priced order: no blocking for M, and the minimum step in UseMinStep.
bool TfrmTransElemPriceBase::IsOrderType(char16_t Letter) {
  return fMarketLimitFrame && fMarketLimitFrame->OrderType() == Letter;
}

void TfrmTransElemPriceBase::SetStepAndDecimals(bool Adjust) {
  TdlgBaseHB* dialog = Dialog();
  table::TVyxRecord* row = dialog->CurrentSecRow();
  if (row == nullptr) return;
  double step = 0;
  int decimals = -1;
  const int display = GetPriceFormat(row, step, decimals);
  // A negative result means no usable format, and the edit keeps its current one.
  if (display < 0) return;
  // The length is counted from the stored fPriceLength, not from the current one, so repeated
  // calls do not add up. With a stored length of 18, 4 displayed decimals and 2 in decimals, the
  // limit becomes 20.
  edPrice->SetMaxLength(fPriceLength + display - decimals);
  edPrice->SetPrecision(display);
  edPrice->SetIncrement(step);
  bool awayFromZero = false;
  // The direction matters only when the price is really adjusted: for direction B it is moved away
  // from zero. Dialogs of other kinds have no direction and use the default.
  if (Adjust)
    if (auto* buySell = qobject_cast<TdlgBaseHBBuySell*>(dialog)) awayFromZero = buySell->GetDirection() == u'B';
  AdjustToStep(edPrice, Adjust, awayFromZero);
}

// ---- TfrmTransElemPriceBaseA ----

TfrmTransElemPriceBaseA::TfrmTransElemPriceBaseA(QWidget* Parent) : TfrmTransElemPriceBase(Parent) {
  setObjectName(QStringLiteral("frmTransElemPriceBaseA"));
  resize(168, 38);
  Accrued = AddFrameLabel(this, "Accrued", "Accrued", QRect(0, 24, 168, 14));
  // The default formatter captures this frame, so a copy of it must not be called after the frame
  // is gone. SetOnFormatPrices may replace it or empty it, which is why its users test it first.
  fOnFormatPrices = [this](table::TVyxRecord* SecRow, const std::vector<double>& Prices, bool NoPostfix) {
    return FormatPrices(this, SecRow, Prices, NoPostfix);
  };
}

TfrmTransElemPriceBaseA::~TfrmTransElemPriceBaseA() = default;

void TfrmTransElemPriceBaseA::InitializeColors() {
  TfrmTransElemPriceBase::InitializeColors();
  SetLabelColor(Accrued, InfoLabelColor());
}

void TfrmTransElemPriceBaseA::InitializeControls() {
  // Both prompts are saved before the base step, because that step calls SecurityChanged, which
  // already builds the hints from them.
  fAccruedPrompt = Accrued->text();
  fPricePrompt = Price->text();
  TfrmTransElemPriceBase::InitializeControls();
}

void TfrmTransElemPriceBaseA::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemPriceBase::FrameChanged(Frame, Control);
  // The null test matters: without a settle code frame the accessor returns nullptr, and a null
  // Frame would otherwise match it. Accrued interest depends on the settle code, hence the
  // refresh.
  if (Frame != nullptr && Frame == SettleCodeFrame()) UpdatePriceHints();
}

void TfrmTransElemPriceBaseA::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  // The base class sets the price prompt first; on commodity markets the hints then replace it
  // with the prompt that carries the remarks.
  TfrmTransElemPriceBase::SecurityChanged(SecRow, OrderMethods);
  UpdatePriceHints();
}

void TfrmTransElemPriceBaseA::SecurityModified() {
  TfrmTransElemPriceBase::SecurityModified();
  UpdatePriceHints();
}

table::TVyxColumn* TfrmTransElemPriceBaseA::SecColumn(table::TVyxRecord* SecRow, const QString& Name) {
  if (SecRow == nullptr) return nullptr;
  // The cached columns belong to one table, so a row of another table empties the cache. Pointers
  // kept across tables would read the wrong columns.
  if (SecRow->Table() != fColumnsOf) {
    fColumnsOf = SecRow->Table();
    fColumns.clear();
  }
  auto at = fColumns.find(Name);
  // A missing column is stored as nullptr as well, so its absence is looked up once and not at
  // every refresh.
  if (at == fColumns.end()) at = fColumns.insert(Name, fColumnsOf->Columns()->Find(Name));
  return at.value();
}

rtl::Variant TfrmTransElemPriceBaseA::SecValue(table::TVyxRecord* SecRow, const QString& Name) {
  // A null row also ends as Null here, since SecColumn gives no column for it.
  table::TVyxColumn* column = SecColumn(SecRow, Name);
  return column ? SecRow->GetDataC(column) : rtl::Variant::Null();
}

int TfrmTransElemPriceBaseA::Decimals(table::TVyxRecord* SecRow) {
  marketdata::TSecuritiesTable* securities = MarketSecurities(Dialog());
  return securities ? securities->Decimals(SecRow) : 0;
}

// Two exclusive branches fill the same label: accrued interest for ordinary markets, the allowed
// price range for derivatives, with commodity counted among them. With an external source neither
// touches it, and the text comes from SetAccruedValue.
void TfrmTransElemPriceBaseA::UpdatePriceHints() {
  TdlgBaseHB* dialog = Dialog();
  table::TVyxRecord* row = dialog->CurrentSecRow();
  const table::TVyxMarketTypes markets = SessionMarkets();
  const bool commodity = markets.Contains(table::mktCommodity);
  const bool derivatives = markets.Contains(table::mktFO) || commodity;
  if (!derivatives && !fExternalAccruedSource) {
    table::TVyxColumn* quoteBasis = SecColumn(row, kQuoteBasis);
    const bool percent = quoteBasis && table::AsString(row, quoteBasis) == QLatin1String("F");
    // The column is also nullptr when there is no current security, so this test clears the line
    // in that case too.
    if (quoteBasis == nullptr || (!fShowAccrued && !percent))
      Accrued->clear();
    else
      Accrued->setText(rtl::Format("%s: %s", fAccruedPrompt,
                                   marketdata::FormatDecimals(Decimals(row), GetAccruedInt(-1))));
  }
  if (commodity) {
    table::TVyxColumn* column = SecColumn(row, QStringLiteral("REMARKS"));
    const QString remarks = column ? table::AsString(row, column).trimmed() : QString();
    // The saved prompt serves as the format pattern. The remark is passed with its own leading
    // space, so an empty one leaves no gap.
    Price->setText(rtl::Format(fPricePrompt, remarks.isEmpty() ? QString() : QStringLiteral(" ") + remarks));
  }
  if (derivatives && !fExternalAccruedSource) {
    const rtl::Variant limit = SecValue(row, QStringLiteral("PRICEMVTLIMIT"));
    const rtl::Variant settle = SecValue(row, QStringLiteral("PREVSETTLEPRICE"));
    // Both values are needed for a range; a missing one clears the line rather than counting as
    // zero.
    if (limit.IsNull() || limit.IsEmpty() || settle.IsNull() || settle.IsEmpty()) {
      Accrued->clear();
    } else {
      const double l = limit.ToDouble();
      const double p = settle.ToDouble();
      // The limit is taken to both sides of the previous settlement price: 100 with a limit of 5
      // gives the pair 95 and 105.
      const QString range = fOnFormatPrices ? fOnFormatPrices(row, {p - l, p + l}, false) : QString();
      Accrued->setText(rtl::Format("%s: %s", fAccruedPrompt, range));
    }
  }
}

// Holds only with ExternalAccruedSource set; otherwise the next UpdatePriceHints overwrites the
// text. An empty text removes the prompt as well.
void TfrmTransElemPriceBaseA::SetAccruedValue(const QString& Text) {
  if (Text.isEmpty())
    Accrued->clear();
  else
    Accrued->setText(rtl::Format("%s: %s", fAccruedPrompt, Text));
}

// ---- TfrmTransElemPriceA ----

TfrmTransElemPriceA::TfrmTransElemPriceA(QWidget* Parent) : TfrmTransElemPriceBaseA(Parent) {
  setObjectName(QStringLiteral("frmTransElemPriceA"));
  resize(282, 48);
  Display = AddFrameLabel(this, "Display", "", QRect(196, 0, 24, 24));
  Display->setPixmap(PriceArrows());
  lbBid = AddFrameLabel(this, "lbBid", "", QRect(224, 0, 58, 12));
  lbOffer = AddFrameLabel(this, "lbOffer", "", QRect(224, 12, 58, 12));
  Last = AddFrameLabel(this, "Last", "Last", QRect(196, 28, 26, 14));
  lbLast = AddFrameLabel(this, "lbLast", "", QRect(224, 28, 58, 14));
  const char* hints[] = {"Best bid price\nClick to fill Price field with this value",
                         "Best offer price\nClick to fill Price field with this value",
                         "Last trade price\nClick to fill Price field with this value"};
  QLabel* labels[] = {lbBid, lbOffer, lbLast};
  for (int i = 0; i < 3; ++i) {
    labels[i]->setCursor(Qt::PointingHandCursor);
    labels[i]->setToolTip(QString::fromLatin1(hints[i]));
    // QLabel has no click or hover signals, so the frame watches the labels' events in
    // eventFilter.
    labels[i]->installEventFilter(this);
  }
}

TfrmTransElemPriceA::~TfrmTransElemPriceA() = default;

void TfrmTransElemPriceA::InitializeColors() {
  TfrmTransElemPriceBaseA::InitializeColors();
  SetLabelColor(Last, InfoLabelColor());
}

void TfrmTransElemPriceA::InitializeControls() {
  for (QLabel* label : {lbBid, lbOffer, lbLast}) SetLabelColor(label, kNavy);
  TfrmTransElemPriceBaseA::InitializeControls();
}

void TfrmTransElemPriceA::UpdatePriceHints() {
  UpdatePriceInfo();
  TfrmTransElemPriceBaseA::UpdatePriceHints();
}

void TfrmTransElemPriceA::ShowPriceLabel(table::TVyxRecord* SecRow, QLabel* Target, const QString& FieldName) {
  ShowPriceValue(SecRow, SecRow, Target, FieldName);
}

void TfrmTransElemPriceA::ShowPriceValue(table::TVyxRecord* ValueRow, table::TVyxRecord* SecRow, QLabel* Target,
                                         const QString& FieldName) {
  // Hidden price info is treated as a missing value, so one path hides the label for both.
  const rtl::Variant value = fHidePriceInfo ? rtl::Variant::Null() : SecValue(ValueRow, FieldName);
  if (value.IsNull() || value.IsEmpty()) {
    Target->setVisible(false);
    return;
  }
  // The number is formatted without its postfix. lbBidClick reads the price back from this text,
  // so a change of format here also changes what a click enters.
  Target->setText(OnFormatPrices() ? OnFormatPrices()(SecRow, {value.ToDouble()}, true) : value.ToString());
  Target->setVisible(!(fHideLast && FieldName == QLatin1String("LAST")));
}

// Called for each hint refresh and directly by the two setters, so switching the display takes
// effect at once. The setters need the frame to be on a dialog, whose current security is read
// here.
void TfrmTransElemPriceA::UpdatePriceInfo() {
  Display->setVisible(!fHidePriceInfo);
  Last->setVisible(!fHidePriceInfo && !fHideLast);
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  // ShowPriceLabel is virtual, so a derived frame can take these values from another row through
  // ShowPriceValue.
  ShowPriceLabel(row, lbBid, QStringLiteral("BID"));
  ShowPriceLabel(row, lbOffer, QStringLiteral("OFFER"));
  ShowPriceLabel(row, lbLast, QStringLiteral("LAST"));
}

void TfrmTransElemPriceA::SetHidePriceInfo(bool Value) {
  if (Value == fHidePriceInfo) return;
  fHidePriceInfo = Value;
  UpdatePriceInfo();
}

void TfrmTransElemPriceA::SetHideLast(bool Value) {
  if (Value == fHideLast) return;
  fHideLast = Value;
  UpdatePriceInfo();
}

// Serves all three labels: the sender's own text is copied, and nothing happens while the price
// edit is disabled.
void TfrmTransElemPriceA::lbBidClick(QObject* Sender) {
  auto* label = qobject_cast<QLabel*>(Sender);
  if (label == nullptr || !edPrice->isEnabled()) return;
  edPrice->setText(foundation::StripNonNumeric(label->text()));
}

void TfrmTransElemPriceA::lbBidMouseEnter(QObject* Sender) {
  auto* label = qobject_cast<QLabel*>(Sender);
  if (label == nullptr || !edPrice->isEnabled()) return;
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
}

// Does not ask whether the edit is enabled: it may have been disabled while the pointer was over
// the label, and the underline must still go.
void TfrmTransElemPriceA::lbBidMouseLeave(QObject* Sender) {
  auto* label = qobject_cast<QLabel*>(Sender);
  if (label == nullptr) return;
  QFont font = label->font();
  font.setUnderline(false);
  label->setFont(font);
}

bool TfrmTransElemPriceA::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lbBid || Watched == lbOffer || Watched == lbLast) {
    switch (Event->type()) {
      case QEvent::MouseButtonRelease: lbBidClick(Watched); break;
      case QEvent::Enter: lbBidMouseEnter(Watched); break;
      case QEvent::Leave: lbBidMouseLeave(Watched); break;
      default: break;
    }
  }
  // The watched events are passed on and not consumed, so the labels keep their normal handling,
  // tooltips included.
  return TfrmTransElemPriceBaseA::eventFilter(Watched, Event);
}

// ---- TfrmTransElemCondPrice ----

TfrmTransElemCondPrice::TfrmTransElemCondPrice(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fConditionName(QStringLiteral("CONDITION")) {
  setObjectName(QStringLiteral("frmTransElemCondPrice"));
  resize(258, 22);
  Price = AddFrameLabel(this, "Price", "Price:", QRect(0, 3, 80, 16));
  Price->setEnabled(false);
  cbRelation = new QComboBox(this);  // owned by the frame
  cbRelation->setObjectName(QStringLiteral("cbRelation"));
  cbRelation->setGeometry(84, 0, 52, 22);
  // Index 0, the blank entry, means no condition; the tests for an index above 0 below depend on
  // it staying first.
  cbRelation->addItems({QStringLiteral(" "), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")});
  cbRelation->setEnabled(false);
  nePrice = AddFrameNumberEdit(this, "nePrice", QRect(140, 0, 118, 22));
  nePrice->SetFormat(controls::nefFixed);
  nePrice->SetOptions({controls::neoNegativeAllowed});
  nePrice->setEnabled(false);
  connect(cbRelation, &QComboBox::currentIndexChanged, this, [this] { cbRelationChange(cbRelation); });
}

TfrmTransElemCondPrice::~TfrmTransElemCondPrice() = default;

void TfrmTransElemCondPrice::InitializeColors() {
  nePrice->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
}

void TfrmTransElemCondPrice::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  int index = 0;
  if (Params && Params->Find(QStringLiteral("RELATION"))) {
    const int found = cbRelation->findText(Params->Get(QStringLiteral("RELATION")).ToString());
    // An unknown or blank relation falls back to index 0, that is, to no condition.
    if (found > 0) index = found;
  }
  // The combo signals only a real change of index. Blocking it and calling the handler directly
  // makes the edit's state update exactly once, even when the index stays the same.
  const QSignalBlocker quiet(cbRelation);
  cbRelation->setCurrentIndex(index);
  cbRelationChange(cbRelation);
  if (Params && Params->Find(QStringLiteral("PRICE"))) nePrice->setText(Params->Get(QStringLiteral("PRICE")).ToString());
}

void TfrmTransElemCondPrice::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Condition and price are put together or not at all, and only with a security chosen; a
  // relation without a readable price sends nothing.
  if (Dialog()->CurrentSecRow() == nullptr || cbRelation->currentIndex() <= 0 || !HoldsNumber(nePrice)) return;
  Params->Put(fConditionName, cbRelation->currentText());
  Params->Put(QStringLiteral("PRICE"), nePrice->AsFloat());
}

void TfrmTransElemCondPrice::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  ApplyPriceEditDecimals(nePrice, Dialog()->Market());
}

void TfrmTransElemCondPrice::SetupFocus() {
  TfrmBaseTransElem::SetupFocus();
  // A price that is already filled in needs no typing, so the focus moves to the next tab stop
  // after it; otherwise the user starts at the relation.
  if (HoldsNumber(nePrice)) {
    if (QWidget* next = controls::NextTabStop(Dialog(), nePrice, true)) next->setFocus();
  } else if (cbRelation->isEnabled()) {
    cbRelation->setFocus();
  }
}

void TfrmTransElemCondPrice::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  const bool row = SecRow != nullptr;
  Price->setEnabled(row);
  cbRelation->setEnabled(row);
  // The price opens only when there is both a security and a chosen relation, matching
  // cbRelationChange.
  nePrice->setEnabled(row && cbRelation->currentIndex() > 0);
  if (!row) {
    // Losing the security drops the condition. The signal can be blocked because the price edit
    // has already been disabled above.
    const QSignalBlocker quiet(cbRelation);
    cbRelation->setCurrentIndex(0);
    nePrice->Clear();
    return;
  }
  if (marketdata::TSecuritiesTable* securities = MarketSecurities(Dialog())) {
    nePrice->SetPrecision(securities->Decimals(SecRow));
    nePrice->SetIncrement(securities->MinStep(SecRow, true));
    // Refits the edit to the new step without asking for the typed price to be adjusted.
    AdjustToStep(nePrice, false, false);
  }
}

void TfrmTransElemCondPrice::cbRelationChange(QObject*) { nePrice->setEnabled(cbRelation->currentIndex() > 0); }

}  // namespace transactions
