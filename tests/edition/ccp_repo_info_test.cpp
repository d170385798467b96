// The CCP REPO information frame over the simulated market's CCP REPO order
// board: the rouble share SIMCR (indicative price 251.37, discount 12.50 %),
// the dollar bond SIMUSD1 (9045 roubles at 90 roubles a dollar, 10 %) and the
// pool security GCO1 (no indicative price; central price 100, 5 %).
#include "edition/ccp_repo_info.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>
#include <memory>

#include "controls/edit/number_edit.h"
#include "edition/edition_startup.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "transactions/repo_leg_frame.h"
#include "whatif_session.h"

namespace edition::whatif_test {
namespace {

// A small dialog holding one information frame; Prepare sets the frame up
// before its controls are initialised, as the CCP REPO dialogs do.
class InfoHostDialog : public transactions::TdlgBaseHB {
public:
  // The dialog sizes itself from the frame: 8 pixels of margin on each side and 44 below for the
  // buttons. With the wide frame of 228 by 100 it becomes 244 by 152, which puts Cancel at (161,
  // 119) and OK at (80, 119). The resize has to come before the buttons are moved, as their places
  // are taken from width() and height().
  explicit InfoHostDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    SetCaption(S("CCP REPO order"));
    Frame = Wide ? new TfrmTransElemCcpRepoInfoWide(this) : new TfrmTransElemCcpRepoInfo(this);  // owned by the dialog
    Frame->move(8, 8);
    resize(Frame->width() + 16, Frame->height() + 52);
    Ok()->setText(S("OK"));
    Cancel()->setText(S("Cancel"));
    Cancel()->move(width() - 83, height() - 33);
    Ok()->move(width() - 164, height() - 33);
    // Runs inside the constructor, so what it sets on the frame is in place before Open restores
    // parameters or announces a board or security.
    if (Prepare) Prepare(Frame);
  }
  QString DefaultTransName() override { return S("CCP_REPO_ORDER"); }

  TfrmTransElemCcpRepoInfo* Frame;
  // Static because the dialog is created through its registered class name, which leaves no
  // argument to pass these settings in. Both are read only during construction, so a test sets
  // them before the dialog is made, and changing them later has no effect on an open one.
  inline static std::function<void(TfrmTransElemCcpRepoInfo*)> Prepare;
  inline static bool Wide = false;
};

const char* const kHostDialog = "TdlgCcpRepoInfoHost";

class CcpRepoInfo : public WhatIfSession {
protected:
  // Each row the tests look up first is waited for, since the tables fill while the session runs.
  // RM_INDICATIVE is requested here explicitly; a test that started before its rows came could see
  // a central price where it expects an indicative one.
  void SetUp() override {
    WhatIfSession::SetUp();
    transactions::RegisterHBDialog<InfoHostDialog>(S(kHostDialog));
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Row("SECURITIES", {"CRPO", "SIMUSD1"}) != nullptr; }));
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Row("ASSETS", {"SIMUSD1"}) != nullptr; }));
    kit.Window->IvraManagerObject()->LoadTableAndRefresh(S("RM_INDICATIVE"), nullptr, false, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Row("RM_INDICATIVE", {"SIMUSD1"}) != nullptr; }));
  }
  // The dialog goes first, while the session's window, manager and tables that it was created with
  // still exist. The static settings are cleared so that a wide or editable frame does not carry
  // over into the next test.
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(S(kHostDialog));
    InfoHostDialog::Prepare = nullptr;
    InfoHostDialog::Wide = false;
    WhatIfSession::TearDown();
  }

  // Key holds the key fields' values in the table's key order, such as board then code for
  // SECURITIES. The result is null while no such row has arrived, which is what the waits in SetUp
  // test for; the table itself must already exist.
  table::TVyxRecord* Row(const char* Name, std::initializer_list<const char*> Key) {
    std::vector<rtl::Variant> key;
    for (const char* part : Key) key.emplace_back(S(part));
    return Table(Name)->Records()->Find(key);
  }

  // A dialog on the CCP REPO order board showing Code (none for nullptr).
  TfrmTransElemCcpRepoInfo* Open(const char* Code, std::function<void(TfrmTransElemCcpRepoInfo*)> Prepare = {},
                                 transactions::TDialogMode Mode = transactions::dmEnter,
                                 table::TVyxParams* Shown = nullptr) {
    // Destroys the dialog of the previous call, so a frame pointer returned earlier is dangling
    // once Open is called again.
    Dialog.reset();
    InfoHostDialog::Prepare = std::move(Prepare);
    // The cast holds because SetUp registered InfoHostDialog under this very name.
    Dialog.reset(static_cast<InfoHostDialog*>(transactions::CreateHBDialog(
        S(kHostDialog), nullptr, kit.Window->IvraManagerObject(), kit.Window->MainStore(), nullptr, Mode)));
    // An empty parameter set is restored first, then the board and the security are announced, so
    // the frame knows its board by the time it works out prices for the security.
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    Dialog->BoardChanged(Row("BOARDS", {"CRPO"}));
    if (Code) Dialog->SecurityChanged(Row("SECURITIES", {"CRPO", Code}));
    // Shown after the security, as a dialog's security frame announces it first.
    if (Shown) Dialog->RestoreParams(Shown);
    return Dialog->Frame;
  }

  // Owns the dialog under test, and through it the frame that Open returns. Tests also use it to
  // announce another board or security to the open dialog.
  std::unique_ptr<InfoHostDialog> Dialog;
};

