// Storing own orders into a packet: when the balance may be stored instead
// of the quantity, what an iceberg and a REPO order store in each mode, which
// orders without a quantity are still stored, the choice remembered across
// dialogs; and the client-code page's empty codes and the split of a
// combined broker reference on import.
#include "elements/orders_to_packet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>

#include "controls/actions/context_action.h"
#include "elements/accept_packet_kit.h"
#include "elements/order_entry_kit.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/import/trading_system_import.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/packet_kinds.h"
#include "transactions/transactions_test_kit.h"

namespace orders_to_packet_test {

using namespace elements;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The rules are tested here without a session or a dialog, on a bare store holding an orders table
// and a packet table. Order adds a row, and a rules object built with a method mask and market set
// is asked about it.
class StoreOrdersTest : public ::testing::Test {
protected:
  StoreOrdersTest() : fStore(new table::TVyxStore(S("HB"))) {
    fOrders = fStore->Tables()->Add(S("ORDERS"));
    // The order in which the columns are added here fixes the order of the values that Order
    // passes to Insert. Moving or adding a column means changing both places.
    for (const char* name : {"QUANTITY", "HIDDEN", "BALANCE"}) fOrders->Columns()->Add(S(name), table::dtInt64);
    for (const char* name : {"STATUS", "REPOFLAG", "VALUEENTRYTYPE", "NEGDEALENTRY"})
      fOrders->Columns()->Add(S(name), table::dtAnsiString)->SetLength(1);
    fOrders->Columns()->Add(S("REPOVALUEBALANCE"), table::dtDouble);
    fPacket = fStore->Tables()->Add(S("SYS_PKT_ORDER"));
    fPacket->Columns()->Add(S("QUANTITY"), table::dtInt64);
  }

  // QUANTITY, HIDDEN, BALANCE, STATUS, REPOFLAG, VALUEENTRYTYPE, NEGDEALENTRY.
  table::TVyxRecord* Order(int64_t Quantity, rtl::Variant Hidden, int64_t Balance, const char* Status = "O",
                           const char* Repo = "", const char* ValueEntry = "", const char* NegDeal = "",
                           double RepoValue = 0) {
    // An empty string becomes Null, so an argument left at its default gives a field without a
    // value rather than one holding empty text.
    auto text = [](const char* Value) { return *Value ? rtl::Variant(S(Value)) : rtl::Variant::Null(); };
    return fOrders->Insert({Quantity, Hidden, Balance, text(Status), text(Repo), text(ValueEntry), text(NegDeal),
                            RepoValue});
  }

