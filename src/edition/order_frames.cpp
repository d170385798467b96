/*
 * Lets a user ask for the largest quantity or REPO value the unified limit allows, and shows a
 * closing-auction price hint beside the price. A click on the calculate button requests the firm's
 * positions and marks a calculation as pending; later InitiateAction calls poll until the
 * positions are ready, then build an order through the dialog's calculator and show the result.
 * Both maximum frames hand the shared state (pending flag, positions, clickability) to a TMaxLine
 * and differ only in the calculation kind and the caption. A change of security or direction hides
 * the line and cancels what is pending. InitializeControls has to run first, because it finds the
 * neighbouring frames and saves the design-time texts.
 */
#include "edition/order_frames.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <cmath>

#include "edition/positions_module.h"
#include "elements/account_frames.h"
#include "elements/chooser_frames.h"
#include "elements/frame_helpers.h"
#include "elements/member_frames.h"
#include "foundation/text/text_utils.h"
#include "risk/trading/risk_tables.h"
#include "rtl/number_format.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/engine_texts.h"
#include "transactions/price_frames.h"
#include "transactions/repo_leg_frame.h"

namespace edition {

namespace {

constexpr const char* kCalculatingPrompt = "calculating...";
// Not every security table needs to have this column, so UpdatePriceHints looks it up before
// reading it.
constexpr const char* kClosingAuctionPrice = "CLOSING_AUCTION_PRICE";
// Relative tolerance of the comparison with the largest shown value.
constexpr double kValueTolerance = 1e-12;

// Qt::NoFocus leaves the keyboard focus where it was when the button is clicked, so the user can
// go on typing in the edit.
QToolButton* AddCalcButton(QWidget* Parent, const char* Name, const char* Hint, QRect Bounds) {
  auto* button = new QToolButton(Parent);  // owned by the parent
  button->setObjectName(QString::fromLatin1(Name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(QIcon(QPixmap::fromImage(transactions::RepoFrameImage(0))));
  button->setToolTip(QString::fromLatin1(Hint));
  button->setGeometry(Bounds);
  return button;
}

bool WidgetEnabled(const QWidget* Widget) { return Widget != nullptr && Widget->isEnabled(); }

}  // namespace

// ---- The maximum line ----

TMaxLine::TMaxLine(transactions::TfrmBaseTransElem* Frame, controls::TZarelNumberEdit* Edit, QLabel* Max, QLabel* Figure,
                   QToolButton* Button)
    : fFrame(Frame),
      fEdit(Edit),
      fMax(Max),
      fFigure(Figure),
      fButton(Button),
      sLoadingPrompt(QString::fromLatin1(kCalculatingPrompt)) {
  // The line stays hidden until a calculation is started. A QLabel has no click signal, so the
  // owning frame filters the figure's events and passes them back to this object.
  fMax->setVisible(false);
  fFigure->setVisible(false);
  fFigure->installEventFilter(Frame);
}

TMaxLine::~TMaxLine() = default;

void TMaxLine::Initialize() {
  TmdlPositions* positions = TmdlPositions::Instance();
  // Without a positions module, or when it cannot calculate the unified limit, the button is
  // hidden for good, and Update then keeps it disabled.
  fButton->setVisible(positions != nullptr && positions->CanCalculateUTL());
  if (transactions::TdlgBaseHB* dialog = fFrame->Dialog()) {
    dialog->FindNearestFrame(fFrame->parentWidget(), fFirmFrame);
    dialog->FindNearestFrame(fFrame->parentWidget(), fTrdAccFrame);
  }
  transactions::detail::SetLabelColor(fFigure, transactions::detail::kNavy);
  // Both texts must be saved before the first ShowText, which overwrites the figure's text and
  // clears its hint. ShowFigure puts the hint back later.
  sNotLimited = fFigure->text();
  sSavedHint = fFigure->toolTip();
}

// The dialog need not implement the calculator interface; the cast then gives nullptr, which
// Update and CalculateMaximum both check for.
risk::IRMOrderCalculator* TMaxLine::Calculator() const {
  return dynamic_cast<risk::IRMOrderCalculator*>(fFrame->FindDialog());
}

void TMaxLine::Update(risk::TRMCalculationType Kind, bool ControlsChanged) {
  risk::IRMOrderCalculator* calculator = Calculator();
  // Hidden means the unified limit cannot be calculated in this session:
  // the button then stays disabled whatever the dialog answers.
  fButton->setEnabled(!fButton->isHidden() && calculator != nullptr && calculator->CanCalculate(Kind));
  // The shown figure belonged to the previous order data, so it must not stay on screen. The
  // loaded positions are kept here; FirmFrameChanged is what drops them.
  if (ControlsChanged) {
    SetLineVisible(false);
    fNeedToCalculate = false;
  }
}

// Also called when the mouse enters the button, so loading can begin before the click. Without an
// account row or a loader the reference is cleared, and ReadyToShow stays false.
void TMaxLine::LoadPositions(bool Start) {
  table::TVyxRecord* account = fTrdAccFrame ? fTrdAccFrame->lcTrdAcc->CurrentRow() : nullptr;
  TmdlPositions* positions = TmdlPositions::Instance();
  risk::TPositionLoader* loader = positions ? positions->PositionLoader() : nullptr;
  if (Start && account != nullptr && loader != nullptr)
    fFutures = loader->LoadPositions(elements::RowText(account, QStringLiteral("FIRMID")), true);
  else
    fFutures = nullptr;
}

// Reads the enabled state that Update has set, so the frames call Update first in the same idle
// step.
bool TMaxLine::ReadyToShow() const {
  return fNeedToCalculate && fButton->isEnabled() && fFutures && fFutures->Ready();
}

void TMaxLine::FirmFrameChanged(transactions::TfrmBaseTransaction* Frame) {
  // The null check matters: a dialog without a firm frame leaves fFirmFrame null, and a null Frame
  // would otherwise match it and drop the positions.
  if (Frame != nullptr && Frame == fFirmFrame) fFutures = nullptr;
}

// Nothing is calculated here. The prompt replaces any old figure before the line becomes visible,
// and the pending flag lets a later InitiateAction finish the work.
void TMaxLine::StartCalculation() {
  LoadPositions(true);
  ShowText(sLoadingPrompt);
  SetLineVisible(true);
  fNeedToCalculate = true;
}

void TMaxLine::ShowText(const QString& Text) {
  fFigure->setText(Text);
  fFigure->setToolTip(QString());
  transactions::detail::SetLabelColor(fFigure, transactions::InfoLabelColor());
  fFigure->setCursor(Qt::ArrowCursor);
  // The mouse may be over the figure when it stops being clickable, so the hover underline is
  // removed here as well.
  elements::SetUnderline(fFigure, false);
  fClickable = false;
}

void TMaxLine::ShowFigure(const QString& Text) {
  fFigure->setText(Text);
  fFigure->setToolTip(sSavedHint);
  transactions::detail::SetLabelColor(fFigure, transactions::detail::kNavy);
  fFigure->setCursor(Qt::PointingHandCursor);
  fClickable = true;
}

void TMaxLine::SetLineVisible(bool Visible) {
  fFigure->setVisible(Visible);
  fMax->setVisible(Visible);
}

// A figure shown as "1,250" goes into the edit as "1250". Prompts and "not limited" are ignored,
// and a disabled edit is left unchanged.
void TMaxLine::FigureClick() {
  if (!fClickable || !WidgetEnabled(fEdit)) return;
  fEdit->setText(foundation::StripNonNumeric(fFigure->text()));
}

void TMaxLine::FigureHover(bool Entered) {
  // Only entering is conditional. Leaving always clears the underline, even if the figure or the
  // edit became unavailable in the meantime.
  if (Entered && (!fClickable || !WidgetEnabled(fEdit))) return;
  elements::SetUnderline(fFigure, Entered);
}

// When Unlimited is set the result is an empty string, and the caller supplies the "not limited"
// text.
QString MaxQtyCaption(int64_t MaxQty, int MaxLength, bool& Unlimited) {
  // More digits than the edit takes could never be typed, so they mean no
  // limit too.
  const double capacity = std::pow(10.0, MaxLength);
  // With a MaxLength of 6 the capacity is 1,000,000: 999,999 is still shown, while 1,000,000 needs
  // a seventh digit and counts as unlimited.
  Unlimited = MaxQty == kUnlimitedQty || double(MaxQty) >= capacity;
  return Unlimited ? QString() : rtl::FormatFloat(QStringLiteral("#,##0"), (long double)MaxQty);
}

QString MaxValueCaption(int64_t MaxQty, double MaxValue, bool& Unlimited) {
  // Near the limit of about 1e14 the relative tolerance amounts to about 100. A value 50 above
  // kMaxShownValue is therefore still shown as a figure, and one 200 above it counts as unlimited.
  // An unlimited quantity decides the matter whatever the value is.
  Unlimited = MaxQty == kUnlimitedQty || (MaxValue > kMaxShownValue &&
                                          std::fabs(MaxValue - kMaxShownValue) >
                                              kValueTolerance * std::max(std::fabs(MaxValue), kMaxShownValue));
  return Unlimited ? QString() : rtl::FormatFloat(QStringLiteral("#,##0.00"), (long double)MaxValue);
}

namespace {

// Builds the order for the maximum and asks the dialog's calculator; false
// when the dialog has none, the order could not be built or the calculation
// failed.
bool CalculateMaximum(risk::IRMOrderCalculator* Calculator, int64_t& MaxQty, double& MaxValue) {
  // The outputs are zeroed first, so callers can format them even when the calculation fails.
  MaxQty = 0;
  MaxValue = 0;
  if (Calculator == nullptr) return false;
  // The value frame comes through here too, so both frames use the maximum-quantity flag, which is
  // false. The order is owned here and freed on return; a null order counts as failure.
  std::unique_ptr<risk::TRMOrder> order = Calculator->CreateOrder(OrderFlag(risk::rmMaxQty));
  return order && Calculator->CalculateMaxQty(order.get(), MaxQty, MaxValue);
}

// Mouse events of a maximum line's figure, for the frame's event filter.
void FigureEvent(TMaxLine& Line, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::MouseButtonRelease: Line.FigureClick(); break;
    case QEvent::Enter: Line.FigureHover(true); break;
    case QEvent::Leave: Line.FigureHover(false); break;
    default: break;
  }
}

}  // namespace

// ---- TfrmTransElemQtyC ----

TfrmTransElemQtyC::TfrmTransElemQtyC(QWidget* Parent)
    : TfrmTransElemQtyA(Parent),
      Max(transactions::detail::AddFrameLabel(this, "Max", "Max:", QRect(104, 58, 28, 14))),
      MaxQty(transactions::detail::AddFrameLabel(this, "MaxQty", "not limited", QRect(132, 58, 150, 14))),
      CalcMaxQty(AddCalcButton(this, "CalcMaxQty", "Calculate maximum order quantity", QRect(84, 56, 18, 18))),
      fLine(this, edQty, Max, MaxQty, CalcMaxQty) {
  // Members are initialised in declaration order, so fLine must stay declared after the labels and
  // the button whose pointers it receives.
  setObjectName(QStringLiteral("frmTransElemQtyC"));
  resize(282, 74);
  // Set before InitializeControls, where the line saves this text as the hint of a clickable
  // figure.
  MaxQty->setToolTip(QStringLiteral("Maximum order quantity\r\nClick to fill Quantity field with this value"));
  connect(CalcMaxQty, &QToolButton::clicked, this, [this] { CalcMaxQtyClick(); });
  // The filter catches the mouse entering the button, which starts loading the positions early.
  CalcMaxQty->installEventFilter(this);
}

TfrmTransElemQtyC::~TfrmTransElemQtyC() = default;

void TfrmTransElemQtyC::InitializeColors() {
  TfrmTransElemQtyA::InitializeColors();
  transactions::detail::SetLabelColor(MaxQty, transactions::InfoLabelColor());
}

void TfrmTransElemQtyC::InitializeControls() {
  TfrmTransElemQtyA::InitializeControls();
  fLine.Initialize();
}

void TfrmTransElemQtyC::InitiateAction() {
  TfrmTransElemQtyA::InitiateAction();
  // Passing false refreshes the button state without cancelling the pending calculation that the
  // next line checks.
  UpdateMaxQty(false);
  if (fLine.ReadyToShow()) ShowMaxQty();
}

// Only the firm frame is handled here, by dropping its positions. For other frames that affect the
// order, the dialog has to call UpdateMaxQty(true).
void TfrmTransElemQtyC::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemQtyA::FrameChanged(Frame, Control);
  fLine.FirmFrameChanged(Frame);
}

void TfrmTransElemQtyC::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmTransElemQtyA::SecurityChanged(SecRow, OrderMethods);
  UpdateMaxQty(true);
}

