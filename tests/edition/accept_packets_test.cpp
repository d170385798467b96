// The accept-packet dialogs on the simulated market's store without a
// connection: the counting arithmetic alone (the share of a quantity, the
// coupon text, the "or better" price), the partial acceptance of one
// security's quotes counted and saved alike (fractions, the total with the
// lots rounded off spread over the first rows, the cap), the refusals of
// out-of-range input, the filters, the trader list per kind of user, the
// firm without a special user, and the rows saved to a file read back by
// the edition's packet page as the packet would have them.
#include "edition/accept_packets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "controls/actions/context_action.h"
#include "controls/edit/file_dialogs.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/packet_frames_kv.h"
#include "elements/member_frames.h"
#include "elements/client_code_frame.h"
#include "elements/order_entry_kit.h"
#include "forms/task_dialog.h"
#include "marketdata/import/text_import.h"
#include "marketdata/import/trading_system_import.h"
#include "noted_import_dialogs.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/packet_kinds.h"
#include "transactions/transactions_test_kit.h"

namespace edition {
namespace accept_packets_test {
namespace {

// Follows the accepting of quotes from the bare arithmetic to the rows that end up in a packet or
// a file. The fixture builds a quotes table and a packet table in the session's store, and an
// action whose parameters say which quote column fills which packet column. Open then makes the
// dialog over chosen quotes, a test enters its input and calls the handlers itself, and the result
// is read from the dialog's counters and from the packet table. Both tables live as long as the
// fixture, so loops over several cases clear the packet first, while quotes pile up and are told
// apart by row id. ModalScript answers the message boxes that would otherwise wait for a user.
QString S(const char* Text) { return QString::fromUtf8(Text); }

TEST(AcceptPacketCounting, ShareOfAQuantityRoundsTowardZeroAndSaysWhenLotsAreCut) {
  struct Case {
    int64_t Quantity;
    double Coeff;
    int64_t Expect;
    bool Cut;
  };
  // In binary 100 x 0.29 comes out just below 29; plain truncation would give 28 and report a cut.
  // A real remainder does count: 7 / 3 gives 2 with lots cut, and 1 x 0.99 gives 0, also cut.
  const Case cases[] = {
      {100, 0.29, 29, false},  // the product's binary error is absorbed
      {3, 0.5, 1, true},         {4, 0.5, 2, false}, {10, 1.0, 10, false},
      {7, 1.0 / 3.0, 2, true},   {1, 0.99, 0, true}, {0, 0.5, 0, false},
      {12, 0.25, 3, false},
  };
  for (const Case& c : cases) {
    // Filled by the call through a reference; it tells whether a part of a lot was dropped.
    bool cut = false;
    EXPECT_EQ(PartialQuantity(c.Quantity, c.Coeff, cut), c.Expect) << c.Quantity << " x " << c.Coeff;
    EXPECT_EQ(cut, c.Cut) << c.Quantity << " x " << c.Coeff;
  }
}

TEST(AcceptPacketCounting, CouponTextsReadWithEitherPointAndOnePercentSign) {
  struct Case {
    const char* Text;
    bool Read;
    table::TFixed Value;
  };
  // A TFixed is its digits and the number of decimals, so {725, 2} is 7.25. Comma and point both
  // serve as the decimal sign, which is why "1,234.5" with one of each is refused. Blanks around
  // the number or the percent sign are allowed, a second percent sign is not.
  const Case cases[] = {
      {"7,25%", true, {725, 2}}, {" 7.5 ", true, {75, 1}}, {"7.00 % ", true, {700, 2}}, {"8", true, {8, 0}},
      {"", false, {}},          {"n/a", false, {}},      {"7,25%%", false, {}},      {"%", false, {}},
      {"1,234.5", false, {}},
  };
  for (const Case& c : cases) {
    table::TFixed value = table::TFixed::Zero();
    EXPECT_EQ(ReadCouponValue(S(c.Text), value), c.Read) << c.Text;
    // The value is compared only after a successful read; nothing is asked of it after a refusal.
    if (c.Read) {
      EXPECT_EQ(value, c.Value) << c.Text;
    }
  }
}

TEST(AcceptPacketCounting, OrBetterIsHigherForBuyRowsAndLowerForSellRows) {
  const table::TFixed typed{10050, 2};
  struct Case {
    char16_t Side;
    table::TFixed Price;
    bool Passes;
  };
  // The typed price is 100.50 and an equal price passes on either side. {1005, 1} is the same
  // price with one decimal, so the comparison must go by value and not by digits. A row with a
  // blank side does not pass even at the equal price.
  const Case cases[] = {{u'B', {10100, 2}, true}, {u'B', {10050, 2}, true},  {u'B', {10000, 2}, false},
                        {u'S', {10000, 2}, true}, {u'S', {1005, 1}, true},   {u'S', {10100, 2}, false},
                        {u' ', {10050, 2}, false}};
  for (const Case& c : cases) EXPECT_EQ(PriceIsAcceptable(QChar(c.Side), c.Price, typed), c.Passes) << char(c.Side);
}

// Stands in for the user choosing a file in the save dialog.
class ChosenFile : public controls::TZarelSaveDialog {
public:
  // FilterIndex counts from 1, like the packet file formats passed in by the test below.
  ChosenFile(QString Name, int FilterIndex) : fName(std::move(Name)), fFilterIndex(FilterIndex) {}

protected:
  // Takes the place of showing the dialog: it sets the name and the filter as a choice would,
  // moving the filter to a count from 0, and returns true for "accepted".
  bool Run(QWidget*) override {
    FileName = fName;
    SetZeroBasedFilterIndex(fFilterIndex - 1);
    return true;
  }

private:
  QString fName;
  int fFilterIndex;
};

using NotedDialogs = mdtest::NotedImportDialogs;

// Quotes of one security on the negotiated-deal board, accepted into a
// NEGDEAL packet of its own columns.
class RpsAcceptTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  // Registers the dialog classes first, because Open creates its dialog by class name. The packet
  // kind comes last: it is given the address of the action, whose parameters are complete by then.
  void SetUp() override {
    RegisterAcceptPacketDialogs();
    AddBoard("SMNG", 0x4);
    elementstest::AddStoreRow(Session.Table(S("TRDACC")), {{"TRDACCID", S("SIMTA0000001")}, {"FIRMID", QString()}});
    Quotes = Session.store->Tables()->Add(S("QUOTES"));
    table::TVyxTableColumnList* q = Quotes->Columns();
    q->Add(S("QUOTENO"), table::dtInt64);
    for (const char* name : {"STATUS", "FIRMID", "SECBOARD", "SECCODE", "BUYSELL", "SETTLECODE", "MATCHREF"})
      q->Add(S(name), table::dtAnsiString)->SetLength(12);
    q->Add(S("PRICE"), table::dtDouble);
    for (const char* name : {"QUANTITY", "BALANCE"}) q->Add(S(name), table::dtInt64);
    q->Add(S("VALUE"), table::dtDouble);
    Packet = Session.store->Tables()->Add(S("SYS_PKT_NEGDEAL"));
    table::TVyxTableColumnList* p = Packet->Columns();
    for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "CPFIRMID", "MATCHREF", "USERFIRMID",
                             "CLIENTCODE", "BROKERREF"})
      p->Add(S(name), table::dtAnsiString)->SetLength(12);
    p->Add(S("PRICE"), table::dtDouble);
    for (const char* name : {"QUANTITY", "ACCEPTEDQUOTENO", "ACCEPTEDORDERNO"}) p->Add(S(name), table::dtInt64);
    p->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    table::TVyxParams fields;
    // A value of the form "%NAME" stands for the column NAME of the quote being accepted, so these
    // four columns are carried over under their own names.
    for (const char* name : {"SECBOARD", "SECCODE", "PRICE", "MATCHREF"}) fields.Put(S(name), S("%") + S(name));
    fields.Put(S("BUYSELL"), S("%!BUYSELL"));
    // The firm that made the quote becomes the counterparty of the accepting row.
    fields.Put(S("CPFIRMID"), S("%FIRMID"));
    // The lots to accept come from what is left of the quote, its BALANCE, and not from its
    // QUANTITY.
    fields.Put(S("QUANTITY"), S("%BALANCE"));
    Action.setObjectName(S("NegdealAccept"));
    Action.SetParams(&fields);
    Kind = std::make_unique<transactions::TOrderPacket>(
        S("Negdeals"), S("NEGDEAL"), S("SYS_PKT_NEGDEAL"), nullptr, transactions::TIvraImporterClass(), &Action,
        &Action, nullptr, nullptr,
        S("ACCEPTEDQUOTENO,SECBOARD,SECCODE,BUYSELL,ACCOUNT,CPFIRMID,PRICE,QUANTITY,MATCHREF,USERFIRMID"),
        OrderPacketKVFrameClass());
  }

