/*
 * Shows the settlement price, cross rate and discount of a CCP REPO security inside a transaction
 * dialog, and optionally lets the user type a discount of his own. A change of security, pool or
 * settle code, or a price table that finishes loading, leads to RefreshInfo, which looks the
 * figures up again and keeps them in fPurePrice, fCrossRate, fDefaultDiscount and fDecimals. The
 * discounted price and the warning are worked out from those kept values, so typing a discount
 * needs no new lookup. RefreshCaptions ends in RefreshInfo, so one call renews both captions and
 * values.
 */
#include "edition/ccp_repo_info.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <cmath>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_startup.h"
#include "edition/positions_module.h"
#include "elements/chooser_frames.h"
#include "elements/frame_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/number_text.h"
#include "risk/trading/risk_tables.h"
#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/fixed/decimal_round.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/frame_routines.h"
#include "transactions/price_frames.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/settle_code_frame.h"

namespace edition {

namespace {

using table::TVyxRecord;

constexpr const char16_t* kNotDefaultDiscount =
    u"The discount specified does not match standard one in anonymous REPO with CCP";
constexpr const char16_t* kDiscountHint = u"Default discount value\r\nClick to fill Discount field with this value";
// The link colour of the default discount the user may click.
constexpr foundation::TAlphaColor kLinkColor = 0xFF000080;
// CCP REPO order and negotiated-deal boards: the discount takes the
// decimals of the security's minimum step.
constexpr uint32_t kCcpRepoBoards = 0x300000;

QLabel* AddInfoLabel(QWidget* Parent, const char* Name, const QString& Text) {
  return elements::AddFrameLabel(Parent, Name, Text, {});
}

QLabel* AddInfoValue(QWidget* Parent, const char* Name) {
  QLabel* label = AddInfoLabel(Parent, Name, QString());
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QString InfoRowText(TVyxRecord* Row, const char* Column) { return elements::RowText(Row, QLatin1String(Column)); }

// General format with up to 15 significant digits, so a rate or price appears with the decimals it
// has and is not padded to the security's decimals.
QString InfoGeneralNumber(double Value) { return rtl::FloatToStrF(Value, rtl::ffGeneral, 15, 0); }

risk::TRMDomainBuilder* InfoDomainBuilder() {
  TmdlPositions* positions = TmdlPositions::Instance();
  return positions ? positions->DomainBuilder() : nullptr;
}

// Null unless the positions module, its domain builder and the underlying table all exist, so
// callers need to test only this one pointer.
risk::TAssetsTable* InfoAssets() {
  risk::TRMDomainBuilder* builder = InfoDomainBuilder();
  risk::TAssetsTable* assets = builder ? builder->Assets() : nullptr;
  return assets && assets->Table() ? assets : nullptr;
}

// Follows the same rule as InfoAssets: a non-null result has a table behind it.
risk::TPercentRiskTable* InfoRates() {
  risk::TRMDomainBuilder* builder = InfoDomainBuilder();
  risk::TPercentRiskTable* rates = builder ? builder->PercentRisk() : nullptr;
  return rates && rates->Table() ? rates : nullptr;
}

}  // namespace

// ---- TfrmTransElemCcpRepoInfo ----

TfrmTransElemCcpRepoInfo::TfrmTransElemCcpRepoInfo(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      fDiscountName(QStringLiteral("STARTDISCOUNT")),
      sNotDefaultDiscount(QString::fromUtf16(kNotDefaultDiscount)) {
  setObjectName(QStringLiteral("frmTransElemCcpRepoInfo"));
  SettlePrice = AddInfoLabel(this, "SettlePrice", QStringLiteral("Settlement price"));
  lbSettlePrice = AddInfoValue(this, "lbSettlePrice");
  Rate = AddInfoLabel(this, "Rate", QStringLiteral("Rate"));
  Rate->hide();
  lbRate = AddInfoValue(this, "lbRate");
  Discount = AddInfoLabel(this, "Discount", QStringLiteral("Discount, %:"));
  DefaultDiscount = AddInfoLabel(this, "DefaultDiscount", QStringLiteral("Default:"));
  DefaultDiscount->hide();
  lbDiscount = AddInfoValue(this, "lbDiscount");
  edDiscount = new controls::TZarelNumberEdit(this);  // owned by the frame
  edDiscount->setObjectName(QStringLiteral("edDiscount"));
  edDiscount->SetFormat(controls::nefFixed);
  controls::TNumberEditOptions options = edDiscount->Options();
  options.Include(controls::neoNegativeAllowed);
  edDiscount->SetOptions(options);
  edDiscount->hide();
  // The icon gets the address of fWarningOn instead of a copy, so SetWarningOn has to change that
  // member and then repaint the icon.
  WarningIcon = new transactions::TWarningIconBox(this, &fWarningOn);  // owned by the frame
  WarningIcon->setObjectName(QStringLiteral("WarningIcon"));
  WarningIcon->hide();
  SettlePriceWithDiscount =
      AddInfoLabel(this, "SettlePriceWithDiscount", QStringLiteral("Settlement price with discount"));
  lbSettlePriceWithDiscount = AddInfoValue(this, "lbSettlePriceWithDiscount");
  for (QLabel* caption : {SettlePrice, SettlePriceWithDiscount}) caption->setWordWrap(true);
  Arrange(220, 126, 132, true);
  // The hint belongs to the link the default discount becomes once the user
  // may type his own; until then the value has none.
  sSavedDiscountHint = QString::fromUtf16(kDiscountHint);
  lbDiscount->setToolTip(QString());
  // The value is a plain label, so its click and hover arrive through eventFilter.
  lbDiscount->installEventFilter(this);
  edDiscount->OnChangeTracking = [this](controls::TCustomZarelNumberEdit*) { edDiscountChange(); };
}

TfrmTransElemCcpRepoInfo::~TfrmTransElemCcpRepoInfo() = default;

// Stacks the rows from the top, with Value as the x position where the value column starts. For
// (220, 126, 132, true) the rows start at y = 0, 32, 52, 74 and 94, and the last 30-pixel caption
// ends at 124, within the height of 126.
void TfrmTransElemCcpRepoInfo::Arrange(int Width, int Height, int Value, bool TwoLineCaptions) {
  resize(Width, Height);
  const int captionHeight = TwoLineCaptions ? 30 : 16;
  const int settleY = TwoLineCaptions ? 0 : 2;
  const int rateY = settleY + captionHeight + (TwoLineCaptions ? 2 : 1);
  const int discountY = rateY + (TwoLineCaptions ? 20 : 16);
  const int defaultY = discountY + 22;
  const int withY = defaultY + (TwoLineCaptions ? 20 : 22);
  const int valueWidth = Width - Value;
  SettlePrice->setGeometry(0, settleY, Value - 2, captionHeight);
  lbSettlePrice->setGeometry(Value, settleY, valueWidth, 16);
  Rate->setGeometry(0, rateY, Value - 2, 16);
  lbRate->setGeometry(Value, rateY, valueWidth, 16);
  Discount->setGeometry(0, discountY, Value - 2, 16);
  // The edit gives up 26 pixels on the right for the 21-pixel warning icon. With width 220 and
  // Value 132 it spans x 132 to 194 and the icon starts at 198.
  edDiscount->setGeometry(Value, discountY - 3, valueWidth - 26, 22);
  WarningIcon->setGeometry(Width - 22, discountY - 3, 21, 21);
  DefaultDiscount->setGeometry(0, defaultY, Value - 2, 16);
  SettlePriceWithDiscount->setGeometry(0, withY, Value - 2, captionHeight);
  lbSettlePriceWithDiscount->setGeometry(Value, withY, valueWidth, 16);
  // The discount value has two possible places: on the discount row while it is read-only, and on
  // the "Default:" row once the edit occupies the discount row. Both are kept because
  // ApplyDiscountLink moves the label later without a new Arrange.
  fDiscountPlace = QRect(Value, discountY, valueWidth, 16);
  fDefaultPlace = QRect(Value, defaultY, valueWidth, 16);
  lbDiscount->setGeometry(fDiscountEditable ? fDefaultPlace : fDiscountPlace);
}

// A security chosen in the pool frame takes precedence over the dialog's own. The dialog's row is
// used when there is no pool frame or it has no row, and the result may still be null.
TVyxRecord* TfrmTransElemCcpRepoInfo::SecRow() const {
  if (fPoolAssetsFrame)
    if (TVyxRecord* pool = fPoolAssetsFrame->PoolSecRow()) return pool;
  return Dialog()->CurrentSecRow();
}

// The date for which the indicative price is looked up. The chosen settle code's row wins over the
// security's row, and SETTLEDATE1 wins over SETTLEDATE. The second column is tried only when the
// first does not exist: a null SETTLEDATE1 gives 0, meaning no date.
rtl::TDateTime TfrmTransElemCcpRepoInfo::SettleDate() const {
  TVyxRecord* row = fSettleCodeFrame ? fSettleCodeFrame->lcSettleCode->CurrentRow() : nullptr;
  if (!row) row = SecRow();
  if (!row) return 0;
  table::TVyxTableColumnList* columns = row->Table()->Columns();
  table::TVyxColumn* column = columns->Find(QStringLiteral("SETTLEDATE1"));
  if (!column) column = columns->Find(QStringLiteral("SETTLEDATE"));
  if (!column || row->GetIsNullC(column)) return 0;
  return row->GetDataC(column).ToDateTime();
}

// Compares the currency text only, so any value other than BASE_CURR, an empty one included,
// counts as foreign.
bool TfrmTransElemCcpRepoInfo::Foreign(TVyxRecord* Row) const {
  return InfoRowText(Row, "CURRENCYID") != marketdata::BASE_CURR;
}

// ---- Properties ----

bool TfrmTransElemCcpRepoInfo::IsLink() const {
  // FindDialog may return null, in which case the mode is not considered and the editable flag
  // alone decides.
  const transactions::TdlgBaseTransaction* dialog = FindDialog();
  return fDiscountEditable && !(dialog && dialog->Mode() == transactions::dmAccept);
}

void TfrmTransElemCcpRepoInfo::SetDiscountEditable(bool Value) {
  if (fDiscountEditable == Value) return;
  fDiscountEditable = Value;
  ApplyDiscountLink();
}

// Brings visibility, place, colour, cursor and hint in line with fDiscountEditable and the dialog
// mode. There are three states: a clickable default beside an enabled edit, a plain default beside
// a disabled edit (dmAccept), and a read-only value with no edit. Call it again whenever either
// input changes.
void TfrmTransElemCcpRepoInfo::ApplyDiscountLink() {
  const transactions::TdlgBaseTransaction* dialog = FindDialog();
  const bool accept = dialog && dialog->Mode() == transactions::dmAccept;
  DefaultDiscount->setVisible(fDiscountEditable);
  edDiscount->setVisible(fDiscountEditable);
  edDiscount->setEnabled(fDiscountEditable && !accept);
  lbDiscount->setGeometry(fDiscountEditable ? fDefaultPlace : fDiscountPlace);
  if (IsLink()) {
    lbDiscount->setToolTip(sSavedDiscountHint);
    transactions::detail::SetLabelColor(lbDiscount, kLinkColor);
    lbDiscount->setCursor(Qt::PointingHandCursor);
    lbDiscount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return;
  }
  lbDiscount->setToolTip(QString());
  lbDiscount->unsetCursor();
  // eventFilter ignores the Leave event once the label is no longer a link, so an underline left
  // from hovering has to be removed here.
  elements::SetUnderline(lbDiscount, false);
  if (fDiscountEditable) {
    transactions::detail::SetLabelColor(lbDiscount, transactions::InfoLabelColor());
    lbDiscount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  } else {
    lbDiscount->setPalette(QPalette());
    lbDiscount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
}

void TfrmTransElemCcpRepoInfo::SetWarningOn(bool Value) {
  if (fWarningOn == Value) return;
  // Set before update(), since the icon holds a pointer to this flag.
  fWarningOn = Value;
  WarningIcon->setVisible(Value);
  WarningIcon->setToolTip(Value ? sNotDefaultDiscount : QString());
  WarningIcon->update();
}

// ---- Values ----

double TfrmTransElemCcpRepoInfo::DiscountValue() const {
  if (fDiscountEditable && transactions::HoldsNumber(edDiscount)) return edDiscount->AsFloat();
  return fDefaultDiscount;
}

// The price in the security's currency after the discount, rounded half up to fDecimals. A pure
// price of 9000, a cross rate of 90 and a discount of 15 give 9000 / 90 * 0.85 = 85. Returns 0
// without an asset row or with a zero cross rate, which also prevents the division by zero.
double TfrmTransElemCcpRepoInfo::DiscountPrice() const {
  if (!fAssetsRow || fCrossRate == 0) return 0;
  const double price = (fPurePrice / fCrossRate) * (1 - DiscountValue() / 100);
  return double(table::DecimalRoundDouble(price, fDecimals, table::drHalfUp));
}

// ---- Protocol steps ----

void TfrmTransElemCcpRepoInfo::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  for (QLabel* label : {Rate, lbRate, DefaultDiscount})
    transactions::detail::SetLabelColor(label, transactions::InfoLabelColor());
  edDiscount->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
  ApplyDiscountLink();
}

void TfrmTransElemCcpRepoInfo::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  fSecsTable = transactions::SecuritiesOf(dialog);
  transactions::ApplyPriceEditDecimals(edDiscount, dialog->Market());
  // Looks up the neighbouring frames before the first refresh, because SecRow and SettleDate read
  // them. Either may be absent, and both methods test for null.
  dialog->FindFrame(fSettleCodeFrame);
  dialog->FindFrame(fPoolAssetsFrame);
  // The prices may still be on their way: each table that arrives refreshes
  // what the frame shows, unless the dialog is gone by then.
  marketdata::IIvraFacade* facade = elements::FacadeOf(dialog);
  risk::TAssetsTable* assets = InfoAssets();
  risk::TPercentRiskTable* rates = InfoRates();
  const std::pair<table::TVyxTable*, bool> loads[] = {{assets ? assets->Table() : nullptr, true},
                                                      {rates ? rates->Table() : nullptr, false}};
  for (const auto& [loaded, complete] : loads) {
    if (!facade || !loaded) continue;
    facade->LoadTable(
        loaded->Name(), nullptr, complete,
        [guard = QPointer<TfrmTransElemCcpRepoInfo>(this)](void*, marketdata::TZarelParamedJob* Job) {
          // The load can finish after the dialog is closed. The QPointer is then null and the
          // callback does nothing, and a failed job leaves the displayed values as they are.
          if (guard && Job && Job->Success()) guard->RefreshInfo();
        },
        marketdata::tltLoad, 0);
  }
  // The bare caption texts are saved before RefreshCaptions runs, since it overwrites the labels
  // with a currency or a colon added. Building from the saved prompts keeps those suffixes from
  // piling up at each refresh.
  sSettlePricePrompt = SettlePrice->text();
  sWithDiscountPrompt = SettlePriceWithDiscount->text();
  sRatePrompt = Rate->text();
  ApplyDiscountLink();
  RefreshCaptions();
}

void TfrmTransElemCcpRepoInfo::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  if (fDiscountEditable)
    transactions::DisplayNumberParam(edDiscount, Params ? Params->Get(fDiscountName) : rtl::Variant(), false);
}

void TfrmTransElemCcpRepoInfo::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Without a typed number the parameter is not written at all; the default discount is not sent
  // in its place.
  if (fDiscountEditable && transactions::HoldsNumber(edDiscount))
    Params->Put(fDiscountName, transactions::FixedValue(edDiscount->AsFixed()));
}

