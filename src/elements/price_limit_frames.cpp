/*
 * Builds order-entry frames that show reference data beside a price, rate or quantity field; two
 * of them add a row of Min and Max limits. In those two, pressing the button copies the dialog's
 * inputs into the fQuery fields and sends the query, and the reply returns through LimitsLoaded,
 * which reads the job into fLimits and fills the labels. Later state updates compare the inputs
 * with the fQuery fields and hide the labels on a mismatch. fLimits exists from InitializeControls
 * to FinalizeControls, and the code tests it for null before using it. The other three frames
 * refill their field when the security changes.
 */
#include "elements/price_limit_frames.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/frame_helpers.h"
#include "elements/swap_frames.h"
#include "foundation/text/text_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/render/number_text.h"
#include "table/canonical_text.h"
#include "table/fixed/fixed_text.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_texts.h"
#include "transactions/main_window.h"
#include "transactions/settle_code_frame.h"
#include "windows/price_move_limit.h"

namespace elements {

namespace {

QString LimitText(const char* Text) { return QString::fromLatin1(Text); }

QToolButton* AddLimitsButton(QWidget* Parent, const char* Hint, QRect Bounds) {
  auto* button = new QToolButton(Parent);  // owned by the parent
  button->setObjectName(LimitText("PriceLimits"));
  button->setAutoRaise(true);
  button->setIcon(QIcon(QPixmap::fromImage(transactions::RepoFrameImage(0))));
  button->setToolTip(LimitText(Hint));
  button->setGeometry(Bounds);
  return button;
}

// The dialog's own store comes first and the main window's store is the fallback. With neither,
// the limits object is still created, with a null store.
std::unique_ptr<windows::TPriceMoveLimit> MakeLimits(transactions::TdlgBaseHB* Dialog) {
  table::TVyxStore* store = Dialog->Store();
  if (store == nullptr)
    if (auto* host = transactions::TransactionMainWindow()) store = host->MainStore();
  // A lambda rather than the default function pointer keeps the clock's
  // type information inside this layer's namespace.
  return std::make_unique<windows::TPriceMoveLimit>(FacadeOf(Dialog), store,
                                                    [] { return windows::SteadyClockMilliseconds(); });
}

}  // namespace

// Without a main window or without the action the answer is false, so both limit frames then hide
// their button.
bool PriceLimitsActionVisible() {
  auto* host = transactions::TransactionMainWindow();
  QAction* action = host ? host->MainAction(LimitText(kPriceLimitsAction)) : nullptr;
  return action != nullptr && action->isVisible();
}

// ---- TfrmTransElemPricePML ----

TfrmTransElemPricePML::TfrmTransElemPricePML(QWidget* Parent) : TfrmTransElemPriceA(Parent) {
  setObjectName(LimitText("frmTransElemPricePML"));
  resize(290, 66);
  Min = AddFrameLabel(this, "Min", LimitText("Min:"), QRect(84, 48, 26, 14));
  lbLower = AddFrameLabel(this, "lbLower", LimitText("lbLower"), QRect(110, 48, 72, 14));
  // The tooltip written here is read back by InitializeControls and passed on as the saved hint
  // whenever a limit is shown.
  lbLower->setToolTip(LimitText("Lower price limit.\nClick to fill \"Price\" field with this value."));
  Max = AddFrameLabel(this, "Max", LimitText("Max:"), QRect(184, 48, 28, 14));
  // This text is more than a placeholder: InitializeControls keeps it in sNotDefined as the
  // wording for a limit without a value, so the label must still hold it at that moment.
  lbUpper = AddFrameLabel(this, "lbUpper", LimitText("not defined"), QRect(212, 48, 72, 14));
  lbUpper->setToolTip(LimitText("Upper price limit.\nClick to fill \"Price\" field with this value."));
  PriceLimits = AddLimitsButton(this, "Get price limits", QRect(60, 46, 20, 18));
  // A QLabel has no clicked signal, so clicks and hovering reach the frame through eventFilter.
  for (QLabel* label : {lbLower, lbUpper}) label->installEventFilter(this);
  connect(PriceLimits, &QToolButton::clicked, this, [this] { PriceLimitsClick(); });
}

TfrmTransElemPricePML::~TfrmTransElemPricePML() = default;

void TfrmTransElemPricePML::InitializeColors() {
  TfrmTransElemPriceA::InitializeColors();
  for (QLabel* label : {Min, Max}) transactions::detail::SetLabelColor(label, transactions::InfoLabelColor());
}

void TfrmTransElemPricePML::UpdateEnabledState(bool Enabled) {
  TfrmTransElemPriceA::UpdateEnabledState(Enabled);
  UpdateLimitsState();
  // The yield frame follows the real state of edPrice, read after the base call, and not the
  // Enabled argument, so both fields open and close together.
  if (fYieldFrame) fYieldFrame->SetFrameEnabled(edPrice->isEnabled());
}

void TfrmTransElemPricePML::InitializeControls() {
  TfrmTransElemPriceA::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  // The search may find no yield frame, which is why each use of fYieldFrame tests it for null.
  dialog->FindNearestFrame(parentWidget(), fYieldFrame);
  // A dash is meant to equal no real board, security or settlement code, so the labels stay hidden
  // until the first query. A null start value could match an input that is still blank.
  fQueryBoard = LimitText("-");
  fQuerySecurity = LimitText("-");
  fQuerySettleCode = LimitText("-");
  // The visibility must be set before UpdateLimitsState runs, because that method reads it to
  // decide on both the button and the labels.
  PriceLimits->setVisible(PriceLimitsActionVisible());
  sNotDefined = lbUpper->text();
  sSavedLowerHint = lbLower->toolTip();
  sSavedUpperHint = lbUpper->toolTip();
  // UpdateLimitsState returns at once while the dialog is not initialized and fLimits is null, so
  // the object has to exist before the call below.
  fLimits = MakeLimits(dialog);
  UpdateLimitsState();
}

void TfrmTransElemPricePML::FinalizeControls() {
  TfrmTransElemPriceA::FinalizeControls();
  fLimits.reset();
}

void TfrmTransElemPricePML::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemPriceA::FrameChanged(Frame, Control);
  // The null test matters because SettleCodeFrame may return null too, and two nulls would count
  // as a match.
  if (Frame != nullptr && Frame == SettleCodeFrame()) UpdatePriceHints();
}

