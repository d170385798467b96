// The commission and single-limit frame on a dialog that offers a calculator
// double, with the trading system's commission answered by a double: what
// pointing at and clicking the button start, when the two values appear,
// resets and the late reply they make stale, colours, the request's firm and
// REPO flag, and a dialog with nothing to calculate.

#include "elements/commission_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vyx_test.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "controls/edit/lookup_combo.h"
#include "elements/account_frames.h"
#include "elements/firm_account_frames_kit.h"
#include "elements/frame_helpers.h"
#include "elements/member_frames.h"
#include "risk/trading/order_calculator.h"
#include "rtl/scope_guard.h"
#include "table/params.h"

namespace commission_frames_test {

using namespace elements;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

uint32_t Color(QLabel* Label) { return Label->palette().color(QPalette::WindowText).rgba(); }

// The dialog's calculator: what it can do and the limits it answers.
struct CalculatorState {
  bool CanCommission = true;
  bool CanLimit = true;
  bool LimitOk = true;
  double Current = 1000, Planned = 400;
  bool Affects = false;
  int Orders = 0;
};

class CalculatorDialog : public elementstest::FramesDialog, public risk::IRMOrderCalculator {
public:
  using FramesDialog::FramesDialog;
  bool CanCalculate(risk::TRMCalculationType Kind) override {
    return Kind == risk::rmCommission ? State->CanCommission : Kind == risk::rmSingleLimit && State->CanLimit;
  }
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool) override {
    ++State->Orders;
    return std::make_unique<risk::TRMOrder>(false, nullptr, table::TFixed{1, 0});
  }
  bool CalculateMaxQty(risk::TRMOrder*, int64_t&, double&) override { return false; }
  bool CalculateSingleLimit(risk::TRMOrder*, double& Current, double& Planned, bool& Affects) override {
    Current = State->Current;
    Planned = State->Planned;
    Affects = State->Affects;
    return State->LimitOk;
  }
  inline static CalculatorState* State = nullptr;
};

// The trading system's side: requests are kept, their replies sent on demand.
class QueriesDouble : public ICommissionQueries {
public:
  QueriesDouble() { SetCommissionQueries(this); }
  ~QueriesDouble() override { SetCommissionQueries(nullptr); }
  bool CanQueryCommission(bool) override { return CanQuery; }
  bool SendCommissionRequest(risk::TCommissionManager::TCcpRepoFlag, bool, table::TVyxParams* Params,
                             marketdata::TZarelJobDoneEvent OnDone, int64_t) override {
    auto copy = std::make_unique<table::TVyxParams>();
    copy->Assign(Params);
    Requests.push_back({std::move(copy), std::move(OnDone)});
    return true;
  }
  bool HandleCommissionReply(bool, marketdata::TZarelParamedJob* Job, double& Commission) override {
    Commission = Job->Params()->Get(S("COMMISSION")).ToDouble();
    return true;
  }
  void Reply(size_t Index, double Commission) {
    marketdata::TZarelParamedJob job;
    job.Params()->Put(S("COMMISSION"), Commission);
    job.SetSuccess(true);
    Requests.at(Index).Done(nullptr, &job);
  }
  struct Request {
    std::unique_ptr<table::TVyxParams> Params;
    marketdata::TZarelJobDoneEvent Done;
  };
  bool CanQuery = true;
  std::vector<Request> Requests;
};

// The rest of the dialog's input, as its other frames would gather it.
class InputFrame : public transactions::TfrmBaseTransElem {
public:
  using TfrmBaseTransElem::TfrmBaseTransElem;
  void GatherParams(table::TVyxParams* Params) override {
    Params->Put(S("INPUT"), S("1"));
    if (TrdAccFirm) Params->Put(S("TRDACCFIRMID"), S(TrdAccFirm));
    if (OpenRepo) Params->Put(S("ISOPENREPO"), S(OpenRepo));
  }
  inline static const char* TrdAccFirm = nullptr;
  inline static const char* OpenRepo = nullptr;
};

