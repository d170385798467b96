// The one-click order frame without a trading system: a host that records
// what the frame asks of the program, a securities row of its own and quote
// lines laid out as the order book window lays them out (offers from the
// start of the array, bids from its end, filler and auction lines between).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <vector>

#include "controls/edit/number_edit.h"
#include "controls/grid/paint_colors.h"
#include "edition/edition_settings.h"
#include "edition/turbo_order.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "foundation/style/color_schemes.h"
#include "foundation/style/hsv.h"
#include "rtl/format_settings.h"
#include "settings_test_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/base_child.h"
#include "windows/desktop_host_double.h"
#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"

namespace edition::turbo_test {
namespace {

using ::edition::test::S;

// ---- The host ----

QString ParamsText(const table::TVyxParams* Params) {
  // A null list gives an empty text, because the loop condition tests Params first. A cleared
  // value prints as nothing after the equals sign, exactly like an empty string, so "BROKERREF="
  // in an expected log doesn't tell the two apart. Parameters keep their index order, so the
  // comparisons below also fix the order in which the frame adds them.
  QStringList parts;
  for (int i = 0; Params && i < Params->Count(); ++i) {
    const table::TVyxParam* p = Params->GetItem(i);
    parts << p->Name() + u'=' + (p->Value().IsClear() ? QString() : p->Value().ToString()) +
                 (p->Visible() ? QString() : S("(hidden)"));
  }
  return parts.join(u';');
}

// The frame's program side, reduced to settable answers and a log. A test sets the public fields,
// drives the frame and then compares Log, where validation, confirmation, execution, dialogs and
// messages leave one line each in call order. The plain queries leave no line, so the frame may
// ask them as often as it likes without upsetting a test.
class RecordingHost : public ITurboOrderHost {
public:
  // The board kinds the tests below tell apart by this mask: 0x3 is an ordinary order board, 0x4 a
  // deal board, 0x100000 a CCP REPO order board and 0x200000 a CCP REPO deal board. Adding
  // 0x1000000 to 0x3 makes the frame offer the VWAP mode.
  uint32_t Methods = 0x3;
  char16_t InstrType = u' ';
  bool Administrator = false;
  bool MayTrade = true;
  bool Corporate = false;
  // An empty text stands for "no default account": ValueSetDefault then returns a cleared variant
  // instead of an empty string. ClientCode works the same way.
  QString Account = S("SIMTA0001");
  QString ClientCode;
  bool RepoValueKnown = true;
  double RepoValue = 12345.678;
  // With 6 the frame goes on to the confirmation. With 7 or 2 the click ends after the validation,
  // as NothingIsSentWhenValidationOrConfirmationRefuses checks.
  int Validation = 6;
  bool Confirms = true;
  // The clock the frame reads through TickCount(). It moves only when a test sets it, so the
  // half-second rule for repeated clicks is tested without waiting.
  uint32_t Now = 100000;
  table::TFixed Lot = table::FixedFromInt64(10);
  table::TVyxTable* Refs = nullptr;
  QStringList Log;