// Rechecking the limits here hides those of the previous security or settlement code as soon as
// the price hints are brought up to date.
void TfrmTransElemPricePML::UpdatePriceHints() {
  UpdateLimitsState();
  TfrmTransElemPriceA::UpdatePriceHints();
}

// The query, the formatting and the match test all take their row from here, so an override
// changes the three together.
table::TVyxRecord* TfrmTransElemPricePML::LimitsRow() { return Dialog()->CurrentSecRow(); }

QString TfrmTransElemPricePML::SettleCodeText() const {
  transactions::TfrmTransElemSettleCode* codes = SettleCodeFrame();
  return codes ? codes->lcSettleCode->KeyValue().ToString() : QString();
}

// Stores the inputs first and sends those same fields, so UpdateLimitsState later compares against
// exactly what was asked. Without a row or limits object the old snapshot stays untouched.
void TfrmTransElemPricePML::PriceLimitsClick() {
  table::TVyxRecord* row = LimitsRow();
  if (row == nullptr || !fLimits) return;
  fQueryBoard = RowValue(row, "SECBOARD");
  fQuerySecurity = RowValue(row, "SECCODE");
  transactions::TfrmTransElemSettleCode* codes = SettleCodeFrame();
  fQuerySettleCode = codes ? codes->lcSettleCode->KeyValue() : rtl::Variant::Null();
  // The four nulls fill the places of discount, term, open-repo flag and benchmark, which the repo
  // frame supplies and a plain price does not have.
  const rtl::Variant null = rtl::Variant::Null();
  fLimits->Query(fQueryBoard, fQuerySecurity, fQuerySettleCode, null, null, null, null,
                 [guard = QPointer<TfrmTransElemPricePML>(this)](void* Sender, marketdata::TZarelParamedJob* Job) {
                   // The QPointer turns null when the frame is destroyed, so a late reply is
                   // dropped. The fLimits test in LimitsLoaded covers the other case, a frame that
                   // is finalized but still exists.
                   if (guard) guard->LimitsLoaded(Job);
                 },
                 0);
}

void TfrmTransElemPricePML::LimitsLoaded(marketdata::TZarelParamedJob* Job) {
  // A dialog closed while the request was under way has freed the limits.
  if (!fLimits) return;
  // Get must come first, as DisplayLimits reads Lower and Upper from the same object.
  fLimits->Get(Job);
  DisplayLimits();
}

