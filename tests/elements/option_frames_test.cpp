// The liability trade type, transfer risk-check, date, lifetime, credit/debit
// and lookup frames on a trading-engine dialog without a connection.

#include "elements/option_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include "controls/edit/lookup_combo.h"
#include "elements/member_frames.h"
#include "elements/order_entry_kit.h"
#include "forms/base_form.h"
#include "rtl/date_time.h"
#include "rtl/scope_guard.h"
#include "table/error.h"
#include "table/params.h"
#include "table/view.h"
#include "transactions/value_sets_test_kit.h"

namespace option_frames_test {

using namespace elements;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Asks the frame for its parameters and reduces the named one to text, so one comparison tells
// "absent" (not put), "unassigned" (empty variant), "null" and a real value apart. With Into the
// frame writes into the caller's collection, which lets a test put a value in beforehand or look
// at other parameters afterwards.
QString Gathered(transactions::TfrmBaseTransaction* Frame, const char* Name, table::TVyxParams* Into = nullptr) {
  table::TVyxParams own;
  table::TVyxParams& params = Into ? *Into : own;
  Frame->GatherParams(&params);
  if (!params.Find(S(Name))) return S("absent");
  const rtl::Variant value = params.Get(S(Name));
  return value.IsEmpty() ? S("unassigned") : value.IsNull() ? S("null") : value.ToString();
}

std::unique_ptr<table::TVyxParams> Shown(const char* Name, const rtl::Variant& Value) {
  auto p = std::make_unique<table::TVyxParams>();
  p->Put(S(Name), Value);
  return p;
}

class OptionFramesTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
};

// Only a user of the CCP type may choose; without the table of types the
// enumeration stands in and a choice becomes mandatory.
TEST_F(OptionFramesTest, CcpTradeTypeFollowsTheUserTypeBit) {
  table::TVyxTable* types = EnsureTable("ENUM_CCPTRADETYPE", {"ID", "TEXT"}, "ID");
  elementstest::AddStoreRow(types, {{"ID", S("N")}, {"TEXT", S("Normal")}});
  elementstest::AddStoreRow(Session.Table(S("FIRMS")), {{"FIRMID", S("F1")}, {"FIRMNAME", S("F1 firm")}});
  struct Case {
    const char* User;
    int64_t Type;
    bool Enabled;
  };
  // The two types share bit 0x1 and differ in 0x2000000 against 0x1000000, so the differing
  // outcome comes from those bits and not from the common one.
  const Case cases[] = {{"UC", 0x2000001, true}, {"UP", 0x1000001, false}};
  for (const Case& c : cases)
    elementstest::AddStoreRow(Session.Table(S("USERS")),
                              {{"USERID", S(c.User)}, {"USERNAME", S(c.User)}, {"FIRMID", S("F1")}, {"USERTYPE", c.Type}});
  for (const Case& c : cases) {
    Open(dmEnter, [](elementstest::FramesDialog* D) {
      new TfrmTransElemMember(D);
      new TfrmTransElemCcpTradeType(D);
    });
    auto* member = Dialog->findChild<TfrmTransElemMember*>();
    auto* frame = Dialog->findChild<TfrmTransElemCcpTradeType*>();
    EXPECT_EQ(frame->RequireValue(), transactions::rvNotNull);
    EXPECT_EQ(frame->lcList->KeyField(), S("ID"));
    EXPECT_EQ(frame->lcList->ListFields(), S("TEXT"));
    // The user the member frame would list.
    table::VyxPtr<table::TVyxView> users(Session.Table(S("USERS"))->Select(QString(), QString()));
    member->lcUser->SetListSource(users.get());
    // The combo is given a plain pointer to the view. The guard is declared after users and so
    // runs first on leaving the iteration, a failed ASSERT included, and the combo lets go of the
    // list before the view is released.
    rtl::ScopeGuard detach([member] { member->lcUser->SetListSource(nullptr); });
    member->lcUser->SetKeyValue(S(c.User));
    ASSERT_TRUE(member->lcUser->CurrentRow()) << c.User;
    frame->FrameChanged(member, member->lcUser);
    EXPECT_EQ(frame->isEnabled(), c.Enabled) << c.User;
    if (!c.Enabled) EXPECT_EQ(frame->lcList->CurrentRow(), nullptr);
    // Nobody has picked a type in either case, so nothing is gathered; as the frame wants a
    // non-null value, its input is not accepted, not even while it is disabled.
    EXPECT_EQ(Gathered(frame, "CCPTRADETYPE"), S("absent")) << c.User;
    EXPECT_FALSE(frame->InputAccepted());
  }
}