  // A quote of SIMA to buy; a null Price or Quantity leaves the cell empty.
  uint32_t AddQuote(int64_t No, const rtl::Variant& Quantity, const rtl::Variant& Price = 100.0,
                    const char* MatchRef = "7.00", const char* Side = "B", const char* Status = "O") {
    // QUANTITY and BALANCE get the same number, as for a quote of which nothing has been taken
    // yet. The row id returned is what the dialog takes as a deal; the quote number serves as data
    // only and may repeat between cases.
    return elementstest::AddStoreRow(Quotes, {{"QUOTENO", No},
                                              {"STATUS", S(Status)},
                                              {"FIRMID", S("MC0002000000")},
                                              {"SECBOARD", S("SMNG")},
                                              {"SECCODE", S("SIMA")},
                                              {"BUYSELL", S(Side)},
                                              {"SETTLECODE", S("T0")},
                                              {"MATCHREF", S(MatchRef)},
                                              {"PRICE", Price},
                                              {"QUANTITY", Quantity},
                                              {"BALANCE", Quantity}})
        ->RowID();
  }

  // Makes the dialog with no parent window and no connection, tells it the packet kind, the number
  // column, the mode and the deals, and then restores the parameters of the window it would have
  // been opened from. The account is chosen at once, so a test that finds OK held back is looking
  // at its own input and not at a missing account.
  std::unique_ptr<TdlgRpsAcceptPacket> Open(elements::TDealArray Deals, bool SingleSecurity = true) {
    // The cast relies on the class registered under this name being the accept dialog itself; the
    // factory returns a more general type. The unique_ptr frees the dialog at the end of the test
    // or of the loop pass.
    std::unique_ptr<TdlgRpsAcceptPacket> dialog(static_cast<TdlgRpsAcceptPacket*>(transactions::CreateHBDialog(
        S(TdlgRpsAcceptPacket::kClassName), nullptr, nullptr, Session.store.get(), nullptr, transactions::dmEnter)));
    dialog->SetOrderPacket(Kind.get());
    dialog->SetRecNoColumnName(S("QUOTENO"));
    dialog->SetSingleSecMode(SingleSecurity);
    dialog->SetDeals(std::move(Deals));
    table::TVyxParams shown;
    // Names the table that the row ids in Deals belong to.
    shown.Put(S("$TableId"), S("QUOTES"));
    shown.Put(S("$TableName"), S("Quotes"));
    dialog->RestoreParams(&shown);
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    // Reading the key back shows here, at its cause, if the account was not taken.
    EXPECT_EQ(dialog->frmTrdAcc->lcTrdAcc->KeyValue().ToString(), S("SIMTA0000001"));
    return dialog;
  }

