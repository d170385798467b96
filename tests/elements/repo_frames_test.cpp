// The REPO value frames on a trading-engine dialog over the simulated
// market's store: the step check after a security change, the REPO value's
// enabled state in dmAccept, the REPO-order-parameters button's rule, and the
// answer row that belongs to one frame only.
#include "elements/repo_frames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <map>

#include "controls/edit/number_edit.h"
#include "elements/order_entry_kit.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace repo_frames_test {

using namespace elements;
using transactions::dmAccept;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Gathers what the test says, standing for the dialog's other frames.
class GivenParams : public transactions::TfrmBaseTransElem {
public:
  using TfrmBaseTransElem::TfrmBaseTransElem;
  // Puts the entries of Values among the dialog's parameters, so the frame under test finds terms
  // that no other frame here supplies. A name missing from Values is not put at all, which is not
  // the same as an empty value.
  void GatherParams(table::TVyxParams* Params) override {
    for (const auto& [name, value] : Values) Params->Put(name, value);
  }
  std::map<QString, rtl::Variant> Values;
};

// The order-entry kit over the layered market, which describes REPO2PARAMS.
class RepoFramesTest : public ::testing::Test {
protected:
  // The application comes first, since widgets need it, and the dialog class is registered before
  // Open asks for it by name. The securities share one board and differ in precision and step:
  // 0.01 with 2 decimals, 0.05 with 2, and 0.05 with 16.
  RepoFramesTest() {
    EnsureFormsApplication();
    transactions::RegisterHBDialog<elementstest::FramesDialog>(elementstest::kFramesDialog);
    Board = AddBoard("SMST", 0x3);
    Cents = AddSecurity("SIMA", 2, 0.01);
    Nickels = AddSecurity("SIMB", 2, 0.05);
    Fine = AddSecurity("SIMC", 16, 0.05);
  }
  // The dialog goes first, while its class, the session and the host still exist. Make is static,
  // so it is cleared to keep this test's function out of the next test.
  ~RepoFramesTest() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(elementstest::kFramesDialog);
    elementstest::FramesDialog::Make = nullptr;
  }
  // Make is stored before the dialog is created, because CreateHBDialog has no argument for it.
  // The returned pointer is owned by Dialog and ends with the next Open or reset.
  elementstest::FramesDialog* Open(transactions::TDialogMode Mode,
                                   std::function<void(elementstest::FramesDialog*)> Make) {
    Dialog.reset();
    elementstest::FramesDialog::Make = std::move(Make);
    Dialog.reset(static_cast<elementstest::FramesDialog*>(transactions::CreateHBDialog(
        elementstest::kFramesDialog, nullptr, nullptr, Session.store.get(), nullptr, Mode)));
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    return Dialog.get();
  }
  table::TVyxRecord* AddBoard(const char* Board, uint32_t Methods) {
    return elementstest::AddStoreRow(Session.Table(S("BOARDS")), {{"BOARDID", S(Board)},
                                                                  {"ORDERMETHODS", int64_t(Methods)},
                                                                  {"ORDERMETHODS2", int64_t(0)},
                                                                  {"SYS_USERSTATUS", true}});
  }
  table::TVyxRecord* AddSecurity(const char* Code, int Decimals, double Step) {
    return elementstest::AddStoreRow(Session.Table(S("SECURITIES")), {{"SECBOARD", S("SMST")},
                                                                      {"SECCODE", S(Code)},
                                                                      {"DECIMALS", int64_t(Decimals)},
                                                                      {"MINSTEP", Step}});
  }
  table::TVyxTable* Answers() const { return Session.Table(S("REPO2PARAMS")); }
  // Only SYS_REQUESTID varies: it holds the reference of the frame whose request the row answers,
  // so a test can place a foreign row beside the right one.
  void AddAnswer(int64_t Reference) {
    elementstest::AddStoreRow(Answers(), {{"SECBOARD", S("SMST")},
                                          {"SECCODE", S("SIMA")},
                                          {"SYS_REQUESTID", Reference},
                                          {"REPOORDERVALUE", 1000.0},
                                          {"QUANTITY", int64_t(1)},
                                          {"STARTDISCOUNT", 0.0},
                                          {"PRICE", 100.0},
                                          {"REPO2VALUE", 1000.27},
                                          {"PRICE2", 100.03}});
  }
  // The lambda holds Values by reference. That works because the frames are made inside Open,
  // while the caller's map still lives; the copy left in Make must not run later, as some callers
  // pass a temporary.
  TfrmTransElemRepo2Params* OpenParams(const std::map<QString, rtl::Variant>& Values) {
    Open(dmEnter, [&Values](elementstest::FramesDialog* D) {
      auto* given = new GivenParams(D);
      given->Values = Values;
      (new TfrmTransElemRepo2Params(D))->move(0, 30);
    });
    auto* frame = Dialog->findChild<TfrmTransElemRepo2Params*>();
    frame->InitiateAction();
    return frame;
  }
  // Five terms and two of the three amounts the button counts. STARTDISCOUNT is the third, left
  // for a test to add, so dropping QUANTITY or REPOORDERVALUE alone leaves too few.
  static std::map<QString, rtl::Variant> Complete() {
    return {{S("SECBOARD"), S("SMST")}, {S("SECCODE"), S("SIMA")}, {S("SETTLECODE"), S("T0")},
            {S("REPOTERM"), int64_t(1)}, {S("REPORATE"), 10.0},    {S("QUANTITY"), int64_t(1)},
            {S("REPOORDERVALUE"), 1000.0}};
  }

  txtest::TemporarySettings Settings;
  mdtest::PrincipalSession Session{{}, &mdtest::LayeredSimulatedMarket()};
  TransactionsHostDouble Host;
  // Declared after Session and Host, so it is destroyed before them in any case; the dialog works
  // on the session's store.
  std::unique_ptr<elementstest::FramesDialog> Dialog;
  table::TVyxRecord* Board = nullptr;
  table::TVyxRecord* Cents = nullptr;
  table::TVyxRecord* Nickels = nullptr;
  table::TVyxRecord* Fine = nullptr;
};

