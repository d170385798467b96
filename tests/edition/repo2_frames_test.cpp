// The edition's REPO second-leg frames on a dialog with the settlement-code
// frame, over the simulated market's dollar REPO boards: R2FX (no words in
// the second order-method word), R2EX (benchmark and period till settlement),
// R2CC (those and the percent period) and the floating-rate board R2FL tied
// to the dollar overnight rate SIMU. Bond SIMRF lends under R1 for 7 or 14
// days, or openly for at most 30; SIMRN of R2EX has no open-date term.
// The dialog sends a CCP REPO negotiated deal.
#include "edition/repo2_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <functional>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/ccp_repo_info.h"
#include "edition/edition_startup.h"
#include "marketdata/description/iface.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/settle_code_frame.h"
#include "vyx_test.h"
#include "whatif_session.h"

namespace edition::whatif_test {
namespace {

using transactions::dmAccept;
using transactions::dmEnter;
using Flag = risk::TCommissionManager;

// A bare dialog that carries the frame under test beside the settlement-code frame it depends on.
// The registry creates it by name, so a test sets the static members before Open to change what
// the constructor builds.
class Repo2HostDialog : public transactions::TdlgBaseHB {
public:
  explicit Repo2HostDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    SetCaption(S("REPO deal"));
    // The frames are owned by the dialog.
    Code = new transactions::TfrmTransElemSettleCode(this);
    Code->move(8, 8);
    // The information frame is optional; the rate limits take the discount from it, and the frame
    // under test is expected to find it in the same dialog.
    if (WithInfo) {
      Info = new TfrmTransElemCcpRepoInfo(this);
      Info->SetDiscountEditable(true);
      Info->move(400, 8);
    }
    Repo = new TfrmTransElemRepo2PercentPeriod(this);
    Repo->setObjectName(S("frmRepo2"));
    Repo->move(8, Code->height() + 12);
    resize(Info ? 640 : Repo->width() + 16, Code->height() + Repo->height() + 24);
    if (Prepare) Prepare(Repo);
  }
  // Read from a static member so that a test can choose a transaction with other fields, such as
  // one without BENCHMARK.
  QString DefaultTransName() override { return TransName; }