  uint32_t BoardOrderMethods(table::TVyxRecord*) override { return Methods; }
  char16_t InstrumentType(table::TVyxRecord*) override { return InstrType; }
  int MinStepDecimals(table::TVyxRecord*, bool Official) override { return Official ? 4 : 2; }
  // The step is 0.01 whatever the record. The 1e-7 keeps a price already on the step from jumping
  // a whole step through floating-point noise. Upwards 100.0375 becomes 10003.75 steps, then
  // 10004, so 100.04; downwards 99.857 becomes 9985.7 steps, then 9985, so 99.85.
  double RoundToMinStep(table::TVyxRecord*, double Value, bool Up) override {
    const double steps = Value * 100;
    return (Up ? std::ceil(steps - 1e-7) : std::floor(steps + 1e-7)) / 100;
  }
  table::TFixed LotSize(table::TVyxRecord*) override { return Lot; }
  QString CurrencyText(table::TVyxRecord*) override { return S("SUR"); }
  bool CalcRepoValue(table::TVyxRecord*, int64_t Lots, double& Value) override {
    // Value is written even when the answer is false. The "CCP REPO without value" case expects
    // OrderRepoValue() to be 0 all the same, so it also checks that the frame ignores a number
    // that came with a refusal.
    Value = RepoValue;
    return RepoValueKnown;
  }
  bool IsAdministrator() override { return Administrator; }
  bool MayEnterOrders() override { return MayTrade; }
  bool IsCorporate() override { return Corporate; }
  QString UserFirmID() override { return S("MC0001000000"); }
  rtl::Variant ValueSetDefault(marketdata::TValueSetType Set, const QString&) override {
    // Sets other than these two have no default here, so a frame that took the account or client
    // code from another set would show an empty value in the log.
    if (Set == marketdata::vstTrdAccs) return Account.isEmpty() ? rtl::Variant() : rtl::Variant(Account);
    if (Set == marketdata::vstClientCodes) return ClientCode.isEmpty() ? rtl::Variant() : rtl::Variant(ClientCode);
    return rtl::Variant();
  }
  table::TVyxTable* BrokerRefs() override { return Refs; }
  QString OrderDialogClass() override { return S("TdlgTransOrderA"); }
  QString NegdealDialogClass(char16_t InstrType, uint32_t OrderMethods) override {
    // Both arguments go into the made-up class name, so the confirm line in the log shows what the
    // frame passed. A swap deal on a 0x300000 board logs "Negdeal(W,4)": the frame hands over 4,
    // not the board's whole mask.
    return S("Negdeal(%1,%2)").arg(QChar(InstrType)).arg(OrderMethods);
  }
  QString CcpRepoOrderDialogClass(char16_t) override { return S("TdlgTransCcpRepoOrder"); }
  int ValidateTransaction(const QString& Name, table::TVyxParams* Params) override {
    // Logged before the answer is returned, so a refused validation still leaves its line. The
    // refusal tests rely on this to see where the click stopped.
    Log << S("validate ") + Name;
    return Validation;
  }
  bool ConfirmTransaction(const QString& DialogClass, const QString& Name, const table::TVyxParams*) override {
    Log << S("confirm ") + DialogClass + u' ' + Name;
    return Confirms;
  }
  void ExecuteNoUI(const QString& Name, const table::TVyxParams* Params) override {
    // Nothing is sent anywhere; the line holds the full parameter list as it stood at the call.
    // The validate and confirm lines carry names only, so the parameters of a turbo click are
    // checked here.
    Log << S("execute ") + Name + u' ' + ParamsText(Params);
  }
  void ShowOrderDialog(table::TVyxParams* Params) override { Log << S("order dialog ") + ParamsText(Params); }
  void ShowNegdealDialog(table::TVyxParams* Params) override { Log << S("negdeal dialog ") + ParamsText(Params); }
  void ShowInformation(QWidget*, const QString& Text) override { Log << S("information ") + Text; }
  uint32_t TickCount() override { return Now; }
};

// ---- The book ----

struct Level {
  double Price;
  // The lots of this level alone. Book() turns them into the running sums that the quote lines
  // carry.
  int64_t Qty;
};

// Offers and bids best first, as the window lays them out: the offers from
// the start of the array with their running sums, a filler and an auction
// line in the middle, and the bids towards the end, best last.
windows::TQuoteIndexArray Book(std::vector<Level> Offers, std::vector<Level> Bids, bool Fillers = true) {
  windows::TQuoteIndexArray lines;
  // Numbered on across both sides, offers first, so no two real lines share a record. Filler and
  // auction lines are never given a number and keep the default of TQuoteIndex.
  int recNo = 0;
  int64_t sum = 0;
  for (const Level& l : Offers) {
    windows::TQuoteIndex line;
    // The sum runs from the best price outwards and includes the line itself: offers of 5 and 10
    // lots carry 5 and 15.
    line.Direction = u'S', line.Price = l.Price, line.RecNo = recNo++, line.RunningSum = sum += l.Qty;
    lines.push_back(line);
    if (Fillers) {
      windows::TQuoteIndex blank;  // a padding line of the stable depth
      blank.Direction = u'S';
      lines.push_back(blank);
    }
  }
  if (Fillers) {
    windows::TQuoteIndex auction;
    // Chosen to be noticed if the walk took it for a real line: 1000 lots would cover the
    // quantities used here at once, and 99.95 would show up as the price.
    auction.Direction = u'*', auction.Price = 99.95, auction.RunningSum = 1000;
    lines.push_back(auction);
  }
  windows::TQuoteIndexArray bids;
  // The bids count afresh from their own best price; carrying the offers' sum over would make the
  // bid side look deeper than it is.
  sum = 0;
  for (const Level& l : Bids) {
    windows::TQuoteIndex line;
    line.Direction = u'B', line.Price = l.Price, line.RecNo = recNo++, line.RunningSum = sum += l.Qty;
    // Inserting at the front turns the best-first input round. Bids of 99.90 x 4 and 99.80 x 6 end
    // up as filler, 99.80 with sum 10, filler, 99.90 with sum 4, so a walk from the end of the
    // array meets the best bid first.
    bids.insert(bids.begin(), line);
    if (Fillers) {
      windows::TQuoteIndex blank;
      // A non-zero sum on a line without a price: a walk that judged lines by RunningSum alone
      // would stop here and report a price nobody quoted.
      blank.Direction = u'B', blank.RunningSum = 999;
      bids.insert(bids.begin(), blank);
    }
  }
  lines.insert(lines.end(), bids.begin(), bids.end());
  return lines;
}

// The fixture holds what a frame needs around it: sandboxed user settings, fixed number formats, a
// shown parent widget, one securities row and the recording host. A test first sets the fields of
// fHost, then calls Frame() to build the frame over a book, and then reads its sides or clicks.
// The frame works on fHost itself, not on a copy, so later changes to the clock or the log take
// effect at once.
class TurboOrderFrame : public ::testing::Test {
protected:
  void SetUp() override {
    // Must come first, since Qt allows no widget before the application object exists.
    EnsureFormsApplication();
    // The frame reads the user's profile, as the program's frames do.
    fSettings = std::make_unique<TKVSettingsManager>(true);
    // Points the settings at the sandbox, so a test neither reads nor changes the profile of
    // whoever runs it.
    fSettings->SetFolder(fBox.Home());
    fSettings->SetUserID(S("USER1"));
    // The hook is global to the process. It is kept here and put back in TearDown, because the
    // function installed next captures this fixture and would outlive it.
    fSavedSettings = foundation::OnGetSettings;
    foundation::OnGetSettings = [this] { return static_cast<foundation::TZarelSettingsManager*>(fSettings.get()); };
    // Captions are compared as text, such as "12,345.68", so the separators must not depend on the
    // machine's locale.
    fFormat.DecimalSeparator = u'.';
    fFormat.ThousandSeparator = u',';
    fFormatScope = std::make_unique<rtl::ScopedFormatSettings>(fFormat);
    fParent = std::make_unique<QWidget>();
    fParent->resize(640, 200);
    fParent->show();
    fSecurities = fStore.Tables()->Add(S("SECURITIES"));
    fSecurities->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    fSecurities->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    fSecurities->Columns()->Add(S("DECIMALS"), table::dtInteger);
    // The values follow the order in which the columns were added: board, code, decimals. The
    // board and code reappear as SECBOARD and SECCODE in the expected transactions.
    fRow = fSecurities->Insert({rtl::Variant(S("SMST")), rtl::Variant(S("SIMA")), rtl::Variant(int64_t(2))});
  }

  // A frame over the row with the book and the quantity typed in.
  TfrTurboOrder& Frame(const windows::TQuoteIndexArray& Lines, const char* Quantity) {
    QFont font;
    font.setPointSize(12);
    // Each call replaces the previous frame, so a reference returned earlier dangles from here on.
    // The new frame is built before the old one is destroyed, and for that moment both are
    // children of fParent.
    fFrame = std::make_unique<TfrTurboOrder>(fHost, font, fParent.get());
    // Shown before the quotes arrive, because a hidden frame puts the rebuild off until it is
    // shown.
    fFrame->show();
    // The layout test counts on these 500 pixels, which leave room for the texts beside both
    // buttons. The height is the one the frame chose for itself.
    fFrame->resize(500, fFrame->height());
    fFrame->SetSecurity(fRow);
    fFrame->UpdateQuotes(Lines);
    SetQuantity(Quantity);
    return *fFrame;
  }

  void SetQuantity(const char* Quantity) {
    fFrame->neOrderValue->setText(S(Quantity));
    // The change handler is called directly, so both sides are recalculated for the new quantity
    // by the time the caller looks at them.
    fFrame->neOrderValueChange();
  }

  void Click(TZarelDrawButton* Button, uint32_t At) {
    // The clock is set before the click because the frame reads it while handling the click. The
    // handler is called directly instead of through click(), which does nothing on a disabled
    // button; the enabled state is therefore checked separately where it matters.
    fHost.Now = At;
    fFrame->BuySellButtonClick(Button);
  }

  void TearDown() override {
    // The frame goes before its parent. The other way round, Qt would delete the frame as a child
    // of fParent and fFrame would then delete it a second time.
    fFrame.reset();
    fParent.reset();
    // Put back after the frame is gone and while fSettings still exists, so no code meets a hook
    // that leads to a destroyed manager.
    foundation::OnGetSettings = fSavedSettings;
  }