  // The partial quantity asked: its type and every input of the types.
  static void EnterPartial(TdlgRpsAcceptPacket& Dialog, TPartialQtyType Type, int64_t Numerator,
                           int64_t Denominator, double Fraction, int64_t Total) {
    // In Qt setChecked does not emit clicked, so the click handler is called by hand. The inputs
    // of all types are filled whatever Type is, which lets a case show that only those of the
    // chosen type count. Counting is left to the caller.
    Dialog.BySpecifiedQty->setChecked(true);
    Dialog.BySpecifiedQtyClick();
    Dialog.PartialQtyType->setCurrentIndex(Type);
    Dialog.QtyNumerator->SetAsInteger(Numerator);
    Dialog.QtyDenominator->SetAsInteger(Denominator);
    Dialog.QtyFraction->SetAsFloat(Fraction);
    Dialog.QtyTotalNeeded->SetAsInteger(Total);
  }

  // The short form for a total number of lots; unlike EnterPartial it also recounts, so the
  // counters can be read straight after it.
  static void ChooseTotal(TdlgRpsAcceptPacket& Dialog, int64_t Total) {
    Dialog.BySpecifiedQty->setChecked(true);
    Dialog.BySpecifiedQtyClick();
    Dialog.PartialQtyType->setCurrentIndex(qtTotalQuantity);
    Dialog.QtyTotalNeeded->SetAsInteger(Total);
    Dialog.UpdateCounterQuantity();
  }

  // Lists the lots of the packet's rows in table order, so a comparison checks both amounts and
  // order.
  QList<int64_t> PacketQuantities() const {
    QList<int64_t> quantities;
    for (int i = 0; i < Packet->Records()->Count(); ++i)
      quantities << Packet->Records()->GetRecord(i)->GetDataN(S("QUANTITY")).ToInt64();
    return quantities;
  }

  table::TVyxTable* Quotes = nullptr;
  table::TVyxTable* Packet = nullptr;
  // Declared before Kind, which is given its address, and so destroyed after it.
  controls::TVyxSimpleAction Action;
  std::unique_ptr<transactions::TOrderPacket> Kind;
};