void TfrmTransElemQtyC::BuySellChanged(char16_t Direction) {
  TfrmTransElemQtyA::BuySellChanged(Direction);
  UpdateMaxQty(true);
}

void TfrmTransElemQtyC::UpdateMaxQty(bool ControlsChanged) { fLine.Update(risk::rmMaxQty, ControlsChanged); }

void TfrmTransElemQtyC::ShowMaxQty() {
  // Cleared before the calculation, so a failed attempt is not repeated at every idle step; the
  // user has to click again.
  fLine.Calculated();
  int64_t maxQty = 0;
  double maxValue = 0;
  const bool success = CalculateMaximum(fLine.Calculator(), maxQty, maxValue);
  bool unlimited = false;
  const QString text = MaxQtyCaption(maxQty, edQty->MaxLength(), unlimited);
  if (unlimited)
    ShowMaxQtyText(fLine.NotLimited());
  else
    fLine.ShowFigure(text);
  // After a failure the caption was made from zero, so the line is hidden to keep that zero from
  // being read as a real limit.
  fLine.SetLineVisible(success);
}

void TfrmTransElemQtyC::CalcMaxQtyClick() { fLine.StartCalculation(); }

bool TfrmTransElemQtyC::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == MaxQty) {
    const bool click = Event->type() == QEvent::MouseButtonRelease;
    FigureEvent(fLine, Event);
    // The hook runs after the edit was filled, so it can read the new quantity. It also runs when
    // the figure was not clickable and the edit did not change, so a hook must not rely on a new
    // value.
    if (click && OnMaxQtyClick) OnMaxQtyClick();
  } else if (Watched == CalcMaxQty && Event->type() == QEvent::Enter) {
    CalcMaxQtyMouseEnter();
  }
  // The event is not consumed here; the base class decides whether it goes on to the widget.
  return TfrmTransElemQtyA::eventFilter(Watched, Event);
}