// Each value is typed under the security with a step of 0.01, which admits it, and then meets the
// security of the case. With a step of 0.05, 1.23 is 24.6 steps and is emptied, while 1.25 is 25
// steps and stays.
TEST_F(RepoFramesTest, ASecurityChangeEmptiesOffStepValues) {
  struct Case {
    const char* typed;
    table::TVyxRecord** then;
    const char* kept;  // "" emptied
  };
  const Case cases[] = {
      {"1.23", &Nickels, ""},
      {"1.25", &Nickels, "1.25"},
      {"1.23", &Cents, "1.23"},
      {"1.23", &Fine, "1.23"},  // a precision past 15 is not checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Open(dmEnter, [](elementstest::FramesDialog* D) {
      new TfrmTransElemRepoRatePrice(D);
      (new TfrmTransElemDiscount(D))->move(0, 60);
    });
    auto* rate = Dialog->findChild<TfrmTransElemRepoRatePrice*>();
    auto* discount = Dialog->findChild<TfrmTransElemDiscount*>();
    Dialog->BoardChanged(Board);
    Dialog->SecurityChanged(Cents);
    for (auto* edit : {rate->edRate, rate->edPrice2, discount->edStart, discount->edUpper})
      edit->setText(S(c.typed));
    EXPECT_EQ(rate->edRate->MaxLength(), 9);
    Dialog->SecurityChanged(*c.then);
    for (auto* edit : {rate->edRate, rate->edPrice2, discount->edStart, discount->edUpper}) {
      // An empty kept text means the field must be empty. Otherwise the number is compared and not
      // the text, so the field may format it in its own way.
      EXPECT_EQ(edit->text().isEmpty(), !*c.kept) << edit->objectName().toStdString();
      if (*c.kept) EXPECT_DOUBLE_EQ(edit->AsFloat(), S(c.kept).toDouble()) << edit->objectName().toStdString();
    }
  }
  // Without a security the rate and buy-back price empty and disable; the
  // discounts keep theirs.
  auto* rate = Dialog->findChild<TfrmTransElemRepoRatePrice*>();
  // This is still the dialog of the last case, with 1.23 typed and the 16-decimal security chosen.
  // The 1.23 expected at the end depends on what that case typed and kept.
  auto* discount = Dialog->findChild<TfrmTransElemDiscount*>();
  Dialog->SecurityChanged(nullptr);
  EXPECT_TRUE(rate->edRate->text().isEmpty());
  EXPECT_FALSE(rate->edRate->isEnabled());
  EXPECT_FALSE(rate->edPrice2->isEnabled());
  EXPECT_DOUBLE_EQ(discount->edStart->AsFloat(), 1.23);
}

