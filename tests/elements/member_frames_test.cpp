// The user-firm junction and the member frame on the simulated market's
// store without a connection: the special user of a firm, the firm views
// that follow USERS, the user checks and their questions, and the frame's
// display rules, user text and link.

#include "elements/member_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <cstdlib>

#include "controls/edit/lookup_combo.h"
#include "elements/order_entry_kit.h"
#include "elements/order_option_frames.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/small_lists.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "table/view.h"
#include "transactions/value_sets_test_kit.h"

namespace member_frames_test {

using namespace elements;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

class MemberTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void SetUp() override {
    foundation::HBSettings()->Profile()->NamesInsteadOfIds = false;
    for (const char* firm : {"F1", "F2", "F3"})
      elementstest::AddStoreRow(Session.Table(S("FIRMS")),
                                {{"FIRMID", S(firm)}, {"FIRMNAME", S(firm) + S(" firm")}, {"EXCHANGE", S("SIMX")}});
    Junction.SetStore(Session.store.get());
  }
  table::TVyxRecord* AddUser(const char* Id, const char* Firm, const char* Status, int64_t Type,
                             const char* Name = nullptr) {
    return elementstest::AddStoreRow(Session.Table(S("USERS")), {{"USERID", S(Id)},
                                                                 {"USERNAME", S(Name ? Name : Id)},
                                                                 {"FIRMID", S(Firm)},
                                                                 {"STATUS", S(Status)},
                                                                 {"USERTYPE", Type}});
  }
  TfrmTransElemMember* OpenMember(transactions::TDialogMode Mode = dmEnter, table::TVyxParams* Shown = nullptr,
                                  bool Repeating = false) {
    Open(
        Mode,
        [Repeating, Mode](elementstest::FramesDialog* D) {
          D->IsRepeating = Repeating;
          new TfrmTransElemMember(D);
          if (Mode == transactions::dmPacket) new TfrmTransElemCalcProvision(D);
        },
        Shown);
    return Dialog->findChild<TfrmTransElemMember*>();
  }

  TUserFirmJunction Junction;
};

// The special user: an active one first, then one of every preferred type,
// then the smaller identifier.
TEST_F(MemberTest, BestUserOfAFirm) {
  struct User {
    const char* Id;
    const char* Status;
    int64_t Type;
  };
  struct Case {
    std::vector<User> Users;
    std::vector<int64_t> Preferred;
    const char* Best;
  };
  const Case cases[] = {
      {{{"U1", "A", 1}, {"U2", "A", 2}}, {2}, "U2"},
      {{{"U1", "A", 1}, {"U2", "A", 2}}, {}, "U1"},
      {{{"U2", "A", 2}, {"U1", "A", 1}}, {}, "U1"},
      {{{"U1", "N", 2}, {"U2", "A", 1}}, {2}, "U2"},
      {{{"U1", "A", 2}, {"U2", "A", 3}}, {2, 1}, "U2"},
      {{{"U3", "A", 2}, {"U2", "A", 2}}, {2}, "U2"},
      {{{"U1", "N", 1}}, {}, "U1"},
      {{}, {}, ""},
  };
  // Each case its own firm, with a user of another firm beside it.
  int n = 0;
  for (const Case& c : cases) {
    const QString firm = QStringLiteral("C%1").arg(++n);
    const auto id = [n](const char* User) { return QStringLiteral("%1-%2").arg(n).arg(S(User)); };
    elementstest::AddStoreRow(Session.Table(S("FIRMS")), {{"FIRMID", firm}, {"FIRMNAME", firm}});
    for (const User& u : c.Users)
      elementstest::AddStoreRow(Session.Table(S("USERS")), {{"USERID", id(u.Id)},
                                                            {"USERNAME", id(u.Id)},
                                                            {"FIRMID", firm},
                                                            {"STATUS", S(u.Status)},
                                                            {"USERTYPE", u.Type}});
    Junction.PrefUserType().Clear();
    for (int64_t mask : c.Preferred) Junction.PrefUserType().Add(mask, foundation::mmAnyBitSet);
    EXPECT_EQ(Junction.UserOfFirm(firm), *c.Best ? id(c.Best) : QString()) << n;
  }
}