// ---- TfrmTransElemOrderValueC ----

TfrmTransElemOrderValueC::TfrmTransElemOrderValueC(QWidget* Parent)
    : TfrmTransElemOrderValue(Parent),
      Max(transactions::detail::AddFrameLabel(this, "Max", "Max:", QRect(104, 42, 28, 14))),
      MaxValue(transactions::detail::AddFrameLabel(this, "MaxValue", "not limited", QRect(132, 42, 128, 14))),
      CalcMaxValue(AddCalcButton(this, "CalcMaxValue", "Calculate maximum order REPO value", QRect(84, 40, 18, 18))),
      fLine(this, edOrderValue, Max, MaxValue, CalcMaxValue) {
  setObjectName(QStringLiteral("frmTransElemOrderValueC"));
  resize(260, 58);
  MaxValue->setToolTip(
      QStringLiteral("Maximum order REPO value\r\nClick to fill 'REPO value' field with this value"));
  connect(CalcMaxValue, &QToolButton::clicked, this, [this] { CalcMaxValueClick(); });
  CalcMaxValue->installEventFilter(this);
}

TfrmTransElemOrderValueC::~TfrmTransElemOrderValueC() = default;

void TfrmTransElemOrderValueC::InitializeColors() {
  TfrmTransElemOrderValue::InitializeColors();
  transactions::detail::SetLabelColor(MaxValue, transactions::InfoLabelColor());
}