// In dmAccept the field is enabled when the board has 0x4 or 0x400 together with 0x08000000. Both
// kinds without the change bit, or the change bit alone, leave it disabled; in dmEnter it is
// enabled even with no bits set.
TEST_F(RepoFramesTest, RepoValueStaysEditableInAcceptOnlyWithTheDealKindAndTheChangeBit) {
  struct Case {
    transactions::TDialogMode mode;
    uint32_t methods;
    bool enabled;
  };
  const Case cases[] = {
      {dmEnter, 0, true},
      {dmAccept, 0x4 | 0x08000000, true},
      {dmAccept, 0x400 | 0x08000000, true},
      {dmAccept, 0x4 | 0x400, false},
      {dmAccept, 0x08000000, false},
      {dmAccept, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    table::TVyxRecord* board = AddBoard(c.methods == 0 ? "SMNG" : "SMRP", c.methods);
    Open(c.mode, [](elementstest::FramesDialog* D) { new TfrmTransElemRepoValue(D); });
    auto* value = Dialog->findChild<TfrmTransElemRepoValue*>();
    Dialog->BoardChanged(board);
    EXPECT_EQ(value->isEnabled(), c.enabled);
    // Removes the rows after each case, the fixture's own SMST board among them, so the next
    // AddBoard does not meet a second row with the same BOARDID.
    Session.Table(S("BOARDS"))->Records()->Clear();
  }
}

// The typed text must leave the frame as a fixed-point variant, not as a double or a string. The
// same "0" is then tried under two requirements, so the refusal comes from rvNotNullOrZero and not
// from the text itself.
TEST_F(RepoFramesTest, RepoValueGathersAFixedValueAndRefusesZeroWhenRequired) {
  Open(dmEnter, [](elementstest::FramesDialog* D) { new TfrmTransElemRepoValue(D); });
  auto* value = Dialog->findChild<TfrmTransElemRepoValue*>();
  value->edValue->setText(S("1234.5"));
  table::TVyxParams gathered;
  value->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("REPOORDERVALUE")).Type(), table::VarFixedType());
  value->SetRequireValue(transactions::rvNotNullOrZero);
  value->edValue->setText(S("0"));
  EXPECT_FALSE(value->InputAccepted());
  value->SetRequireValue(transactions::rvAny);
  EXPECT_TRUE(value->InputAccepted());
}

