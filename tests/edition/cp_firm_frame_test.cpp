// The edition's counterparty chooser on the simulated market's store
// without a connection: a board's prescribed counterparty (selected and
// locked for a trader, free for an administrator, none when it is the user's
// own firm), the agents of a placed security on the underwriting boards in
// their direction with the default agent selected, clearing firms only, and
// the to-all marker of an empty counterparty in accept mode (pictures under
// docs/screenshots when VYX_SCREENSHOTS is set).
#include "edition/cp_firm_frame.h"

#include <gtest/gtest.h>

#include "controls/edit/lookup_combo.h"
#include "edition/edition_startup.h"
#include "edition/market_helpers.h"
#include "edition/primary_dist.h"
#include "edition/row_dialogs.h"
#include "elements/frame_helpers.h"
#include "elements/order_entry_kit.h"
#include "marketdata/simulated_store.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/view.h"
#include "transactions/value_sets_test_kit.h"

namespace cp_firm_frame_test {

using edition::TfrmTransElemKvFirm;
using elementstest::AddStoreRow;
using transactions::dmAccept;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

QString Listed(controls::TVyxLookupCombo* Lookup) { return vstest::Column(Lookup->ListSource(), "FIRMID"); }
QString Chosen(TfrmTransElemKvFirm* Frame) { return elements::IsBlank(Frame->lcCpFirm->KeyValue()) ? QString() : Frame->lcCpFirm->KeyValue().ToString(); }

constexpr const char* kOwnFirm = "MC0001000000";

class OwnFirmMarket : public edition::IEditionMarket {
public:
  QString UserFirmID() override { return S(kOwnFirm); }
  table::TVyxStore* MainStore() override { return nullptr; }
};

// The layered market's store (its boards have the edition's columns) with a
// frames dialog over it, as the order-entry kit makes one over the base store.
class KvFirmFrameTest : public ::testing::Test {
protected:
  KvFirmFrameTest() {
    EnsureFormsApplication();
    transactions::RegisterHBDialog<elementstest::FramesDialog>(elementstest::kFramesDialog);
  }
  ~KvFirmFrameTest() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(elementstest::kFramesDialog);
    elementstest::FramesDialog::Make = nullptr;
  }
  void SetUp() override {
    foundation::HBSettings()->Profile()->NamesInsteadOfIds = false;
    edition::SetEditionMarket(&Market);
    table::TVyxTable* boards = Layered.Table(S("BOARDS"));
    Prescribing = AddBoardRow(boards, "TCP1", 0x4, "MC0002000000", nullptr);
    OwnFirm = AddBoardRow(boards, "TOWN", 0x4, kOwnFirm, nullptr);
    Placement = AddBoardRow(boards, "TAUC", 0x10004, nullptr, "AUCT");
    BuyBack = AddBoardRow(boards, "TAUB", 0x10004, nullptr, "AUBB");
    NoBit16 = AddBoardRow(boards, "TAUN", 0x4, nullptr, "AUCT");
    // The members, the central counterparty (0x80) and a settlement agent (0x02).
    const std::pair<const char*, int64_t> firms[] = {{kOwnFirm, 1}, {"MC0002000000", 1}, {"MC0003000000", 1},
                                                     {"MC0016000000", 0x80}, {"MC0017000000", 0x2}};
    for (const auto& [id, type] : firms)
      AddStoreRow(Layered.Table(S("FIRMS")), {{"FIRMID", S(id)}, {"FIRMNAME", S(id)}, {"FIRMCODE", S(id)}, {"TYPE", type}});
    table::TVyxTable* secs = Layered.Table(S("SECURITIES"));
    for (const char* board : {"TAUC", "TAUB", "TAUN"})
      PlacedSec[board] = AddStoreRow(secs, {{"SECBOARD", S(board)}, {"SECCODE", S("TPD1")}});
    table::TVyxTable* agents = Layered.Table(S("UNDERWRITERS"));
    AddStoreRow(agents, {{"SECBOARD", S("TAUC")}, {"SECCODE", S("TPD1")}, {"FIRMID", S("MC0003000000")},
                         {"STATUS", S("A")}, {"ISDEFAULT", S("Y")}});
    AddStoreRow(agents, {{"SECBOARD", S("TAUC")}, {"SECCODE", S("TPD1")}, {"FIRMID", S("MC0002000000")},
                         {"STATUS", S("A")}, {"ISDEFAULT", S("N")}});
    edition::TUnderWritersTable::Load(Layered.store.get(), nullptr);
  }
  void TearDown() override {
    Dialog.reset();
    edition::TUnderWritersTable::Unload();
    edition::SetEditionMarket(nullptr);
  }

