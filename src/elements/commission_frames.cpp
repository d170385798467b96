/*
 * Draws a small group in an order dialog and fills it with an order's commission and single-limit
 * figures on demand. Pointing at the button starts loading positions, a click marks both
 * calculations as pending, and InitiateAction carries them out from the idle step. The commission
 * goes out as a request answered through a callback, while the single limit is computed in place
 * once the positions are ready, so either result may come first. Successful results end in
 * ShowValues, which draws what has been obtained so far. A new security or direction clears the
 * figures and the pending work through UpdateCommission.
 */
#include "elements/commission_frames.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QToolButton>

#include "controls/edit/lookup_combo.h"
#include "elements/account_frames.h"
#include "elements/firm_account_frames.h"
#include "elements/frame_helpers.h"
#include "elements/member_frames.h"
#include "foundation/text/translator.h"
#include "risk/numeric_functions.h"
#include "risk/trading/order_calculator.h"
#include "risk/trading/risk_tables.h"
#include "risk/trading/sync_queries.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "transactions/transaction_dialog.h"

namespace elements {

namespace commission_detail {

class TManagerCommissionQueries : public ICommissionQueries {
public:
  bool CanQueryCommission(bool Negdeal) override { return risk::TCommissionManager::CanQueryCommission(Negdeal); }
  bool SendCommissionRequest(risk::TCommissionManager::TCcpRepoFlag RepoFlag, bool Negdeal, table::TVyxParams* Params,
                             marketdata::TZarelJobDoneEvent OnDone, int64_t UserRef) override {
    return risk::TCommissionManager::SendCommissionRequest(RepoFlag, Negdeal, Params, std::move(OnDone), UserRef);
  }
  bool HandleCommissionReply(bool Negdeal, marketdata::TZarelParamedJob* Job, double& Commission) override {
    return risk::TCommissionManager::HandleCommissionReply(Negdeal, Job, Commission);
  }
};

// Null stands for the built-in manager. The pointer is not owned, so an installed object must stay
// alive until another one or null replaces it.
ICommissionQueries* gQueries = nullptr;

// The space between the group's caption and the button beside it.
constexpr int kCaptionGap = 24;

// The fallback serves both an expansion that throws and one that leaves a "${" in the text. It
// cuts the whole ", ${curr_sname}" part, so "Commission, ${curr_sname}:" becomes "Commission:".
QString ExpandCaption(const QString& Text) {
  bool expanded = false;
  try {
    const QString caption = foundation::Translator().ExpandVariables(Text, QStringLiteral("TfrmTransElemCommission"),
                                                                     QString(), expanded);
    if (!caption.contains(QLatin1String("${"))) return caption;
  } catch (const rtl::Exception&) {
    // Without translation variables the caption goes without the currency.
  }
  QString plain = Text;
  return plain.remove(QStringLiteral(", ${curr_sname}"));
}

void SetLabelColor(QLabel* Label, uint32_t Color) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(Color));
  Label->setPalette(palette);
}

// One row of the group: a caption at the left and its value right-aligned.
QWidget* AddValueRow(QWidget* Parent, const char* Name, const char* CaptionName, const QString& Caption,
                     const char* ValueName, int Top, QLabel*& CaptionLabel, QLabel*& ValueLabel) {
  auto* row = new QWidget(Parent);
  row->setObjectName(QString::fromLatin1(Name));
  row->setGeometry(8, Top, 304, 18);
  CaptionLabel = AddFrameLabel(row, CaptionName, Caption, {0, 1, 184, 16});
  ValueLabel = AddFrameLabel(row, ValueName, QStringLiteral("-"), {188, 1, 116, 16});
  ValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

// Qt keeps a child that was disabled explicitly disabled when only its parent is enabled again, so
// the children are switched along with the row in both directions. ResetValues relies on the
// labels' own isEnabled().
void EnableChildren(QWidget* Row, bool Enabled) {
  Row->setEnabled(Enabled);
  for (QWidget* child : Row->findChildren<QWidget*>()) child->setEnabled(Enabled);
}

}  // namespace commission_detail