// Firms without a user of the wanted types leave every firm list, and come
// back when such a user appears in USERS.
TEST_F(MemberTest, UserTypeMaskHidesFirmsUntilSuchAUserArrives) {
  AddUser("U1", "F1", "A", 4);
  AddUser("U2", "F2", "A", 1);
  Junction.SetUserTypeMask(4);
  table::TVyxView* firms = Junction.SelectFirms(QString(), {});
  EXPECT_EQ(vstest::Column(firms, "FIRMID"), S("F1"));
  AddUser("U3", "F3", "A", 6);
  EXPECT_EQ(vstest::Column(firms, "FIRMID"), S("F1,F3"));
  Junction.SetUserTypeMask(0);
  EXPECT_EQ(vstest::Column(firms, "FIRMID"), S("F1,F2,F3"));
  Junction.RemoveFirms(firms);
  EXPECT_EQ(firms, nullptr);
}

// The firm lists pass the profile's firm filter, the firm types and the
// exchange the junction is set to.
TEST_F(MemberTest, FirmListsFollowTheFirmFilterTheFirmTypesAndTheExchange) {
  table::TVyxTable* firms = Session.Table(S("FIRMS"));
  elementstest::AddStoreRow(firms, {{"FIRMID", S("T4")}, {"FIRMNAME", S("Typed")}, {"TYPE", int64_t(4)}, {"EXCHANGE", S("SIMX")}});
  elementstest::AddStoreRow(firms, {{"FIRMID", S("O1")}, {"FIRMNAME", S("Other")}, {"TYPE", int64_t(4)}, {"EXCHANGE", S("OTHR")}});
  table::TVyxView* listed = Junction.SelectFirms(QString(), {});
  foundation::TEnabledStringList& filter = foundation::HBSettings()->Profile()->FirmFilterList();
  struct Case {
    const char* Filter;  // nullptr: the filter is off
    uint32_t Types;
    const char* Exchange;
    const char* Listed;
  };
  const Case cases[] = {
      {nullptr, 0, "", "F1,F2,F3,O1,T4"}, {"F2,T4", 0, "", "F2,T4"}, {nullptr, 4, "", "O1,T4"},
      {nullptr, 0, "SIMX", "F1,F2,F3,T4"}, {"F2,O1,T4", 4, "SIMX", "T4"},
  };
  for (const Case& c : cases) {
    filter.Clear();
    if (c.Filter)
      for (const QString& firm : S(c.Filter).split(u',')) filter.Add(firm);
    filter.SetEnabled(c.Filter != nullptr);
    Junction.SetFirmTypeMask(c.Types);
    Junction.SetExchange(S(c.Exchange));
    listed->Refresh();
    EXPECT_EQ(vstest::Column(listed, "FIRMID"), S(c.Listed)) << c.Types << c.Exchange;
  }
  filter.SetEnabled(false);
  Junction.RemoveFirms(listed);
}

TEST_F(MemberTest, CheckUserAsksAboutAnotherThanTheSpecialUser) {
  AddUser("U1", "F1", "A", 1);
  AddUser("U2", "F1", "N", 1);
  AddUser("U3", "F2", "A", 2);
  Junction.SetUserTypeMask(1);
  struct Case {
    const char* User;
    int Answer;  // 0: no question
    bool Tick;
    bool Aborts;
    const char* Text;
  };
  const Case cases[] = {
      {"U1", 0, false, false, nullptr},
      {"U3", forms::mrClose, false, true,
       "Selected order was introduced by a firm F2 with no special user.\r\nAction cancelled."},
      {"U2", forms::mrYes, false, false,
       "Selected order was introduced by a user U2 different from special firm user U1.\r\nContinue operation?"},
      {"U2", forms::mrAbort, false, true, nullptr},
      {"U2", forms::mrNo, true, true, nullptr},
      // Asked not to ask again: the mismatch goes through silently.
      {"U2", 0, false, false, nullptr},
  };
  for (const Case& c : cases) {
    txtest::ModalScript script;
    if (c.Answer) script.Add(c.Answer);
    if (c.Tick)
      script.Inspect = [](QDialog* D) {
        if (auto* box = D->findChild<QCheckBox*>()) box->setChecked(true);
      };
    bool aborted = false;
    try {
      Junction.CheckUser(S(c.User));
    } catch (const rtl::EAbort&) {
      aborted = true;
    }
    EXPECT_EQ(aborted, c.Aborts) << c.User << c.Answer;
    EXPECT_EQ(script.Shown.size(), c.Answer ? 1u : 0u) << c.User << c.Answer;
    // The dialog shows the catalogue's CR LF as one line break.
    if (c.Text && !script.Shown.empty()) EXPECT_EQ(script.Shown[0].Text, S(c.Text).remove(u'\r'));
  }
  EXPECT_TRUE(Junction.DontAskUserMismatch);
}