  // A board the user chose, with the edition's columns.
  table::TVyxRecord* AddBoardRow(table::TVyxTable* Boards, const char* Id, uint32_t Methods, const char* Prescribed,
                                 const char* Type) {
    return AddStoreRow(Boards, {{"BOARDID", S(Id)},
                                {"ORDERMETHODS", int64_t(Methods)},
                                {"ORDERMETHODS2", int64_t(0)},
                                {"SYS_USERSTATUS", true},
                                {"DEFAULTCPFIRMID", Prescribed ? S(Prescribed) : QString()},
                                {"BOARDTYPE", Type ? S(Type) : QString()}});
  }

  TfrmTransElemKvFirm* OpenOn(table::TVyxRecord* Board, bool Administrator, transactions::TDialogMode Mode = dmEnter,
                              table::TVyxParams* Shown = nullptr) {
    Host.fAdministrator = Administrator;
    OpenLayered(Mode, [](elementstest::FramesDialog* D) { new TfrmTransElemKvFirm(D); }, Shown);
    auto* frame = Dialog->findChild<TfrmTransElemKvFirm*>();
    if (Board) Dialog->BoardChanged(Board);
    return frame;
  }
  // The kit's Open over the layered market's store, which has the columns
  // the edition's boards add.
  void OpenLayered(transactions::TDialogMode Mode, std::function<void(elementstest::FramesDialog*)> Make,
                   table::TVyxParams* Shown) {
    Dialog.reset();
    elementstest::FramesDialog::Make = std::move(Make);
    Dialog.reset(static_cast<elementstest::FramesDialog*>(transactions::CreateHBDialog(
        elementstest::kFramesDialog, nullptr, nullptr, Layered.store.get(), nullptr, Mode, table::mktAnything)));
    table::TVyxParams none;
    Dialog->RestoreParams(Shown ? Shown : &none);
  }
  void Direction(char16_t Side) {
    transactions::TNotifyValue value;
    value.Number = Side;
    Dialog->NotifyFrames(Dialog.get(), transactions::fcBuySellChanged, value);
  }

  OwnFirmMarket Market;
  txtest::TemporarySettings Settings;
  mdtest::PrincipalSession Layered{{}, &mdtest::LayeredSimulatedMarket()};
  TransactionsHostDouble Host;
  std::unique_ptr<elementstest::FramesDialog> Dialog;

public:
  table::TVyxRecord* Prescribing = nullptr;
  table::TVyxRecord* OwnFirm = nullptr;
  table::TVyxRecord* Placement = nullptr;
  table::TVyxRecord* BuyBack = nullptr;
  table::TVyxRecord* NoBit16 = nullptr;
  std::map<std::string, table::TVyxRecord*> PlacedSec;
};

