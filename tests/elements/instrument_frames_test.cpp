// The security-with-settlement frames and the market, board, instrument and
// security frame on the simulated market's store without a connection: the
// information line's parts by the security, the board and the frame's
// switches, and the rows the installation does not offer taken out of the
// layout.
#include "elements/instrument_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "controls/edit/lookup_combo.h"
#include "elements/order_entry_kit.h"
#include "marketdata/description/market_types.h"
#include "table/params.h"
#include "table/view.h"
#include "transactions/settle_code_frame.h"
#include "transactions/value_sets_test_kit.h"

namespace instrument_frames_test {

using namespace elements;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

class InstrumentFramesTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  table::TVyxRecord* AddSecurity(elementstest::TRowValues Values) {
    return elementstest::AddStoreRow(Session.Table(S("SECURITIES")), Values);
  }
};

// What the line says of a security: the face value of bonds quoted in
// face-value terms (or always when asked), the settlement code unless the
// board settles by a code chosen elsewhere, the currency and remarks when
// asked.
TEST_F(InstrumentFramesTest, TheInformationLineFollowsTheSecurityTheBoardAndTheSwitches) {
  table::TVyxRecord* bond = AddSecurity({{"SECBOARD", S("SMBD")},
                                         {"SECCODE", S("SIMBOND1")},
                                         {"FACEVALUE", 1000.5},
                                         {"FACEUNIT", S("SUR")},
                                         {"CURRENCYID", S("SUR")},
                                         {"QUOTEBASIS", S("F")},
                                         {"SETTLECODE", S("T0")}});
  table::TVyxRecord* share = AddSecurity({{"SECBOARD", S("SMST")},
                                          {"SECCODE", S("SIMA")},
                                          {"FACEVALUE", 1.0},
                                          {"FACEUNIT", S("SUR")},
                                          {"CURRENCYID", S("SUR")},
                                          {"QUOTEBASIS", S(" ")},
                                          {"SETTLECODE", S("Y2")}});
  table::TVyxRecord* plain = AddBoard("SMST", 0x3);
  table::TVyxRecord* negotiated = AddBoard("SMNG", 0x3 | 0x4);
  struct Case {
    table::TVyxRecord* sec;
    table::TVyxRecord* board;
    bool nominal, settleCode, currency;
    const char* line;
  };
  const Case cases[] = {
      {bond, plain, false, false, false, "Face value: 1,000.5 Rouble, Settle code: T0"},
      {share, plain, false, false, false, "Settle code: Y2"},
      {share, plain, true, false, true, "Face value: 1 Rouble, Settle code: Y2, Settle currency: Rouble"},
      {share, negotiated, false, false, false, ""},
      {share, negotiated, false, true, false, "Settle code: Y2"},
      {bond, negotiated, false, false, true, "Face value: 1,000.5 Rouble, Settle currency: Rouble"},
      {nullptr, plain, true, true, true, ""},
  };
  for (const Case& c : cases) {
    Open(dmEnter, [&c](elementstest::FramesDialog* D) {
      auto* frame = new TfrmTransElemSecSettlA(D);
      frame->ShowNominal = c.nominal;
      frame->SetShowSettleCode(c.settleCode);
      frame->SetShowCurrencyID(c.currency);
    });
    auto* frame = Dialog->findChild<TfrmTransElemSecSettlA*>();
    Dialog->BoardChanged(c.board);
    Dialog->SecurityChanged(c.sec);
    EXPECT_EQ(frame->SettleCode->text(), S(c.line)) << (&c - cases) << " " << frame->SettleCode->text().toStdString();
  }
  // The face value and the currency show their currency's name.
  // Switched on later, the line follows at once.
  Open(dmEnter, [](elementstest::FramesDialog* D) { new TfrmTransElemSecSettlA(D); });
  auto* frame = Dialog->findChild<TfrmTransElemSecSettlA*>();
  Dialog->BoardChanged(plain);
  Dialog->SecurityChanged(share);
  frame->SetShowCurrencyID(true);
  EXPECT_EQ(frame->SettleCode->text(), S("Settle code: Y2, Settle currency: Rouble"));
}