// Three ways to the price shown. SIMCR: 251.37 less 12.5 % is 219.95. SIMUSD1: 9045 roubles at 90
// a dollar is 100.50 dollars, less 10 % is 90.45, so the two prices are in different currencies
// and the rate appears between them. GCO1: the central price 100 less 5 % is 95.00.
TEST_F(CcpRepoInfo, ShowsThePricesByTheSecuritysCurrency) {
  struct Case {
    const char* code;
    const char *settleCaption, *settle, *rateCaption, *rate, *withCaption, *with, *discount;
  };
  const Case cases[] = {
      {"SIMCR", "Settlement price:", "251.37", nullptr, "", "Settlement price with discount:", "219.95", "12.50"},
      {"SIMUSD1", "Settlement price, SUR:", "9045", "Rate USD/SUR:", "90",
       "Settlement price with discount, USD:", "90.45", "10.00"},
      // No indicative price: the asset's central price.
      {"GCO1", "Settlement price:", "100.00", nullptr, "", "Settlement price with discount:", "95.00", "5.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TfrmTransElemCcpRepoInfo* frame = Open(c.code);
    EXPECT_EQ(frame->SettlePrice->text(), S(c.settleCaption));
    EXPECT_EQ(frame->lbSettlePrice->text(), S(c.settle));
    // A null rate caption in the case stands for a security in roubles, where the rate row is
    // hidden and its value empty.
    EXPECT_EQ(frame->Rate->isHidden(), c.rateCaption == nullptr);
    if (c.rateCaption) EXPECT_EQ(frame->Rate->text(), S(c.rateCaption));
    EXPECT_EQ(frame->lbRate->text(), S(c.rate));
    EXPECT_EQ(frame->SettlePriceWithDiscount->text(), S(c.withCaption));
    EXPECT_EQ(frame->lbSettlePriceWithDiscount->text(), S(c.with));
    EXPECT_EQ(frame->lbDiscount->text(), S(c.discount));
    EXPECT_FALSE(frame->lbDiscount->isHidden());
    EXPECT_DOUBLE_EQ(frame->DiscountValue(), S(c.discount).toDouble());
    // The picture is written only when the environment variable is set, so an ordinary run shows
    // no dialog and leaves no file behind.
    if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS") && QByteArray(c.code) == "SIMUSD1") {
      const QString folder = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
      QDir().mkpath(folder);
      Dialog->show();
      Dialog->grab().save(folder + S("/ccp_repo_info_usd.png"));
      Dialog->hide();
    }
  }
}