// Three quotes of 3, 3 and 4 lots: each way of asking for part of them, as
// counted and as saved into the packet.
TEST_F(RpsAcceptTest, PartialQuantitiesAreCountedAndSavedAlike) {
  struct Case {
    const char* Name;
    TPartialQtyType Type;
    int64_t Numerator, Denominator;
    double Fraction;
    int64_t Total;
    // The lots expected for each quote in turn, with 0 for a quote that gets none; their sum is
    // the expected target quantity.
    QList<int64_t> Rows;
    int Orders;
  };
  // Fractions cut each row by itself and lose the rest: a half of 3, 3 and 4 gives 1, 1 and 2,
  // four lots and not five. A total must be met exactly. Five of ten is again a half, 4 lots after
  // rounding, and the missing one goes to the first row that was cut: 2, 1, 2. Seven of ten gives
  // 2.1, 2.1 and 2.8, cut to 2, 2, 2, and the one left makes 3, 2, 2.
  const Case cases[] = {
      {"whole quantities", qtNone, 0, 0, 0, 0, {3, 3, 4}, 3},
      {"1/1 leaves them", qtSimpleFraction, 1, 1, 0, 0, {3, 3, 4}, 3},
      {"1.0 leaves them", qtDecimalFraction, 0, 0, 1.0, 0, {3, 3, 4}, 3},
      {"a half rounds toward zero", qtSimpleFraction, 1, 2, 0, 0, {1, 1, 2}, 3},
      {"a third leaves a row empty", qtDecimalFraction, 0, 0, 0.3, 0, {0, 0, 1}, 1},
      {"five lots: the first rounded row gets the lot left", qtTotalQuantity, 0, 0, 0, 5, {2, 1, 2}, 3},
      {"seven lots: the first of three rounded rows gets the lot left", qtTotalQuantity, 0, 0, 0, 7, {3, 2, 2}, 3},
      {"all ten lots", qtTotalQuantity, 0, 0, 0, 10, {3, 3, 4}, 3},
  };
  for (const Case& c : cases) {
    Packet->Records()->Clear();
    auto dialog = Open({AddQuote(1, int64_t(3)), AddQuote(2, int64_t(3)), AddQuote(3, int64_t(4))});
    EXPECT_EQ(dialog->SelectedQuantity(), 10) << c.Name;
    // The first case never touches the partial inputs and so shows the dialog as it opens.
    if (c.Type != qtNone) EnterPartial(*dialog, c.Type, c.Numerator, c.Denominator, c.Fraction, c.Total);
    dialog->UpdateCounterQuantity();
    int64_t sum = 0;
    for (int64_t q : c.Rows) sum += q;
    EXPECT_EQ(dialog->TargetQuantity(), sum) << c.Name;
    EXPECT_EQ(dialog->CounterOrders(), c.Orders) << c.Name;
    EXPECT_TRUE(dialog->InputAccepted()) << c.Name;
    // Provides answers for a question and for the messages after it. Which of them appear is not
    // checked here, only what is saved.
    txtest::ModalScript script{forms::mrYes, forms::mrClose, forms::mrClose};
    dialog->OkClick();
    // A quote that gets no lots makes no packet row: 0, 0, 1 is saved as a single row of 1.
    QList<int64_t> expected;
    for (int64_t q : c.Rows)
      if (q > 0) expected << q;
    EXPECT_EQ(PacketQuantities(), expected) << c.Name;
  }
}

TEST_F(RpsAcceptTest, TheCounterSaysHowManyOrdersAndLots) {
  auto dialog = Open({AddQuote(1, int64_t(3)), AddQuote(2, int64_t(3)), AddQuote(3, int64_t(4))});
  ChooseTotal(*dialog, 5);
  // The text counts after the lot left over has been given out, so it says 5 and not the 4 that
  // rounding alone would leave.
  EXPECT_EQ(dialog->CounterQty->text(), S("3 orders to create, number of lots: 5"));
  // The hint goes on naming the lots selected, whatever part of them is asked for.
  EXPECT_TRUE(dialog->HintMessage->text().endsWith(S(", number of lots: 10."))) << dialog->HintMessage->text().toStdString();
  EXPECT_DOUBLE_EQ(dialog->QtyCoeff(), 0.5);
}