bool TfrmTransElemCcpRepoInfo::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  transactions::TdlgBaseHB* dialog = Dialog();
  // An empty edit is valid, because the default then applies. In packet mode the discount is not
  // checked here.
  if (dialog->Mode() == transactions::dmPacket || !fDiscountEditable || !transactions::HoldsNumber(edDiscount))
    return true;
  if (dialog->ValidateParameter(QStringLiteral("DISCOUNT"), transactions::FixedValue(edDiscount->AsFixed()), Params))
    return true;
  // Focus moves to the edit only when it can take it; in accept mode the edit is disabled, and the
  // failure is only returned.
  if (edDiscount->isEnabled() && edDiscount->isVisible()) edDiscount->setFocus();
  return false;
}

void TfrmTransElemCcpRepoInfo::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  if (Frame == nullptr) return;
  // A new settle code changes only the date of the price, so the values are enough. A new pool
  // security may change the currency, the quotation and the decimals, so the captions are rebuilt
  // too.
  if (Frame == fSettleCodeFrame)
    RefreshInfo();
  else if (Frame == fPoolAssetsFrame)
    RefreshCaptions();
}

void TfrmTransElemCcpRepoInfo::SecurityChanged(TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  RefreshCaptions();
}

// ---- Refreshing ----

void TfrmTransElemCcpRepoInfo::RefreshCaptions() {
  TVyxRecord* row = SecRow();
  if (!row) {
    SettlePrice->setText(rtl::Format(QStringLiteral("%s:"), sSettlePricePrompt));
    SettlePriceWithDiscount->setText(rtl::Format(QStringLiteral("%s:"), sWithDiscountPrompt));
    Rate->hide();
    RefreshInfo();
    return;
  }
  const bool foreign = Foreign(row);
  risk::TPercentRiskTable* rates = InfoRates();
  // The price counts as a percentage only when the rates table or its pure price column is missing
  // and the security has quote basis "F". The percent caption takes precedence over the currency
  // one.
  const bool percentQuoted = !(rates && rates->cPurePrice) && InfoRowText(row, "QUOTEBASIS") == QLatin1String("F");
  if (percentQuoted)
    SettlePrice->setText(sSettlePricePrompt + QStringLiteral(", %:"));
  else if (foreign)
    SettlePrice->setText(rtl::Format(QStringLiteral("%s, %s:"), sSettlePricePrompt, marketdata::BASE_CURR));
  else
    SettlePrice->setText(rtl::Format(QStringLiteral("%s:"), sSettlePricePrompt));
  const QString currency = InfoRowText(row, "CURRENCYID");
  if (foreign) {
    Rate->setText(rtl::Format(QStringLiteral("%s %s/%s:"), sRatePrompt, currency, marketdata::BASE_CURR));
    SettlePriceWithDiscount->setText(rtl::Format(QStringLiteral("%s, %s:"), sWithDiscountPrompt, currency));
  } else {
    SettlePriceWithDiscount->setText(rtl::Format(QStringLiteral("%s:"), sWithDiscountPrompt));
  }
  // The rate row makes sense only for a foreign currency. For the base currency its caption is
  // hidden, and RefreshInfo empties the value.
  Rate->setVisible(foreign);
  if (fSecsTable) {
    // Either of the two board bits is enough. On other boards the edit takes the security's price
    // decimals, while the increment is the minimum step in both cases.
    const bool ccpRepoBoard = (Dialog()->CurrentOrderMethods() & kCcpRepoBoards) != 0;
    edDiscount->SetPrecision(ccpRepoBoard ? fSecsTable->MinStepDecimals(row, false) : fSecsTable->Decimals(row));
    edDiscount->SetIncrement(fSecsTable->MinStep(row, false));
  }
  RefreshInfo();
}