// A blank value goes on as undefined with an empty text. The result of ShowLimitLabel is kept per
// label and decides whether eventFilter reacts to the mouse there.
void TfrmTransElemPricePML::ShowLimit(QLabel* Label, const rtl::Variant& Value, const QString& SavedHint) {
  const bool defined = !IsBlank(Value);
  QString text;
  if (defined) {
    table::TVyxRecord* row = LimitsRow();
    // The formatter works on lists, so the single limit is passed as a list of one. Without a
    // formatter the value's plain text is shown.
    text = OnFormatPrices() ? OnFormatPrices()(row, {Value.ToDouble()}, true) : Value.ToString();
  }
  // The colour is read from the bid label at each call, so a limit takes whatever colour that
  // label has at the time.
  const bool clickable =
      ShowLimitLabel(Label, defined, text, lbBid->palette().color(QPalette::WindowText).rgba(), sNotDefined, SavedHint);
  (Label == lbLower ? fLowerClickable : fUpperClickable) = clickable;
}

void TfrmTransElemPricePML::DisplayLimits() {
  ShowLimit(lbLower, fLimits->Lower, sSavedLowerHint);
  ShowLimit(lbUpper, fLimits->Upper, sSavedUpperHint);
  // The click does not run UpdateLimitsState, so the captions may still be hidden from an earlier
  // mismatch when the reply arrives.
  Min->setVisible(true);
  Max->setVisible(true);
  if (fYieldFrame) {
    // The flag selects the side: false is the lower limit, true the upper.
    fYieldFrame->DisplayLimit(false, fLimits->Lower);
    fYieldFrame->DisplayLimit(true, fLimits->Upper);
  }
}

// Shows the limits only while the inputs equal the last query. After a query for security AAA,
// choosing BBB hides the labels; going back to AAA with the same board and settlement code shows
// them again without a new query, since the fQuery fields have not changed.
void TfrmTransElemPricePML::UpdateLimitsState() {
  if (!Dialog()->ControlsInitialized() && !fLimits) return;
  table::TVyxRecord* row = LimitsRow();
  transactions::TfrmTransElemSettleCode* codes = SettleCodeFrame();
  // isHidden tells the button's own state, whereas isVisible would also be false as long as the
  // dialog itself is not on screen.
  const bool buttonShown = !PriceLimits->isHidden();
  const bool enabled = isEnabled();
  // A dialog without a settlement code frame sets no condition on the code; with one, a listed
  // code must be selected before the button can be pressed.
  PriceLimits->setEnabled(buttonShown && row != nullptr && enabled &&
                          (codes == nullptr || codes->lcSettleCode->CurrentRow() != nullptr));
  const bool show = row != nullptr && buttonShown && enabled &&
                    table::SafeVarSameValue(RowValue(row, "SECBOARD"), fQueryBoard) &&
                    table::SafeVarSameValue(RowValue(row, "SECCODE"), fQuerySecurity) &&
                    (codes == nullptr || table::SafeVarSameValue(rtl::Variant(SettleCodeText()), fQuerySettleCode));
  for (QLabel* label : {lbLower, lbUpper, Min, Max}) label->setVisible(show);
  if (fYieldFrame) fYieldFrame->ShowLimits(show);
}

// The limit labels borrow the bid label's click and hover handlers, with the limit label as
// sender. The event is then passed to the base class and is not swallowed here.
bool TfrmTransElemPricePML::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lbLower || Watched == lbUpper) {
    const bool clickable = Watched == lbLower ? fLowerClickable : fUpperClickable;
    if (clickable) {
      switch (Event->type()) {
        case QEvent::MouseButtonRelease: lbBidClick(Watched); break;
        case QEvent::Enter: lbBidMouseEnter(Watched); break;
        case QEvent::Leave: lbBidMouseLeave(Watched); break;
        default: break;
      }
    }
  }
  return TfrmTransElemPriceA::eventFilter(Watched, Event);
}

// ---- TfrmTransElemRepo2PML ----