// At most one box stays ticked, a click on the ticked one included.
TEST_F(OptionFramesTest, RmCheckTransferBoxesExcludeEachOther) {
  struct Case {
    bool SL, All;  // ticked before the click
    const char* Click;
    const char* Flags;
  };
  // The first pair ticks a box from nothing, the second moves the tick across, and the third
  // clicks a ticked box, which clears it: the flag is then a blank that is still sent, not a
  // missing parameter.
  const Case cases[] = {{false, false, "SL", "U"},  {false, false, "All", "C"}, {true, false, "All", "C"},
                        {false, true, "SL", "U"},   {true, false, "SL", " "},   {false, true, "All", " "}};
  for (const Case& c : cases) {
    auto* frame = OpenFrame<TfrmTransElemRmCheckTransfer>();
    frame->show();
    frame->DontCheckSL->setChecked(c.SL);
    frame->DontCheckAll->setChecked(c.All);
    (S(c.Click) == S("SL") ? frame->DontCheckSL : frame->DontCheckAll)->click();
    EXPECT_FALSE(frame->DontCheckSL->isChecked() && frame->DontCheckAll->isChecked()) << c.Click;
    table::TVyxParams params;
    // A value put in beforehand shows that gathering replaces it: TRANSFERTYPE must come out null
    // and hidden, not keep "X".
    params.Put(S("TRANSFERTYPE"), S("X"));
    EXPECT_EQ(Gathered(frame, "RMCHECKFLAGS", &params), S(c.Flags)) << c.SL << c.All << c.Click;
    ASSERT_TRUE(params.Find(S("TRANSFERTYPE")));
    EXPECT_TRUE(params.Get(S("TRANSFERTYPE")).IsNull());
    EXPECT_FALSE(params.Find(S("TRANSFERTYPE"))->Visible());
  }
}

// Check style: the box decides; label style: the date is always sent.
TEST_F(OptionFramesTest, DateInBothStyles) {
  // The clock stands at noon and the given value at 06:00, so the expected whole dates also show
  // that the time part is dropped. The clock is set before a frame opens because the frame takes
  // its default date from it.
  Session.facade.Now = rtl::EncodeDate(2026, 3, 4) + 0.5;
  const rtl::TDateTime given = rtl::EncodeDate(2025, 1, 2);
  struct Case {
    TDateLabelStyle Style;
    bool Given;
    bool Ticked;
    rtl::TDateTime Sent;  // 0: nothing
  };
  // With nothing given the check style sends no parameter, whereas the label style falls back to
  // the clock's date, 4 March 2026. Its box stays unticked although the date goes out, so Ticked
  // says nothing about sending there.
  const Case cases[] = {{dlsCheck, false, false, 0},
                        {dlsCheck, true, true, given},
                        {dlsLabel, false, false, rtl::EncodeDate(2026, 3, 4)},
                        {dlsLabel, true, false, given}};
  for (const Case& c : cases) {
    auto shown = Shown("DATE", rtl::Variant::FromDate(given + 0.25));
    table::TVyxParams none;
    // The setup runs inside the dialog's constructor, before the parameters are restored, so the
    // frame already knows its name and style when it looks for DATE.
    auto* frame = OpenFrame<TfrmTransElemDate>(
        [&c](TfrmTransElemDate* F) {
          F->SetParamName(S("DATE"));
          F->DateLabelStyle = c.Style;
        },
        c.Given ? shown.get() : &none);
    EXPECT_EQ(frame->Check->isChecked(), c.Ticked);
    EXPECT_EQ(frame->dtDate->isEnabled(), c.Style == dlsLabel || c.Ticked);
    table::TVyxParams params;
    frame->GatherParams(&params);
    if (c.Sent == 0)
      EXPECT_FALSE(params.Find(S("DATE")));
    else
      EXPECT_EQ(params.Get(S("DATE")).ToDateTime(), c.Sent) << int(c.Style) << c.Given;
  }
  // A value that is no date: unticked, disabled, the default date.
  auto bad = Shown("DATE", S("not a date"));
  auto* frame = OpenFrame<TfrmTransElemDate>([](TfrmTransElemDate* F) { F->SetParamName(S("DATE")); }, bad.get());
  EXPECT_FALSE(frame->Check->isChecked());
  EXPECT_FALSE(frame->dtDate->isEnabled());
  EXPECT_EQ(frame->dtDate->date(), QDate(2026, 3, 4));
}