class CommissionFrameTest : public ::testing::Test, protected elementstest::FirmAccountsTest {
protected:
  CommissionFrameTest() {
    transactions::UnregisterTransactionDialogClass(elementstest::kFramesDialog);
    transactions::RegisterHBDialog<CalculatorDialog>(elementstest::kFramesDialog);
    CalculatorDialog::State = &Calc;
    AddTrdAcc("A1", "MC0001000000", "D");
  }
  ~CommissionFrameTest() override { CalculatorDialog::State = nullptr; }

  // The frame below a trading-account frame that has chosen A1.
  TfrmTransElemCommission* OpenFrame(std::function<void(elementstest::FramesDialog*)> More = {}) {
    Open(transactions::dmEnter, [More](elementstest::FramesDialog* D) {
      new TfrmTransElemTrdAcc(D);
      (new TfrmTransElemCommission(D))->move(0, 60);
      if (More) More(D);
    });
    auto* account = Dialog->findChild<TfrmTransElemTrdAcc*>();
    account->SetFirmID(elementstest::kUserFirm);
    // Without a session the frame does not know the firm is the user's own
    // and loads its accounts first.
    for (size_t i = 0; i < Session.facade.Loads.size(); ++i)
      if (Session.facade.Loads[i].Table == QLatin1String("TRDACC") && Session.facade.Loads[i].Done)
        Session.facade.Complete(i, true);
    account->lcTrdAcc->SetKeyValue(S("A1"));
    EXPECT_NE(account->lcTrdAcc->CurrentRow(), nullptr);
    return Dialog->findChild<TfrmTransElemCommission*>();
  }
  QStringList Texts(TfrmTransElemCommission* F) const {
    return {F->lbCommission->text(), F->lbLimitDelta->text(), F->lbLimitAfter->text()};
  }

  CalculatorState Calc;
  QueriesDouble Queries;
  elementstest::PositionsDouble Positions;
};

// Pointing loads the account firm's positions; the click shows the prompt and
// the idle steps bring the commission at once and the limit once the
// positions are in.
TEST_F(CommissionFrameTest, HoverThenClickShowsCommissionThenTheLimit) {
  struct Case {
    bool Hover;
    size_t Loads;
  };
  const Case cases[] = {{true, 2}, {false, 1}};
  for (const Case& c : cases) {
    Positions.Firms.clear();
    Positions.Ready = false;
    Queries.Requests.clear();
    auto* frame = OpenFrame();
    EXPECT_EQ(Texts(frame), QStringList({S("-"), S("-"), S("-")}));
    if (c.Hover) {
      frame->CalcCommissionMouseEnter();
      ASSERT_EQ(Positions.Firms.size(), 1u);
      EXPECT_EQ(Positions.Firms[0], S("MC0001000000"));
    }
    frame->CalcCommissionClick();
    EXPECT_EQ(Positions.Firms.size(), c.Loads) << c.Hover;
    EXPECT_EQ(Texts(frame), QStringList({S("calculating..."), S("calculating..."), S("calculating...")}));
    EXPECT_TRUE(Queries.Requests.empty());  // the idle step sends it

    frame->InitiateAction();
    ASSERT_EQ(Queries.Requests.size(), 1u) << c.Hover;
    Queries.Reply(0, 1234.5);
    EXPECT_EQ(Texts(frame), QStringList({S("1,234.50"), S("calculating..."), S("calculating...")}));
    EXPECT_EQ(Calc.Orders, 0);

    Positions.Ready = true;
    frame->InitiateAction();
    EXPECT_EQ(Texts(frame), QStringList({S("1,234.50"), S("600.00"), S("400.00")}));
    EXPECT_EQ(Color(frame->lbLimitAfter), kValueColor);
    // Nothing stays pending: further idle steps ask nothing more.
    frame->InitiateAction();
    EXPECT_EQ(Queries.Requests.size(), 1u);
    EXPECT_EQ(Calc.Orders, 1);
    Calc.Orders = 0;
  }
}