TEST_F(CcpRepoInfo, ASettleDateWithoutAnIndicativeRowTakesTheCentralPrice) {
  // SIMCR's indicative price is for today only; three days on the asset's
  // central price (250) stands.
  table::TVyxRecord* sec = Row("SECURITIES", {"CRPO", "SIMCR"});
  const rtl::Variant today = sec->GetDataN(S("SETTLEDATE1"));
  // The date is changed before Open, so the frame meets it when the security is announced. With
  // the central price of 250 and the unchanged discount of 12.5 %, the discounted price is 250 ×
  // 0.875 = 218.75.
  Change(sec, {{"SETTLEDATE1", rtl::Variant::FromDate(today.ToDateTime() + 3)}});
  TfrmTransElemCcpRepoInfo* frame = Open("SIMCR");
  EXPECT_EQ(frame->lbSettlePrice->text(), S("250.00"));
  EXPECT_EQ(frame->lbSettlePriceWithDiscount->text(), S("218.75"));
  // Puts the row's own date back, taken before the change.
  Change(sec, {{"SETTLEDATE1", today}});
}

// Covers two kinds of nothing to show: no security announced at all, and a security whose asset
// cannot be found. In both the texts are empty and the numeric getters give 0 instead of failing.
TEST_F(CcpRepoInfo, WithoutASecurityOrAssetTheValuesAreEmpty) {
  TfrmTransElemCcpRepoInfo* frame = Open(nullptr);
  EXPECT_EQ(frame->SettlePrice->text(), S("Settlement price:"));
  EXPECT_EQ(frame->SettlePriceWithDiscount->text(), S("Settlement price with discount:"));
  EXPECT_TRUE(frame->Rate->isHidden());
  EXPECT_TRUE(frame->lbSettlePrice->text().isEmpty());
  EXPECT_TRUE(frame->lbDiscount->isHidden());
  EXPECT_EQ(frame->DiscountPrice(), 0.0);
  // A security whose asset ASSETS does not list.
  table::TVyxRecord* orphan = AddRow(Table("SECURITIES"), {{"SECBOARD", S("CRPO")},
                                                           {"SECCODE", S("ORPHAN")},
                                                           {"CURRENCYID", S("SUR")},
                                                           {"ASSET", S("NOASSET")},
                                                           {"DECIMALS", 2},
                                                           {"LOTSIZE", 1}});
  // Announced to the dialog already open, so the same frame passes from no security to one without
  // an asset.
  Dialog->SecurityChanged(orphan);
  EXPECT_TRUE(frame->lbSettlePrice->text().isEmpty());
  EXPECT_TRUE(frame->lbSettlePriceWithDiscount->text().isEmpty());
  EXPECT_TRUE(frame->lbRate->isHidden());
  EXPECT_EQ(frame->DiscountValue(), 0.0);
}

TEST_F(CcpRepoInfo, APercentQuotedBondWithoutPurePricesShowsAPercentCaption) {
  risk::TPercentRiskTable* rates = module->DomainBuilder()->PercentRisk();
  table::TVyxColumn* pure = rates->cPurePrice;
  // Taking the column pointer away makes the risk table look as if it had no pure price column.
  // The pointer is kept and put back below, because the table belongs to the module and not to
  // this test.
  rates->cPurePrice = nullptr;
  table::TVyxRecord* sec = Row("SECURITIES", {"CRPO", "SIMUSD1"});
  // With this quote basis and no pure price column the caption names a percentage, although the
  // same bond is otherwise captioned in SUR.
  Change(sec, {{"QUOTEBASIS", S("F")}});
  TfrmTransElemCcpRepoInfo* frame = Open("SIMUSD1");
  EXPECT_EQ(frame->SettlePrice->text(), S("Settlement price, %:"));
  rates->cPurePrice = pure;
  Change(sec, {{"QUOTEBASIS", S(" ")}});
}