// Seconds shown as h:m:s and sent back; a value the edit cannot show.
TEST_F(OptionFramesTest, LifeTimeSecondsAsATimeOfDay) {
  struct Case {
    rtl::Variant Value;
    const char* Shown;
    const char* Sent;
    bool Refused;
  };
  // 3723 is 1 * 3600 + 2 * 60 + 3, and 86399 is the last second of a day. From 86400 on a time of
  // day cannot hold the value, so it is refused; text and a negative number merely count as no
  // lifetime. In these four cases the edit stays at 00:00:00 and nothing is gathered.
  const Case cases[] = {{int64_t(3723), "01:02:03", "3723", false},
                        {int64_t(86399), "23:59:59", "86399", false},
                        {S("x"), "00:00:00", "absent", false},
                        {int64_t(-5), "00:00:00", "absent", false},
                        {int64_t(86400), "00:00:00", "absent", true},
                        {int64_t(90000), "00:00:00", "absent", true}};
  for (const Case& c : cases) {
    auto shown = Shown("LIFETIME", c.Value);
    auto* frame = OpenFrame<TfrmTransElemLifeTime>({}, shown.get());
    EXPECT_TRUE(frame->Check->isHidden());
    EXPECT_TRUE(frame->dtTime->isEnabled());
    EXPECT_EQ(frame->dtTime->time().toString(S("HH:mm:ss")), S(c.Shown)) << c.Value.ToString().toStdString();
    EXPECT_EQ(Gathered(frame, "LIFETIME"), S(c.Sent)) << c.Value.ToString().toStdString();
    // The script has to be in place before Validate, since it answers the message a refused value
    // brings up. The count below is asserted because Shown[0] is read next.
    txtest::ModalScript script({forms::mrOk});
    table::TVyxParams params;
    EXPECT_EQ(frame->Validate(&params), !c.Refused) << c.Value.ToString().toStdString();
    ASSERT_EQ(script.Shown.size(), c.Refused ? 1u : 0u) << c.Value.ToString().toStdString();
    if (c.Refused) EXPECT_TRUE(script.Shown[0].Text.contains(c.Value.ToString())) << script.Shown[0].Text.toStdString();
  }
  // A lifetime the user enters over the refused one is taken.
  auto shown = Shown("LIFETIME", int64_t(90000));
  auto* frame = OpenFrame<TfrmTransElemLifeTime>({}, shown.get());
  // The new time, 2 * 3600 = 7200 seconds, replaces the refused value, so Validate no longer
  // objects and needs no scripted answer.
  frame->dtTime->setTime(QTime(2, 0, 0));
  table::TVyxParams params;
  EXPECT_TRUE(frame->Validate(&params));
  EXPECT_EQ(Gathered(frame, "LIFETIME"), S("7200"));
}

TEST_F(OptionFramesTest, CreditDebitRelabelsTheDirection) {
  auto* frame = OpenFrame<TfrmTransElemCreditDebit>();
  EXPECT_EQ(frame->OptionBuy->text(), S("Credit"));
  EXPECT_EQ(frame->OptionSell->text(), S("Debit"));
  frame->OptionSell->setChecked(true);
  EXPECT_EQ(Gathered(frame, "BUYSELL"), S("S"));
}

// Enumerations are local: no load; the sort field by ListIndex when in range.
TEST_F(OptionFramesTest, LookupLoadsAndSorts) {
  // No key: the natural order is the order the rows came in.
  table::TVyxTable* enumTable = EnsureTable("ENUM_KIND", {"ID", "NAME"}, nullptr);
  table::TVyxTable* kinds = EnsureTable("KINDS", {"ID", "NAME"}, nullptr);
  for (table::TVyxTable* t : {enumTable, kinds}) {
    // ID 2 goes in before ID 1, so "2,1" is the order of arrival, and "1,2" has to come from a
    // sort.
    elementstest::AddStoreRow(t, {{"ID", S("2")}, {"NAME", S("Alpha")}});
    elementstest::AddStoreRow(t, {{"ID", S("1")}, {"NAME", S("Bravo")}});
  }
  struct Case {
    const char* Table;
    int ListIndex;
    bool Loaded;
    const char* Listed;
  };
  // ListIndex 5 lies beyond the two columns and leaves the order of arrival; 1 is in range and
  // sorts.
  const Case cases[] = {{"ENUM_KIND", 0, false, "2,1"}, {"KINDS", 1, true, "1,2"}, {"KINDS", 5, true, "2,1"}};
  for (const Case& c : cases) {
    // The facade keeps adding to Loads, so the search starts at its size before this dialog, and a
    // load made for an earlier case cannot count for this one.
    const size_t before = Session.facade.Loads.size();
    auto* frame = OpenFrame<TfrmTransElemLookup>([&c](TfrmTransElemLookup* F) {
      F->SetParamName(S("KIND"));
      F->lcList->SetListIndex(c.ListIndex);
    });
    frame->SetTableName(S(c.Table));
    bool loaded = false;
    for (size_t i = before; i < Session.facade.Loads.size(); ++i)
      loaded = loaded || Session.facade.Loads[i].Table == S(c.Table);
    EXPECT_EQ(loaded, c.Loaded) << c.Table;
    EXPECT_EQ(vstest::Column(frame->lcList->ListSource(), "ID"), S(c.Listed)) << c.Table << c.ListIndex;
    frame->lcList->SetKeyValue(S("1"));
    EXPECT_EQ(Gathered(frame, "KIND"), S("1"));
  }
  auto* frame = OpenFrame<TfrmTransElemLookup>();
  // Catching the exception by hand gives access to its message, which must name the table.
  // Reaching ADD_FAILURE means that nothing was thrown.
  try {
    frame->SetTableName(S("NO_SUCH_TABLE"));
    ADD_FAILURE() << "no error";
  } catch (const table::EVyxError& e) {
    EXPECT_TRUE(e.Message().contains(S("NO_SUCH_TABLE"))) << e.Message().toStdString();
  }
  EXPECT_EQ(frame->Table(), nullptr);
  // Without a table there is no choice to make, so input passes exactly when the frame accepts any
  // value.
  EXPECT_TRUE(frame->InputAccepted() == (frame->RequireValue() == transactions::rvAny));
}

}  // namespace
}  // namespace option_frames_test