// A translation that adds a fourth prompt gives the remarks their label;
// without one the remarks stand alone.
TEST_F(InstrumentFramesTest, RemarksTakeTheFourthPromptOfTheTranslation) {
  // The simulated market describes no remarks; a market that does has the
  // column in SECURITIES.
  table::TVyxTable* secs = Session.Table(S("SECURITIES"));
  ASSERT_EQ(secs->Records()->Count(), 0);
  if (!secs->Columns()->Find(S("REMARKS"))) secs->Columns()->Add(S("REMARKS"), table::dtAnsiString);
  table::TVyxRecord* share = AddSecurity({{"SECBOARD", S("SMST")},
                                          {"SECCODE", S("SIMA")},
                                          {"SETTLECODE", S("T0")},
                                          {"REMARKS", S("Suspended tomorrow")}});
  table::TVyxRecord* plain = AddBoard("SMST", 0x3);
  struct Case {
    const char* designed;
    const char* line;
  };
  const Case cases[] = {
      {"Face value: %s, Settle code: %s, Settle currency: %s", "Settle code: T0, Suspended tomorrow"},
      {"Face value: %s, Code %s, Currency %s, Note: %s", "Code T0, Note: Suspended tomorrow"},
  };
  for (const Case& c : cases) {
    Open(dmEnter, [&c](elementstest::FramesDialog* D) {
      auto* frame = new TfrmTransElemSecSettlA(D);
      frame->SettleCode->setText(S(c.designed));
      frame->SetShowRemarks(true);
    });
    Dialog->BoardChanged(plain);
    Dialog->SecurityChanged(share);
    EXPECT_EQ(Dialog->findChild<TfrmTransElemSecSettlA*>()->SettleCode->text(), S(c.line)) << c.designed;
  }
}

TEST_F(InstrumentFramesTest, TheChosenSettlementCodeOutranksTheSecuritysOwn) {
  table::TVyxRecord* share = AddSecurity({{"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")}, {"SETTLECODE", S("T0")}});
  elementstest::AddStoreRow(Session.Table(S("SETTLECODES")), {{"SETTLECODE", S("Y2")}});
  table::TVyxRecord* plain = AddBoard("SMST", 0x3);
  Open(dmEnter, [](elementstest::FramesDialog* D) {
    new TfrmTransElemSecSettlA(D);
    (new transactions::TfrmTransElemSettleCode(D))->move(0, 80);
  });
  auto* frame = Dialog->findChild<TfrmTransElemSecSettlA*>();
  ASSERT_NE(frame->SettleCodeFrame(), nullptr);
  Dialog->BoardChanged(plain);
  Dialog->SecurityChanged(share);
  frame->SettleCodeFrame()->lcSettleCode->SetKeyValue(S("Y2"));
  Dialog->FrameChanged(frame->SettleCodeFrame(), frame->SettleCodeFrame()->lcSettleCode);
  EXPECT_EQ(frame->SettleCode->text(), S("Settle code: Y2"));
}

TEST_F(InstrumentFramesTest, ThePlainFrameShowsTheSecuritysSettlementCode) {
  table::TVyxRecord* share = AddSecurity({{"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")}, {"SETTLECODE", S("T0")}});
  Open(dmEnter, [](elementstest::FramesDialog* D) { new TfrmTransElemSecSettl(D); });
  auto* frame = Dialog->findChild<TfrmTransElemSecSettl*>();
  Dialog->SecurityChanged(share);
  EXPECT_EQ(frame->edSettlecode->text(), S("T0"));
  EXPECT_TRUE(frame->edSettlecode->isReadOnly());
  Dialog->SecurityChanged(nullptr);
  EXPECT_EQ(frame->edSettlecode->text(), QString());
}