TfrmTransElemRepo2PML::TfrmTransElemRepo2PML(QWidget* Parent) : TfrmTransElemRepo2(Parent) {
  setObjectName(LimitText("frmTransElemRepo2PML"));
  QGroupBox* group = Repo2;
  // The old height of the group is where the new row begins. With a height of 100 the labels take
  // 100 to 114, the button 98 to 116, and the group grows to 120; the frame grows by the same 20.
  const int top = group->height();
  group->resize(group->width(), top + 20);
  resize(width(), height() + 20);
  Min = AddFrameLabel(group, "Min", LimitText("Min:"), QRect(84, top, 26, 14));
  lbLower = AddFrameLabel(group, "lbLower", LimitText("lbLower"), QRect(110, top, 72, 14));
  lbLower->setToolTip(LimitText("Lower rate limit\nClick to fill \"Rate\" field with this value"));
  Max = AddFrameLabel(group, "Max", LimitText("Max:"), QRect(184, top, 28, 14));
  lbUpper = AddFrameLabel(group, "lbUpper", LimitText("not defined"), QRect(212, top, 72, 14));
  lbUpper->setToolTip(LimitText("Upper rate limit\nClick to fill \"Rate\" field with this value"));
  PriceLimits = AddLimitsButton(group, "Get repo rate limits", QRect(60, top - 2, 20, 18));
  // The labels are children of the group box, but the frame itself is the filter, so its own
  // eventFilter handles them.
  for (QLabel* label : {lbLower, lbUpper}) label->installEventFilter(this);
  connect(PriceLimits, &QToolButton::clicked, this, [this] { PriceLimitsClick(); });
  // What the component's loading does: the framework's default formatter.
  fOnFormatPrices = [this](table::TVyxRecord* SecRow, const std::vector<double>& Prices, bool NoPostfix) {
    // The frame owns the function that captures it. SetOnFormatPrices may replace it, and with an
    // empty function ShowLimit falls back to the value's plain text.
    return FormatPrices(this, SecRow, Prices, NoPostfix);
  };
}

TfrmTransElemRepo2PML::~TfrmTransElemRepo2PML() = default;

void TfrmTransElemRepo2PML::InitializeColors() {
  TfrmTransElemRepo2::InitializeColors();
  for (QLabel* label : {Min, Max}) transactions::detail::SetLabelColor(label, transactions::InfoLabelColor());
}

void TfrmTransElemRepo2PML::InitializeControls() {
  TfrmTransElemRepo2::InitializeControls();
  // All seven need the dash, since LimitsDiscount and LimitsBenchmark return null by default and a
  // null start value could match them before anything was queried.
  for (rtl::Variant* value : {&fQueryBoard, &fQuerySecurity, &fQuerySettleCode, &fQueryDiscount, &fQueryTerm,
                              &fQueryOpenRepo, &fQueryBenchmark})
    *value = LimitText("-");
  PriceLimits->setVisible(PriceLimitsActionVisible());
  sNotDefined = lbUpper->text();
  sSavedLowerHint = lbLower->toolTip();
  sSavedUpperHint = lbUpper->toolTip();
  // UpdateMoveLimits does nothing while fLimits is null, so the first button and label state
  // depends on this order.
  fLimits = MakeLimits(Dialog());
  UpdateMoveLimits();
}

void TfrmTransElemRepo2PML::FinalizeControls() {
  TfrmTransElemRepo2::FinalizeControls();
  fLimits.reset();
}

// This hook carries changes of the leg's inputs to the limits: after the base hint is updated, the
// inputs are compared with the last query again.
void TfrmTransElemRepo2PML::UpdateSecondLegHint() {
  TfrmTransElemRepo2::UpdateSecondLegHint();
  UpdateMoveLimits();
}

// Searches anew on each call and keeps no pointer. Null means no dialog of the expected kind or no
// such frame, and callers then drop the settlement code condition.
transactions::TfrmTransElemSettleCode* TfrmTransElemRepo2PML::SettleCodes() const {
  transactions::TfrmTransElemSettleCode* codes = nullptr;
  if (transactions::TdlgBaseHB* dialog = qobject_cast<transactions::TdlgBaseHB*>(FindDialog()))
    dialog->FindFrame(codes);
  return codes;
}

rtl::Variant TfrmTransElemRepo2PML::SettleCodeKey() const {
  transactions::TfrmTransElemSettleCode* codes = SettleCodes();
  return codes ? codes->lcSettleCode->KeyValue() : rtl::Variant::Null();
}

rtl::Variant TfrmTransElemRepo2PML::TermKey() const { return lcTerm->KeyValue(); }