// A trader on a prescribing board gets that firm alone, chosen and locked;
// an administrator sees every firm, may change it and gets no choice made by
// the board; the user's own firm prescribes nothing.
TEST_F(KvFirmFrameTest, APrescribedCounterpartyIsChosenAndLockedForATrader) {
  struct Case {
    const char* Name;
    table::TVyxRecord* KvFirmFrameTest::*Board;
    bool Administrator;
    bool OnlyPrescribed;
    const char* Chosen;
    bool Enabled;
  };
  const Case cases[] = {{"trader", &KvFirmFrameTest::Prescribing, false, true, "MC0002000000", false},
                        {"administrator", &KvFirmFrameTest::Prescribing, true, false, "", true},
                        {"own firm", &KvFirmFrameTest::OwnFirm, false, false, "", true}};
  for (const Case& c : cases) {
    TfrmTransElemKvFirm* frame = OpenOn(this->*c.Board, c.Administrator);
    ASSERT_NE(frame, nullptr);
    const QString listed = Listed(frame->lcCpFirm);
    if (c.OnlyPrescribed)
      EXPECT_EQ(listed, S("MC0002000000")) << c.Name;
    else
      EXPECT_TRUE(listed.contains(S("MC0002000000")) && listed.contains(S("MC0003000000"))) << c.Name << " " << listed.toStdString();
    EXPECT_EQ(Chosen(frame), S(c.Chosen)) << c.Name;
    EXPECT_EQ(frame->isEnabled(), c.Enabled) << c.Name;
    EXPECT_EQ(frame->GetDefaultCpFirm(this->*c.Board).isEmpty(), !c.OnlyPrescribed && c.Administrator == false) << c.Name;
    if (c.OnlyPrescribed) SaveScreenshot(Dialog.get(), S("cp_firm_prescribed.png"));
  }
}

// On "AUCT" the buyer deals with an agent of the security, the default agent
// chosen; on "AUBB" the seller does; the other direction, or a board without
// bit 16, offers every firm.
TEST_F(KvFirmFrameTest, UnderwritingBoardsOfferTheSecuritysAgentsInTheirDirection) {
  struct Case {
    const char* Board;
    table::TVyxRecord* KvFirmFrameTest::*Row;
    char16_t Side;
    bool AgentsOnly;
  };
  const Case cases[] = {{"TAUC", &KvFirmFrameTest::Placement, u'B', true},
                        {"TAUC", &KvFirmFrameTest::Placement, u'S', false},
                        {"TAUB", &KvFirmFrameTest::BuyBack, u'S', true},
                        {"TAUB", &KvFirmFrameTest::BuyBack, u'B', false},
                        {"TAUN", &KvFirmFrameTest::NoBit16, u'B', false}};
  for (const Case& c : cases) {
    TfrmTransElemKvFirm* frame = OpenOn(this->*c.Row, false);
    Direction(c.Side);
    Dialog->SecurityChanged(PlacedSec[c.Board]);
    const std::string name = std::string(c.Board) + char(c.Side);
    EXPECT_EQ(frame->UnderwriterSec(), c.AgentsOnly) << name;
    const QString listed = Listed(frame->lcCpFirm);
    if (c.AgentsOnly) {
      EXPECT_EQ(listed, S("MC0002000000,MC0003000000")) << name;
      EXPECT_EQ(Chosen(frame), S("MC0003000000")) << name;
      SaveScreenshot(Dialog.get(), S("cp_firm_underwriting.png"));
    } else {
      EXPECT_TRUE(listed.contains(S("MC0001000000")) || listed.contains(S("MC0016000000"))) << name << listed.toStdString();
    }
  }
  // The sell tab of a placement board takes the rule off.
  TfrmTransElemKvFirm* frame = OpenOn(Placement, false);
  Direction(u'B');
  Dialog->SecurityChanged(PlacedSec["TAUC"]);
  ASSERT_TRUE(frame->UnderwriterSec());
  Direction(u'S');
  EXPECT_FALSE(frame->UnderwriterSec());
  EXPECT_NE(Listed(frame->lcCpFirm), S("MC0002000000,MC0003000000"));
}