using namespace commission_detail;

// The choice is made on each call, so a reply is handled by the queries installed when it arrives,
// not by those that sent the request.
ICommissionQueries& CommissionQueries() {
  static TManagerCommissionQueries manager;
  return gQueries ? *gQueries : manager;
}

void SetCommissionQueries(ICommissionQueries* Queries) { gQueries = Queries; }

TfrmTransElemCommission::TfrmTransElemCommission(QWidget* Parent)
    : TfrmBaseTransElem(Parent), LoadingPrompt(QStringLiteral("calculating...")),
      NotSupported(QStringLiteral("calculation n/a")) {
  setObjectName(QStringLiteral("frmTransElemCommission"));
  resize(320, 92);
  CommissionBox = new QGroupBox(QStringLiteral("Commission and Single Limit for the Order"), this);
  CommissionBox->setObjectName(QStringLiteral("CommissionBox"));
  CommissionBox->setGeometry(0, 0, 320, 92);
  pnCommission = AddValueRow(CommissionBox, "pnCommission", "Commission",
                             ExpandCaption(QStringLiteral("Commission, ${curr_sname}:")), "lbCommission", 20,
                             Commission, lbCommission);
  pnLimitDelta = AddValueRow(CommissionBox, "pnLimitDelta", "LimitDelta", QStringLiteral("SL delta:"), "lbLimitDelta",
                             44, LimitDelta, lbLimitDelta);
  pnLimitAfter = AddValueRow(CommissionBox, "pnLimitAfter", "LimitAfter", QStringLiteral("SL after order entry:"),
                             "lbLimitAfter", 68, LimitAfter, lbLimitAfter);
  // The button is a child of the frame, not of the group box, and is raised so that it lies over
  // the group's title line. Its x of 200 holds only until InitializeControls measures the title.
  CalcCommission = new QToolButton(this);
  CalcCommission->setObjectName(QStringLiteral("CalcCommission"));
  CalcCommission->setAutoRaise(true);
  CalcCommission->setText(QStringLiteral("="));
  CalcCommission->setToolTip(QStringLiteral("Calculate order commission and single limit required"));
  CalcCommission->setGeometry(200, 0, 20, 18);
  CalcCommission->raise();
  CalcCommission->installEventFilter(this);
  connect(CalcCommission, &QToolButton::clicked, this, [this] { CalcCommissionClick(); });
}

TfrmTransElemCommission::~TfrmTransElemCommission() = default;

bool TfrmTransElemCommission::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == CalcCommission && Event->type() == QEvent::Enter) CalcCommissionMouseEnter();
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

// A cross-cast from the dialog to an interface it may implement. The result is null without a
// dialog or when the dialog offers no calculator, and the callers treat both as "cannot
// calculate".
risk::IRMOrderCalculator* TfrmTransElemCommission::Calculator() const {
  return dynamic_cast<risk::IRMOrderCalculator*>(FindDialog());
}

void TfrmTransElemCommission::InitializeControls() {
  SetIsActionClient(true);
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  // The width is measured in the dialog's font. A title 260 pixels wide in a box at x 0 puts the
  // button at 0 + 260 + 24 = 284.
  const int caption = dialog->fontMetrics().horizontalAdvance(CommissionBox->title());
  CalcCommission->move(CommissionBox->x() + caption + kCaptionGap, CalcCommission->y());
  // Either frame may be absent from the dialog, so later uses test these pointers for null.
  dialog->FindNearestFrame(parentWidget(), fFirmFrame);
  dialog->FindNearestFrame(parentWidget(), fTrdAccFrame);
  UpdateCommission(true);
  ShowValues();
}

void TfrmTransElemCommission::UpdateCommission(bool aReset) {
  risk::IRMOrderCalculator* calculator = Calculator();
  const bool commission = calculator && calculator->CanCalculate(risk::rmCommission);
  const bool limit = calculator && calculator->CanCalculate(risk::rmSingleLimit);
  // One button serves both calculations, so it stays usable while at least one is possible; the
  // rows are switched separately.
  CalcCommission->setEnabled(commission || limit);
  EnableChildren(pnCommission, commission);
  EnableChildren(pnLimitDelta, limit);
  EnableChildren(pnLimitAfter, limit);
  // The idle step passes false here. A reset on that path would wipe the figures and the pending
  // calculations at every step.
  if (!aReset) return;
  ResetValues(QStringLiteral("-"));
  fNeedToCalculate = {};
}