// More than the filter lets through but not more than selected: every row
// keeps its own quantity, and the counter shows fewer lots than asked.
TEST_F(RpsAcceptTest, ATotalAboveTheFilteredLotsIsCappedAtEveryRowsOwnQuantity) {
  // With the coupon limit of 8 set below, the quote at 9.00 drops out and 3 + 4 = 7 of the 10
  // selected lots remain.
  auto dialog = Open({AddQuote(1, int64_t(3), 100.0, "7.00"), AddQuote(2, int64_t(3), 100.0, "9.00"),
                      AddQuote(3, int64_t(4), 100.0, "7.00")});
  dialog->AcceptedCoupon->setChecked(true);
  dialog->CouponValue->SetAsFloat(8.0);
  // The handlers are called directly, in place of a user typing the limit and clicking the box.
  dialog->CouponValueChange();
  dialog->AcceptedCouponClick();
  EXPECT_EQ(dialog->FilteredQuantity(), 7);
  // Nine is within the ten selected lots and so is not refused, but 9 / 7 is above 1. The share
  // stops at 1.0, which leaves two orders with 7 lots.
  ChooseTotal(*dialog, 9);
  EXPECT_DOUBLE_EQ(dialog->QtyCoeff(), 1.0);
  EXPECT_EQ(dialog->TargetQuantity(), 7);
  EXPECT_EQ(dialog->CounterOrders(), 2);
}

TEST_F(RpsAcceptTest, OutOfRangeInputIsRefusedAtOkWithItsMessage) {
  struct Case {
    TPartialQtyType Type;
    int64_t Numerator, Denominator;
    double Fraction;
    int64_t Total;
    const char* Told;
  };
  // Each value is just past its own limit: 3/2 and 1.5 exceed the whole, and 11 exceeds the 10
  // lots selected.
  const Case cases[] = {
      {qtSimpleFraction, 3, 2, 0, 0, "Numerator must be less or equal to denominator"},
      {qtDecimalFraction, 0, 0, 1.5, 0, "Decimal fraction must be less or equal to 1"},
      {qtTotalQuantity, 0, 0, 0, 11, "Counter order total quantity must be less or equal to selected one"},
  };
  for (const Case& c : cases) {
    Packet->Records()->Clear();
    auto dialog = Open({AddQuote(1, int64_t(3)), AddQuote(2, int64_t(3)), AddQuote(3, int64_t(4))});
    EnterPartial(*dialog, c.Type, c.Numerator, c.Denominator, c.Fraction, c.Total);
    dialog->UpdateCounterQuantity();
    // The counter already shows nothing to create before OK is pressed.
    EXPECT_EQ(dialog->TargetQuantity(), 0) << c.Told;
    txtest::ModalScript script{forms::mrClose};
    dialog->OkClick();
    // An ASSERT, because the lines below read the first dialog shown.
    ASSERT_EQ(script.Shown.size(), 1u) << c.Told;
    EXPECT_EQ(script.Shown[0].Text, S(c.Told));
    EXPECT_EQ(script.Shown[0].Buttons, QList<int>{forms::mrClose});
    EXPECT_EQ(Packet->Records()->Count(), 0) << c.Told;
    // No modal result means that the dialog stays open with its input, for the user to correct.
    EXPECT_EQ(dialog->ModalResult(), forms::mrNone) << c.Told;
  }
}

// Incomplete input is judged by InputAccepted alone, without pressing OK, so no message box is
// expected. This is the difference from values that are complete but out of range, which are
// refused with a message.
TEST_F(RpsAcceptTest, ZeroOrEmptyInputsHoldOkBack) {
  struct Case {
    const char* Name;
    // Makes the input of the case on a freshly opened dialog, so no case sees what another one
    // entered.
    std::function<void(TdlgRpsAcceptPacket&)> Enter;
    bool Accepted;
  };
  const Case cases[] = {
      {"whole quantities", [](TdlgRpsAcceptPacket&) {}, true},
      {"no partial type chosen",
       [](TdlgRpsAcceptPacket& D) {
         D.BySpecifiedQty->setChecked(true);
         D.BySpecifiedQtyClick();
       },
       false},
      {"a numerator of 0",
       [](TdlgRpsAcceptPacket& D) {
         D.BySpecifiedQty->setChecked(true);
         D.PartialQtyType->setCurrentIndex(qtSimpleFraction);
         D.QtyNumerator->SetAsInteger(0);
       },
       false},
      {"a price of 0 by price",
       [](TdlgRpsAcceptPacket& D) {
         D.BySpecifiedPrice->setChecked(true);
         D.BySpecifiedPriceClick();
         D.Price->SetAsFloat(0);
       },
       false},
      {"a price by price",
       [](TdlgRpsAcceptPacket& D) {
         D.BySpecifiedPrice->setChecked(true);
         D.BySpecifiedPriceClick();
         D.Price->SetAsFloat(99.5);
       },
       true},
      {"the coupon filter without a limit",
       [](TdlgRpsAcceptPacket& D) {
         // Turning the filter on without entering a limit leaves the input incomplete.
         D.AcceptedCoupon->setChecked(true);
         D.AcceptedCouponClick();
       },
       false},
  };
  for (const Case& c : cases) {
    auto dialog = Open({AddQuote(1, int64_t(3)), AddQuote(2, int64_t(4))});
    c.Enter(*dialog);
    EXPECT_EQ(dialog->InputAccepted(), c.Accepted) << c.Name;
  }
}