TEST_F(MemberTest, ValidUserIsTheUserItselfWhenActive) {
  AddUser("U1", "F1", "A", 1);
  AddUser("U2", "F1", "A", 1);
  AddUser("U0", "F1", "N", 1);
  const std::pair<const char*, const char*> cases[] = {{"U2", "U2"}, {"U0", "U1"}, {"NOBODY", ""}, {"", ""}};
  for (const auto& [user, valid] : cases) EXPECT_EQ(Junction.GetValidUser(S(user)), S(valid)) << user;
  EXPECT_EQ(Junction.FirmOfUser(S("U2")), S("F1"));
  EXPECT_EQ(Junction.FirmOfUser(S("U2"), true), S("F1 firm"));
}

TEST_F(MemberTest, SecondJunctionIsAnAssertion) {
  EXPECT_EQ(TUserFirmJunction::Instance(), &Junction);
  try {
    TUserFirmJunction second;
    FAIL() << "a second junction was made";
  } catch (const rtl::EAssertionFailed& E) {
    EXPECT_TRUE(E.Message().contains(S("TUserFirmJunction class instance should be singleton")));
    EXPECT_TRUE(E.Message().contains(S("member_frames.cpp")));
  }
  EXPECT_EQ(TUserFirmJunction::Instance(), &Junction);
}

// ---- the member frame

