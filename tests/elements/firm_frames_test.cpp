// The firm, counterparty and firm-or-user frames on the simulated market's
// store without a connection: the clearing firm's second-level firms and
// their refresh by the bank-account load, the firm-type masks, the modes
// that fix the choice, the board's counterparty types and the refreshes they
// cost, the list by the profile's options, SECUNIQ, the exclusive market,
// board, group and security, and the addressee alias.

#include "elements/firm_frames.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "elements/frame_helpers.h"
#include "elements/order_entry_kit.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/view.h"
#include "transactions/value_sets_test_kit.h"

namespace firm_frames_test {

using namespace elements;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

QString Listed(controls::TVyxLookupCombo* Lookup) { return vstest::Column(Lookup->ListSource(), "FIRMID"); }

class FirmFramesTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void SetUp() override {
    foundation::HBSettings()->Profile()->NamesInsteadOfIds = false;
    // The clearing firm CL clears D and E; X keeps its own first-level
    // account there, Y is cleared elsewhere, T is of a type never offered.
    // The bank accounts come with a layer of the market the principal
    // session's description leaves out.
    if (!Session.store->Tables()->FindTable(S("BANKACC")))
      vstest::AddTable(Session.store.get(), "BANKACC", {"BANKACCID", "FIRMID", "FIRSTLEVEL", "CLEARINGFIRMID"},
                       "BANKACCID");
    AddFirm("CL", "Clearing", 1);
    AddFirm("D", "Dealer", 1);
    AddFirm("E", "Exchange member", 1);
    AddFirm("X", "Another", 1);
    AddFirm("Y", "Elsewhere", 1);
    AddFirm("T", "Trust", 0x2001);
    AddBankAcc("B1", "D", "N", "CL");
    AddBankAcc("B2", "E", "N", "CL");
    AddBankAcc("B3", "X", "Y", "CL");
    AddBankAcc("B4", "Y", "N", "OTHER");
    AddBankAcc("B5", "D", "N", "CL");
  }
  void TearDown() override { connection::DefaultCpFirmTypeNotMask = 0x6000; }

  void AddFirm(const char* Id, const char* Name, int64_t Type) {
    elementstest::AddStoreRow(Session.Table(S("FIRMS")),
                              {{"FIRMID", S(Id)}, {"FIRMNAME", S(Name)}, {"FIRMCODE", S(Id)}, {"TYPE", Type}});
  }
  void AddBankAcc(const char* Id, const char* Firm, const char* FirstLevel, const char* Clearing) {
    elementstest::AddStoreRow(Session.Table(S("BANKACC")), {{"BANKACCID", S(Id)},
                                                            {"FIRMID", S(Firm)},
                                                            {"FIRSTLEVEL", S(FirstLevel)},
                                                            {"CLEARINGFIRMID", S(Clearing)}});
  }
  template <class T>
  T* OpenWith(transactions::TDialogMode Mode, std::function<void(T*)> Prepare = {}, table::TVyxParams* Shown = nullptr) {
    Open(
        Mode,
        [Prepare](elementstest::FramesDialog* D) {
          auto* frame = new T(D);
          if (Prepare) Prepare(frame);
        },
        Shown);
    return Dialog->findChild<T*>();
  }
  size_t BankAccLoad() const {
    for (size_t i = 0; i < Session.facade.Loads.size(); ++i)
      if (Session.facade.Loads[i].Table == QLatin1String("BANKACC")) return i;
    return size_t(-1);
  }
};

// With a clearing firm the list offers it and the lower-level firms whose
// bank accounts it clears, each once; the firm itself may be left out.
TEST_F(FirmFramesTest, ClearingFirmOffersItselfAndItsSecondLevelFirms) {
  struct Case {
    bool Exclude;
    const char* Listed;
  };
  const Case cases[] = {{false, "CL,D,E"}, {true, "D,E"}};
  for (const Case& c : cases) {
    auto* frame = OpenWith<TfrmTransElemFirm>(dmEnter, [&c](TfrmTransElemFirm* F) {
      F->SetClearingFirmID(S("CL"));
      F->SetExcludeClearingFirm(c.Exclude);
    });
    EXPECT_EQ(Listed(frame->lcFirm), S(c.Listed)) << c.Exclude;
  }
  // Without a clearing firm every firm of a suitable type is offered.
  auto* frame = OpenWith<TfrmTransElemFirm>(dmEnter);
  EXPECT_EQ(Listed(frame->lcFirm), S("CL,D,E,X,Y"));
}