  std::unique_ptr<table::TVyxStore> fStore;
  table::TVyxTable* fOrders;
  table::TVyxTable* fPacket;
};

TEST_F(StoreOrdersTest, BalanceMayBeStoredOnlyWhereTheBoardLetsItDifferFromTheQuantity) {
  using table::mktCommodity;
  using table::mktEquities;
  using table::mktFO;
  struct Case {
    table::TVyxMarketTypes Markets;
    uint32_t Methods;
    bool Usable;
  };
  // On the equities market 0x4, 0x400 or 0x2000000 alone rules the balance out, while 0x8000000
  // beside 0x4 allows it again. On the mktFO and mktCommodity markets the masks 0x4 and 0x400 do
  // not stand in the way.
  const Case cases[] = {
      {{mktEquities}, 0, true},
      {{mktEquities}, 0x4, false},
      {{mktEquities}, 0x400, false},
      {{mktEquities}, 0x2000000, false},
      {{mktEquities}, 0x4 | 0x8000000, true},
      {{mktEquities}, 0x8 | 0x100000, true},
      {{mktFO}, 0x4, true},
      {{mktCommodity}, 0x400, true},
  };
  for (const Case& c : cases) {
    TStoreOrdersRules rules(fOrders, c.Methods, c.Markets);
    // The mask is printed in hexadecimal on failure, so that it can be matched with its row in the
    // table above.
    EXPECT_EQ(rules.CanUseBalance(fPacket), c.Usable) << std::hex << c.Methods;
  }
  // The packet must take the initial quantity, and the orders must have a balance.
  table::TVyxTable* bare = fStore->Tables()->Add(S("SYS_PKT_OTHER"));
  // This packet has no QUANTITY column to take the value. The mask is 0, so no method bit can be
  // the cause of the refusal.
  bare->Columns()->Add(S("PRICE"), table::dtDouble);
  EXPECT_FALSE(TStoreOrdersRules(fOrders, 0, {mktFO}).CanUseBalance(bare));
  table::TVyxTable* noBalance = fStore->Tables()->Add(S("QUOTES"));
  // QUANTITY is needed here because the constructor throws without it; the missing BALANCE column
  // is then what makes the answer false.
  noBalance->Columns()->Add(S("QUANTITY"), table::dtInt64);
  EXPECT_FALSE(TStoreOrdersRules(noBalance, 0, {mktFO}).CanUseBalance(fPacket));
}

TEST_F(StoreOrdersTest, AnOrdersTableWithoutAQuantityIsRefused) {
  table::TVyxTable* odd = fStore->Tables()->Add(S("ODD"));
  odd->Columns()->Add(S("PRICE"), table::dtDouble);
  // The check is made in the constructor, so a rules object cannot exist over an orders table that
  // lacks QUANTITY.
  EXPECT_THROW(TStoreOrdersRules(odd, 0, {}), rtl::Exception);
}

// RecordNumber gives the quantity to store and GatherParams adds what goes with it. The two must
// agree, or the packet's order would show one size and hide another.
TEST_F(StoreOrdersTest, IcebergAndRepoOrdersStoreWhatTheModeSays) {
  struct Case {
    const char* Name;
    TQuantityMode Mode;
    uint32_t Methods;
    int64_t Quantity, Hidden, Balance;
    int64_t Stored;
    const char* StoredHidden;  // nullptr: not set
  };
  // With 30 shown and 70 hidden, a balance of 100 still covers the shown part, so 30 is stored
  // with 70 hidden. A balance of 20 is less than the shown 30, so 20 is stored and HIDDEN is left
  // out. In quantity mode the mask 0x100000 makes the stored quantity the sum, 30 + 70 = 100, and
  // HIDDEN stays 70.
  const Case cases[] = {
      {"balance above the shown part", qmBalance, 0, 30, 70, 100, 30, "70"},
      {"balance below the shown part", qmBalance, 0, 30, 70, 20, 20, nullptr},
      {"quantity", qmQuantity, 0, 30, 70, 100, 30, "70"},
      {"quantity with the hidden part", qmQuantity, 0x100000, 30, 70, 100, 100, "70"},
  };
  for (const Case& c : cases) {
    TStoreOrdersRules rules(fOrders, c.Methods, {table::mktEquities});
    rules.SetMode(c.Mode);
    table::TVyxRecord* order = Order(c.Quantity, c.Hidden, c.Balance);
    EXPECT_EQ(rules.RecordNumber(order), c.Stored) << c.Name;
    // The parameters start empty, so a HIDDEN found afterwards was added by GatherParams itself.
    table::TVyxParams params;
    rules.GatherParams(order, &params);
    table::TVyxParam* hidden = params.Find(S("HIDDEN"));
    if (c.StoredHidden) {
      ASSERT_NE(hidden, nullptr) << c.Name;
      EXPECT_EQ(hidden->Value().ToString(), S(c.StoredHidden)) << c.Name;
    } else {
      EXPECT_EQ(hidden, nullptr) << c.Name;
    }
  }
  // A REPO order keeps its value balance only when the balance is stored,
  // and only where the transaction has an order value.
  table::TVyxRecord* repo = Order(10, rtl::Variant::Null(), 4, "O", "R", "", "", 1234.5);
  // ORDERVALUE is preset to 99 to stand for a transaction that has an order value. Balance mode
  // replaces it with the order's 1234.5, and quantity mode leaves the 99.
  for (TQuantityMode mode : {qmBalance, qmQuantity}) {
    TStoreOrdersRules rules(fOrders, 0, {table::mktEquities});
    rules.SetMode(mode);
    table::TVyxParams params;
    params.Put(S("ORDERVALUE"), 99.0);
    rules.GatherParams(repo, &params);
    EXPECT_DOUBLE_EQ(params.Get(S("ORDERVALUE")).ToDouble(), mode == qmBalance ? 1234.5 : 99.0) << int(mode);
    // With no ORDERVALUE beforehand none may appear in either mode: unlike HIDDEN, it is replaced
    // but not added.
    table::TVyxParams without;
    rules.GatherParams(repo, &without);
    EXPECT_EQ(without.Find(S("ORDERVALUE")), nullptr);
  }
}

TEST_F(StoreOrdersTest, OrdersWithoutAQuantityAreStoredOnlyWhereOneOfTheExceptionsHolds) {
  struct Case {
    const char* Name;
    const char* Status;
    const char* ValueEntry;
    const char* NegDeal;
    uint32_t Methods;
    bool BaseAllows, SecurityIsC;
    bool Kept;
  };
  // Each exception is tried alone against the plain order, which is dropped. Instrument C and the
  // mask 0x8 count only together, so each is also tried without the other and must then fail.
  const Case cases[] = {
      {"plain", "O", "", "", 0, false, false, false},
      {"the base allows", "O", "", "", 0, true, false, true},
      {"status T", "T", "", "", 0, false, false, true},
      {"entered by value", "O", "V", "", 0, false, false, true},
      {"board keeps empty orders", "O", "", "", 0x2000000, false, false, true},
      {"instrument C on a board with 0x8", "O", "", "", 0x8, false, true, true},
      {"instrument C without 0x8", "O", "", "", 0, false, true, false},
      {"0x8 on another instrument", "O", "", "", 0x8, false, false, false},
      {"negotiated deal by value", "O", "", "V", 0, false, false, true},
  };
  for (const Case& c : cases) {
    TStoreOrdersRules rules(fOrders, c.Methods, {table::mktEquities});
    // Quantity and balance are both zero and the hidden part is Null, so nothing about the order's
    // size can be the reason for keeping it.
    table::TVyxRecord* order = Order(0, rtl::Variant::Null(), 0, c.Status, "", c.ValueEntry, c.NegDeal);
    EXPECT_EQ(rules.KeepsEmptyOrder(order, c.BaseAllows, c.SecurityIsC), c.Kept) << c.Name;
  }
}

TEST(StoreOrdersChoice, IsRememberedAcrossDialogsUnlessOneClosesWithoutAccepting) {
  // The choice is static, so the test sets a known start and puts it back at the end for the tests
  // that follow.
  TStoreOrdersRules::SetRememberedBalance(false);
  struct Step {
    bool Checked, Enabled;
    int Result;
    bool Remembered;
  };
  // The steps are one sequence, not separate cases: each starts from the value the last one left,
  // so their order matters. After mrOk stores true, the closings with mrNone, mrCancel, mrAbort
  // and mrNo leave it, as does mrOk with a disabled box. The last step shows that mrClose counts
  // as accepting, and its unticked box sets false.
  const Step steps[] = {
      {true, true, forms::mrOk, true},       // the first dialog stores balances
      {false, true, forms::mrNone, true},    // the next ones are closed unaccepted
      {false, true, forms::mrCancel, true},  {false, true, forms::mrAbort, true},
      {false, true, forms::mrNo, true},      {false, false, forms::mrOk, true},  // the box was disabled
      {false, true, forms::mrClose, false},
  };
  for (const Step& s : steps) {
    TStoreOrdersRules::RememberOnClose(s.Checked, s.Enabled, s.Result);
    EXPECT_EQ(TStoreOrdersRules::RememberedBalance(), s.Remembered) << s.Result;
  }
  TStoreOrdersRules::SetRememberedBalance(false);
}

TEST(ClientBrokerRefSplit, CutsTheCodeAndTheReferenceToTheirFields) {
  struct Case {
    const char* Text;
    const char* Code;
    const char* Ref;
  };
  // The first slash divides the text, so "A/B/C" gives "A" and "B/C", and text without a slash is
  // all code. The code is cut to 12 characters: the 16 letters ending in P stop at L. The part of
  // the reference that is kept varies with the text, 7 characters after the long code and 14 after
  // "AB".
  const Case cases[] = {
      {"ABC/R123", "ABC", "R123"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL", ""},
      {"ABCDEFGHIJKLMNO/1234567890", "ABCDEFGHIJKL", "1234567"},
      {"AB/123456789012345678", "AB", "12345678901234"},
      {"/REF", "", "REF"},
      {"ABC/", "ABC", ""},
      {"A/B/C", "A", "B/C"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Both results come back through reference parameters; fresh strings for each case keep an
    // earlier result from hiding a missing assignment.
    QString code, ref;
    SplitClientBrokerRef(S(c.Text), code, ref);
    EXPECT_EQ(code, S(c.Code)) << c.Text;
    EXPECT_EQ(ref, S(c.Ref)) << c.Text;
  }
}

// The client-code page is set up over a packet table with own and counterparty code and reference
// columns. Load feeds it a tab-separated file from a temporary folder, and Cell reads the first
// record back.
class ClientCodePageTest : public ::testing::Test {
protected:
  ClientCodePageTest() : fStore(new table::TVyxStore(S("HB"))) {
    // The page is a widget, and Qt needs the application object to exist before one is created.
    EnsureFormsApplication();
    fPacket = fStore->Tables()->Add(S("SYS_PKT_NEG_DEAL"));
    // The first test reads these columns by name, but the test of empty codes inserts its row by
    // position, so their order matters there.
    for (const char* name : {"CLIENTCODE", "BROKERREF", "CPCLIENTCODE", "CPBROKERREF"})
      fPacket->Columns()->Add(S(name), table::dtAnsiString)->SetLength(20);
    fPacket->Columns()->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    fPage = std::make_unique<TfrmClientCodeOrderPacket>(nullptr, nullptr, S("NEG_DEAL"),
                                                        transactions::TIvraImporterClass());
    fPage->SetupGrid(fPacket);
    fPage->SetupColumns({});
  }

  void Load(const char* Bytes) {
    // The records of an earlier load are removed, so the counts that follow belong to this file
    // alone. A failed ASSERT below leaves just this helper, not the test; the empty table then
    // fails the caller's check on the count.
    fPacket->Records()->Clear();
    const QString name = fDir.filePath(S("in.txt"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    // Closing flushes the text to disk before the page opens the file by its name.
    file.close();
    fPage->LoadPacket(name, transactions::pffTab, nullptr);
  }
  QString Cell(const char* Column) { return fPacket->Records()->GetRecord(0)->GetDataN(S(Column)).ToString(); }

  txtest::TemporarySettings fSettings;
  QTemporaryDir fDir;
  std::unique_ptr<table::TVyxStore> fStore;
  table::TVyxTable* fPacket;
  // Declared last and so destroyed first, while the store and the table the page was set up with
  // still exist.
  std::unique_ptr<TfrmClientCodeOrderPacket> fPage;
};

TEST_F(ClientCodePageTest, AFileWithoutClientCodesHasThemSplitOffTheBrokerReferences) {
  // The header names neither client code column, so both sides are split. "ABC/R123" becomes the
  // code ABC and the reference R123. "COUNTERPARTY12345" has no slash, so its first 12 characters
  // become the code, the rest is dropped and the reference ends up empty.
  Load("BROKERREF\tCPBROKERREF\r\nABC/R123\tCOUNTERPARTY12345\r\n");
  ASSERT_EQ(fPacket->Records()->Count(), 1);
  EXPECT_TRUE(fPage->SplitBrokerRef());
  EXPECT_TRUE(fPage->SplitCpBrokerRef());
  EXPECT_EQ(Cell("CLIENTCODE"), S("ABC"));
  EXPECT_EQ(Cell("BROKERREF"), S("R123"));
  EXPECT_EQ(Cell("CPCLIENTCODE"), S("COUNTERPARTY"));
  EXPECT_EQ(Cell("CPBROKERREF"), S(""));

  // A file with the own client codes leaves its references whole.
  Load("CLIENTCODE\tBROKERREF\tCPBROKERREF\r\nC1\tABC/R123\tX/Y\r\n");
  ASSERT_EQ(fPacket->Records()->Count(), 1);
  EXPECT_FALSE(fPage->SplitBrokerRef());
  EXPECT_TRUE(fPage->SplitCpBrokerRef());
  EXPECT_EQ(Cell("CLIENTCODE"), S("C1"));
  EXPECT_EQ(Cell("BROKERREF"), S("ABC/R123"));
  EXPECT_EQ(Cell("CPCLIENTCODE"), S("X"));
  EXPECT_EQ(Cell("CPBROKERREF"), S("Y"));
}

TEST_F(ClientCodePageTest, AnEmptyClientCodeIsAParameterOfItsOwn) {
  // The values follow the order of the columns: both client codes are Null, BROKERREF is "REF",
  // and CPBROKERREF and the entry status are Null.
  table::TVyxRecord* row = fPacket->Insert({rtl::Variant::Null(), S("REF"), rtl::Variant::Null(), rtl::Variant::Null(),
                                            rtl::Variant::Null()});
  table::TVyxParams params;
  fPage->RecordToParams(&params, row);
  // A Null client code must still be passed on, as an empty value, so presence and emptiness are
  // checked separately. A Null CPBROKERREF, by contrast, yields no parameter.
  ASSERT_NE(params.Find(S("CLIENTCODE")), nullptr);
  EXPECT_TRUE(params.Get(S("CLIENTCODE")).ToString().isEmpty());
  ASSERT_NE(params.Find(S("CPCLIENTCODE")), nullptr);
  EXPECT_EQ(params.Find(S("CPBROKERREF")), nullptr);
  EXPECT_EQ(params.Get(S("BROKERREF")).ToString(), S("REF"));
}


// The store dialog over the simulated market's store: the box follows the
// board's order methods and the choice of the last dialog accepted.
class StoreDialogTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void SetUp() override {
    RegisterStoreOrdersDialog();
    // The box takes its first state from this static choice, so a value left by an earlier test
    // would change what the dialog shows.
    TStoreOrdersRules::SetRememberedBalance(false);
    Orders = Session.Table(S("ORDERS"));
    ASSERT_NE(Orders, nullptr);
    // The packet kind below finds its table by this name, so the two must match.
    Packet = Session.store->Tables()->Add(S("SYS_PKT_STORE_TEST"));
    for (const char* name : {"SECBOARD", "SECCODE"}) Packet->Columns()->Add(S(name), table::dtAnsiString)->SetLength(12);
    for (const char* name : {"QUANTITY", "HIDDEN"}) Packet->Columns()->Add(S(name), table::dtInt64);
    Packet->Columns()->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    table::TVyxParams fields;
    // HIDDEN is not among the copied fields, although the packet has the column and the kind lists
    // it. The hidden part the iceberg test expects therefore comes from the store rules and not
    // from this mapping.
    for (const char* name : {"SECBOARD", "SECCODE", "QUANTITY"}) fields.Put(S(name), S("%") + S(name));
    Action.setObjectName(S("OrderCopy"));
    Action.SetParams(&fields);
    Kind = std::make_unique<transactions::TOrderPacket>(S("Orders"), S("ORDER"), S("SYS_PKT_STORE_TEST"), nullptr,
                                                        transactions::TIvraImporterClass(), &Action, &Action, nullptr,
                                                        nullptr, S("SECBOARD,SECCODE,QUANTITY,HIDDEN"));
  }
  void TearDown() override { TStoreOrdersRules::SetRememberedBalance(false); }

  // The balance comes before the hidden part here, the reverse of Order in the fixture for the
  // rules. Both are plain integers, so the compiler will not catch a swap.
  uint32_t AddOrder(const char* Board, int64_t Quantity, int64_t Balance, int64_t Hidden) {
    // The number is one more than the current row count, so successive calls give different order
    // numbers as long as no row is removed in between.
    return elementstest::AddStoreRow(Orders, {{"ORDERNO", int64_t(Orders->Records()->Count() + 1)},
                                              {"STATUS", S("O")},
                                              {"SECBOARD", S(Board)},
                                              {"SECCODE", S("SIMA")},
                                              {"QUANTITY", Quantity},
                                              {"BALANCE", Balance},
                                              {"HIDDEN", Hidden}})
        ->RowID();
  }

  std::unique_ptr<TdlgStoreOrdersToPacket> Open(TDealArray Deals) {
    return elementstest::OpenAcceptDialog<TdlgStoreOrdersToPacket>(nullptr, Session.store.get(), Kind.get(),
                                                                    std::move(Deals), false);
  }

  table::TVyxTable* Orders = nullptr;
  table::TVyxTable* Packet = nullptr;
  controls::TVyxSimpleAction Action;
  std::unique_ptr<transactions::TOrderPacket> Kind;
};

TEST_F(StoreDialogTest, TheBalanceChoiceOutlivesOnlyTheDialogsThatAcceptIt) {
  // The mask on the board decides whether the box is enabled: 0x20000 leaves the balance usable,
  // while 0x4 keeps the whole quantity and disables the box.
  AddBoard("SMST", 0x20000);
  AddBoard("SMNG", 0x4);
  const uint32_t free = AddOrder("SMST", 10, 4, 0);
  const uint32_t negotiated = AddOrder("SMNG", 10, 4, 0);
  struct Step {
    const char* Name;
    uint32_t Order;
    bool Click;
    int Answer;
    bool ShownChecked, ShownEnabled;
    bool Remembered;
  };
  // The steps build on each other. The first ticks the box and accepts, so true is remembered. The
  // second opens ticked, unticks and cancels, so true stays. The third shows a disabled, unticked
  // box, and accepting it does not overwrite the choice. The fourth opens ticked again, unticks
  // and closes with mrClose, which stores false.
  const Step steps[] = {
      {"ticked and accepted", free, true, forms::mrOk, false, true, true},
      {"unticked but cancelled", free, true, forms::mrCancel, true, true, true},
      {"a board that keeps the quantity", negotiated, false, forms::mrOk, false, false, true},
      {"unticked and closed", free, true, forms::mrClose, true, true, false},
  };
  for (const Step& s : steps) {
    auto dialog = Open({s.Order});
    // The states are copied out while the dialog is on screen, because it is gone by the time they
    // are compared.
    bool checked = false, enabled = false;
    txtest::ModalScript script{s.Answer};
    script.Inspect = [&](QDialog* Shown) {
      auto* store = qobject_cast<TdlgStoreOrdersToPacket*>(Shown);
      // Other modal windows are passed over, so that they cannot overwrite the copied states.
      if (!store) return;
      checked = store->cbUseBalance->isChecked();
      enabled = store->cbUseBalance->isEnabled();
      // The click comes after the states are read, so they show what the user first sees. It flips
      // the box, so the same step ticks or unticks depending on the remembered choice.
      if (s.Click) store->cbUseBalance->click();
    };
    dialog->ShowModal();
    EXPECT_EQ(checked, s.ShownChecked) << s.Name;
    EXPECT_EQ(enabled, s.ShownEnabled) << s.Name;
    EXPECT_EQ(TStoreOrdersRules::RememberedBalance(), s.Remembered) << s.Name;
    dialog.release();  // a dialog shown modally frees itself when it closes
  }
}

TEST_F(StoreDialogTest, AnIcebergInBalanceModeStoresItsShownPartAndTheRestHidden) {
  AddBoard("SMST", 0x20000);
  TStoreOrdersRules::SetRememberedBalance(true);
  // The arguments are quantity 30, balance 100 and hidden 70. The balance exceeds the shown 30, so
  // 30 goes to QUANTITY and the other 70 to HIDDEN.
  auto dialog = Open({AddOrder("SMST", 30, 100, 70)});
  ASSERT_EQ(dialog->QuantityMode(), qmBalance);
  EXPECT_EQ(dialog->HintMessage->text(), S("There is 1 order selected in \"Orders\" table to be saved to order packet."));
  // The script must be in place before the click, to answer the box that reports the result.
  txtest::ModalScript script{forms::mrClose};
  dialog->OkClick();
  ASSERT_EQ(Packet->Records()->Count(), 1);
  table::TVyxRecord* row = Packet->Records()->GetRecord(0);
  EXPECT_EQ(row->GetDataN(S("QUANTITY")).ToInt64(), 30);
  EXPECT_EQ(row->GetDataN(S("HIDDEN")).ToInt64(), 70);
}

}  // namespace
}  // namespace orders_to_packet_test