TEST_F(RpsAcceptTest, TheCouponFilterReadsMatchRefsAndDropsTheUnreadable) {
  struct Case {
    const char* MatchRef;
    bool Passes;
  };
  // The limit set below is 7.25 and includes itself: "7,25%" passes and "7.26" does not. An empty
  // or unreadable reference counts as not passing.
  const Case cases[] = {{"7,25%", true}, {"7.00", true}, {"7.26", false}, {"", false}, {"abc", false}, {" 7.2 % ", true}};
  elements::TDealArray deals;
  int64_t no = 1;
  // Each quote has a single lot, so the filtered quantity at the end is simply the number of
  // quotes that pass, three.
  for (const Case& c : cases) deals.push_back(AddQuote(no++, int64_t(1), 100.0, c.MatchRef));
  auto dialog = Open(deals);
  dialog->AcceptedCoupon->setChecked(true);
  dialog->CouponValue->SetAsFloat(7.25);
  dialog->CouponValueChange();
  dialog->AcceptedCouponClick();
  // The limit typed as a floating-point number is kept as a fixed one, which makes the comparison
  // with 7.25 exact.
  EXPECT_EQ(dialog->CouponLimit(), (table::TFixed{725, 2}));
  // deals and cases were filled in the same order, so one index serves both.
  for (size_t i = 0; i < deals.size(); ++i)
    EXPECT_EQ(dialog->AcceptRecord(Quotes->Records()->FindRowID(deals[i])), cases[i].Passes) << cases[i].MatchRef;
  EXPECT_EQ(dialog->FilteredQuantity(), 3);
}

TEST_F(RpsAcceptTest, ByPriceTakesOnlyBetterRowsAndPricesTheRowsWithoutOne) {
  // Quotes to buy: the user sells, so a higher price is better.
  const elements::TDealArray deals = {AddQuote(1, int64_t(2), 101.0), AddQuote(2, int64_t(3), 99.0),
                                      AddQuote(3, int64_t(4), rtl::Variant::Null())};
  auto dialog = Open(deals);
  // A row without a price forces the typed price.
  EXPECT_TRUE(dialog->PriceHasNulls());
  // Taking each order's own price is impossible when one of them has none, so that choice is
  // closed and the specified price is already selected.
  EXPECT_FALSE(dialog->ByOrderPrice->isEnabled());
  EXPECT_TRUE(dialog->BySpecifiedPrice->isChecked());
  EXPECT_TRUE(dialog->CpPriceWarning->isVisibleTo(dialog.get()));
  // At 100 the quote at 101 passes and the one at 99 does not. The quote without a price passes as
  // well, which makes 2 + 4 = 6 lots.
  dialog->Price->SetAsFloat(100.0);
  dialog->PriceChange();
  // Called by hand after the price change, so the test need not wait for the timer to tick.
  dialog->TimerTimer();
  EXPECT_EQ(dialog->FilteredQuantity(), 6);
  EXPECT_EQ(dialog->TargetQuantity(), 6);
  txtest::ModalScript script{forms::mrClose};
  dialog->OkClick();
  ASSERT_EQ(Packet->Records()->Count(), 2);
  QStringList rows;
  for (int i = 0; i < Packet->Records()->Count(); ++i) {
    table::TVyxRecord* row = Packet->Records()->GetRecord(i);
    rows << rtl::VarToStr(row->GetDataN(S("ACCEPTEDQUOTENO"))) + u':' + rtl::VarToStr(row->GetDataN(S("PRICE")));
  }
  // A better quote keeps its own price, 101; the typed price goes only into the row that had none.
  EXPECT_EQ(rows, QStringList({S("1:101"), S("3:100")}));
}