// A second-level firm whose bank account arrives with the load is offered
// once the load succeeds; a failed load leaves the list as it was.
TEST_F(FirmFramesTest, FinishedBankAccountLoadRefreshesTheList) {
  struct Case {
    bool Success;
    const char* Firm;
    const char* Before;
    const char* After;
  };
  const Case cases[] = {{false, "X", "CL,D,E", "CL,D,E"}, {true, "Y", "CL,D,E,X", "CL,D,E,X,Y"}};
  for (const Case& c : cases) {
    auto* frame = OpenWith<TfrmTransElemFirm>(dmEnter, [](TfrmTransElemFirm* F) { F->SetClearingFirmID(S("CL")); });
    ASSERT_NE(BankAccLoad(), size_t(-1));
    EXPECT_TRUE(Session.facade.Loads[BankAccLoad()].Complete);
    AddBankAcc(c.Success ? "B7" : "B6", c.Firm, "N", "CL");
    EXPECT_EQ(Listed(frame->lcFirm), S(c.Before));
    Session.facade.Complete(BankAccLoad(), c.Success);
    EXPECT_EQ(Listed(frame->lcFirm), S(c.After)) << c.Success;
    Session.facade.Loads.clear();
  }
}

// The types of DefaultCpFirmTypeNotMask are never listed nor taken from the
// parameters; with the edition's mask 0 they are.
TEST_F(FirmFramesTest, FirmTypesOfTheExcludedMaskAreNeverListed) {
  struct Case {
    uint32_t Mask;
    const char* Listed;
    const char* Shown;
  };
  const Case cases[] = {{0x6000, "CL,D,E,X,Y", ""}, {0x2000, "CL,D,E,X,Y", ""}, {0x4000, "CL,D,E,T,X,Y", "T"},
                        {0, "CL,D,E,T,X,Y", "T"}};
  for (const Case& c : cases) {
    connection::DefaultCpFirmTypeNotMask = c.Mask;
    table::TVyxParams shown;
    shown.Put(S("FIRMID"), S("T"));
    auto* frame = OpenWith<TfrmTransElemFirm>(dmEnter, {}, &shown);
    EXPECT_EQ(Listed(frame->lcFirm), S(c.Listed)) << c.Mask;
    EXPECT_EQ(frame->FirmID(), S(c.Shown)) << c.Mask;
  }
}

// The lookup is fixed when accepting or editing a counterparty's deal, and
// when the only firm listed is chosen.
TEST_F(FirmFramesTest, LookupIsFixedInAcceptModesAndForTheOnlyFirmChosen) {
  struct Case {
    transactions::TDialogMode Mode;
    const char* Clearing;
    bool Exclude;
    bool Enabled;
  };
  const Case cases[] = {
      {transactions::dmAccept, "", false, false}, {transactions::dmCpEdit, "", false, false},
      {dmEnter, "", false, true},                 {dmEnter, "Y", false, false},
      {dmEnter, "CL", false, true},               {transactions::dmPacket, "CL", false, true},
  };
  for (const Case& c : cases) {
    auto* frame = OpenWith<TfrmTransElemFirm>(c.Mode, [&c](TfrmTransElemFirm* F) {
      F->SetClearingFirmID(S(c.Clearing));
      F->SetExcludeClearingFirm(c.Exclude);
    });
    // Y clears nobody: it is the one firm listed, chosen as the clearing firm.
    EXPECT_EQ(frame->lcFirm->isEnabled(), c.Enabled) << c.Mode << c.Clearing;
  }
}

// The clearing firm as counterparty is sent but not shown in confirmations.
TEST_F(FirmFramesTest, CounterpartyEqualToTheClearingFirmIsSentInvisible) {
  auto* frame = OpenWith<TfrmTransElemFirm>(dmEnter, [](TfrmTransElemFirm* F) {
    F->SetClearingFirmID(S("CL"));
    F->SetFirmIDName(S("CPFIRMID"));
  });
  EXPECT_EQ(frame->FirmID(), S("CL"));
  for (const char* firm : {"CL", "D"}) {
    frame->SetFirmID(S(firm));
    table::TVyxParams sent;
    frame->GatherParams(&sent);
    ASSERT_NE(sent.Find(S("CPFIRMID")), nullptr);
    EXPECT_EQ(sent.Get(S("CPFIRMID")).ToString(), S(firm));
    EXPECT_EQ(sent.Find(S("CPFIRMID"))->Visible(), QLatin1String(firm) != QLatin1String("CL")) << firm;
  }
}