// The prices are emptied but the rate and discount labels are hidden, so whoever fills those two
// again must also call show() on them.
void TfrmTransElemCcpRepoInfo::Clear() {
  lbSettlePrice->clear();
  lbSettlePriceWithDiscount->clear();
  lbRate->hide();
  lbDiscount->hide();
}

// Looks up all the kept values for the current security and shows them. Each path ends in
// UpdateWarning, because the default discount the typed one is compared with may have changed.
void TfrmTransElemCcpRepoInfo::RefreshInfo() {
  TVyxRecord* row = SecRow();
  if (!row) {
    fAssetsRow = nullptr;
    Clear();
    UpdateWarning();
    return;
  }
  const bool foreign = Foreign(row);
  risk::TAssetsTable* assets = InfoAssets();
  // A cross rate of 0 is treated below as no rate: the prices are cleared and nothing is divided
  // by it. Without an assets table the rate is taken as 1.
  fCrossRate = assets ? assets->CrossRate(assets->Find(InfoRowText(row, "CURRENCYID")), 1) : 1;
  fAssetsRow = assets ? assets->Find(InfoRowText(row, "ASSET")) : nullptr;
  if (!fAssetsRow) {
    // Without the asset there is no default discount either, as the
    // positions module answers for an asset it does not know.
    fDefaultDiscount = 0;
    Clear();
  } else {
    TmdlPositions* positions = TmdlPositions::Instance();
    fDefaultDiscount = positions ? positions->DefaultCcpRepoDiscount(row) : 0;
    lbDiscount->setText(assets->cDiscount ? assets->cDiscount->FormatValue(rtl::Variant(fDefaultDiscount), fAssetsRow)
                                          : marketdata::FormatDecimals(2, fDefaultDiscount));
    lbDiscount->show();
    lbRate->show();
    risk::TPercentRiskTable* rates = InfoRates();
    try {
      // Thrown only to reach the handler below, so a missing table and an rtl::Exception from
      // GetRcRub share one fallback.
      if (!rates) throw rtl::Exception(QStringLiteral("RM_INDICATIVE table not found"));
      fPurePrice = rates->GetRcRub(InfoRowText(row, "ASSET"), SettleDate());
    } catch (const rtl::Exception&) {
      // No indicative row or column for the date: the asset's central rate.
      fPurePrice = fAssetsRow->GetIsNullC(assets->cCentralRate) ? 0 : table::AsDouble(fAssetsRow, assets->cCentralRate);
    }
    fDecimals = fSecsTable ? fSecsTable->Decimals(row) : table::AsInteger(row, QStringLiteral("DECIMALS"));
    if (fCrossRate != 0) {
      // For a foreign security the price stays in the base currency, undivided, as its caption
      // says; only the discounted price is converted. With a pure price of 9000 and a cross rate
      // of 90, this label shows 9000 and the discounted one starts from 100.
      lbSettlePrice->setText(foreign ? InfoGeneralNumber(fPurePrice)
                                     : marketdata::FormatDecimals(fDecimals, fPurePrice / fCrossRate));
      RefreshDiscountPrice();
    } else {
      Clear();
    }
  }
  // Placed after the asset branch because Clear may have hidden lbRate: a foreign security still
  // shows its rate when its asset was not found.
  if (foreign && fCrossRate != 0) {
    lbRate->setText(InfoGeneralNumber(fCrossRate));
    lbRate->show();
  } else {
    lbRate->clear();
  }
  UpdateWarning();
}