TEST(MemberUserText, LongNameIsCutToTheWidth) {
  // A fixed font: every character 7 units wide.
  const auto measure = [](const QString& Text) { return int(Text.size()) * 7; };
  struct Case {
    const char* Name;
    int Width;
    const char* Text;
  };
  const Case cases[] = {
      {"Ivanov", 200, "Ivanov (U1)"},
      {"Ivanov Ivan Ivanovich", 100, "Ivanov... (U1)"},
      {"Ab. Cd", 70, "Ab... (U1)"},
      {"Ab", 7, "A... (U1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FitUserText(S(c.Name), S("U1"), c.Width, measure), S(c.Text)) << c.Name;
}

TEST_F(MemberTest, FrameIsHiddenForUsersWhoAreNotAdministrators) {
  AddUser("U1", "F1", "A", 1);
  for (const bool admin : {false, true}) {
    Host.fAdministrator = admin;
    TfrmTransElemMember* frame = OpenMember();
    EXPECT_EQ(frame->isHidden(), !admin);
    table::TVyxParams sent;
    Dialog->GatherParams(&sent);
    EXPECT_EQ(sent.Find(S("USERFIRMID")) != nullptr, admin);
  }
}

// Repeat Last keeps the member only where the main window's firm filter
// names its firm or the batch allows it.
TEST_F(MemberTest, RepeatLastClearsTheMemberUnlessTheFilterOrTheBatchKeepsIt) {
  Host.fAdministrator = true;
  AddUser("U1", "F1", "A", 1);
  AddUser("U2", "F2", "A", 1);
  table::TVyxParams filterOwner;
  table::TVyxParam* filter = filterOwner.Add(S("FIRMID"), rtl::Variant());
  Host.fFirmFilter = filter;
  struct Case {
    bool Repeating;
    bool Allow;
    const char* Filter;
    bool FilterOn;
    const char* User;
  };
  const Case cases[] = {
      {false, false, nullptr, false, "U1"}, {true, false, nullptr, false, ""}, {true, false, "F1", true, "U1"},
      {true, false, "F2", true, ""},        {true, false, "F1", false, ""},    {true, true, nullptr, false, "U1"},
  };
  for (const Case& c : cases) {
    filter->SetValue(c.Filter ? rtl::Variant(S(c.Filter)) : rtl::Variant::Null());
    filter->SetEnabled(c.FilterOn);
    TfrmTransElemMember::AllowMemberRepeating = c.Allow;
    table::TVyxParams shown;
    shown.Put(S("USERFIRMID"), S("U1"));
    TfrmTransElemMember* frame = OpenMember(dmEnter, &shown, c.Repeating);
    EXPECT_EQ(frame->lcUser->KeyValue().ToString(), S(c.User)) << c.Repeating << c.Allow << c.Filter << c.FilterOn;
    EXPECT_EQ(frame->lcFirm->KeyValue().ToString(), *c.User ? S("F1") : QString());
  }
  TfrmTransElemMember::AllowMemberRepeating = false;
  Host.fFirmFilter = nullptr;
}

// A firm of several users offers the choice through the User label.
TEST_F(MemberTest, UserLabelIsALinkOnlyWithSeveralUsers) {
  Host.fAdministrator = true;
  AddUser("U1", "F1", "A", 1, "Only user");
  AddUser("U2", "F2", "A", 1, "Second");
  AddUser("U3", "F2", "A", 1, "Third");
  TfrmTransElemMember* frame = OpenMember();
  struct Case {
    const char* Firm;
    const char* User;
    bool Link;
  };
  const Case cases[] = {{"F1", "U1", false}, {"F2", "U2", true}};
  for (const Case& c : cases) {
    frame->lcFirm->SetKeyValue(S(c.Firm));
    EXPECT_EQ(frame->lcUser->KeyValue().ToString(), S(c.User));
    EXPECT_EQ(frame->UserIsLink(), c.Link);
    EXPECT_EQ(frame->User->font().underline(), c.Link);
    EXPECT_EQ(frame->User->palette().color(QPalette::WindowText), c.Link ? QColor(0, 0, 0x80) : QColor(Qt::black));
    EXPECT_EQ(frame->User->cursor().shape(), c.Link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    frame->UserClick();
    EXPECT_EQ(frame->lcUser->isHidden(), !c.Link) << c.Firm;
  }
  EXPECT_EQ(frame->txUser->text(), S("Second (U2)"));
  table::TVyxParams sent;
  Dialog->GatherParams(&sent);
  EXPECT_EQ(sent.Get(S("USERFIRMID")).ToString(), S("U2"));
  // Choosing another user of the firm keeps the firm.
  frame->lcUser->SetKeyValue(S("U3"));
  EXPECT_EQ(frame->lcFirm->KeyValue().ToString(), S("F2"));
}

// In a packet without provision calculation the user must still be the
// firm's valid user; accepting needs a firm with a special user.
TEST_F(MemberTest, PacketAndAcceptChecks) {
  Host.fAdministrator = true;
  table::TVyxRecord* u1 = AddUser("U1", "F1", "A", 1);
  AddUser("U2", "F1", "A", 1);
  TfrmTransElemMember* frame = OpenMember(transactions::dmPacket);
  frame->lcFirm->SetKeyValue(S("F1"));
  frame->lcUser->SetKeyValue(S("U1"));
  table::TVyxParams params;
  EXPECT_TRUE(frame->Validate(&params));
  // U1 has left since it was chosen.
  u1->Edit();
  u1->SetDataN(S("STATUS"), S("N"));
  u1->Post();
  txtest::ModalScript script({forms::mrClose});
  EXPECT_FALSE(frame->Validate(&params));
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_TRUE(script.Shown[0].Text.startsWith(S("You can't enter the order into the packet from the user specified.")));
  Dialog->findChild<TfrmTransElemCalcProvision*>()->CalcProvision->setChecked(true);
  EXPECT_TRUE(frame->Validate(&params));

  // The deal names a user whose firm is not known.
  table::TVyxParams deal;
  deal.Put(S("USERFIRMID"), S("NOBODY"));
  TfrmTransElemMember* accepting = OpenMember(transactions::dmAccept, &deal);
  EXPECT_FALSE(accepting->lcFirm->isEnabled());
  script.Add(forms::mrClose);
  EXPECT_FALSE(accepting->CanShow());
  ASSERT_EQ(script.Shown.size(), 2u);
  EXPECT_EQ(script.Shown[1].Text, S("Negdeal can not be accepted"));
}

TEST_F(MemberTest, Screenshot) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  Host.fAdministrator = true;
  AddUser("SIMMEMBER01", "F2", "A", 1, "Alexandrov Konstantin Vladimirovich");
  AddUser("SIMMEMBER02", "F2", "A", 1, "Second trader");
  TfrmTransElemMember* frame = OpenMember();
  frame->lcFirm->SetKeyValue(S("F2"));
  EXPECT_TRUE(frame->txUser->text().contains(S("... (SIMMEMBER01)")));
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/member_frame.png")));
}

}  // namespace

}  // namespace member_frames_test