// Switching the profile to names rebuilds the list with names first, sorted
// by name, at the next settings change.
TEST_F(FirmFramesTest, NamesInsteadOfIdsRebuildsTheListOrderedByName) {
  auto* frame = OpenWith<TfrmTransElemFirm>(dmEnter);
  EXPECT_EQ(frame->lcFirm->ListFields(), S("FIRMID;FIRMNAME"));
  EXPECT_EQ(Listed(frame->lcFirm), S("CL,D,E,X,Y"));
  foundation::HBSettings()->Profile()->NamesInsteadOfIds = true;
  frame->SettingsChanged();
  EXPECT_EQ(frame->lcFirm->ListFields(), S("FIRMNAME;FIRMID"));
  EXPECT_EQ(vstest::Column(frame->lcFirm->ListSource(), "FIRMNAME"), S("Another,Clearing,Dealer,Elsewhere,Exchange member"));
}

// An empty list keeps the dialog from showing, with the system's message.
TEST_F(FirmFramesTest, NoSuitableFirmStopsTheDialog) {
  auto* frame = OpenWith<TfrmTransElemFirm>(dmEnter, [](TfrmTransElemFirm* F) {
    F->SetClearingFirmID(S("NOBODY"));
    F->SetExcludeClearingFirm(true);
  });
  txtest::ModalScript script({forms::mrClose});
  EXPECT_FALSE(frame->CanShow());
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("There are no counterparties suitable for this operation"));
  EXPECT_FALSE(frame->InputAccepted());
}

// ---- counterparty