// A change of the security or the direction resets all three values to "-",
// drops what was pending, and a reply to the earlier request is not shown.
TEST_F(CommissionFrameTest, ResetDropsPendingWorkAndTheLateReply) {
  for (const bool security : {true, false}) {
    Queries.Requests.clear();
    Positions.Ready = false;
    auto* frame = OpenFrame();
    frame->CalcCommissionClick();
    frame->InitiateAction();
    ASSERT_EQ(Queries.Requests.size(), 1u);
    if (security)
      frame->SecurityChanged(nullptr, 0);
    else
      frame->BuySellChanged(u'S');
    EXPECT_EQ(Texts(frame), QStringList({S("-"), S("-"), S("-")}));
    EXPECT_TRUE(frame->NeedToCalculate() == TfrmTransElemCommission::TRMCalculationTypes());
    Queries.Reply(0, 99);
    EXPECT_EQ(Texts(frame), QStringList({S("-"), S("-"), S("-")})) << security;
    Positions.Ready = true;
    frame->InitiateAction();
    EXPECT_EQ(Texts(frame), QStringList({S("-"), S("-"), S("-")})) << security;
    EXPECT_EQ(Queries.Requests.size(), 1u);
  }
}

// Values below zero are maroon; with the commission counted the limit after
// the order is the planned limit less the commission.
TEST_F(CommissionFrameTest, NegativeValuesInMaroonAndCommissionSubtracted) {
  struct Case {
    double Current, Planned;
    bool Affects;
    const char *Delta, *After;
    uint32_t DeltaColor, AfterColor;
  };
  const Case cases[] = {
      {100, 400, false, "-300.00", "400.00", kNegativeValueColor, kValueColor},
      {1000, 40, true, "960.00", "-10.00", kValueColor, kNegativeValueColor},
      {1000, 50, true, "950.00", "0.00", kValueColor, kValueColor},
  };
  Positions.Ready = true;
  for (const Case& c : cases) {
    Queries.Requests.clear();
    Calc.Current = c.Current;
    Calc.Planned = c.Planned;
    Calc.Affects = c.Affects;
    auto* frame = OpenFrame();
    frame->CalcCommissionClick();
    frame->InitiateAction();
    Queries.Reply(0, 50);
    EXPECT_EQ(frame->lbLimitDelta->text(), S(c.Delta));
    EXPECT_EQ(frame->lbLimitAfter->text(), S(c.After));
    EXPECT_EQ(Color(frame->lbLimitDelta), c.DeltaColor) << c.Delta;
    EXPECT_EQ(Color(frame->lbLimitAfter), c.AfterColor) << c.After;
    if (c.AfterColor == kNegativeValueColor && std::getenv("VYX_SCREENSHOTS")) {
      const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
      QDir().mkpath(folder);
      EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/commission_negative_limit.png")));
    }
  }
}