class MBISecTest : public InstrumentFramesTest {
protected:
  void SetUp() override {
    table::TVyxTable* markets = Session.Table(S("MARKETS"));
    elementstest::AddStoreRow(markets, {{"MARKETID", S("FNDT")}, {"MARKETNAME", S("Stock market")}});
    elementstest::AddStoreRow(markets, {{"MARKETID", S("NONE")}, {"MARKETNAME", S("")}});
    table::TVyxTable* boards = Session.Table(S("BOARDS"));
    elementstest::AddStoreRow(boards, {{"BOARDID", S("SMST")}, {"BOARDNAME", S("Stocks")}});
    elementstest::AddStoreRow(boards, {{"BOARDID", S("SMBD")}, {"BOARDNAME", S("Bonds")}});
    AddSecurity({{"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")}, {"SHORTNAME", S("Alpha")}});
    AddSecurity({{"SECBOARD", S("SMBD")}, {"SECCODE", S("SIMBOND1")}, {"SHORTNAME", S("Bond")}});
    table::TVyxTable* uniq = Session.Table(S("SECUNIQ"));
    if (uniq->Records()->Count() == 0) {
      elementstest::AddStoreRow(uniq, {{"SECCODE", S("SIMA")}, {"SHORTNAME", S("Alpha")}});
      elementstest::AddStoreRow(uniq, {{"SECCODE", S("SIMBOND1")}, {"SHORTNAME", S("Bond")}});
    }
  }
  TfrmTransElemMBISec* OpenMBI(bool SecBoardFilter = false) {
    Open(dmEnter, [SecBoardFilter](elementstest::FramesDialog* D) {
      auto* frame = new TfrmTransElemMBISec(D);
      frame->SetSecBoardFilter(SecBoardFilter);
      // A frame below, which moves up with the rows taken out.
      auto* below = new QLabel(S("below"), D);
      below->setObjectName(S("Below"));
      below->setGeometry(0, frame->height() + 20, 100, 16);
    });
    return Dialog->findChild<TfrmTransElemMBISec*>();
  }
  int BelowTop() const { return Dialog->findChild<QLabel*>(S("Below"))->y(); }
  static QString Listed(controls::TVyxLookupCombo* Lookup, const char* Column) {
    return vstest::Column(Lookup->ListSource(), Column);
  }
};

// A row the installation does not offer is taken out: the rows below move
// up, the frame is shorter and so is the gap to the next frame.
TEST_F(MBISecTest, RowsNotOfferedAreTakenOutAndTheRestMovesUp) {
  struct Case {
    bool noMarkets;
    bool instruments;
    int height;
    int boardTop;
    int secTop;
  };
  const Case cases[] = {
      {false, false, 78, 27, 54},
      {true, false, 51, 0, 27},
      {false, true, 105, 27, 81},
      {true, true, 78, 0, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.noMarkets ? "no markets " : "markets ") << (c.instruments ? "instruments" : ""));
    Host.fBehaviour = c.noMarkets ? foundation::TInterfaceBehaviour{foundation::ibNoMarkets} : foundation::TInterfaceBehaviour{};
    if (c.instruments && !Session.Table(S("INSTRUMENTS")))
      vstest::AddTable(Session.store.get(), "INSTRUMENTS", {"INSTRID", "INSTRNAME", "INSTRTYPE"}, "INSTRID");
    TfrmTransElemMBISec* frame = OpenMBI();
    EXPECT_EQ(frame->height(), c.height);
    EXPECT_EQ(frame->lcBoard->y(), c.boardTop);
    EXPECT_EQ(frame->lcSec->y(), c.secTop);
    EXPECT_EQ(frame->lcMarket->isHidden(), c.noMarkets);
    EXPECT_EQ(frame->Market->isHidden(), c.noMarkets);
    EXPECT_EQ(frame->lcInstr->isHidden(), !c.instruments);
    EXPECT_EQ(BelowTop(), 105 + 20 - (105 - c.height));
  }
}