TEST(CpFirmTypes, BoardExcludesTheTypesItsOrderMethodsLack) {
  struct Case {
    bool Board;
    bool FO;
    uint32_t Methods;
    uint32_t Excluded;
  };
  const Case cases[] = {
      {true, false, 0, 0x6000},
      {true, false, 1u << 18, 0x2000},
      {true, false, 1u << 19, 0x4000},
      {true, false, (1u << 18) | (1u << 19), 0},
      {true, true, 0, 0},
      {false, false, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CpExcludedTypeMask(c.Board, c.FO, c.Methods), c.Excluded) << c.Board << c.FO << c.Methods;
}

class CpFirmTest : public FirmFramesTest {
protected:
  void SetUp() override {
    FirmFramesTest::SetUp();
    AddFirm("F4", "Fund", 0x4001);
  }
};

// The firm-type mask and the board's exclusions decide together.
TEST_F(CpFirmTest, ListFollowsTheFirmTypeMaskAndTheBoard) {
  table::TVyxRecord* negotiated = AddBoard("SMNG", 0x4 | (1u << 18));
  struct Case {
    uint32_t Mask;
    table::TVyxRecord* Board;
    const char* Listed;
  };
  const Case cases[] = {{0xFFFFFFFF, nullptr, "CL,D,E,F4,T,X,Y"},
                        {0xFFFFFFFF, negotiated, "CL,D,E,F4,X,Y"},
                        {0x2000, nullptr, "T"},
                        {0x81, nullptr, "CL,D,E,F4,T,X,Y"}};
  for (const Case& c : cases) {
    auto* frame = OpenWith<TfrmTransElemCpFirm>(dmEnter, [&c](TfrmTransElemCpFirm* F) { F->SetFirmTypeMask(c.Mask); });
    Dialog->BoardChanged(c.Board);
    EXPECT_EQ(Listed(frame->lcCpFirm), S(c.Listed)) << c.Mask;
  }
}

// A display and a board change each refresh the list at most once, however
// many refreshes they ask for inside.
TEST_F(CpFirmTest, DisplayAndBoardChangeRefreshOnce) {
  table::TVyxRecord* plain = AddBoard("SMST", 0x3);
  table::TVyxRecord* negotiated = AddBoard("SMNG", 0x4 | (1u << 18));
  table::TVyxRecord* both = AddBoard("SMRP", 0x4 | (1u << 18) | (1u << 19));
  auto* frame = OpenWith<TfrmTransElemCpFirm>(dmEnter);
  struct Step {
    table::TVyxRecord* Board;
    int Refreshes;
  };
  // A board whose exclusions equal the last one's costs nothing.
  const Step steps[] = {{plain, 1}, {plain, 0}, {negotiated, 1}, {both, 1}, {nullptr, 0}, {plain, 1}};
  for (const Step& s : steps) {
    const int before = frame->RefreshCount();
    Dialog->BoardChanged(s.Board);
    EXPECT_EQ(frame->RefreshCount() - before, s.Refreshes);
  }
  const int before = frame->RefreshCount();
  table::TVyxParams shown;
  shown.Put(S("CPFIRMID"), S("D"));
  frame->BeforeDisplayParams();
  frame->RefreshFirmList();
  Dialog->BoardChanged(negotiated);
  frame->RefreshFirmList();
  frame->DisplayParams(&shown);
  frame->AfterDisplayParams();
  EXPECT_EQ(frame->RefreshCount() - before, 1);
  // The shown parameter decides, not a default picked while restoring.
  EXPECT_EQ(frame->lcCpFirm->KeyValue().ToString(), S("D"));
}

// A single listed firm is chosen for the user unless any value will do.
TEST_F(CpFirmTest, SingleFirmIsChosenUnlessAnyValueWillDo) {
  for (const auto require : {transactions::rvNotNull, transactions::rvAny}) {
    auto* frame = OpenWith<TfrmTransElemCpFirm>(dmEnter, [require](TfrmTransElemCpFirm* F) {
      F->SetRequireValue(require);
      F->SetOnAccept([](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
        Accept = Row->GetDataN(QStringLiteral("FIRMID")).ToString() == QLatin1String("E");
      });
    });
    frame->RefreshFirmList();
    const bool any = require == transactions::rvAny;
    EXPECT_EQ(frame->lcCpFirm->KeyValue().ToString(), any ? QString() : S("E"));
    EXPECT_TRUE(frame->InputAccepted());
    table::TVyxParams sent;
    frame->GatherParams(&sent);
    EXPECT_EQ(sent.Find(S("CPFIRMID")) != nullptr, !any);
  }
}

TEST_F(CpFirmTest, LookupIsEnabledByModeAndCanBeEdited) {
  struct Case {
    transactions::TDialogMode Mode;
    bool CanBeEdited;
    bool Enabled;
  };
  const Case cases[] = {{dmEnter, false, true},
                        {transactions::dmPacket, false, true},
                        {transactions::dmEdit, false, false},
                        {transactions::dmEdit, true, true},
                        {transactions::dmAccept, true, false},
                        {transactions::dmCpEdit, true, false}};
  for (const Case& c : cases) {
    auto* frame = OpenWith<TfrmTransElemCpFirm>(c.Mode, [&c](TfrmTransElemCpFirm* F) { F->SetCanBeEdited(c.CanBeEdited); });
    EXPECT_EQ(frame->lcCpFirm->isEnabled(), c.Enabled) << c.Mode << c.CanBeEdited;
  }
}

// ---- firm or user

TEST_F(FirmFramesTest, IdFrameSettlesItsModeFromTheParameters) {
  elementstest::AddStoreRow(Session.Table(S("USERS")), {{"USERID", S("U1")}, {"USERNAME", S("User one")}, {"FIRMID", S("D")}});
  struct Case {
    const char* Param;
    const char* Caption;
    const char* Sent;
  };
  const Case cases[] = {{"FIRMID", "Firm:", "FIRMID"}, {"USERID", "Trader:", "USERID"}, {nullptr, "Trader:", "USERID"}};
  for (const Case& c : cases) {
    table::TVyxParams shown;
    if (c.Param) shown.Put(S(c.Param), S(QLatin1String(c.Param) == QLatin1String("FIRMID") ? "D" : "U1"));
    auto* frame = OpenWith<TfrmTransElemId>(dmEnter, {}, &shown);
    EXPECT_EQ(frame->Id->text(), S(c.Caption));
    EXPECT_EQ(frame->InputAccepted(), c.Param != nullptr);
    table::TVyxParams sent;
    frame->GatherParams(&sent);
    // The key is added even when none is chosen.
    EXPECT_NE(sent.Find(S(c.Sent)), nullptr) << c.Sent;
  }
}

TEST(SecUniq, BoardAndSecurityBecomeOneKeyOnlyWithoutMarketAndGroup) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> Given;
    const char* Uniq;
    const char* Left;
  };
  const Case cases[] = {
      {{{"BOARDID", "NG"}, {"SECCODE", "SIMA"}}, "0  NGSIMA", ""},
      {{{"BOARDID", "SMNG"}, {"SECCODE", "SIMA"}}, "0SMNGSIMA", ""},
      {{{"BOARDID", "SMNG"}, {"SECCODE", "SIMA"}, {"MARKETID", "FNDT"}}, nullptr, "BOARDID,SECCODE,MARKETID"},
      {{{"BOARDID", "SMNG"}, {"SECCODE", "SIMA"}, {"INSTRID", "EQ"}}, nullptr, "BOARDID,SECCODE,INSTRID"},
      {{{"BOARDID", "SMNG"}}, nullptr, "BOARDID"},
      {{{"SECCODE", "SIMA"}}, nullptr, "SECCODE"},
  };
  for (const Case& c : cases) {
    table::TVyxParams params;
    for (const auto& [name, value] : c.Given) params.Put(S(name), S(value));
    ParamsToSecUniq(&params);
    QStringList left;
    for (const auto& [name, value] : c.Given)
      if (params.Find(S(name))) left << S(name);
    EXPECT_EQ(left.join(u','), S(c.Left));
    if (c.Uniq)
      EXPECT_EQ(params.Get(S("SECUNIQ")).ToString(), S(c.Uniq));
    else
      EXPECT_EQ(params.Find(S("SECUNIQ")), nullptr);
  }
}