  // Declared before fSettings and so destroyed after it: the settings manager never outlives the
  // folder it was given.
  settings_test::SettingsSandbox fBox;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fSavedSettings;
  rtl::TFormatSettings fFormat;
  std::unique_ptr<rtl::ScopedFormatSettings> fFormatScope;
  table::TVyxStore fStore{S("TurboOrderTest")};
  // This pointer and fRow lead into fStore and are not owned here.
  table::TVyxTable* fSecurities = nullptr;
  table::TVyxRecord* fRow = nullptr;
  RecordingHost fHost;
  std::unique_ptr<QWidget> fParent;
  std::unique_ptr<TfrTurboOrder> fFrame;
};

// ---- The walk ----

TEST_F(TurboOrderFrame, ButtonsShowThePriceAtWhichTheQuantityFills) {
  // Buying consumes the offers and is shown on the right, selling consumes the bids and is shown
  // on the left. Price is that of the last line the quantity reaches, WaPrice the average over the
  // lots taken, and Quantity the running sum at that last line, which can exceed the lots ordered.
  struct Case {
    const char* Name;
    std::vector<Level> Offers, Bids;
    const char* Quantity;
    bool BuyValid, BuyEnough;
    double BuyPrice, BuyWaPrice;
    int64_t BuyQuantity;
    bool SellValid, SellEnough;
    double SellPrice, SellWaPrice;
    int64_t SellQuantity;
  };
  // The averages not worked out beside their cases: selling 8 into 4 x 99.90 and 6 x 99.80 gives
  // (399.60 + 399.20) / 8 = 99.85. The short bid side gives (199.80 + 99.70) / 3 = 99.833, down to
  // 99.83. The exact volume gives (500.00 + 1001.00) / 15 = 100.067, up to 100.07.
  const Case cases[] = {
      // 800.30 / 8 = 100.0375, offers round up to the step.
      {"two offer lines", {{100.00, 5}, {100.10, 10}}, {{99.90, 4}, {99.80, 6}}, "8",  //
       true, true, 100.10, 100.04, 15, true, true, 99.80, 99.85, 10},
      // (4 x 99.90 + 3 x 99.80) / 7 = 99.857..., bids round down.
      {"bids round down", {{100.00, 50}}, {{99.90, 4}, {99.80, 6}}, "7",  //
       true, true, 100.00, 100.00, 50, true, true, 99.80, 99.85, 10},
      // Short of depth: the average is over what the book holds.
      {"short sides", {{100.00, 5}}, {{99.90, 2}, {99.70, 1}}, "8",  //
       true, false, 100.00, 100.00, 5, true, false, 99.70, 99.83, 3},
      // Exactly the side's volume: the walk stops on its last line.
      {"exact volume", {{100.00, 5}, {100.10, 10}}, {{99.90, 15}}, "15",  //
       true, true, 100.10, 100.07, 15, true, true, 99.90, 99.90, 15},
      {"first line suffices", {{100.00, 50}, {101.00, 10}}, {{99.00, 50}}, "3",  //
       true, true, 100.00, 100.00, 50, true, true, 99.00, 99.00, 50},
      {"empty bid side", {{100.00, 5}}, {}, "3",  //
       true, true, 100.00, 100.00, 5, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TfrTurboOrder& frame = Frame(Book(c.Offers, c.Bids), c.Quantity);
    const TBuySellSide& buy = frame.RightSide();
    const TBuySellSide& sell = frame.LeftSide();
    EXPECT_EQ(buy.Valid, c.BuyValid) << c.Name;
    EXPECT_EQ(buy.Enough, c.BuyEnough) << c.Name;
    EXPECT_EQ(sell.Valid, c.SellValid) << c.Name;
    EXPECT_EQ(sell.Enough, c.SellEnough) << c.Name;
    // The numbers are compared for valid sides only; the zeros in the table for an invalid side
    // just fill the columns.
    if (c.BuyValid) {
      EXPECT_DOUBLE_EQ(buy.Price, c.BuyPrice) << c.Name;
      EXPECT_DOUBLE_EQ(buy.WaPrice, c.BuyWaPrice) << c.Name;
      EXPECT_EQ(buy.Quantity, c.BuyQuantity) << c.Name;
    }
    if (c.SellValid) {
      EXPECT_DOUBLE_EQ(sell.Price, c.SellPrice) << c.Name;
      EXPECT_DOUBLE_EQ(sell.WaPrice, c.SellWaPrice) << c.Name;
      EXPECT_EQ(sell.Quantity, c.SellQuantity) << c.Name;
    }
    // The button follows Valid and not Enough: in the "short sides" case the book holds fewer lots
    // than wanted, yet both buttons can still be clicked.
    EXPECT_EQ(frame.BuyButton->isEnabled(), c.BuyValid) << c.Name;
    EXPECT_EQ(frame.SellButton->isEnabled(), c.SellValid) << c.Name;
  }
}

TEST_F(TurboOrderFrame, FillerAndAuctionLinesNeverEnterTheWalk) {
  TfrTurboOrder& frame = Frame(Book({{100.00, 5}, {100.10, 10}}, {{99.90, 4}}, true), "8");
  double price = 0, waPrice = 0;
  int64_t qty = 0;
  // Eight lots reach the second offer, so qty comes back as 15, the running sum of that line. The
  // fillers between the offers would show up as a wrong price or sum.
  ASSERT_TRUE(frame.CalcVwap(u'S', 8, price, waPrice, qty));
  EXPECT_DOUBLE_EQ(price, 100.10);
  EXPECT_DOUBLE_EQ(waPrice, 100.04);
  EXPECT_EQ(qty, 15);
  // Only auction and filler lines: nothing found, the limit price kept.
  TfrTurboOrder& empty = Frame(Book({}, {}, true), "8");
  // A marker value that the failed call must leave alone. The other two outputs still hold 100.04
  // and 15 from the call above, so the zeros expected below prove that they are reset.
  price = 42;
  EXPECT_FALSE(empty.CalcVwap(u'B', 8, price, waPrice, qty));
  EXPECT_DOUBLE_EQ(price, 42);
  EXPECT_EQ(qty, 0);
  EXPECT_DOUBLE_EQ(waPrice, 0);
}

// Rebuilds that came while the frame was hidden count once it is shown.
TEST_F(TurboOrderFrame, ShowingTheFrameCatchesUpWithTheBook) {
  TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
  frame.hide();
  frame.UpdateQuotes(Book({{101.00, 50}}, {{98.00, 50}}));
  // Still the price from before hide(): the new book has been handed over but not yet walked.
  EXPECT_DOUBLE_EQ(frame.RightSide().Price, 100.00);
  frame.show();
  EXPECT_DOUBLE_EQ(frame.RightSide().Price, 101.00);
  EXPECT_DOUBLE_EQ(frame.LeftSide().Price, 98.00);
}

TEST_F(TurboOrderFrame, NoQuantityDisablesBothButtonsAndHidesTheSpread) {
  // An empty field and a typed zero both give quantity 0. The lot size caption is checked for the
  // empty field only.
  for (const char* quantity : {"", "0"}) {
    TfrTurboOrder& frame = Frame(Book({{100.00, 5}}, {{99.90, 5}}), quantity);
    EXPECT_EQ(frame.OrderQty(), 0) << quantity;
    EXPECT_FALSE(frame.SellButton->isEnabled()) << quantity;
    EXPECT_FALSE(frame.BuyButton->isEnabled()) << quantity;
    EXPECT_TRUE(frame.SpreadBkg->isHidden()) << quantity;
    if (!*quantity) EXPECT_TRUE(frame.LotSizeCaption().isEmpty());
  }
}

// ---- Spread and lot size ----

TEST_F(TurboOrderFrame, SpreadIsBlueWhenBothSidesFillAndRedWithAMarkOtherwise) {
  // The spread is the difference of the weighted prices, not of the best ones. In the first case
  // 100.04 - 99.85 = 0.19, while the best prices are only 0.10 apart. In the second the offers
  // hold 5 of the 8 lots, so the 0.10 is a lower bound, marked ">" and red.
  struct Case {
    std::vector<Level> Offers, Bids;
    const char* Quantity;
    const char* Text;
    uint32_t Color;
  } cases[] = {
      {{{100.00, 5}, {100.10, 10}}, {{99.90, 4}, {99.80, 6}}, "8", "0.19", 0xFF0000FF},
      {{{100.00, 5}}, {{99.90, 20}}, "8", ">0.10", 0xFFFF0000},
      // 1,234,567.89 - 0.01: cut to its first eight characters.
      {{{1234567.89, 5}}, {{0.01, 20}}, "3", "1,234,56", 0xFF0000FF},
  };
  for (const Case& c : cases) {
    TfrTurboOrder& frame = Frame(Book(c.Offers, c.Bids), c.Quantity);
    EXPECT_FALSE(frame.SpreadBkg->isHidden()) << c.Text;
    EXPECT_EQ(frame.Spread->text(), S(c.Text));
    EXPECT_EQ(frame.SpreadBkg->palette().color(QPalette::Window).rgba(), c.Color) << c.Text;
  }
}

TEST_F(TurboOrderFrame, LotSizeTextByBoardKind) {
  // The quantity in the caption is the 8 lots times the lot size, so 80 for a lot of 10. RepoValue
  // is what OrderRepoValue() must return: on ordinary boards it stays 0 although the host has a
  // value ready, and on a CCP REPO board it keeps all three decimals while the caption shows two.
  struct Case {
    const char* Name;
    uint32_t Methods;
    table::TFixed Lot;
    bool RepoValueKnown;
    const char* Text;
    double RepoValue;
  } cases[] = {
      {"ordinary board", 0x3, table::FixedFromInt64(10), true, "Lot size: 10, qty: 80", 0},
      // The fractional part of the lot does not multiply.
      {"fractional lot", 0x3, table::TFixed(25, 1), true, "Lot size: 2.5, qty: 16", 0},
      {"CCP REPO value", 0x100000, table::FixedFromInt64(10), true, "Qty: 80, value: 12,345.68 SUR", 12345.678},
      {"CCP REPO without value", 0x100000, table::FixedFromInt64(10), false, "Qty: 80, value: ? SUR", 0},
  };
  for (const Case& c : cases) {
    // The host's answers are set before Frame() builds and fills the frame, so that the whole
    // set-up sees the same board.
    fHost.Methods = c.Methods;
    fHost.Lot = c.Lot;
    fHost.RepoValueKnown = c.RepoValueKnown;
    TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
    EXPECT_EQ(frame.LotSizeCaption(), S(c.Text)) << c.Name;
    EXPECT_DOUBLE_EQ(frame.OrderRepoValue(), c.RepoValue) << c.Name;
  }
}

// ---- Captions and rights ----

TEST_F(TurboOrderFrame, CaptionsAndButtonsFollowTheBoardAndTheFirm) {
  // The corporate firm gets its own captions even on the CCP REPO mask, and its buy button stays
  // disabled although the book has offers to fill the quantity.
  struct Case {
    const char* Name;
    uint32_t Methods;
    bool Corporate;
    const char* Sell;
    const char* Buy;
    bool BuyEnabled;
  } cases[] = {
      {"ordinary board", 0x3, false, "Sell", "Buy", true},
      {"CCP REPO board", 0x100000, false, "Buy/Sell", "Sell/Buy", true},
      {"corporate firm", 0x100000, true, "Withdraw", "Place", false},
  };
  for (const Case& c : cases) {
    fHost.Methods = c.Methods;
    fHost.Corporate = c.Corporate;
    TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
    EXPECT_EQ(frame.SellButton->text(), S(c.Sell)) << c.Name;
    EXPECT_EQ(frame.BuyButton->text(), S(c.Buy)) << c.Name;
    // Loading (and translating) the frame keeps the captions and the prompts.
    frame.CompleteCreation();
    EXPECT_EQ(frame.SellButton->text(), S(c.Sell)) << c.Name;
    EXPECT_EQ(frame.BuyButton->text(), S(c.Buy)) << c.Name;
    EXPECT_FALSE(frame.LotSizeCaption().isEmpty()) << c.Name;
    EXPECT_FALSE(frame.LotSizeCaption().contains(u'|')) << c.Name;
    EXPECT_TRUE(frame.SellButton->isEnabled()) << c.Name;
    EXPECT_EQ(frame.BuyButton->isEnabled(), c.BuyEnabled) << c.Name;
  }
}

TEST_F(TurboOrderFrame, TurboModeIsOffForAdministratorsAndUsersWithoutOrders) {
  // Turbo mode needs both conditions: a user who is no administrator and who may enter orders.
  // Failing either one disables the box.
  struct Case {
    bool Administrator, MayTrade, Enabled;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    fHost.Administrator = c.Administrator;
    fHost.MayTrade = c.MayTrade;
    TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
    EXPECT_EQ(frame.TurboMode->isEnabled(), c.Enabled);
    EXPECT_FALSE(frame.TurboMode->isChecked());
  }
}

TEST_F(TurboOrderFrame, VwapModeSwapsTheShownValuesAndIsOnlyOfferedWhereTheBoardTakesIt) {
  fHost.Methods = 0x3;
  TfrTurboOrder& plain = Frame(Book({{100.00, 5}, {100.10, 10}}, {{99.90, 50}}), "8");
  EXPECT_FALSE(plain.VwapMode->isEnabled());
  // Qt lets code check a disabled box, so the check mark alone proves nothing. IsVwapOrder() must
  // stay false because the board doesn't take such orders.
  plain.VwapMode->setChecked(true);
  EXPECT_FALSE(plain.IsVwapOrder());

  fHost.Methods = 0x1000003;
  TfrTurboOrder& frame = Frame(Book({{100.00, 5}, {100.10, 10}}, {{99.90, 50}}), "8");
  EXPECT_TRUE(frame.VwapMode->isEnabled());
  EXPECT_FALSE(frame.VwapMode->isHidden());
  frame.VwapMode->setChecked(true);
  // setChecked() doesn't emit clicked(), so the handler for the user's click is called by hand.
  frame.VwapModeClick();
  EXPECT_TRUE(frame.IsVwapOrder());
}

// ---- The transaction ----

TEST_F(TurboOrderFrame, ClickSendsOrOpensTheDialogByBoardKindAndMode) {
  // The end shared by the expected parameter lists. TRDACCFIRMID is the host's UserFirmID();
  // client code and broker reference are empty because the host has neither a default client code
  // nor a reference table here.
  const QString common = S("TRDACCFIRMID=MC0001000000;CLIENTCODE=;BROKERREF=;PRICEYIELDENTERTYPE=P");
  // The middle part for boards that take orders. Deal boards carry CPFIRMID and ACCOUNT in its
  // place, and the VWAP case spells the part out because its MKTLIMIT and IMMCANCEL differ.
  const QString order = S("MKTLIMIT=L;IMMCANCEL= ;SPLITFLAG=S;HIDDEN=0(hidden);ACCOUNT=SIMTA0001;");
  // Log is the complete record of the click, so a missing, extra or reordered call fails the case
  // as surely as a wrong parameter.
  struct Case {
    const char* Name;
    uint32_t Methods;
    char16_t InstrType;
    bool Turbo, Vwap, Buy;
    QStringList Log;
  };
  // With this book, 8 lots buy at a limit of 100.10 and sell at 99.90, and the weighted buy price
  // is 100.04. The value hint depends on the CCP REPO bits of the mask and not on the transaction:
  // the swap deal on the 0x300000 board carries it too, after the parameters of a plain deal.
  const Case cases[] = {
      {"turbo off opens the order dialog", 0x3, u' ', false, false, true,
       {S("order dialog BUYSELL=B;SECBOARD=SMST;SECCODE=SIMA;PRICE=100.1;QUANTITY=8;") + order + common}},
      {"turbo order", 0x3, u' ', true, false, false,
       {S("validate ORDER"), S("confirm TdlgTransOrderA ORDER"),
        S("execute ORDER BUYSELL=S;SECBOARD=SMST;SECCODE=SIMA;PRICE=99.9;QUANTITY=8;") + order + common}},
      {"VWAP order sends the weighted price", 0x1000003, u' ', true, true, true,
       {S("validate ORDER"), S("confirm TdlgTransOrderA ORDER"),
        S("execute ORDER BUYSELL=B;SECBOARD=SMST;SECCODE=SIMA;PRICE=100.04;QUANTITY=8;MKTLIMIT=W;IMMCANCEL=N;"
          "SPLITFLAG=S;HIDDEN=0(hidden);ACCOUNT=SIMTA0001;") +
            common}},
      {"swap order", 0x3, u'W', true, false, true,
       {S("validate ORDER_SWAP"), S("confirm TdlgTransOrderA ORDER_SWAP"),
        S("execute ORDER_SWAP BUYSELL=B;SECBOARD=SMST;SECCODE=SIMA;PRICE=100.1;QUANTITY=8;") + order + common}},
      {"negotiated deal to the named firm", 0x4, u' ', true, false, true,
       {S("validate NEGDEAL"), S("confirm Negdeal( ,4) NEGDEAL"),
        S("execute NEGDEAL BUYSELL=B;SECBOARD=SMST;SECCODE=SIMA;PRICE=100.1;QUANTITY=8;CPFIRMID=MC0002000000;"
          "ACCOUNT=SIMTA0001;") +
            common}},
      {"swap deal: the instrument before the CCP REPO board", 0x300000, u'W', true, false, true,
       {S("validate NEGDEAL_SWAP"), S("confirm Negdeal(W,4) NEGDEAL_SWAP"),
        S("execute NEGDEAL_SWAP BUYSELL=B;SECBOARD=SMST;SECCODE=SIMA;PRICE=100.1;QUANTITY=8;"
          "CPFIRMID=MC0002000000;ACCOUNT=SIMTA0001;") +
            common + S(";REPOORDERVALUEHINT=12345.678")}},
      {"CCP REPO order with its value hint", 0x100000, u' ', true, false, true,
       {S("validate CCP_REPO_ORDER"), S("confirm TdlgTransCcpRepoOrder CCP_REPO_ORDER"),
        S("execute CCP_REPO_ORDER BUYSELL=B;SECBOARD=SMST;SECCODE=SIMA;PRICE=100.1;QUANTITY=8;") + order + common +
            S(";REPOORDERVALUEHINT=12345.678")}},
      {"CCP REPO deal", 0x200000, u' ', true, false, false,
       {S("validate CCP_REPO_NEGDEAL"), S("confirm Negdeal( ,4) CCP_REPO_NEGDEAL"),
        S("execute CCP_REPO_NEGDEAL BUYSELL=S;SECBOARD=SMST;SECCODE=SIMA;PRICE=99.9;QUANTITY=8;"
          "CPFIRMID=MC0002000000;ACCOUNT=SIMTA0001;") +
            common + S(";REPOORDERVALUEHINT=12345.678")}},
      {"turbo off on a deal board opens the deal dialog", 0x4, u' ', false, false, false,
       {S("negdeal dialog BUYSELL=S;SECBOARD=SMST;SECCODE=SIMA;PRICE=99.9;QUANTITY=8;CPFIRMID=MC0002000000;"
          "ACCOUNT=SIMTA0001;") +
        common}},
  };
  for (const Case& c : cases) {
    fHost.Methods = c.Methods;
    fHost.InstrType = c.InstrType;
    fHost.Log.clear();
    TfrTurboOrder& frame = Frame(Book({{100.00, 5}, {100.10, 10}}, {{99.90, 50}}), "8");
    frame.TurboMode->setChecked(c.Turbo);
    frame.VwapMode->setChecked(c.Vwap);
    // The same tick serves in each case because the time of the last accepted click belongs to the
    // frame, and Frame() has just built a new one.
    Click(c.Buy ? frame.BuyButton : frame.SellButton, 100000);
    EXPECT_EQ(fHost.Log, c.Log) << c.Name;
  }
}

TEST_F(TurboOrderFrame, NothingIsSentWhenValidationOrConfirmationRefuses) {
  // Each log breaks off at the step that refused: a failed validation means the confirmation is
  // never asked, and a declined confirmation means nothing is executed.
  struct Case {
    int Validation;
    bool Confirms;
    QStringList Log;
  } cases[] = {
      {7, true, {S("validate ORDER")}},
      {2, true, {S("validate ORDER")}},
      {6, false, {S("validate ORDER"), S("confirm TdlgTransOrderA ORDER")}},
  };
  for (const Case& c : cases) {
    fHost.Validation = c.Validation;
    fHost.Confirms = c.Confirms;
    fHost.Log.clear();
    TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
    frame.TurboMode->setChecked(true);
    Click(frame.BuyButton, 100000);
    EXPECT_EQ(fHost.Log, c.Log) << c.Validation;
  }
}

TEST_F(TurboOrderFrame, WithoutADefaultAccountTurboModeTellsAndOpensTheDialog) {
  fHost.Account.clear();
  TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
  frame.TurboMode->setChecked(true);
  Click(frame.BuyButton, 100000);
  // Stops the test here if a line is missing, since the next checks index the log. Two lines also
  // mean that no validation or execution took place.
  ASSERT_EQ(fHost.Log.size(), 2);
  EXPECT_EQ(fHost.Log[0], S("information ") + frame.NoDefaultAccount);
  EXPECT_TRUE(fHost.Log[1].startsWith(S("order dialog BUYSELL=B;"))) << fHost.Log[1].toStdString();
  EXPECT_TRUE(fHost.Log[1].contains(S(";ACCOUNT=;"))) << fHost.Log[1].toStdString();
}

TEST_F(TurboOrderFrame, BrokerReferenceOnlyFromTheOneMatchingRow) {
  // The frame looks for a reference by account, client code and board, where an empty board in a
  // row matches any board. The first two rows below each fail on one of these: the first on the
  // board, the second on the account.
  table::TVyxTable* refs = fStore.Tables()->Add(S("SYS_BROKERREFS"));
  for (const char* name : {"ACCOUNT", "CLIENTCODE", "SECBOARD", "REFERENCE"})
    refs->Columns()->Add(S(name), table::dtAnsiString)->SetLength(20);
  auto row = [&](const char* Account, const char* Client, const char* Board, const char* Ref) {
    return refs->Insert({rtl::Variant(S(Account)), rtl::Variant(S(Client)), rtl::Variant(S(Board)), rtl::Variant(S(Ref))});
  };
  row("SIMTA0001", "CL0001", "SMBD", "OTHER BOARD");
  row("SIMTA0002", "CL0001", "", "OTHER ACCOUNT");
  table::TVyxRecord* any = row("SIMTA0001", "CL0001", "", "ANY BOARD");
  fHost.Refs = refs;
  fHost.ClientCode = S("CL0001");
  TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
  // Turbo mode is off, so this click opens the order dialog and the first log line already holds
  // the parameters.
  Click(frame.BuyButton, 100000);
  EXPECT_TRUE(fHost.Log.value(0).contains(S(";CLIENTCODE=CL0001;BROKERREF=ANY BOARD;"))) << fHost.Log.value(0).toStdString();
  // A second matching row leaves the reference empty.
  row("SIMTA0001", "CL0001", "SMST", "THIS BOARD");
  fHost.Log.clear();
  // Far more than half a second after the first click, so that it isn't dropped as a repeat. It
  // finds the row added since, which shows that the references are searched at the click and not
  // once when the frame is built.
  Click(frame.BuyButton, 200000);
  EXPECT_TRUE(fHost.Log.value(0).contains(S(";BROKERREF=;"))) << fHost.Log.value(0).toStdString();
  (void)any;
}

TEST_F(TurboOrderFrame, RepeatedClicksWithinHalfASecondSendOnce) {
  TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
  frame.TurboMode->setChecked(true);
  // The wait is counted from the last accepted click, and a dropped one doesn't start it again:
  // 100501 is accepted though it comes 1 ms after the dropped click at 100500. Across the wrap the
  // unsigned difference still works: 0xF0 - 0xFFFFFF00 is 0x1F0, or 496.
  struct Step {
    uint32_t At;
    bool Sends;
  } steps[] = {
      {100000, true},   // accepted
      {100300, false},  // 300 ms later: the same click
      {100500, false},  // exactly 500 ms after the accepted one
      {100501, true},   // 501 ms after it
      {0xFFFFFF00u, true},
      {0x000000F0u, false},  // 496 ms across the counter's wrap
      {0x00000110u, true},   // 528 ms across it
  };
  for (const Step& s : steps) {
    fHost.Log.clear();
    Click(frame.SellButton, s.At);
    // Only executions are counted, so a click that got as far as validation but sent nothing would
    // still count as not sent.
    EXPECT_EQ(fHost.Log.filter(S("execute")).size(), s.Sends ? 1 : 0) << s.At;
  }
}

// ---- Layout and painting ----

// A display context whose colour scheme has the book sides' items.
class SchemeContext : public rtl::RefCounted, public virtual table::IVyxDisplayContext {
public:
  // The frame finds its colours by the item names "SellOrders" and "BuyOrders". The two
  // backgrounds differ clearly, so the painting test can tell when the sides are swapped.
  SchemeContext() {
    for (const auto& [name, back, fore] : {std::tuple{"SellOrders", 0xFFF0C0C0u, 0xFF400000u},
                                           std::tuple{"BuyOrders", 0xFFC0E0C0u, 0xFF004000u}}) {
      foundation::TZarelColors* item = fStyler.Styles()->Items()->Add();
      item->SetName(S(name));
      // Marks the back and fore colour as set on this item, and leaves its other values
      // unspecified.
      item->SetSpecified(foundation::TZarelColorValues{foundation::zcvBackColor, foundation::zcvForeColor});
      item->SetBackColor(back);
      item->SetForeColor(fore);
    }
  }
  QString GetCaption() override { return QString(); }
  table::TVyxMarketType GetMarket() override { return table::TVyxMarketType(); }
  table::TVyxParams* GetParams() override { return &fParams; }
  QString GetCode() override { return QString(); }
  int32_t GetHelpContext() override { return 0; }
  // Points into this object, so the styler lives only as long as somebody holds a reference to the
  // context.
  table::IVyxStyler* GetStyler() override { return &fStyler; }

private:
  foundation::TZarelCustomStyler fStyler;
  table::TVyxParams fParams;
};

// grab() has the widget painted anew into an image, so the pixel shows the present state without
// waiting for a paint event.
QRgb Pixel(QWidget* Widget, int X, int Y) { return Widget->grab().toImage().pixel(X, Y); }

TEST_F(TurboOrderFrame, LayoutFollowsTheButtonFont) {
  TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
  EXPECT_EQ(frame.SellButton->size(), QSize(108, 60));
  EXPECT_EQ(frame.BuyButton->size(), QSize(108, 60));
  EXPECT_EQ(frame.SpreadBkg->size(), QSize(78, 22));
  // The parts of the height add up to 106, of which 60 is the button.
  EXPECT_EQ(frame.height(), 24 + 16 + 60 + 6);
  // 500 wide: halves of 250 and 249, each more than two buttons wide, margin 8.
  EXPECT_EQ(frame.SellButton->geometry().right(), 250 - 8 - 1);
  // The halves leave one column between them: the left covers 0 to 249, column 250 lies in the
  // middle and the right starts at 251. The margin of 8 is counted from there.
  EXPECT_EQ(frame.BuyButton->x(), 251 + 8);
  EXPECT_TRUE(frame.LeftSide().Visible);
  // 284 wide: halves of 142 and 141, margin 2, no room for the side texts.
  frame.resize(284, frame.height());
  // A half of 142 is less than two buttons of 108, so the margin shrinks to 2 and the left button
  // starts at 32.
  EXPECT_EQ(frame.SellButton->x(), 142 - 108 - 2);
  EXPECT_EQ(frame.BuyButton->x(), 143 + 2);
  EXPECT_FALSE(frame.LeftSide().Visible);
  EXPECT_FALSE(frame.RightSide().Visible);
  EXPECT_EQ(frame.LotSize->width(), 284 - 8);
}

TEST_F(TurboOrderFrame, ButtonsPaintTheirSideColoursAndStates) {
  TfrTurboOrder& frame = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
  frame.show();
  // Without a scheme: light grey.
  EXPECT_EQ(Pixel(frame.SellButton, 3, 3), 0xFFF5F5F5u);
  frame.SetContext(rtl::Ref<table::IVyxDisplayContext>(new SchemeContext));
  // The buttons show the scheme's colour with its saturation doubled. The alpha byte is forced to
  // opaque because the pixel read back from the button is opaque.
  const uint32_t sellBack = foundation::AdjustSaturation(0xFFF0C0C0u, 2.0) | 0xFF000000u;
  const uint32_t buyBack = foundation::AdjustSaturation(0xFFC0E0C0u, 2.0) | 0xFF000000u;
  EXPECT_EQ(Pixel(frame.SellButton, 3, 3), sellBack);
  EXPECT_EQ(Pixel(frame.BuyButton, 3, 3), buyBack);
  // The outer pixel ring is left to the frame.
  EXPECT_NE(Pixel(frame.SellButton, 0, 0), sellBack);
  // Under the mouse it darkens by a twentieth, pressed by a tenth.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  // sendEvent() delivers the event before it returns, so the hover state is in force for the next
  // grab and no real mouse is needed.
  QApplication::sendEvent(frame.SellButton, &enter);
  EXPECT_EQ(Pixel(frame.SellButton, 3, 3), controls::MixColors(sellBack, 0xFF000000u, 95, 100));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(frame.SellButton, &leave);
  // setDown() gives the pressed look without a click, so no order is started.
  frame.SellButton->setDown(true);
  EXPECT_EQ(Pixel(frame.SellButton, 3, 3), controls::MixColors(sellBack, 0xFF000000u, 90, 100));
  frame.SellButton->setDown(false);

  // A CCP REPO board swaps the side colours.
  fHost.Methods = 0x100000;
  // The first frame is destroyed here, so only repo may be used from now on. It also needs its own
  // context, as the scheme was given to the old frame.
  TfrTurboOrder& repo = Frame(Book({{100.00, 50}}, {{99.00, 50}}), "8");
  repo.SetContext(rtl::Ref<table::IVyxDisplayContext>(new SchemeContext));
  EXPECT_EQ(Pixel(repo.SellButton, 3, 3), buyBack);

  // A disabled button writes its caption in grey; an enabled one never does.
  auto hasGrey = [](QWidget* Button) {
    const QImage image = Button->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == 0xFF808080u) return true;
    return false;
  };
  // Checked while the button is enabled, so that the grey found after the quantity is cleared can
  // only come from the disabled state.
  EXPECT_FALSE(hasGrey(repo.SellButton));
  SetQuantity("");
  EXPECT_FALSE(repo.SellButton->isEnabled());
  EXPECT_TRUE(hasGrey(repo.SellButton));
}

// Counts the paints of the buttons and the region of the frame repainted.
class PaintSpy : public QObject {
public:
  explicit PaintSpy(TfrTurboOrder& Frame) : fFrame(Frame) {
    // The buttons are watched as well as the frame, because each widget receives its own paint
    // events.
    for (QWidget* w : {static_cast<QWidget*>(&Frame), static_cast<QWidget*>(Frame.SellButton),
                       static_cast<QWidget*>(Frame.BuyButton)})
      w->installEventFilter(this);
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) {
      if (Watched == fFrame.SellButton) ++SellPaints;
      if (Watched == fFrame.BuyButton) ++BuyPaints;
      // The regions are united over several paints, so the tests see all that was repainted since
      // the last Reset().
      if (Watched == &fFrame) FrameRegion += static_cast<QPaintEvent*>(Event)->region();
    }
    // False lets the event go on to the widget; the spy counts paints without preventing them.
    return false;
  }
  void Reset() {
    // Paints still waiting from earlier steps are run off before the counters are cleared.
    // Otherwise they would be charged to the next change of the book.
    QApplication::processEvents();
    SellPaints = BuyPaints = 0;
    FrameRegion = QRegion();
  }
  int SellPaints = 0, BuyPaints = 0;
  QRegion FrameRegion;

private:
  TfrTurboOrder& fFrame;
};

TEST_F(TurboOrderFrame, ARebuildRepaintsOnlyWhatChanged) {
  // With fillers in between, the three offers lie at indices 0, 2 and 4. Eight lots take 5 from
  // the first and 3 from the second, so the one at index 4 is out of reach. The changes below use
  // these indices.
  windows::TQuoteIndexArray book = Book({{100.00, 5}, {100.10, 10}, {100.50, 10}}, {{99.90, 20}, {99.00, 20}});
  TfrTurboOrder& frame = Frame(book, "8");
  PaintSpy spy(frame);
  spy.Reset();
  // The same lines again: nothing to paint.
  frame.UpdateQuotes(book);
  QApplication::processEvents();
  EXPECT_EQ(spy.SellPaints + spy.BuyPaints, 0);
  EXPECT_TRUE(spy.FrameRegion.isEmpty());
  // A level beyond the quantity's reach: still nothing.
  book[4].Price = 100.60;
  frame.UpdateQuotes(book);
  QApplication::processEvents();
  EXPECT_EQ(spy.SellPaints + spy.BuyPaints, 0);
  // The best offer moves: only the buy side's weighted price, beside its
  // button, changes; the button keeps its limit price.
  book[0].Price = 99.95;
  // The average becomes (499.75 + 300.30) / 8 = 100.006, rounded up to 100.01 from 100.04, while
  // the limit stays at 100.10.
  frame.UpdateQuotes(book);
  QApplication::processEvents();
  EXPECT_EQ(spy.SellPaints + spy.BuyPaints, 0);
  EXPECT_FALSE(spy.FrameRegion.isEmpty());
  EXPECT_GT(spy.FrameRegion.boundingRect().left(), frame.width() / 2);
  // The last offer the quantity reaches moves: the buy button repaints, the sell button does not.
  spy.Reset();
  book[2].Price = 100.05;
  frame.UpdateQuotes(book);
  QApplication::processEvents();
  EXPECT_EQ(spy.SellPaints, 0);
  // At least one, since Qt decides how many paint events the change takes. The exact zero for the
  // sell button is the stricter half of the check.
  EXPECT_GE(spy.BuyPaints, 1);
  EXPECT_GT(spy.FrameRegion.boundingRect().left(), frame.width() / 2);
}

TEST_F(TurboOrderFrame, ShortSideQuantityIsDrawnRed) {
  TfrTurboOrder& frame = Frame(Book({{100.00, 5}}, {{99.00, 50}}), "8");
  frame.show();
  auto redIn = [&](const QRect& Rect) {
    const QImage image = frame.grab().toImage();
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
      for (int x = Rect.left(); x <= Rect.right(); ++x)
        if (image.pixel(x, y) == 0xFFFF0000u) return true;
    return false;
  };
  EXPECT_TRUE(redIn(frame.RightSide().QuantityRect));   // 5 of 8 on offer
  EXPECT_FALSE(redIn(frame.LeftSide().QuantityRect));   // 50 bid
  // The bottom row is the grey rule.
  EXPECT_EQ(frame.grab().toImage().pixel(10, frame.height() - 1), 0xFF808080u);
}

TEST_F(TurboOrderFrame, PriceTailIsCutFromItsEndKeepingOneCharacter) {
  QFont font;
  font.setPointSize(12);
  // The head runs up to and including the decimal separator and is measured in the full font; the
  // digits after it use PriceTailFont().
  const int headWidth = QFontMetrics(font).horizontalAdvance(S("1,234."));
  const QFontMetrics tail(TfrTurboOrder::PriceTailFont(font));
  struct Case {
    const char* Text;
    int Width;
    const char* Head;
    const char* Tail;
  };
  const int roomy = headWidth + 1 + tail.horizontalAdvance(S("5678")) + 2;
  // Room for two digits and one pixel more, too little for a third, so "5678" is cut to "56". The
  // case with a width of 5 is narrower than the head itself and must still keep the whole head and
  // one digit.
  const int tight = headWidth + 1 + tail.horizontalAdvance(S("56")) + 1;
  const Case cases[] = {
      {"1,234.5678", roomy, "1,234.", "5678"},
      {"1,234.5678", tight, "1,234.", "56"},
      {"1,234.5678", 5, "1,234.", "5"},
      {"1,234", 5, "1,234", ""},
  };
  for (const Case& c : cases) {
    QString head, tailText;
    // A static function, so no frame has to be built to test the cutting.
    TfrTurboOrder::SplitPriceText(S(c.Text), font, c.Width, head, tailText);
    EXPECT_EQ(head, S(c.Head)) << c.Text << " " << c.Width;
    EXPECT_EQ(tailText, S(c.Tail)) << c.Text << " " << c.Width;
  }
}

// A desktop window for the frame to live in.
class TurboHostWindow : public windows::TfrBaseChild {
  VYX_CHILD_CLASS(TurboHostWindow)

public:
  explicit TurboHostWindow(QWidget* Owner = nullptr) : TfrBaseChild(Owner) {}
};

// A desktop window shorter than the frame grows to hold it; one docked on
// its sheet's bottom edge stays docked there.
TEST_F(TurboOrderFrame, ShownFrameMakesItsDesktopWindowTallEnough) {
  DesktopHostDouble host;
  QWidget screen;
  screen.resize(800, 500);
  controls::TMDIBoard* board = host.Desktop().Append(&screen);
  controls::TMDILayer* sheet = board->Append(S("Orders"), -1, QString());
  board->SetActive(1);
  screen.show();
  struct Case {
    const char* Name;
    bool Docked;
  } cases[] = {{"floating", false}, {"docked on the bottom edge", true}};
  for (const Case& c : cases) {
    auto* window = new TurboHostWindow();  // owned by its desktop frame
    controls::TMDIFrame* mdi = sheet->Append(window);
    QWidget* panel = mdi->parentWidget();
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();
    // At a height of 60 the docked window ends exactly on the panel's last row; the floating one
    // starts at 40 with room to grow below it.
    mdi->SetLocation(20, c.Docked ? panel->height() - 60 : 40);
    mdi->RequestSize(400, 60);
    window->Display();
    QApplication::processEvents();
    // This and the next check make sure of the starting position. If the window were already
    // taller, or not docked as the case says, the checks after the frame is shown would prove
    // nothing.
    ASSERT_EQ(mdi->height(), 60) << c.Name;
    ASSERT_EQ(mdi->geometry().bottom() == panel->height() - 1, c.Docked) << c.Name << " " << panel->height();
    // Taken before the frame exists, because showing the frame is what changes the window's
    // geometry.
    const int bottom = mdi->geometry().bottom();
    QFont font;
    font.setPointSize(12);
    auto* frame = new TfrTurboOrder(fHost, font, window);  // owned by the window
    frame->show();
    QApplication::processEvents();
    EXPECT_GE(int(mdi->ClientRectF().height()), frame->height() - 2) << c.Name;
    if (c.Docked)
      EXPECT_EQ(mdi->geometry().bottom(), bottom) << c.Name;
    else
      EXPECT_EQ(mdi->y(), 40) << c.Name;  // grown downwards
    // Closed before the next case, so that its window doesn't share the sheet with this one.
    mdi->Close();
    QApplication::processEvents();
  }
}

// The frame over a small book, as the order book window shows it (a picture
// under docs/screenshots when VYX_SCREENSHOTS is set).
TEST_F(TurboOrderFrame, PictureOverABook) {
  const std::vector<Level> offers{{100.00, 5}, {100.10, 10}, {100.25, 40}};
  const std::vector<Level> bids{{99.90, 4}, {99.80, 6}, {99.50, 30}};
  fHost.Methods = 0x1000003;
  QWidget window;
  window.resize(520, 330);
  auto* layout = new QVBoxLayout(&window);  // owned by the window
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QFont font;
  font.setPointSize(12);
  // Not held in fFrame, as the layout and window own it. The window is a local, so it takes the
  // frame down before TearDown removes the settings and the host.
  auto* frame = new TfrTurboOrder(fHost, font, &window);  // owned by the window
  layout->addWidget(frame);
  auto* grid = new QTableWidget(int(offers.size() + bids.size()), 3, &window);  // owned by the window
  grid->setHorizontalHeaderLabels({S("(S) Lots"), S("Price"), S("(B) Lots")});
  int row = 0;
  // The offers are written worst first, which puts the best offer right above the best bid:
  // 100.25, 100.10, 100.00, then 99.90, 99.80, 99.50. The row number runs on into the loop for the
  // bids.
  for (auto it = offers.rbegin(); it != offers.rend(); ++it, ++row) {
    grid->setItem(row, 0, new QTableWidgetItem(QString::number(it->Qty)));
    grid->setItem(row, 1, new QTableWidgetItem(QString::number(it->Price, 'f', 2)));
  }
  for (const Level& l : bids) {
    grid->setItem(row, 1, new QTableWidgetItem(QString::number(l.Price, 'f', 2)));
    // The row advances here and not in the loop header, after both cells of the bid have been set.
    grid->setItem(row++, 2, new QTableWidgetItem(QString::number(l.Qty)));
  }
  layout->addWidget(grid);
  window.show();
  frame->SetContext(rtl::Ref<table::IVyxDisplayContext>(new SchemeContext));
  frame->SetSecurity(fRow);
  frame->UpdateQuotes(Book(offers, bids));
  frame->neOrderValue->setText(S("8"));
  // The quantity comes after the quotes, as in Frame(), so this last call recalculates the sides
  // for 8 lots before the picture is taken.
  frame->neOrderValueChange();
  EXPECT_FALSE(frame->SpreadBkg->isHidden());
  EXPECT_TRUE(frame->BuyButton->isEnabled());
  SaveScreenshot(&window, S("turbo_order.png"));
}

}  // namespace
}  // namespace edition::turbo_test