// Captures the seven inputs that identify a repo rate limit. UpdateMoveLimits has to build each of
// them in the same way, or the labels would be hidden even when nothing has changed.
void TfrmTransElemRepo2PML::PriceLimitsClick() {
  if (!fLimits) return;
  transactions::TdlgBaseHB* dialog = Dialog();
  fQueryBoard = dialog->EffectiveBoard();
  fQuerySecurity = dialog->EffectiveSec();
  fQuerySettleCode = SettleCodeKey();
  fQueryDiscount = LimitsDiscount();
  fQueryTerm = TermKey();
  // Only the first character is sent and compared, so a flag text "Yes" would count as "Y", and an
  // empty text stays empty.
  fQueryOpenRepo = GetOpenRepoFlag().left(1);
  fQueryBenchmark = LimitsBenchmark();
  fLimits->Query(fQueryBoard, fQuerySecurity, fQuerySettleCode, fQueryDiscount, fQueryTerm, fQueryOpenRepo,
                 fQueryBenchmark,
                 [guard = QPointer<TfrmTransElemRepo2PML>(this)](void* Sender, marketdata::TZarelParamedJob* Job) {
                   if (guard) guard->LimitsLoaded(Job);
                 },
                 0);
}

void TfrmTransElemRepo2PML::LimitsLoaded(marketdata::TZarelParamedJob* Job) {
  if (!fLimits) return;
  fLimits->Get(Job);
  ShowLimit(lbLower, fLimits->Lower, sSavedLowerHint, fLowerClickable);
  ShowLimit(lbUpper, fLimits->Upper, sSavedUpperHint, fUpperClickable);
  Min->setVisible(true);
  Max->setVisible(true);
}

// The caller passes the flag that belongs to the label, so the lower and upper limits keep
// separate clickable states.
void TfrmTransElemRepo2PML::ShowLimit(QLabel* Label, const rtl::Variant& Value, const QString& SavedHint,
                                      bool& Clickable) {
  const bool defined = !IsBlank(Value);
  QString text;
  if (defined) {
    table::TVyxRecord* row = Dialog()->EffectiveSecRow();
    text = fOnFormatPrices ? fOnFormatPrices(row, {Value.ToDouble()}, true) : Value.ToString();
  }
  Clickable = ShowLimitLabel(Label, defined, text, transactions::detail::kNavy, sNotDefined, SavedHint);
}

// The counterpart of UpdateLimitsState in the price frame, with discount, term, open-repo flag and
// benchmark added to the comparison. A change in one of them is enough to hide both limits.
void TfrmTransElemRepo2PML::UpdateMoveLimits() {
  if (!fLimits) return;
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxRecord* row = dialog->EffectiveSecRow();
  transactions::TfrmTransElemSettleCode* codes = SettleCodes();
  const bool buttonShown = !PriceLimits->isHidden();
  const bool enabled = isEnabled();
  // The term must also be a listed row; otherwise the button stays disabled even when a security
  // and a settlement code are chosen.
  PriceLimits->setEnabled(buttonShown && row != nullptr && enabled &&
                          (codes == nullptr || codes->lcSettleCode->CurrentRow() != nullptr) &&
                          lcTerm->CurrentRow() != nullptr);
  const bool show =
      row != nullptr && buttonShown && enabled &&
      table::SafeVarSameValue(rtl::Variant(dialog->EffectiveBoard()), fQueryBoard) &&
      table::SafeVarSameValue(rtl::Variant(dialog->EffectiveSec()), fQuerySecurity) &&
      (codes == nullptr || table::SafeVarSameValue(SettleCodeKey(), fQuerySettleCode)) &&
      table::SafeVarSameValue(LimitsDiscount(), fQueryDiscount) && table::SafeVarSameValue(TermKey(), fQueryTerm) &&
      table::SafeVarSameValue(rtl::Variant(GetOpenRepoFlag().left(1)), fQueryOpenRepo) &&
      table::SafeVarSameValue(LimitsBenchmark(), fQueryBenchmark);
  for (QLabel* label : {lbLower, lbUpper, Min, Max}) label->setVisible(show);
}

// Serves both labels, as it takes the text from whichever one was clicked. That text is formatted
// for display, so StripNonNumeric reduces it before it goes into the rate field. A disabled rate
// field is left alone.
void TfrmTransElemRepo2PML::lbUpperClick(QObject* Sender) {
  auto* label = qobject_cast<QLabel*>(Sender);
  if (label == nullptr || !edRate->isEnabled()) return;
  edRate->setText(foundation::StripNonNumeric(label->text()));
}