TEST_F(RpsAcceptTest, PartialAcceptanceIsOfferedOnlyForOneSecuritysQuotes) {
  // All these quotes are of the same security, so it is the mode passed to Open that closes the
  // two choices and not a look at the rows.
  auto several = Open({AddQuote(1, int64_t(3)), AddQuote(2, int64_t(4))}, false);
  EXPECT_FALSE(several->BySpecifiedQty->isEnabled());
  EXPECT_FALSE(several->BySpecifiedPrice->isEnabled());
  auto one = Open({AddQuote(3, int64_t(3))}, true);
  EXPECT_TRUE(one->BySpecifiedQty->isEnabled());
  EXPECT_TRUE(one->BySpecifiedPrice->isEnabled());
}

// The firm filter names a firm; the administrator chooses among its users,
// anybody else is himself.
class AcceptTraderTest : public RpsAcceptTest {
protected:
  // Extends the base fixture's tables with two firms and three users: U1 and U2 belong to the
  // first firm, U3 to the second. The filter names the first firm.
  void SetUp() override {
    RpsAcceptTest::SetUp();
    for (const char* firm : {"MC0001000000", "MC0002000000"})
      elementstest::AddStoreRow(Session.Table(S("FIRMS")), {{"FIRMID", S(firm)}, {"FIRMNAME", S(firm)}});
    for (auto [id, firm] : {std::pair{"U1", "MC0001000000"}, {"U2", "MC0001000000"}, {"U3", "MC0002000000"}})
      elementstest::AddStoreRow(Session.Table(S("USERS")), {{"USERID", S(id)},
                                                            {"USERNAME", S(id)},
                                                            {"FIRMID", S(firm)},
                                                            {"STATUS", S("A")},
                                                            {"USERTYPE", int64_t(4)}});
    Junction.SetStore(Session.store.get());
    Filter.Put(S("FIRMID"), S("MC0001000000"));
  }
  // Switches the parameter and the host's pointer to it together. A null pointer stands for no
  // firm chosen. Find can rely on the parameter being there, because SetUp puts it.
  void FilterOn(bool On) {
    table::TVyxParam* firm = Filter.Find(S("FIRMID"));
    firm->SetEnabled(On);
    Host.fFirmFilter = On ? firm : nullptr;
  }

  elements::TUserFirmJunction Junction;
  table::TVyxParams Filter;
};

TEST_F(AcceptTraderTest, TheTraderListAndTheUserSentFollowTheKindOfUser) {
  struct Case {
    const char* Name;
    bool Administrator;
    bool Filter;
    int Listed;
    bool Enabled;
    const char* Sent;  // USERFIRMID of the row, "" when none
  };
  // For an administrator the list follows the filter: two users of the chosen firm, or all three
  // without one. With a firm chosen its first user, U1, is taken at once, for a trader too,
  // although the trader's list is empty and closed. Without a firm nobody is taken.
  const Case cases[] = {
      {"administrator, firm chosen", true, true, 2, true, "U1"},
      {"administrator, every firm", true, false, 3, true, ""},
      // Offline the trader's own identifier is unknown: nobody is listed.
      {"trader, firm chosen", false, true, 0, false, "U1"},
      {"trader alone", false, false, 0, false, ""},
  };
  for (const Case& c : cases) {
    Host.fAdministrator = c.Administrator;
    FilterOn(c.Filter);
    Packet->Records()->Clear();
    auto dialog = Open({AddQuote(c.Name[0] + Packet->Records()->Count(), int64_t(2))});
    ASSERT_NE(dialog->Traders(), nullptr) << c.Name;
    EXPECT_EQ(dialog->Traders()->Records()->Count(), c.Listed) << c.Name;
    EXPECT_EQ(dialog->lcTrader->isEnabled(), c.Enabled) << c.Name;
    EXPECT_EQ(dialog->lcTrader->DropDownCount(), 8) << c.Name;
    EXPECT_EQ(dialog->UserID(), S(c.Filter ? "U1" : "")) << c.Name;
    if (c.Administrator && !c.Filter) {
      // No trader chosen yet: OK waits for one.
      EXPECT_FALSE(dialog->InputAccepted()) << c.Name;
      // U3 is of the other firm, so finding it in the packet row shows that the user's own choice
      // was sent and not a default.
      dialog->lcTrader->SetKeyValue(S("U3"));
    }
    // A trader passes here even with no user known; only the administrator has to choose one.
    EXPECT_TRUE(dialog->InputAccepted()) << c.Name;
    txtest::ModalScript script{forms::mrClose};
    dialog->OkClick();
    ASSERT_EQ(Packet->Records()->Count(), 1) << c.Name;
    const QString sent = rtl::VarToStr(Packet->Records()->GetRecord(0)->GetDataN(S("USERFIRMID")));
    EXPECT_EQ(sent, S(c.Administrator && !c.Filter ? "U3" : c.Sent)) << c.Name;
  }
}