void TfrmTransElemCcpRepoInfo::RefreshDiscountPrice() {
  if (!fAssetsRow || fCrossRate == 0) {
    lbSettlePriceWithDiscount->clear();
    return;
  }
  lbSettlePriceWithDiscount->setText(marketdata::FormatDecimals(fDecimals, DiscountPrice()));
}

// Warns when a typed discount differs from the default. The 1e-9 tolerance absorbs floating-point
// noise: 15 against 15 stays quiet, 15.01 raises the warning. An empty edit never warns, as the
// default is then in force.
void TfrmTransElemCcpRepoInfo::UpdateWarning() {
  const transactions::TdlgBaseHB* dialog = Dialog();
  SetWarningOn(dialog->CurrentSecRow() && fDiscountEditable && transactions::HoldsNumber(edDiscount) &&
               std::abs(edDiscount->AsFloat() - fDefaultDiscount) > 1e-9);
}

// ---- Control events ----

void TfrmTransElemCcpRepoInfo::edDiscountChange() {
  if (!fDiscountEditable) return;
  RefreshDiscountPrice();
  // The dialog is told after the price label is renewed, so its other frames can react to the new
  // discount.
  Dialog()->FrameChanged(this, edDiscount);
  UpdateWarning();
}

void TfrmTransElemCcpRepoInfo::lbDiscountClick() {
  if (!fDiscountEditable) return;
  const QString decimalSeparator = rtl::FormatSettings().DecimalSeparator;
  QString text;
  // Keeps only digits, signs and the decimal separator, so that a formatted text becomes a number
  // the edit can take: with a point as separator, "12.5 %" becomes "12.5".
  for (QChar c : lbDiscount->text())
    if (c.isDigit() || c == u'-' || c == u'+' || decimalSeparator.contains(c)) text += c;
  edDiscount->setText(text);
}