TEST_F(RepoFramesTest, TheParametersButtonNeedsFiveTermsAndTwoAmounts) {
  ASSERT_NE(Answers(), nullptr);
  struct Case {
    const char* drop;  // a parameter of the complete set left out
    const char* add;   // STARTDISCOUNT added
    bool enabled;
  };
  const Case cases[] = {
      {"", "", true},
      {"SECBOARD", "", false},
      {"SETTLECODE", "", false},
      {"REPOTERM", "", false},
      {"REPORATE", "", false},
      {"QUANTITY", "", false},                 // one amount only
      {"QUANTITY", "STARTDISCOUNT", true},     // two of three
      {"REPOORDERVALUE", "STARTDISCOUNT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drop << " " << c.add);
    std::map<QString, rtl::Variant> values = Complete();
    // Erasing the empty name of the first case removes nothing, so that case runs with the
    // complete set.
    values.erase(S(c.drop));
    if (*c.add) values[S(c.add)] = 5.0;
    TfrmTransElemRepo2Params* frame = OpenParams(values);
    EXPECT_FALSE(frame->isHidden());
    EXPECT_EQ(frame->Repo2Params->isEnabled(), c.enabled);
  }
}

// The facade's list of loads shows what was asked: nothing while disconnecting, one request once
// connected, and no second one while the first is open.
TEST_F(RepoFramesTest, AClickAsksOnlyWhileConnectedAndShowsThisFramesRow) {
  TfrmTransElemRepo2Params* frame = OpenParams(Complete());
  Session.facade.Connected = marketdata::mcsDisconnecting;
  frame->Repo2ParamsClick();
  EXPECT_TRUE(Session.facade.Loads.empty());
  Session.facade.Connected = marketdata::mcsConnected;
  frame->Repo2Params->click();
  ASSERT_EQ(Session.facade.Loads.size(), 1u);
  EXPECT_EQ(Session.facade.Loads[0].Table, S("REPO2PARAMS"));
  EXPECT_EQ(Session.facade.Loads[0].Type, marketdata::tltInfoRequest);
  EXPECT_FALSE(frame->Repo2Params->isEnabled());  // while the request is under way
  // A click on a disabled button does nothing in Qt, so the handler is called directly to show
  // that it refuses a second request by itself.
  frame->Repo2ParamsClick();
  EXPECT_EQ(Session.facade.Loads.size(), 1u);

  // Another frame's row is not this frame's answer; this frame's is shown.
  AddAnswer(frame->UserRef() + 1000);
  AddAnswer(frame->UserRef());
  QString shownValue;
  // The answer appears in a modal dialog whose event loop runs inside Complete below. This timer
  // is queued beforehand and fires in that loop, where it reads the text and closes the dialog;
  // without it Complete would not return.
  QTimer::singleShot(0, [&shownValue] {
    auto* shown = qobject_cast<TdlgRepo2Params*>(QApplication::activeModalWidget());
    if (shown == nullptr) return;
    shownValue = shown->lbRepoValue->text();
    if (std::getenv("VYX_SCREENSHOTS") != nullptr) {
      const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
      QDir().mkpath(folder);
      shown->grab().save(folder + S("/repo_order_parameters.png"));
    }
    shown->Close->click();
  });
  Session.facade.Complete(0, true);
  EXPECT_FALSE(shownValue.isEmpty());
  EXPECT_TRUE(frame->Repo2Params->isEnabled());
  // The next request drops this frame's row first, and closing drops it too.
  frame->Repo2ParamsClick();
  // There were two rows; the one left has the reference that is 1000 higher and does not belong to
  // this frame.
  EXPECT_EQ(Answers()->Records()->Count(), 1);
  AddAnswer(frame->UserRef());
  // The dialog closes with its request still open, and the row just added for it goes: two rows
  // become one.
  Dialog.reset();
  EXPECT_EQ(Answers()->Records()->Count(), 1);
}

TEST_F(RepoFramesTest, ALateAnswerToAClosedFrameShowsNothing) {
  TfrmTransElemRepo2Params* frame = OpenParams(Complete());
  const int64_t reference = frame->UserRef();
  frame->Repo2ParamsClick();
  Dialog.reset();
  // A new frame never takes the closed frame's reference.
  EXPECT_NE(OpenParams(Complete())->UserRef(), reference);
  // The answer carries the closed frame's reference while a new frame is open, so the new frame
  // must not take it for its own. No timer waits to close a dialog here.
  AddAnswer(reference);
  Session.facade.Complete(0, true);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace repo_frames_test