// The request names TRDACCFIRMID's firm when the input has one, else the firm
// frame's; ISOPENREPO is "Y" only for a "y" or "Y", else a blank.
TEST_F(CommissionFrameTest, RequestFirmAndOpenRepoFlag) {
  struct Case {
    const char* TrdAccFirm;
    const char* OpenRepo;
    const char* Firm;
    const char* SentOpenRepo;
  };
  const Case cases[] = {{"MC0009000000", "y", "MC0009000000", "Y"},
                        {nullptr, "N", "MC0002000000", " "},
                        {nullptr, nullptr, "MC0002000000", " "}};
  // The member frame lists the firms of the junction, which outlives its dialogs.
  TUserFirmJunction junction;
  junction.SetStore(Session.store.get());
  const rtl::ScopeGuard closeFirst([this] { Dialog.reset(); });
  for (const Case& c : cases) {
    Queries.Requests.clear();
    Host.fAdministrator = true;
    if (Session.Table(S("USERS"))->Records()->Count() == 0)
      elementstest::AddStoreRow(Session.Table(S("USERS")), {{"USERID", S("TR02")},
                                                            {"USERNAME", S("Trader")},
                                                            {"FIRMID", S("MC0002000000")},
                                                            {"STATUS", S("A")},
                                                            {"USERTYPE", int64_t(1)}});
    auto* frame = OpenFrame([](elementstest::FramesDialog* D) {
      (new TfrmTransElemMember(D))->move(0, 160);
      (new InputFrame(D))->move(0, 200);
    });
    Dialog->show();
    auto* member = Dialog->findChild<TfrmTransElemMember*>();
    // Only the firm lookup's key matters here, not the member frame's users.
    const controls::TCustomVyxLookupCombo::TNotifyEvent change = member->lcFirm->OnChange;
    member->lcFirm->OnChange = nullptr;
    member->lcFirm->SetKeyValue(S("MC0002000000"));
    member->lcFirm->OnChange = change;
    ASSERT_EQ(member->lcFirm->KeyValue().ToString(), S("MC0002000000"));
    frame->OnCommissionQuery = [](TfrmTransElemCommission*, table::TVyxParams* Params) {
      EXPECT_EQ(Params->Find(S("INPUT")) != nullptr, true);  // gathered before the dialog adjusts it
      Params->Put(S("EXTRA"), S("1"));
    };
    InputFrame::TrdAccFirm = c.TrdAccFirm;
    InputFrame::OpenRepo = c.OpenRepo;
    frame->CalcCommissionClick();
    frame->InitiateAction();
    ASSERT_EQ(Queries.Requests.size(), 1u);
    table::TVyxParams* sent = Queries.Requests[0].Params.get();
    EXPECT_EQ(ParamText(sent, S("FIRMID")), S(c.Firm));
    EXPECT_EQ(sent->Get(S("ISOPENREPO")).ToString(), S(c.SentOpenRepo));
    EXPECT_EQ(ParamText(sent, S("EXTRA")), S("1"));
    Dialog->hide();
  }
}

// Commission not answered for the kind of transaction, or a limit that cannot
// be computed: "calculation n/a" in the info colour.
TEST_F(CommissionFrameTest, UnavailableValuesReadNotAvailable) {
  Queries.CanQuery = false;
  Calc.LimitOk = false;
  Positions.Ready = true;
  auto* frame = OpenFrame();
  frame->CalcCommissionClick();
  frame->InitiateAction();
  EXPECT_TRUE(Queries.Requests.empty());
  EXPECT_EQ(Texts(frame), QStringList({S("calculation n/a"), S("calculation n/a"), S("calculation n/a")}));
  EXPECT_EQ(Color(frame->lbCommission), transactions::InfoLabelColor());
}

// A dialog that can calculate neither disables the button and the rows and
// asks nothing; one that can calculate only the limit keeps its rows.
TEST_F(CommissionFrameTest, NothingToCalculateDisablesAndRequestsNothing) {
  struct Case {
    bool Commission, Limit, Button, CommissionRow, LimitRows;
  };
  const Case cases[] = {{false, false, false, false, false}, {false, true, true, false, true}};
  Positions.Ready = true;
  for (const Case& c : cases) {
    Queries.Requests.clear();
    Calc.Orders = 0;
    Calc.CanCommission = c.Commission;
    Calc.CanLimit = c.Limit;
    auto* frame = OpenFrame();
    EXPECT_EQ(frame->CalcCommission->isEnabled(), c.Button);
    EXPECT_EQ(frame->lbCommission->isEnabled(), c.CommissionRow);
    EXPECT_EQ(frame->lbLimitAfter->isEnabled(), c.LimitRows);
    frame->CalcCommissionClick();
    frame->InitiateAction();
    EXPECT_TRUE(Queries.Requests.empty());
    EXPECT_EQ(Calc.Orders, c.Limit ? 1 : 0);
    // The prompt goes only where something will come.
    EXPECT_EQ(frame->lbCommission->text(), S("-"));
  }
}

// The button sits 24 pixels right of the group's caption.
TEST_F(CommissionFrameTest, ButtonBesideTheGroupCaption) {
  auto* frame = OpenFrame();
  const int caption = Dialog->fontMetrics().horizontalAdvance(frame->CommissionBox->title());
  EXPECT_EQ(frame->CalcCommission->x(), frame->CommissionBox->x() + caption + 24);
}

}  // namespace

}  // namespace commission_frames_test