  transactions::TfrmTransElemSettleCode* Code;
  TfrmTransElemCcpRepoInfo* Info = nullptr;
  TfrmTransElemRepo2PercentPeriod* Repo;
  inline static QString TransName = QStringLiteral("CCP_REPO_NEGDEAL");
  inline static bool WithInfo = false;
  inline static std::function<void(TfrmTransElemRepo2PercentPeriod*)> Prepare;
};

// One name for registering, creating and unregistering, which must agree.
const char* const kRepo2Host = "TdlgRepo2FramesHost";

// Runs on a logged-on session and keeps one dialog at a time. Rows, benchmarks and the clock
// arrive from the trading system after the logon, so SetUp waits for them before a test opens
// anything.
class Repo2Frames : public WhatIfSession {
protected:
  void SetUp() override {
    WhatIfSession::SetUp();
    transactions::RegisterHBDialog<Repo2HostDialog>(S(kRepo2Host));
    // The rows arrive asynchronously; BoardChanged and SecurityChanged would otherwise be handed
    // null records.
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Row("SECURITIES", {"R2EX", "SIMRN"}) != nullptr; }));
    // The benchmark list and its prompts are built from this table, which can arrive later than
    // the securities.
    ASSERT_TRUE(zyntest::WaitUntil([this] {
      table::TVyxTable* benchmarks = module->DomainBuilder()->Benchmarks()->Table();
      return benchmarks && benchmarks->Records()->Find({S("SIME")}) != nullptr;
    }));
    // Without a system time there would be no trade date for a benchmark when no term is chosen.
    ASSERT_TRUE(zyntest::WaitUntil([this] { return kit.Window->IvraManagerObject()->SystemDateTime() != 0; }));
  }
  // The dialog goes first, while its class is registered and the session it was given still lives.
  // The static members then return to their defaults, as they would otherwise carry over into the
  // next test.
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(S(kRepo2Host));
    Repo2HostDialog::TransName = S("CCP_REPO_NEGDEAL");
    Repo2HostDialog::WithInfo = false;
    Repo2HostDialog::Prepare = nullptr;
    WhatIfSession::TearDown();
  }

  // Key holds the parts of the table's key in order, such as board then security. Null is returned
  // both for a table that is not there and for a record not yet received, so it can be polled.
  table::TVyxRecord* Row(const char* Name, std::initializer_list<const char*> Key) {
    std::vector<rtl::Variant> key;
    for (const char* part : Key) key.emplace_back(S(part));
    table::TVyxTable* t = Table(Name);
    return t ? t->Records()->Find(key) : nullptr;
  }

  // A dialog in Mode on Board showing Code's second legs under R1, Shown
  // displayed after the choice as a dialog shows the deal it accepts.
  TfrmTransElemRepo2PercentPeriod* Open(const char* Board, const char* Code,
                                        transactions::TDialogMode Mode = dmEnter, table::TVyxParams* Shown = nullptr) {
    // Destroys the old dialog before the new one is built; a single reset would have both alive at
    // once. A frame pointer from an earlier Open is dangling after this line.
    Dialog.reset();
    Dialog.reset(static_cast<Repo2HostDialog*>(transactions::CreateHBDialog(
        S(kRepo2Host), nullptr, kit.Window->IvraManagerObject(), kit.Window->MainStore(), nullptr, Mode)));
    // Starts from empty parameters, then sets board before security, since the settlement codes
    // are looked up for the pair.
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    Dialog->BoardChanged(Row("BOARDS", {Board}));
    Dialog->SecurityChanged(Row("SECURITIES", {Board, Code}));
    marketdata::ISecSettleCodes* codes = kit.Window->IvraManagerObject()->Market()->SecSettleCodes().get();
    // The codes are requested from the trading system, so first their arrival and then the filled
    // list has to be awaited; choosing R1 in an empty list would find no row.
    EXPECT_TRUE(zyntest::WaitUntil([&] { return codes->SettleCodesState(S(Board), S(Code)) == marketdata::scFound; }));
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      table::TVyxView* list = Dialog->Code->lcSettleCode->ListSource();
      return list && list->Records()->Count() > 0;
    }));
    Dialog->Code->lcSettleCode->SetKeyValue(S("R1"));
    // Restored last, so the deal's values go over what the choice of R1 has set.
    if (Shown) Dialog->RestoreParams(Shown);
    return Dialog->Repo;
  }

  // The term list is keyed by number, so the text is converted before it is set as the key.
  static void Term(TfrmTransElemRepo2PercentPeriod* F, const char* Days) {
    F->lcTerm->SetKeyValue(rtl::Variant(S(Days).toInt()));
  }
  // What the frame sends, as NAME=value;...
  static QString Gathered(TfrmTransElemRepo2PercentPeriod* F) {
    // Keeps the order in which the frame adds its parameters and marks the ones not meant for
    // display, as in REPOTERM=30(hidden).
    table::TVyxParams params;
    F->GatherParams(&params);
    QStringList parts;
    for (int i = 0; i < params.Count(); ++i) {
      table::TVyxParam* p = params.GetItem(i);
      parts << p->Name() + u'=' + p->Value().ToString() + (p->Visible() ? QString() : S("(hidden)"));
    }
    return parts.join(u';');
  }
  // A lookup without a list source gives an empty list. Keys come in the view's order, so callers
  // sort them before comparing.
  static QStringList Listed(controls::TVyxLookupCombo* Lookup) {
    QStringList keys;
    table::TVyxView* view = Lookup->ListSource();
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      keys << view->Records()->GetItem(i)->GetDataN(S("BENCHMARK")).ToString();
    return keys;
  }

  std::unique_ptr<Repo2HostDialog> Dialog;
};