class IdMBISecTest : public FirmFramesTest {
protected:
  void SetUp() override {
    FirmFramesTest::SetUp();
    elementstest::AddStoreRow(Session.Table(S("MARKETS")), {{"MARKETID", S("FNDT")}, {"MARKETNAME", S("Stocks")}});
    elementstest::AddStoreRow(Session.Table(S("BOARDS")), {{"BOARDID", S("SMST")}, {"BOARDNAME", S("Main")}});
    elementstest::AddStoreRow(Session.Table(S("SECURITIES")),
                              {{"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")}, {"SHORTNAME", S("Alpha")}});
    table::TVyxTable* uniq = Session.Table(S("SECUNIQ"));
    if (uniq->Records()->Count() == 0)
      elementstest::AddStoreRow(uniq, {{"SECCODE", S("SIMA")}, {"SHORTNAME", S("Alpha")}});
  }
};

// Choosing one of the four clears those it excludes; clearing clears nothing.
TEST_F(IdMBISecTest, MarketBoardGroupAndSecurityExcludeEachOther) {
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("D"));
  auto* frame = OpenWith<TfrmTransElemIdMBISec>(dmEnter, {}, &shown);
  ASSERT_EQ(frame->Id->text(), S("Firm:"));
  EXPECT_EQ(frame->lcId->KeyValue().ToString(), S("D"));
  const auto state = [frame] {
    QString s;
    for (controls::TVyxLookupCombo* lookup : {frame->lcMarket, frame->lcBoard, frame->lcSec})
      s += IsBlank(lookup->KeyValue()) ? u'-' : u'+';
    return s;
  };
  struct Step {
    controls::TVyxLookupCombo* Lookup;
    const char* Value;
    const char* State;
  };
  const Step steps[] = {{frame->lcBoard, "SMST", "-+-"}, {frame->lcSec, "SIMA", "-++"}, {frame->lcMarket, "FNDT", "+--"},
                        {frame->lcSec, "SIMA", "--+"}, {frame->lcBoard, "SMST", "-++"}, {frame->lcBoard, nullptr, "--+"}};
  for (const Step& s : steps) {
    s.Lookup->SetKeyValue(s.Value ? rtl::Variant(S(s.Value)) : rtl::Variant::Null());
    EXPECT_EQ(state(), S(s.State)) << s.Lookup->objectName().toStdString() << s.Value;
  }
  table::TVyxParams sent;
  frame->GatherParams(&sent);
  EXPECT_EQ(sent.Get(S("FIRMID")).ToString(), S("D"));
  EXPECT_EQ(sent.Get(S("SECCODE")).ToString(), S("SIMA"));
}

// ---- addressee alias

TEST_F(FirmFramesTest, AliasIsSentWithoutControlCharactersAndBlanksAround) {
  struct Case {
    QString Typed;
    const char* Sent;
  };
  const Case cases[] = {{S("  ALIAS1 "), "ALIAS1"}, {S("\tA B\x01"), "A B"}, {S("   "), nullptr}, {S(""), nullptr}};
  auto* frame = OpenWith<TfrmTransElemCpUserAlias>(dmEnter);
  for (const Case& c : cases) {
    frame->edCpUserAlias->setText(c.Typed);
    table::TVyxParams sent;
    frame->GatherParams(&sent);
    if (c.Sent)
      EXPECT_EQ(sent.Get(S("CPUSERALIAS")).ToString(), S(c.Sent));
    else
      EXPECT_EQ(sent.Find(S("CPUSERALIAS")), nullptr) << c.Typed.toStdString();
  }
  // Accepting a deal leaves no alias to give.
  auto* accepting = OpenWith<TfrmTransElemCpUserAlias>(transactions::dmAccept);
  EXPECT_FALSE(accepting->Supported());
  EXPECT_FALSE(accepting->edCpUserAlias->isEnabled());
}

}  // namespace

}  // namespace firm_frames_test