void TfrmTransElemCcpRepoInfo::lbDiscountMouseEnter() { elements::SetUnderline(lbDiscount, true); }

void TfrmTransElemCcpRepoInfo::lbDiscountMouseLeave() { elements::SetUnderline(lbDiscount, false); }

// Acts on the label only while it is a link, then passes the event on to the base class, so the
// label's normal handling is not cut off.
bool TfrmTransElemCcpRepoInfo::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lbDiscount && IsLink()) {
    switch (Event->type()) {
      case QEvent::MouseButtonRelease: lbDiscountClick(); break;
      case QEvent::Enter: lbDiscountMouseEnter(); break;
      case QEvent::Leave: lbDiscountMouseLeave(); break;
      default: break;
    }
  }
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

// ---- TfrmTransElemCcpRepoInfoWide ----

TfrmTransElemCcpRepoInfoWide::TfrmTransElemCcpRepoInfoWide(QWidget* Parent) : TfrmTransElemCcpRepoInfo(Parent) {
  setObjectName(QStringLiteral("frmTransElemCcpRepoInfoWide"));
  // The base constructor has already laid the frame out with two-line captions. Here the captions
  // get a single 16-pixel line, so wrapping is turned off and the rows are placed again, the last
  // ending at y = 95 of 100.
  for (QLabel* caption : {SettlePrice, SettlePriceWithDiscount}) caption->setWordWrap(false);
  Arrange(228, 100, 114, false);
}

void RegisterCcpRepoInfoFrames() {
  // The static initialiser runs once, so repeated calls do not register the class again. Only the
  // wide frame is made creatable by name here.
  static const bool registered = [] {
    SetCreatableClass(QStringLiteral("TfrmTransElemCcpRepoInfoWide"), [](QObject* Owner) -> QObject* {
      return new TfrmTransElemCcpRepoInfoWide(qobject_cast<QWidget*>(Owner));  // owned by Owner
    });
    return true;
  }();
  (void)registered;
}

}  // namespace edition