// The enabled state is brought up to date first, because both tests below read it. The commission
// does not need the positions and is requested at the first step after a click; the single limit
// stays pending over as many steps as the positions take to become ready.
void TfrmTransElemCommission::InitiateAction() {
  TfrmBaseTransElem::InitiateAction();
  UpdateCommission(false);
  if (fNeedToCalculate.Contains(risk::rmCommission) && CalcCommission->isEnabled()) RequestCommission();
  if (fNeedToCalculate.Contains(risk::rmSingleLimit) && CalcCommission->isEnabled() && fFutures && fFutures->Ready())
    CalcSingleLimit();
}

void TfrmTransElemCommission::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // Positions belong to one firm, so a change of firm drops them, and a pending single limit then
  // waits until LoadFutures runs again. The test of Frame keeps a null Frame from matching a firm
  // frame that was not found.
  if (Frame && Frame == fFirmFrame) fFutures = nullptr;
}

void TfrmTransElemCommission::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdateCommission(true);
}

void TfrmTransElemCommission::BuySellChanged(char16_t Direction) {
  TfrmBaseTransElem::BuySellChanged(Direction);
  UpdateCommission(true);
}

// Loading starts before the click, so the positions may already be there when the calculation is
// asked for.
void TfrmTransElemCommission::CalcCommissionMouseEnter() { LoadFutures(); }

// The reset also moves the generation on, so a second click makes the reply to the first one
// stale. Both types are marked even if just one can be calculated; each calculation checks that
// for itself.
void TfrmTransElemCommission::CalcCommissionClick() {
  LoadFutures();
  ResetValues(LoadingPrompt);
  fNeedToCalculate = {risk::rmSingleLimit, risk::rmCommission};
}

void TfrmTransElemCommission::LoadFutures() {
  // The firm is taken from the chosen trading account's row, not from the firm frame. Without a
  // chosen account there are no positions, and the single limit cannot start.
  table::TVyxRecord* row = fTrdAccFrame ? fTrdAccFrame->lcTrdAcc->CurrentRow() : nullptr;
  if (row)
    fFutures = LoadFramePositions(risk::TPositionLoader::Instance(), RowText(row, QStringLiteral("FIRMID")));
  else
    fFutures = nullptr;
}

void TfrmTransElemCommission::RequestCommission() {
  // The mark is removed before any early return, so a refused or failed request is not repeated at
  // every idle step until the next click.
  fNeedToCalculate.Exclude(risk::rmCommission);
  risk::IRMOrderCalculator* calculator = Calculator();
  if (!calculator || !calculator->CanCalculate(risk::rmCommission)) return;
  ICommissionQueries& queries = CommissionQueries();
  if (!queries.CanQueryCommission(IsNegdeal)) {
    ShowInfo(lbCommission, NotSupported);
    return;
  }
  table::TVyxParams params;
  Dialog()->GatherParams(&params);
  const QString firmName = QStringLiteral("FIRMID");
  // The trading account's firm wins over the firm frame, and a firm frame that is not visible is
  // ignored. If neither applies, FIRMID stays as the dialog gathered it.
  if (params.Find(QStringLiteral("TRDACCFIRMID")))
    params.Put(firmName, params.Get(QStringLiteral("TRDACCFIRMID")));
  else if (fFirmFrame && fFirmFrame->isVisible())
    params.Put(firmName, fFirmFrame->lcFirm->KeyValue());
  const QString openRepo = QStringLiteral("ISOPENREPO");
  // The flag is normalized to two values: "y" and "Y" are sent as "Y", anything else as a single
  // blank.
  params.Put(openRepo, ParamText(&params, openRepo).toUpper() == QLatin1String("Y") ? QStringLiteral("Y")
                                                                                       : QStringLiteral(" "));
  // The hook runs after the frame's own settings, so a handler sees the finished parameters and
  // its changes go into the request.
  if (OnCommissionQuery) OnCommissionQuery(this, &params);
  // The frame may be destroyed before the reply comes. The guarded pointer then reads null, where
  // a captured this would dangle.
  QPointer<TfrmTransElemCommission> self(this);
  // A request sent at generation 5 is ignored if a reset has raised the counter to 6 by the time
  // its reply arrives.
  const uint64_t generation = fGeneration;
  const bool sent = queries.SendCommissionRequest(
      RepoMode, IsNegdeal, &params,
      [self, generation](void*, marketdata::TZarelParamedJob* Job) {
        // A reply to the input before a reset belongs to another order.
        if (self && self->fGeneration == generation) self->CommissionLoaded(Job);
      },
      0);
  if (!sent) ShowInfo(lbCommission, NotSupported);
}