TEST_F(MBISecTest, ListsFiltersAndTheGatheredKeys) {
  TfrmTransElemMBISec* frame = OpenMBI();
  EXPECT_EQ(Listed(frame->lcMarket, "MARKETID"), S("FNDT"));
  EXPECT_EQ(Listed(frame->lcBoard, "BOARDID"), S("SMBD,SMST"));
  EXPECT_EQ(Listed(frame->lcSec, "SECCODE"), S("SIMA,SIMBOND1"));
  // Empty lookups send nothing.
  table::TVyxParams none;
  frame->GatherParams(&none);
  EXPECT_EQ(none.Count(), 0);

  auto shown = std::make_unique<table::TVyxParams>();
  shown->Put(S("MARKETID"), S("FNDT"));
  shown->Put(S("BOARDID"), S("SMST"));
  shown->Put(S("SECCODE"), S("SIMA"));
  Dialog->RestoreParams(shown.get());
  table::TVyxParams gathered;
  frame->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("MARKETID")).ToString(), S("FNDT"));
  EXPECT_EQ(gathered.Get(S("BOARDID")).ToString(), S("SMST"));
  EXPECT_EQ(gathered.Get(S("SECCODE")).ToString(), S("SIMA"));
  EXPECT_EQ(gathered.Find(S("INSTRID")), nullptr);

  // With the board filter the chosen board's securities only; no board, all.
  frame->SetSecBoardFilter(true);
  EXPECT_EQ(Listed(frame->lcSec, "SECCODE"), S("SIMA"));
  frame->lcBoard->SetKeyValue(S("SMBD"));
  EXPECT_EQ(Listed(frame->lcSec, "SECCODE"), S("SIMBOND1"));
  frame->lcBoard->SetKeyValue(rtl::Variant());
  frame->lcBoardChange();
  EXPECT_EQ(Listed(frame->lcSec, "SECCODE"), S("SIMA,SIMBOND1"));
}

// With several markets the dialog's market narrows the lists that carry the
// market column (here BOARDS); MARKETS and SECUNIQ without it are listed
// whole instead of failing the frame on a filter naming a missing column.
TEST_F(MBISecTest, TheMarketNarrowsOnlyTheTablesThatCarryItsColumn) {
  const table::TVyxMarketTypes supported = marketdata::SupportedMarketTypes;
  marketdata::SupportedMarketTypes = {table::mktEquities, table::mktGko};
  table::TVyxTable* boards = Session.Table(S("BOARDS"));
  if (!boards->Columns()->Find(S("SYS_MARKETID"))) boards->Columns()->Add(S("SYS_MARKETID"), table::dtAnsiString);
  for (const char* name : {"MARKETS", "SECUNIQ"})
    ASSERT_EQ(Session.Table(S(name))->Columns()->Find(S("SYS_MARKETID")), nullptr) << name;
  elementstest::AddStoreRow(boards, {{"BOARDID", S("GKOB")}, {"BOARDNAME", S("Bills")}, {"SYS_MARKETID", S("GKO")}});
  elementstest::AddStoreRow(boards, {{"BOARDID", S("DEPB")}, {"BOARDNAME", S("Deposits")}, {"SYS_MARKETID", S("DEPZ")}});
  Open(dmEnter, [](elementstest::FramesDialog* D) { new TfrmTransElemMBISec(D); }, nullptr, table::mktGko);
  marketdata::SupportedMarketTypes = supported;
  auto* frame = Dialog->findChild<TfrmTransElemMBISec*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Listed(frame->lcMarket, "MARKETID"), S("FNDT"));
  EXPECT_EQ(Listed(frame->lcBoard, "BOARDID"), S("GKOB"));
  EXPECT_EQ(Listed(frame->lcSec, "SECCODE"), S("SIMA,SIMBOND1"));
}

// A picture for the documentation (taken when VYX_SCREENSHOTS is set): the
// four lookups with a board and a security chosen.
TEST_F(MBISecTest, Screenshot) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP();
  if (!Session.Table(S("INSTRUMENTS"))) {
    table::TVyxTable* instruments =
        vstest::AddTable(Session.store.get(), "INSTRUMENTS", {"INSTRID", "INSTRNAME", "INSTRTYPE"}, "INSTRID");
    vstest::AddRow(instruments, {"EQ", "Shares", "E"});
  }
  TfrmTransElemMBISec* frame = OpenMBI();
  auto shown = std::make_unique<table::TVyxParams>();
  shown->Put(S("MARKETID"), S("FNDT"));
  shown->Put(S("BOARDID"), S("SMST"));
  shown->Put(S("INSTRID"), S("EQ"));
  shown->Put(S("SECCODE"), S("SIMA"));
  Dialog->RestoreParams(shown.get());
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(frame->grab().save(folder + S("/market_board_instrument_security.png")));
}

}  // namespace

}  // namespace instrument_frames_test