void TfrmTransElemOrderValueC::InitializeControls() {
  // The pending maximum is shown only from InitiateAction, so the frame registers as an action
  // client before the base class initialises.
  SetIsActionClient(true);
  TfrmTransElemOrderValue::InitializeControls();
  fLine.Initialize();
}

void TfrmTransElemOrderValueC::InitiateAction() {
  TfrmTransElemOrderValue::InitiateAction();
  UpdateMaxValue(false);
  if (fLine.ReadyToShow()) ShowMaxValue();
}

void TfrmTransElemOrderValueC::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemOrderValue::FrameChanged(Frame, Control);
  fLine.FirmFrameChanged(Frame);
}

void TfrmTransElemOrderValueC::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmTransElemOrderValue::SecurityChanged(SecRow, OrderMethods);
  UpdateMaxValue(true);
}

void TfrmTransElemOrderValueC::BuySellChanged(char16_t Direction) {
  TfrmTransElemOrderValue::BuySellChanged(Direction);
  UpdateMaxValue(true);
}

// The dialog is asked about rmMaxValue here, so it can enable this button independently of the
// quantity frame's, although both run the same calculation.
void TfrmTransElemOrderValueC::UpdateMaxValue(bool ControlsChanged) {
  fLine.Update(risk::rmMaxValue, ControlsChanged);
}

void TfrmTransElemOrderValueC::ShowMaxValue() {
  fLine.Calculated();
  int64_t maxQty = 0;
  double maxValue = 0;
  // The value comes with the quantity's calculation.
  const bool success = CalculateMaximum(fLine.Calculator(), maxQty, maxValue);
  bool unlimited = false;
  // The quantity is passed along because kUnlimitedQty marks a missing limit whatever the value
  // holds.
  const QString text = MaxValueCaption(maxQty, maxValue, unlimited);
  if (unlimited)
    ShowMaxValueText(fLine.NotLimited());
  else
    fLine.ShowFigure(text);
  fLine.SetLineVisible(success);
}

void TfrmTransElemOrderValueC::CalcMaxValueClick() { fLine.StartCalculation(); }