// On failure fCommissionGot stays false, so ShowValues leaves the message in place. On success the
// limit is redrawn too, because it may have been shown before the commission was known.
void TfrmTransElemCommission::CommissionLoaded(marketdata::TZarelParamedJob* Job) {
  if (CommissionQueries().HandleCommissionReply(IsNegdeal, Job, fCommission))
    fCommissionGot = true;
  else
    ShowInfo(lbCommission, NotSupported);
  ShowValues();
}

void TfrmTransElemCommission::CalcSingleLimit() {
  fNeedToCalculate.Exclude(risk::rmSingleLimit);
  risk::IRMOrderCalculator* calculator = Calculator();
  if (!calculator || !calculator->CanCalculate(risk::rmSingleLimit)) return;
  std::unique_ptr<risk::TRMOrder> order = calculator->CreateOrder(false);
  double current = 0;
  if (order && calculator->CalculateSingleLimit(order.get(), current, fPlannedLimit, fCommissionAffects)) {
    // A current limit of 1000 and a planned one of 850 give a delta of 150, so a positive delta
    // means that the order lowers the limit.
    fLimitDelta = current - fPlannedLimit;
    fSingleLimitGot = true;
    ShowValues();
  } else {
    ShowInfo(lbLimitDelta, NotSupported);
    ShowInfo(lbLimitAfter, NotSupported);
  }
}

void TfrmTransElemCommission::ShowValue(QLabel* Label, double Value) {
  Label->setText(risk::FormatAmount(true, 2, Value));
  // Zero takes the ordinary colour; just values below zero take the negative one.
  SetLabelColor(Label, Value < 0 ? kNegativeValueColor : kValueColor);
  Label->repaint();
}

// The colour is set along with the text, so that a message does not keep the colour of a negative
// value shown before it.
void TfrmTransElemCommission::ShowInfo(QLabel* Label, const QString& Text) {
  Label->setText(Text);
  SetLabelColor(Label, transactions::InfoLabelColor());
}

void TfrmTransElemCommission::ShowValues() {
  if (fCommissionGot) ShowValue(lbCommission, fCommission);
  if (fSingleLimitGot) {
    ShowValue(lbLimitDelta, fLimitDelta);
    // With a planned limit of 850 that the commission affects, this shows 850 while fCommission is
    // still 0 and 837.5 once a commission of 12.5 is in.
    ShowValue(lbLimitAfter, fCommissionAffects ? fPlannedLimit - fCommission : fPlannedLimit);
  }
}

// The text "-" goes to all three labels. Another text, such as the loading prompt, goes just to
// enabled ones, so a row that cannot be calculated does not promise a result.
void TfrmTransElemCommission::ResetValues(const QString& Text) {
  ++fGeneration;
  fCommission = fLimitDelta = fPlannedLimit = 0;
  fCommissionGot = fSingleLimitGot = fCommissionAffects = false;
  const bool all = Text == QLatin1String("-");
  for (QLabel* label : {lbCommission, lbLimitDelta, lbLimitAfter})
    if (all || label->isEnabled()) ShowInfo(label, Text);
}

}  // namespace elements