// Only firms with a bank account, when the dialog asks.
TEST_F(KvFirmFrameTest, ClearingFirmsOnlyWhenAsked) {
  table::TVyxTable* bankAccs = Layered.Table(S("BANKACC"));
  AddStoreRow(bankAccs, {{"BANKACCID", S("TBANK7")}, {"FIRMID", S("MC0017000000")}});
  Host.fAdministrator = true;
  OpenLayered(dmEnter, [](elementstest::FramesDialog* D) { (new TfrmTransElemKvFirm(D))->SetShowOnlyClearingFirms(true); },
              nullptr);
  auto* frame = Dialog->findChild<TfrmTransElemKvFirm*>();
  const QStringList listed = Listed(frame->lcCpFirm).split(u',', Qt::SkipEmptyParts);
  EXPECT_TRUE(listed.contains(S("MC0017000000")));
  for (const QString& firm : listed) {
    bool held = false;
    for (int i = 0; i < bankAccs->Records()->Count(); ++i)
      held |= rtl::VarToStr(bankAccs->Records()->GetRecord(i)->GetDataN(S("FIRMID"))) == firm;
    EXPECT_TRUE(held) << firm.toStdString();
  }
}

// A deal shown for acceptance with an empty counterparty shows the to-all marker.
TEST_F(KvFirmFrameTest, AcceptingADealToAllShowsTheMarker) {
  AddStoreRow(Layered.Table(S("FIRMS")), {{"FIRMID", edition::kCpFirmToAll}, {"FIRMNAME", S("All firms")}, {"TYPE", int64_t(1)}});
  struct Case {
    transactions::TDialogMode Mode;
    const char* Expected;
  };
  const Case cases[] = {{dmAccept, "*Всем"}, {dmEnter, ""}};
  for (const Case& c : cases) {
    table::TVyxParams shown;
    shown.Put(S("CPFIRMID"), S(""));
    TfrmTransElemKvFirm* frame = OpenOn(nullptr, true, c.Mode, &shown);
    EXPECT_EQ(rtl::VarToStr(shown.Get(S("CPFIRMID"))), S(c.Expected)) << int(c.Mode);
    if (c.Mode == dmAccept) EXPECT_EQ(Chosen(frame), edition::kCpFirmToAll);
  }
}

// A trading system that sends no prescribed counterparty has the clearing
// centre prescribed on the over-the-counter boards: a trader is offered it
// alone and it is chosen.
class KvFirmFrameBaseStoreTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void SetUp() override { edition::SetEditionMarket(&Market); }
  void TearDown() override {
    Dialog.reset();
    edition::SetEditionMarket(nullptr);
  }
  OwnFirmMarket Market;
};

TEST_F(KvFirmFrameBaseStoreTest, WithoutTheColumnTheOtcBoardsPrescribeTheClearingCentre) {
  table::TVyxRecord* otc = AddBoard("OCBR", 0x4);
  AddBoard("SMNG", 0x4);
  AddStoreRow(Session.Table(S("FIRMS")), {{"FIRMID", S("MC0002000000")}, {"FIRMNAME", S("Bank")}, {"TYPE", int64_t(1)}});
  AddStoreRow(Session.Table(S("FIRMS")), {{"FIRMID", edition::kCpFirmClearing}, {"FIRMNAME", S("Clearing centre")}, {"TYPE", int64_t(1)}});
  Host.fAdministrator = false;
  Open(dmEnter, [](elementstest::FramesDialog* D) { new TfrmTransElemKvFirm(D); });
  auto* frame = Dialog->findChild<TfrmTransElemKvFirm*>();
  EXPECT_EQ(frame->GetDefaultCpFirm(otc), edition::kCpFirmClearing);
  Dialog->BoardChanged(otc);
  EXPECT_EQ(Listed(frame->lcCpFirm), edition::kCpFirmClearing);
  EXPECT_EQ(Chosen(frame), edition::kCpFirmClearing);
  EXPECT_FALSE(frame->isEnabled());
}

// The start-up makes the frame by its class name.
TEST(KvFirmFrameClass, IsCreatableByName) {
  EnsureFormsApplication();
  edition::RegisterCpFirmFrame();
  const edition::TCreatableClass create = edition::FindCreatableClass(S("TfrmTransElemKvFirm"));
  ASSERT_TRUE(create);
  QWidget owner;
  QObject* made = create(&owner);
  EXPECT_NE(qobject_cast<TfrmTransElemKvFirm*>(made), nullptr);
}

}  // namespace
}  // namespace cp_firm_frame_test