TEST_F(AcceptTraderTest, AFirmWithoutASpecialUserIsRefusedBeforeTheDialogOpens) {
  // This firm has no row among the firms and no user. It is set before the dialog is opened, which
  // reads the filter.
  Filter.Find(S("FIRMID"))->SetValue(S("MC0009000000"));
  FilterOn(true);
  auto dialog = Open({AddQuote(1, int64_t(2))});
  txtest::ModalScript script{forms::mrClose};
  // ShowModal gives Cancel after a single information message, without the dialog waiting for
  // input.
  EXPECT_EQ(dialog->ShowModal(), forms::mrCancel);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Negdeal can not be accepted"));
  EXPECT_EQ(script.Shown[0].Kind, int(forms::mtInformation));
  // Closing asked for the dialog to be freed later; freeing it now is the same.
}

// What "Save to File..." writes the packet page of the kind reads back as
// the rows "Save to Packet" makes, for an administrator and for a trader.
TEST_F(AcceptTraderTest, AFileOfAcceptingRowsLoadsBackAsThePacketsRows) {
  for (bool administrator : {true, false}) {
  Host.fAdministrator = administrator;
  FilterOn(true);
  QTemporaryDir folder;
  // The quotes of the first pass stay in the table, so the second pass gets other numbers: 21 to
  // 23 for the administrator, then 11 to 13 for the trader.
  const elements::TDealArray deals = {AddQuote(11 + 10 * administrator, int64_t(3)),
                                      AddQuote(12 + 10 * administrator, int64_t(3)),
                                      AddQuote(13 + 10 * administrator, int64_t(4))};
  // Turns each packet row into one text, its cells in the order of the kind's columns, and sorts
  // the texts. Two packets are then equal if they hold the same rows, whatever their order in the
  // table.
  auto rowsOfPacket = [this] {
    QStringList rows;
    for (int i = 0; i < Packet->Records()->Count(); ++i) {
      table::TVyxRecord* row = Packet->Records()->GetRecord(i);
      QStringList cells;
      for (const QString& column : Kind->Columns()) cells << rtl::VarToStr(row->GetDataN(column));
      rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
  };
  {
    Packet->Records()->Clear();
    auto dialog = Open(deals);
    // Five of ten lots makes the rows 2, 1 and 2, so the file must carry the lot given out after
    // rounding and not only the plain shares.
    ChooseTotal(*dialog, 5);
    txtest::ModalScript script{forms::mrClose};
    dialog->OkClick();
  }
  const QStringList packed = rowsOfPacket();
  ASSERT_EQ(packed.size(), 3);
  // USERFIRMID is the last of the kind's columns, so the text of a row ends with the user it is
  // sent under.
  EXPECT_TRUE(packed.first().endsWith(S("|U1"))) << packed.first().toStdString();
  // Both formats must lead to the same rows. The number also names the file, which keeps the two
  // apart in the folder.
  for (int filter : {transactions::pffCsv, transactions::pffTab}) {
    Packet->Records()->Clear();
    const QString name = folder.filePath(QString::number(filter) + S(".txt"));
    auto dialog = Open(deals);
    ChooseTotal(*dialog, 5);
    // Replaces the dialog's own save dialog, which then owns this one. The filter chosen in it
    // decides the format written, and the same number is given to LoadPacket for reading.
    dialog->SaveDialog.reset(new ChosenFile(name, filter));
    txtest::ModalScript script{forms::mrClose};
    dialog->SaveToFileClick();
    // Saving to a file must leave the packet empty; otherwise the rows compared below might not
    // come from the file.
    ASSERT_EQ(Packet->Records()->Count(), 0) << filter;
    // A separate page on the same packet table and columns, made without the dialog, so the file
    // is all that passes from one to the other.
    TfrmOrderPacketKV page(nullptr, nullptr, S("NEGDEAL"), transactions::TIvraImporterClass());
    page.SetupGrid(Packet);
    page.SetupColumns(Kind->Columns());
    // Collects whatever the import would tell the user; a clean load tells nothing.
    NotedDialogs told;
    page.LoadPacket(name, filter, &told);
    EXPECT_TRUE(told.Texts.isEmpty()) << told.Texts.join(u'|').toStdString();
    EXPECT_EQ(rowsOfPacket(), packed) << filter << " " << administrator;
  }
  Packet->Records()->Clear();
  }
}

}  // namespace
}  // namespace accept_packets_test
}  // namespace edition