bool TfrmTransElemRepo2PML::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lbLower || Watched == lbUpper) {
    auto* label = static_cast<QLabel*>(Watched);
    if (Watched == lbLower ? fLowerClickable : fUpperClickable) {
      switch (Event->type()) {
        case QEvent::MouseButtonRelease: lbUpperClick(Watched); break;
        // The underline promises a working click, so it needs an enabled rate field. Leaving
        // removes it unconditionally, in case the field was disabled while the mouse was over the
        // label.
        case QEvent::Enter: SetUnderline(label, edRate->isEnabled()); break;
        case QEvent::Leave: SetUnderline(label, false); break;
        default: break;
      }
    }
  }
  return TfrmTransElemRepo2::eventFilter(Watched, Event);
}

// ---- TfrmTransElemPrice ----

TfrmTransElemPrice::TfrmTransElemPrice(QWidget* Parent) : TfrmTransElemPriceBase(Parent) {
  setObjectName(LimitText("frmTransElemPrice"));
  resize(300, 22);
  Price->setText(LimitText("Price / AccruedInt:"));
  SetPercentPricePrompt(LimitText("Price,% / AccruedInt:"));
  Label1 = AddFrameLabel(this, "Label1", LimitText("/"), QRect(194, 3, 8, 16));
  edAccruedInt = AddFrameEdit(this, "edAccruedInt", 32767, QRect(204, 0, 96, 22));
  // The field is for display only: SecurityChanged fills it and the user cannot edit it.
  edAccruedInt->setReadOnly(true);
  edAccruedInt->setEnabled(false);
}

TfrmTransElemPrice::~TfrmTransElemPrice() = default;

void TfrmTransElemPrice::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmTransElemPriceBase::SecurityChanged(SecRow, OrderMethods);
  edAccruedInt->setText(RowText(SecRow, LimitText("ACCRUEDINT")));
}

// ---- TfrmTransElemQty ----

TfrmTransElemQty::TfrmTransElemQty(QWidget* Parent) : TfrmTransElemQtyBase(Parent) {
  setObjectName(LimitText("frmTransElemQty"));
  resize(300, 22);
  Qty->setText(LimitText("Qty / Lot size:"));
  Label3 = AddFrameLabel(this, "Label3", LimitText("/"), QRect(194, 3, 8, 16));
  edLotSize = AddFrameEdit(this, "edLotSize", 32767, QRect(204, 0, 96, 22));
  edLotSize->setReadOnly(true);
  edLotSize->setEnabled(false);
}

TfrmTransElemQty::~TfrmTransElemQty() = default;

// The base class always learns of the new security. With fUpdateLotSize off, only the lot size
// text is left as it is.
void TfrmTransElemQty::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmTransElemQtyBase::SecurityChanged(SecRow, OrderMethods);
  if (!fUpdateLotSize) return;
  marketdata::TZarelIface* market = Dialog()->Market();
  if (SecRow == nullptr || market == nullptr || market->Securities() == nullptr) {
    // Clearing keeps the previous security's lot size from standing beside a different or absent
    // security.
    edLotSize->clear();
    return;
  }
  edLotSize->setText(table::FixedToStr(market->Securities()->LotSize(SecRow)));
}

// ---- TfrmTransElemMktPrice ----

TfrmTransElemMktPrice::TfrmTransElemMktPrice(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(LimitText("frmTransElemMktPrice"));
  resize(220, 16);
  MarketPrice = AddFrameLabel(this, "MarketPrice", LimitText("Settlement price:"), QRect(0, 0, 100, 16));
  lbMktPrice = AddFrameLabel(this, "lbMktPrice", LimitText("-"), QRect(104, 0, 116, 16));
}

TfrmTransElemMktPrice::~TfrmTransElemMktPrice() = default;

void TfrmTransElemMktPrice::InitializeControls() {
  QFont font = lbMktPrice->font();
  font.setBold(true);
  lbMktPrice->setFont(font);
  TfrmBaseTransElem::InitializeControls();
}

void TfrmTransElemMktPrice::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  // The dash is set first, so a missing security or blank price does not leave the previous price
  // on screen.
  lbMktPrice->setText(LimitText("-"));
  // The row is tested for null only afterwards, so this relies on RowValue accepting a null row.
  const rtl::Variant price = RowValue(SecRow, "MARKETPRICE");
  if (SecRow != nullptr && !IsBlank(price))
    lbMktPrice->setText(marketdata::FormatColumnDecimals(SecRow, price.ToDouble()));
}

}  // namespace elements