// One security is shown on two boards. On CRPO the precision comes from the step, 0.5 needing one
// decimal; on SMST it is the security's own 4. The increment is 0.5 on both.
TEST_F(CcpRepoInfo, TheDiscountTakesTheMinimumStepsDecimalsOnCcpRepoBoards) {
  table::TVyxRecord* sec = Security("STEPPED", 4, {{"SECBOARD", S("CRPO")}, {"MINSTEP", 0.5}});
  struct Case {
    const char* board;
    int precision;
  };
  for (const Case& c : {Case{"CRPO", 1}, Case{"SMST", 4}}) {
    SCOPED_TRACE(c.board);
    TfrmTransElemCcpRepoInfo* frame = Open(nullptr, [](TfrmTransElemCcpRepoInfo* F) { F->SetDiscountEditable(true); });
    // Replaces the CRPO board that Open announced, and must precede SecurityChanged for the
    // precision to be worked out for this board.
    Dialog->BoardChanged(Row("BOARDS", {c.board}));
    Dialog->SecurityChanged(sec);
    EXPECT_EQ(frame->edDiscount->Precision(), c.precision);
    EXPECT_DOUBLE_EQ(frame->edDiscount->Increment(), 0.5);
  }
}

TEST_F(CcpRepoInfo, ATypedDiscountOtherThanTheDefaultWarnsAndClickingTheDefaultFillsIt) {
  TfrmTransElemCcpRepoInfo* frame = Open("SIMCR", [](TfrmTransElemCcpRepoInfo* F) { F->SetDiscountEditable(true); });
  EXPECT_FALSE(frame->DefaultDiscount->isHidden());
  EXPECT_FALSE(frame->edDiscount->isHidden());
  EXPECT_TRUE(frame->edDiscount->isEnabled());
  EXPECT_EQ(frame->lbDiscount->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(frame->lbDiscount->toolTip().startsWith(S("Default discount value")));
  struct Case {
    const char* typed;
    bool warning;
    double value;
    const char* price;
  };
  // The default discount is 12.5 and the price 251.37. Typing 10 gives 251.37 × 0.9 = 226.23 and a
  // warning; an empty field counts as the default, so there is no warning; -1 is accepted as a
  // surcharge, 251.37 × 1.01 = 253.88, with a warning.
  const Case cases[] = {{"10", true, 10, "226.23"},
                        {"12.5", false, 12.5, "219.95"},
                        {"", false, 12.5, "219.95"},
                        {"-1", true, -1, "253.88"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    frame->edDiscount->setText(S(c.typed));
    EXPECT_EQ(frame->WarningOn(), c.warning);
    EXPECT_EQ(frame->WarningIcon->isHidden(), !c.warning);
    EXPECT_EQ(
        frame->WarningIcon->toolTip(),
        c.warning ? S("The discount specified does not match standard one in anonymous REPO with CCP") : QString());
    EXPECT_DOUBLE_EQ(frame->DiscountValue(), c.value);
    EXPECT_EQ(frame->lbSettlePriceWithDiscount->text(), S(c.price));
  }
  // A value other than the default is typed first, so that the 12.5 found after the click can only
  // have come from the click.
  frame->edDiscount->setText(S("7"));
  // The release alone is enough to trigger the fill; no press is sent. sendEvent delivers at once,
  // so the event may live on the stack and the result can be checked on the next line.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(frame->lbDiscount, &release);
  EXPECT_DOUBLE_EQ(frame->edDiscount->AsFloat(), 12.5);
  EXPECT_FALSE(frame->WarningOn());
}

TEST_F(CcpRepoInfo, TheTypedDiscountTravelsUnderItsNameAndOnlyWhenEditable) {
  struct Case {
    bool editable;
    const char* name;
    bool sent;
  };
  const Case cases[] = {{true, nullptr, true}, {true, "DISCOUNT", true}, {false, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.editable << " " << (c.name ? c.name : "default"));
    const QString name = c.name ? S(c.name) : S("STARTDISCOUNT");
    table::TVyxParams shown;
    // 11.25 differs from SIMCR's default of 12.5, so finding it again in the gathered parameters
    // proves the restored value travelled and not the default.
    shown.Put(name, 11.25);
    TfrmTransElemCcpRepoInfo* frame = Open(
        "SIMCR",
        [&c](TfrmTransElemCcpRepoInfo* F) {
          F->SetDiscountEditable(c.editable);
          if (c.name) F->SetDiscountName(S(c.name));
        },
        transactions::dmEnter, &shown);
    // A frame that is not editable ignores the restored discount: its field stays empty and
    // GatherParams adds nothing under the name.
    EXPECT_EQ(frame->edDiscount->text().isEmpty(), !c.editable);
    table::TVyxParams gathered;
    frame->GatherParams(&gathered);
    EXPECT_EQ(gathered.Find(name) != nullptr, c.sent);
    if (c.sent) {
      EXPECT_EQ(gathered.Get(name).Type(), table::VarFixedType());
      EXPECT_DOUBLE_EQ(gathered.Get(name).ToDouble(), 11.25);
    }
  }
}

TEST_F(CcpRepoInfo, InAcceptModeTheTypedDiscountIsShownButNotChanged) {
  table::TVyxParams shown;
  shown.Put(S("STARTDISCOUNT"), 9.0);
  TfrmTransElemCcpRepoInfo* frame = Open(
      "SIMCR", [](TfrmTransElemCcpRepoInfo* F) { F->SetDiscountEditable(true); }, transactions::dmAccept, &shown);
  // The restored 9 is displayed although the field is disabled; what accept mode takes away is
  // typing and the click on the default, with its hand cursor and hint.
  EXPECT_DOUBLE_EQ(frame->edDiscount->AsFloat(), 9.0);
  EXPECT_FALSE(frame->edDiscount->isEnabled());
  EXPECT_NE(frame->lbDiscount->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(frame->lbDiscount->toolTip().isEmpty());
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(frame->lbDiscount, &release);
  EXPECT_DOUBLE_EQ(frame->edDiscount->AsFloat(), 9.0) << "no link in accept mode";
}

TEST_F(CcpRepoInfo, TheWideTwinIsMadeByNameAndLaidOutWider) {
  RegisterCcpRepoInfoFrames();
  TCreatableClass make = FindCreatableClass(S("TfrmTransElemCcpRepoInfoWide"));
  ASSERT_TRUE(bool(make));
  QWidget owner;
  // The maker returns a plain QObject, so the dynamic_cast below is what proves that the wide
  // class was registered under the name. The frame is a child of owner, which deletes it.
  QObject* made = make(&owner);
  auto* wide = dynamic_cast<TfrmTransElemCcpRepoInfoWide*>(made);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->parent(), &owner);
  EXPECT_EQ(wide->size(), QSize(228, 100));
  EXPECT_EQ(wide->lbSettlePrice->x(), 114);
  EXPECT_EQ(wide->WarningIcon->geometry(), QRect(206, 32, 21, 21));

  // Takes effect at the next Open. The wide frame must show the same 90.45 as the ordinary one, as
  // only its layout differs.
  InfoHostDialog::Wide = true;
  TfrmTransElemCcpRepoInfo* frame = Open("SIMUSD1");
  EXPECT_EQ(frame->lbSettlePriceWithDiscount->text(), S("90.45"));
}

TEST_F(CcpRepoInfo, AClosedDialogIsNotCalledWhenTheTablesArrive) {
  Open("SIMCR");
  // Closed straight after opening, while the loads the frame asked for may still be under way. The
  // wait that follows has a condition that is never met, so it simply keeps the program running
  // for 300 milliseconds to let late answers arrive.
  Dialog.reset();
  // The frame's loads of ASSETS and RM_INDICATIVE finish after it is gone.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  TfrmTransElemCcpRepoInfo* frame = Open("SIMUSD1");
  EXPECT_EQ(frame->lbSettlePrice->text(), S("9045"));
}

}  // namespace
}  // namespace edition::whatif_test