bool TfrmTransElemOrderValueC::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == MaxValue) {
    const bool click = Event->type() == QEvent::MouseButtonRelease;
    FigureEvent(fLine, Event);
    // As in the quantity frame, the hook follows the fill and runs even when the click filled
    // nothing.
    if (click && OnMaxValueClick) OnMaxValueClick();
  } else if (Watched == CalcMaxValue && Event->type() == QEvent::Enter) {
    CalcMaxValueMouseEnter();
  }
  return TfrmTransElemOrderValue::eventFilter(Watched, Event);
}

// ---- TfrmTransElemPriceC ----

TfrmTransElemPriceC::TfrmTransElemPriceC(QWidget* Parent)
    : TfrmTransElemPricePML(Parent),
      PriceCA(transactions::detail::AddFrameLabel(this, "PriceCA", "CA", QRect(196, 42, 26, 14))),
      lbPriceCA(transactions::detail::AddFrameLabel(this, "lbPriceCA", "", QRect(224, 42, 58, 14))) {
  setObjectName(QStringLiteral("frmTransElemPriceC"));
  // The closing-auction line sits under the last price, the limits below it.
  resize(290, 80);
  // The shift equals the height of the closing-auction labels: they start at 42 and are 14 high,
  // so a row that began at 42 now begins at 56.
  for (QWidget* control : std::initializer_list<QWidget*>{Min, lbLower, Max, lbUpper, PriceLimits})
    control->move(control->x(), control->y() + 14);
  PriceCA->setVisible(false);
  lbPriceCA->setVisible(false);
  lbPriceCA->setCursor(Qt::PointingHandCursor);
  lbPriceCA->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbPriceCA->setToolTip(QStringLiteral("Closing Auction price\r\nClick to fill Price field with this value"));
  lbPriceCA->installEventFilter(this);
}

TfrmTransElemPriceC::~TfrmTransElemPriceC() = default;

void TfrmTransElemPriceC::InitializeColors() {
  TfrmTransElemPricePML::InitializeColors();
  transactions::detail::SetLabelColor(lbPriceCA, transactions::detail::kNavy);
  transactions::detail::SetLabelColor(PriceCA, transactions::InfoLabelColor());
}

void TfrmTransElemPriceC::InitializeControls() {
  TfrmTransElemPricePML::InitializeControls();
  // A dialog may have no pool-asset frame, so the code below checks this pointer before using it.
  Dialog()->FindFrame(fPoolAssetsFrame);
}

void TfrmTransElemPriceC::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemPricePML::FrameChanged(Frame, Control);
  // The pool choice decides which row LimitsRow returns, so the hints have to be worked out again.
  if (Frame != nullptr && Frame == fPoolAssetsFrame) UpdatePriceHints();
}

void TfrmTransElemPriceC::UpdatePriceHints() {
  TfrmTransElemPricePML::UpdatePriceHints();
  table::TVyxRecord* row = Dialog()->CurrentSecRow();
  const QString field = QString::fromLatin1(kClosingAuctionPrice);
  // The closing-auction price is read from the dialog's own security, not from the pool row that
  // LimitsRow may return.
  if (fShowCAPriceInfo && row != nullptr && row->Table()->Columns()->Find(field) != nullptr) {
    ShowPriceLabel(row, lbPriceCA, field);
    // The caption follows whatever ShowPriceLabel decided for the figure. isHidden gives the
    // label's own state, whereas isVisible would also be false while the dialog is not yet on
    // screen.
    PriceCA->setVisible(!lbPriceCA->isHidden());
  } else {
    lbPriceCA->setVisible(false);
    PriceCA->setVisible(false);
  }
}

// A security chosen in the pool-asset frame takes precedence; without one the base class picks the
// row.
table::TVyxRecord* TfrmTransElemPriceC::LimitsRow() {
  if (fPoolAssetsFrame != nullptr)
    if (table::TVyxRecord* pool = fPoolAssetsFrame->PoolSecRow()) return pool;
  return TfrmTransElemPricePML::LimitsRow();
}

bool TfrmTransElemPriceC::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lbPriceCA) {
    switch (Event->type()) {
      // The base class's bid handlers receive the label as an argument, so they serve the
      // closing-auction label too and it needs no handlers of its own.
      case QEvent::MouseButtonRelease: lbBidClick(Watched); break;
      case QEvent::Enter: lbBidMouseEnter(Watched); break;
      case QEvent::Leave: lbBidMouseLeave(Watched); break;
      default: break;
    }
  }
  return TfrmTransElemPricePML::eventFilter(Watched, Event);
}

}  // namespace edition