// The same inputs are made on boards with different words, and the parameter string shows which of
// them the board lets through.
TEST_F(Repo2Frames, WhatTheFrameSendsFollowsTheBoardsSecondOrderMethodWord) {
  struct Case {
    const char* board;
    bool open;
    const char *term, *benchmark, *everGreen, *percent;
    const char* sent;
  };
  // A null entry means the test leaves that control alone. Values are also typed where the board
  // does not take them: R2EX gets percent period 5, but its expected string has no PERCENTPERIOD.
  const Case cases[] = {
      // No words: neither benchmark nor percent period; an open REPO's
      // period is the least one, its edit closed.
      {"R2FX", false, "7", "SIMT", nullptr, "5", "REPOTERM=7;REPORATE=5.5"},
      {"R2FX", true, "30", nullptr, nullptr, nullptr,
       "REPOTERM=30(hidden);ISOPENREPO=Y;REPORATE=5.5;OPENREPOEVERGREENTERM=1"},
      {"R2EX", false, "14", "SIMT", nullptr, "5", "REPOTERM=14;REPORATE=5.5;BENCHMARK=SIMT"},
      {"R2EX", true, "30", nullptr, "10", nullptr,
       "REPOTERM=30(hidden);ISOPENREPO=Y;REPORATE=5.5;OPENREPOEVERGREENTERM=10"},
      {"R2CC", false, "14", "SIMU", nullptr, "5", "REPOTERM=14;REPORATE=5.5;BENCHMARK=SIMU;PERCENTPERIOD=5"},
      {"R2CC", true, "30", nullptr, "12", "7",
       "REPOTERM=30(hidden);ISOPENREPO=Y;REPORATE=5.5;OPENREPOEVERGREENTERM=12;PERCENTPERIOD=7"},
      // The floating-rate board's own benchmark, which its word allows.
      {"R2FL", false, "7", nullptr, nullptr, nullptr, "REPOTERM=7;REPORATE=5.5;BENCHMARK=SIMU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + (c.open ? " open" : ""));
    TfrmTransElemRepo2PercentPeriod* f = Open(c.board, "SIMRF");
    // Set before any term is chosen: an open REPO takes its 30 days by itself, which the check of
    // the term's text confirms.
    f->SetOpenRepo(c.open);
    if (!c.open) Term(f, c.term);
    EXPECT_EQ(f->lcTerm->text(), S(c.term));
    f->edRate->setText(S("5.5"));
    // On R2FX this sets SIMT although the board offers no benchmark, and nothing of it may be
    // sent.
    if (c.benchmark) f->lcBenchmark->SetKeyValue(S(c.benchmark));
    if (c.everGreen) f->edOpenRepoEverGreenTerm->setText(S(c.everGreen));
    if (c.percent) f->edPercentPeriod->setText(S(c.percent));
    EXPECT_EQ(Gathered(f), S(c.sent));
    EXPECT_TRUE(f->InputAccepted());
  }
}

// Compares the list, the edit's state, the prompt and the rate's caption, because all of them
// depend on which benchmark applies.
TEST_F(Repo2Frames, TheBenchmarkListFollowsTheBoardsCurrencyAndItsFloatingRate) {
  struct Case {
    const char* board;
    QStringList listed;
    bool enabled;
    const char *chosen, *prompt;
  };
  const Case cases[] = {
      // Dollar benchmarks only, chosen by the user; an external REPO's value is
      // the benchmark's own.
      {"R2EX", {S("SIMT"), S("SIMU")}, true, "SIMT", "Value: 4.6000 (Dollar term rate)\n"},
      // The board's word offers none.
      {"R2FX", {}, false, "", ""},
      // The board's benchmark, fixed.
      {"R2FL", {S("SIMU")}, false, "SIMU", "Value: 4.2500 (Dollar overnight rate)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    TfrmTransElemRepo2PercentPeriod* f = Open(c.board, "SIMRF");
    Term(f, "7");
    // Only where the user may choose; on R2FL the benchmark has to appear without this step.
    if (c.enabled) f->lcBenchmark->SetKeyValue(S(c.chosen));
    QStringList listed = Listed(f->lcBenchmark);
    listed.sort();
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(f->lcBenchmark->isEnabled(), c.enabled);
    EXPECT_EQ(f->lcBenchmark->KeyValue().ToString(), S(c.chosen));
    // The week's term settles its second leg on 07.01.2099.
    EXPECT_EQ(f->SettleDate2->text(), S(c.prompt) + S("Settle date: ") + rtl::DateToStr(rtl::EncodeDate(2099, 1, 7)));
    // With a benchmark the typed rate is a spread over it, without one it is the whole rate, and
    // the caption has to say which.
    EXPECT_EQ(f->RepoRate->text(), S(*c.chosen ? "Spread, %:" : "Rate, %"));
  }
}

TEST_F(Repo2Frames, ACcpBenchmarkIsDatedByTheSecondLegAndTheTradeDateWithoutOne) {
  TfrmTransElemRepo2PercentPeriod* f = Open("R2CC", "SIMRF");
  // In this mode the benchmark's value is wanted for the day the second leg settles, which is
  // unknown until a term is chosen.
  f->SetRepoMode(Flag::rfCcpRepo);
  EXPECT_EQ(f->BenchmarkDate(), Today());
  Term(f, "14");
  // The term row settles its first leg today, its second on 14.01.2099.
  EXPECT_EQ(f->BenchmarkDate(), rtl::EncodeDate(2099, 1, 14));
}

TEST_F(Repo2Frames, ThePeriodTillSettlementStaysWithinTheOpenTerm) {
  struct Case {
    const char *typed, *kept;
  };
  // The open term is 30 days, so the period runs from 1 to 29: 45 and 30 come down to 29, 0 goes
  // up to 1, and 12 stays.
  const Case cases[] = {{"45", "29"}, {"30", "29"}, {"0", "1"}, {"29", "29"}, {"12", "12"}};
  TfrmTransElemRepo2PercentPeriod* f = Open("R2EX", "SIMRF");
  f->SetOpenRepo(true);
  EXPECT_EQ(f->lcTerm->text(), S("30"));
  EXPECT_EQ(f->RepoTerm->text(), S("Max. REPO term:"));
  EXPECT_TRUE(f->edOpenRepoEverGreenTerm->isEnabled());
  for (const Case& c : cases) {
    f->edOpenRepoEverGreenTerm->setText(S(c.typed));
    // Setting the text does not leave the edit, so the handler that corrects the value is called
    // directly.
    f->edOpenRepoEverGreenTermExit();
    EXPECT_EQ(f->edOpenRepoEverGreenTerm->text(), S(c.kept)) << c.typed;
  }
  // An empty period keeps OK disabled.
  f->edOpenRepoEverGreenTerm->clear();
  EXPECT_FALSE(f->InputAccepted());
  // Closing the REPO empties and closes the edit and gives the term its caption back.
  f->cbOpenRepo->click();
  EXPECT_FALSE(f->OpenRepo());
  EXPECT_EQ(f->RepoTerm->text(), S("REPO term:"));
  EXPECT_FALSE(f->edOpenRepoEverGreenTerm->isEnabled());
  EXPECT_TRUE(f->edOpenRepoEverGreenTerm->text().isEmpty());
}

// SIMRN has no open-date term, so the box must refuse even a request made in code and not only the
// user's click.
TEST_F(Repo2Frames, WithoutAnOpenDateCodeTheOpenDateBoxIsOffAndDisabled) {
  TfrmTransElemRepo2PercentPeriod* f = Open("R2EX", "SIMRN");
  EXPECT_FALSE(f->cbOpenRepo->isEnabled());
  EXPECT_FALSE(f->cbOpenRepo->isChecked());
  f->SetOpenRepo(true);
  EXPECT_FALSE(f->OpenRepo());
  EXPECT_FALSE(f->cbOpenRepo->isChecked());
  EXPECT_FALSE(Gathered(f).contains(S("ISOPENREPO")));
  // A security with an open-date code offers the box.
  f = Open("R2EX", "SIMRF");
  EXPECT_TRUE(f->cbOpenRepo->isEnabled());
}

// The period has to lie between 1 and one day less than the term. A typed value is kept and
// judged, while a spin corrects it.
TEST_F(Repo2Frames, ABadPercentPeriodOnlyShowsTheWarning) {
  struct Case {
    const char *term, *typed;
    bool spin;
    const char* kept;
    bool bad;
  };
  // For a term of 14 the upper bound is 13, so a spin brings 20 down to 13. With no term the bound
  // is 364: a spin from 400 stops there, and a typed 365 is bad.
  const Case cases[] = {
      {"14", "13", false, "13", false},
      {"14", "14", false, "14", true},  // equal to the term
      {"14", "0", false, "0", true},
      {"14", "20", true, "13", false},  // a spin brings it within the term
      {"", "400", true, "364", false},  // no term: a year bounds it
      {"", "365", false, "365", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + "/" + c.typed);
    TfrmTransElemRepo2PercentPeriod* f = Open("R2CC", "SIMRF");
    if (*c.term) Term(f, c.term);
    f->edRate->setText(S("5.5"));
    f->edPercentPeriod->setText(S(c.typed));
    if (c.spin) f->edPercentPeriodSpin();
    EXPECT_EQ(f->edPercentPeriod->text(), S(c.kept));
    EXPECT_EQ(f->BadPercentPeriod(), c.bad);
    EXPECT_EQ(f->BadPercentPeriodIcon->toolTip(), c.bad ? S("Invalid Percent period specified") : QString());
    // OK depends on the term being chosen, not on the period: a bad period of 14 or 0 still lets
    // the input through.
    EXPECT_EQ(f->InputAccepted(), *c.term != 0);
    // A picture is saved only when the variable is set, and only for the case that types 14, where
    // the warning icon is up.
    if (QByteArray(c.typed) == "14" && !qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
      const QString folder = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
      QDir().mkpath(folder);
      Dialog->show();
      Dialog->grab().save(folder + S("/repo2_percent_period_warning.png"));
      Dialog->hide();
    }
  }
  // Choosing another term judges the period again.
  TfrmTransElemRepo2PercentPeriod* f = Open("R2CC", "SIMRF");
  Term(f, "7");
  f->edPercentPeriod->setText(S("10"));
  EXPECT_TRUE(f->BadPercentPeriod());
  // The period of 10 is not touched: it is too long for 7 days but fits within 14, so only a new
  // judgement can clear the warning.
  Term(f, "14");
  EXPECT_FALSE(f->BadPercentPeriod());
}

TEST_F(Repo2Frames, WithoutThePercentWordThePeriodIsEmptiedAndNotSent) {
  table::TVyxParams shown;
  shown.Put(S("PERCENTPERIOD"), 5);
  // The restored deal carries a percent period of 5, which R2EX has no word for, so it must not
  // stay in the edit or be sent again.
  TfrmTransElemRepo2PercentPeriod* f = Open("R2EX", "SIMRF", dmEnter, &shown);
  EXPECT_FALSE(f->edPercentPeriod->isEnabled());
  EXPECT_TRUE(f->edPercentPeriod->text().isEmpty());
  EXPECT_FALSE(Gathered(f).contains(S("PERCENTPERIOD")));
}

TEST_F(Repo2Frames, InAcceptModeTheDealIsShownReadOnly) {
  table::TVyxParams shown;
  shown.Put(S("REPOTERM"), 30);
  shown.Put(S("ISOPENREPO"), S("Y"));
  shown.Put(S("OPENREPOEVERGREENTERM"), 12);
  shown.Put(S("BENCHMARK"), S("SIMT"));
  shown.Put(S("PERCENTPERIOD"), 5);
  // The board takes all these fields when a deal is entered, so the disabled controls below come
  // from accept mode and not from the board's word.
  TfrmTransElemRepo2PercentPeriod* f = Open("R2CC", "SIMRF", dmAccept, &shown);
  EXPECT_TRUE(f->OpenRepo());
  EXPECT_EQ(f->edOpenRepoEverGreenTerm->text(), S("12"));
  EXPECT_EQ(f->lcBenchmark->KeyValue().ToString(), S("SIMT"));
  EXPECT_EQ(f->edPercentPeriod->text(), S("5"));
  for (QWidget* w : std::initializer_list<QWidget*>{f->lcBenchmark, f->edPercentPeriod, f->edOpenRepoEverGreenTerm})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(Repo2Frames, ATransactionWithoutTheBenchmarkFieldHidesTheBenchmark) {
  // Must be set before Open, which creates the dialog that reports this name.
  Repo2HostDialog::TransName = S("CCP_REPO_ORDER");  // it has no BENCHMARK
  TfrmTransElemRepo2PercentPeriod* f = Open("R2EX", "SIMRF");
  EXPECT_FALSE(f->BenchmarkSupported());
  // isHidden reports the control's own state; isVisible would be false here anyway, as the dialog
  // is never shown.
  EXPECT_TRUE(f->lcBenchmark->isHidden());
  EXPECT_TRUE(f->Benchmark->isHidden());
  Term(f, "7");
  EXPECT_FALSE(Gathered(f).contains(S("BENCHMARK")));
}

TEST_F(Repo2Frames, TheRateLimitsAreKeyedByTheTypedDiscountAndTheBenchmark) {
  Repo2HostDialog::WithInfo = true;
  TfrmTransElemRepo2PercentPeriod* f = Open("R2CC", "SIMRF");
  EXPECT_EQ(f->CcpRepoInfoFrame(), Dialog->Info);
  Dialog->Info->edDiscount->setText(S("12.5"));
  EXPECT_DOUBLE_EQ(f->LimitsDiscount().ToDouble(), 12.5);
  // A discount that cannot be edited is no key for the limits, even though 12.5 was typed before;
  // null stands for no discount.
  Dialog->Info->SetDiscountEditable(false);
  EXPECT_TRUE(f->LimitsDiscount().IsNull());
  EXPECT_TRUE(f->LimitsBenchmark().IsNull());
  f->lcBenchmark->SetKeyValue(S("SIMU"));
  EXPECT_EQ(f->LimitsBenchmark().ToString(), S("SIMU"));
}

// Forms refer to these frames and their properties by text, so the class names, object names and
// property names checked here must stay as they are.
TEST_F(Repo2Frames, TheFramesAreMadeByNameAndTakeTheirPropertiesByName) {
  struct Case {
    const char* name;
    const char* objectName;
  };
  const Case cases[] = {{"TfrmTransElemRepo2Float", "frmTransElemRepo2Float"},
                        {"TfrmTransElemRepo2Open", "frmTransElemRepo2Open"},
                        {"TfrmTransElemRepo2PercentPeriod", "frmTransElemRepo2PercentPeriod"}};
  RegisterRepo2Frames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCreatableClass make = FindCreatableClass(S(c.name));
    ASSERT_TRUE(make);
    // Made without a parent, so the test owns the object.
    std::unique_ptr<QObject> made(make(nullptr));
    // One cast serves all three classes, as each of them is a TfrmTransElemRepo2Float.
    auto* frame = dynamic_cast<TfrmTransElemRepo2Float*>(made.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->objectName(), S(c.objectName));
    EXPECT_EQ(frame->property("BenchmarkParamName").toString(), S("BENCHMARK"));
    // setProperty returns true only for a declared property; a misspelt name would create a
    // dynamic one and return false.
    EXPECT_TRUE(frame->setProperty("BenchmarkParamName", S("BENCHMARKID")));
    EXPECT_TRUE(frame->setProperty("IsOpenRepoNotBlank", true));
    // Read back through the methods to prove that the properties set the values the frame itself
    // uses.
    EXPECT_EQ(frame->BenchmarkParamName(), S("BENCHMARKID"));
    EXPECT_TRUE(frame->IsOpenRepoNotBlank());
  }
}

}  // namespace
}  // namespace edition::whatif_test
