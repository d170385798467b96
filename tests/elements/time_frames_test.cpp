// The time, activation-time, numeric and set-limit frames on a trading-engine
// dialog without a connection: what each shows of a parameter set, what it
// gathers back, and when it is enabled.
#include "elements/time_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTime>
#include <QTimeEdit>

#include "controls/edit/number_edit.h"
#include "elements/order_entry_kit.h"
#include "rtl/date_time.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "transactions/value_sets_test_kit.h"

namespace time_frames_test {

using namespace elements;
using transactions::dmAmend;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The result is a fraction of a day, so adding a whole number of days makes a full date-time:
// 46000 + At(18, 0, 0) is six in the evening of day 46000.
rtl::TDateTime At(int Hour, int Minute, int Second, int Msec = 0) { return rtl::EncodeTime(Hour, Minute, Second, Msec); }

// Each test builds a dialog around one frame with Open, drives it through the Dialog member and
// reads the frame's controls or its gathered parameters. The frame pointer is looked up in the
// current Dialog, so it has to be fetched again after every Open. The numeric and set-limit
// fixtures below derive from this one to share that setup; the tests registered here do not run
// again for them.
class TimeFramesTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  // The callback gives the frame its parameter name and label style as it is created, with the
  // dialog as its Qt parent and owner. The lookup afterwards goes by type alone, which is enough
  // while a dialog holds one such frame. The tests here leave Shown null and call RestoreParams
  // themselves, so that they can watch that call.
  TfrmTransElemTime* OpenTime(TTimeLabelStyle Style, table::TVyxParams* Shown = nullptr) {
    Open(dmEnter,
         [Style](elementstest::FramesDialog* D) {
           auto* frame = new TfrmTransElemTime(D);
           frame->SetParamName(S("ALERTTIME"));
           frame->TimeLabelStyle = Style;
         },
         Shown);
    return Dialog->findChild<TfrmTransElemTime*>();
  }
  static QString Shown(TfrmTransElemTime* Frame) { return Frame->dtTime->time().toString(S("HH:mm:ss")); }
  // The gathered time as "HH:mm:ss.zzz", empty when nothing was gathered.
  static QString Gathered(TfrmTransElemTime* Frame, const QString& Name) {
    // A new set for each call, so a parameter left over from an earlier gather cannot pass for a
    // new one. Find comes before Get to tell a missing parameter from one with a value.
    table::TVyxParams params;
    Frame->GatherParams(&params);
    if (params.Find(Name) == nullptr) return QString();
    const rtl::Variant value = params.Get(Name);
    EXPECT_EQ(value.Type(), rtl::varDate);
    // The milliseconds are part of the text on purpose: they show that the frame gathers whole
    // seconds. In this format "nn" is the minutes.
    return rtl::FormatDateTime(S("hh:nn:ss.zzz"), value.ToDateTime());
  }
};

// Showing a parameter: the box follows whether a value is present, whole
// seconds only, and a value that is no time leaves the frame empty instead
// of failing the dialog.
TEST_F(TimeFramesTest, ShowingAndGatheringATime) {
  struct Case {
    TTimeLabelStyle style;
    // Empty and Null are different cases: an empty value is never put into the set, while Null is
    // put there as a parameter without a value. Both must leave the frame blank.
    rtl::Variant value;  // empty: no parameter
    bool checked, editEnabled;
    const char* shown;
    const char* gathered;  // "" nothing
  };
  // In the third case 10:15:20.750 is shown as 10:15:20 and gathered with .000, so the 750 ms are
  // lost. With tlsLabel there is no box to say whether a time is meant: the edit stays enabled,
  // and midnight counts as no time and is not gathered, while 9:30 is.
  const Case cases[] = {
      {tlsCheck, {}, false, false, "00:00:00", ""},
      {tlsCheck, rtl::Variant::Null(), false, false, "00:00:00", ""},
      {tlsCheck, rtl::Variant::FromDate(At(10, 15, 20, 750)), true, true, "10:15:20", "10:15:20.000"},
      // a full date-time: only its time of day
      {tlsCheck, rtl::Variant::FromDate(46000 + At(18, 0, 0)), true, true, "18:00:00", "18:00:00.000"},
      {tlsCheck, rtl::Variant(S("not a time")), false, false, "00:00:00", ""},
      {tlsCheck, rtl::Variant(1e300), false, false, "00:00:00", ""},
      {tlsLabel, rtl::Variant::FromDate(At(0, 0, 0)), false, true, "00:00:00", ""},
      {tlsLabel, rtl::Variant::FromDate(At(9, 30, 0)), false, true, "09:30:00", "09:30:00.000"},
      {tlsLabel, {}, false, true, "00:00:00", ""},
  };
  for (const Case& c : cases) {
    // The address difference is the index of the case in the array, which names the failing row
    // without a counter.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    table::TVyxParams shown;
    if (!c.value.IsEmpty()) shown.Put(S("ALERTTIME"), c.value);
    TfrmTransElemTime* frame = OpenTime(c.style);
    // The text "not a time" and the number 1e300, far outside any date, are the values that could
    // throw on conversion here.
    EXPECT_NO_THROW(Dialog->RestoreParams(&shown));
    // isHidden tells whether the widget itself was hidden, whatever the state of its parents, so
    // the check does not depend on the dialog being on screen.
    EXPECT_EQ(frame->Check->isHidden(), c.style == tlsLabel);
    EXPECT_EQ(frame->TimeLabel()->isHidden(), c.style == tlsCheck);
    EXPECT_EQ(frame->Check->isChecked(), c.checked);
    // Enabled is not the same as checked: in label style the edit is open to input although the
    // box is unticked.
    EXPECT_EQ(frame->dtTime->isEnabled(), c.editEnabled);
    EXPECT_EQ(Shown(frame), S(c.shown));
    EXPECT_EQ(Gathered(frame, S("ALERTTIME")), S(c.gathered));
  }
}

// Ticking proposes the trading system's next whole minute (wrapping at
// midnight) only when asked to; unticking empties and disables the edit.
TEST_F(TimeFramesTest, TickingProposesTheNextWholeMinuteOfTheSystemClock) {
  struct Case {
    bool systemTime;
    rtl::TDateTime now;
    const char* proposed;
  };
  // A time already on a whole minute still moves on, from 10:15:00 to 10:16:00, so the proposal is
  // later than now. From 23:59:30 the next minute is 00:00:00 of the following day. Without
  // systemTime the edit keeps 00:00:00 whatever the clock says.
  const Case cases[] = {
      {true, 46000 + At(10, 15, 20), "10:16:00"},
      {true, 46000 + At(10, 15, 0), "10:16:00"},
      {true, 46000 + At(23, 59, 30), "00:00:00"},
      {false, 46000 + At(10, 15, 20), "00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    // The clock is fixed before the frame is opened and ticked, so the proposed minute does not
    // depend on the real time of the run.
    Session.facade.Now = c.now;
    TfrmTransElemTime* frame = OpenTime(tlsCheck);
    frame->SystemTimeByDefault = c.systemTime;
    // click() takes the same path as a user's click, so the frame's own handling of the tick is
    // exercised; the second click below unticks the box again.
    frame->Check->click();
    EXPECT_EQ(Shown(frame), S(c.proposed));
    EXPECT_TRUE(frame->dtTime->isEnabled());
    // Ticked, even midnight is a time the user gives.
    EXPECT_EQ(Gathered(frame, S("ALERTTIME")), S(c.proposed) + S(".000"));
    frame->Check->click();
    EXPECT_EQ(Shown(frame), S("00:00:00"));
    EXPECT_FALSE(frame->dtTime->isEnabled());
    // The edit shows 00:00:00 here just as after a tick at 23:59:30, yet nothing is gathered: with
    // a check box the tick decides, not the time.
    EXPECT_EQ(Gathered(frame, S("ALERTTIME")), QString());
  }
}

// The activation time is offered only on boards that take one and never
// when an order is amended; a board without it unticks the box.
TEST_F(TimeFramesTest, ActivationTimeFollowsTheBoardAndTheMode) {
  table::TVyxRecord* timed = AddBoard("SMAT", 0x4000003);
  table::TVyxRecord* plain = AddBoard("SMST", 0x3);
  Session.facade.Now = 46000 + At(11, 0, 5);
  struct Case {
    transactions::TDialogMode mode;
    table::TVyxRecord* board;
    bool enabled;
  };
  // The last case has the board that is accepted in the first one, so the amend mode alone
  // accounts for the difference.
  const Case cases[] = {
      {dmEnter, timed, true},
      {dmEnter, plain, false},
      {dmEnter, nullptr, false},
      {dmAmend, timed, false},
  };
  for (const Case& c : cases) {
    // Every case gets the same parameters, so only the mode and the board can change the outcome.
    table::TVyxParams shown;
    shown.Put(S("ACTIVATIONTIME"), rtl::Variant::FromDate(At(12, 0, 0)));
    shown.Put(S("ORDERNO"), S("7"));
    // Nothing is configured here: the parameter name and the caption checked below are set by the
    // frame itself.
    Open(c.mode, [](elementstest::FramesDialog* D) { new TfrmTransElemActivationTime(D); });
    auto* frame = Dialog->findChild<TfrmTransElemActivationTime*>();
    EXPECT_EQ(frame->ParamName(), S("ACTIVATIONTIME"));
    EXPECT_EQ(frame->Check->text(), S("Activate at"));
    // The order matters. A board that takes the time comes first, so that in enter mode the
    // parameter can tick the box; only then does the case's own board arrive. This way the plain
    // and the null board have a ticked box to clear, instead of finding it never ticked.
    Dialog->BoardChanged(timed);
    Dialog->RestoreParams(&shown);
    Dialog->BoardChanged(c.board);
    SCOPED_TRACE(c.board ? c.board->GetDataN(S("BOARDID")).ToString().toStdString() : "no board");
    EXPECT_EQ(frame->isEnabled(), c.enabled);
    EXPECT_EQ(frame->Check->isChecked(), c.enabled);
    EXPECT_EQ(frame->dtTime->isEnabled(), c.enabled);
    table::TVyxParams gathered;
    frame->GatherParams(&gathered);
    EXPECT_EQ(gathered.Find(S("ACTIVATIONTIME")) != nullptr, c.enabled);
  }
}

class NumericFrameTest : public TimeFramesTest {
protected:
  TfrmTransElemNumeric* OpenNumeric() {
    Open(dmEnter, [](elementstest::FramesDialog* D) {
      auto* frame = new TfrmTransElemNumeric(D);
      frame->SetValueParamName(S("VALUE"));
    });
    return Dialog->findChild<TfrmTransElemNumeric*>();
  }
};

// Zero and no value by the frame's properties, and the gathered kind by the
// edit's format.
TEST_F(NumericFrameTest, GatheringFollowsTheZeroRulesAndTheFormat) {
  // A null gathered text means that no parameter is expected; visible and type are then not looked
  // at, and varEmpty only fills the place.
  struct Case {
    const char* text;
    controls::TNumberEditFormat format;
    bool saveZeroAsNull, saveNullAsZero;
    const char* gathered;  // nullptr: nothing
    bool visible;
    rtl::VarType type;
  };
  const rtl::VarType fixed = table::VarFixedType();
  // With both rules on, "0" becomes null and null becomes zero again, so a 0 is gathered after
  // all, but as a hidden varInteger. The same hidden zero stands in for an empty edit. A number
  // taken from the edit itself is visible and, in integer format, an Int64, so 9000000000, which
  // does not fit in 32 bits, passes whole.
  const Case cases[] = {
      {"0", controls::nefInteger, true, true, "0", false, rtl::varInteger},
      {"0", controls::nefInteger, true, false, nullptr, true, rtl::varEmpty},
      {"", controls::nefInteger, false, true, "0", false, rtl::varInteger},
      {"", controls::nefInteger, false, false, nullptr, true, rtl::varEmpty},
      {"0", controls::nefInteger, false, false, "0", true, rtl::varInt64},
      {"9000000000", controls::nefInteger, false, false, "9000000000", true, rtl::varInt64},
      {"12.5", controls::nefFixed, false, false, "12.5", true, fixed},
      {"12.5", controls::nefFloat, false, false, "12.5", true, rtl::varDouble},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.saveZeroAsNull ? " zero-as-null" : "") + (c.saveNullAsZero ? " null-as-zero" : ""));
    TfrmTransElemNumeric* frame = OpenNumeric();
    frame->SetSaveZeroAsNull(c.saveZeroAsNull);
    frame->SetSaveNullAsZero(c.saveNullAsZero);
    // Format and precision are set before the text, so that "12.5" is entered into an edit that
    // already takes decimals.
    frame->Numeric->SetFormat(c.format);
    if (c.format != controls::nefInteger) frame->Numeric->SetPrecision(2);
    frame->Numeric->setText(S(c.text));
    table::TVyxParams gathered;
    frame->GatherParams(&gathered);
    const table::TVyxParam* param = gathered.Find(S("VALUE"));
    // A wrong presence ends the test here, so the lines below never read a null parameter; the
    // continue serves the cases where none is expected.
    ASSERT_EQ(param != nullptr, c.gathered != nullptr);
    if (!param) continue;
    EXPECT_EQ(param->Value().ToString(), S(c.gathered));
    EXPECT_EQ(param->Visible(), c.visible);
    EXPECT_EQ(param->Value().Type(), c.type);
  }
}

TEST_F(NumericFrameTest, ShowingZeroAndTheRequiredValue) {
  TfrmTransElemNumeric* frame = OpenNumeric();
  table::TVyxParams zero;
  zero.Put(S("VALUE"), 0);
  // The same set is shown twice and only this property changes in between, so the empty text and
  // the "0" both come from it.
  frame->SetLoadZeroAsNull(true);
  Dialog->RestoreParams(&zero);
  EXPECT_EQ(frame->Numeric->text(), QString());
  frame->SetLoadZeroAsNull(false);
  Dialog->RestoreParams(&zero);
  EXPECT_EQ(frame->Numeric->text(), S("0"));

  struct Case {
    transactions::TRequireValue require;
    const char* text;
    bool accepted;
  };
  // rvNotNull refuses only an empty edit and takes 0, while rvNotNullOrZero refuses 0 as well.
  const Case cases[] = {
      {transactions::rvAny, "", true},
      {transactions::rvNotNull, "", false},
      {transactions::rvNotNull, "0", true},
      {transactions::rvNotNullOrZero, "0", false},
      {transactions::rvNotNullOrZero, "5", true},
  };
  for (const Case& c : cases) {
    frame->SetRequireValue(c.require);
    frame->Numeric->setText(S(c.text));
    EXPECT_EQ(frame->InputAccepted(), c.accepted) << int(c.require) << " '" << c.text << "'";
  }
  // A disabled edit asks nothing.
  frame->Numeric->setText(QString());
  // The loop leaves rvNotNullOrZero in force and the edit is empty, an input that would be refused
  // while enabled. The acceptance below therefore comes from the disabling alone.
  frame->Numeric->setEnabled(false);
  EXPECT_TRUE(frame->InputAccepted());
}

class SetLimitFrameTest : public TimeFramesTest {
protected:
  // The choice of limit is made while the frame is being created, so the tests find the active
  // edit already settled.
  TfrmTransElemSetLimit* OpenLimit(bool External) {
    Open(dmEnter, [External](elementstest::FramesDialog* D) {
      auto* frame = new TfrmTransElemSetLimit(D);
      frame->SetExternalLimit(External);
    });
    return Dialog->findChild<TfrmTransElemSetLimit*>();
  }
};

// The edited limit is LIMIT1 with ExternalLimit and LIMIT2 without; the two
// flags go with every limit as "Y" or "N".
TEST_F(SetLimitFrameTest, GathersTheActiveLimitAndBothFlagsAlways) {
  struct Case {
    bool external;
    bool check, breach;
    const char* limit1;  // nullptr: not gathered
    const char* limit2;
    const char* setLimit;
    const char* allowBreach;
  };
  const Case cases[] = {
      {true, false, false, "-250", nullptr, "N", "N"},
      {false, true, true, nullptr, "-250", "Y", "Y"},
  };
  for (const Case& c : cases) {
    TfrmTransElemSetLimit* frame = OpenLimit(c.external);
    EXPECT_EQ(frame->ActiveEdit(), c.external ? frame->edExtLimit : frame->edLimit);
    EXPECT_TRUE(frame->ActiveEdit()->isEnabled());
    EXPECT_FALSE((c.external ? frame->edLimit : frame->edExtLimit)->isEnabled());
    // The box moves with the active edit, 3 pixels below its top, so it has to be placed anew for
    // either choice of limit.
    EXPECT_EQ(frame->Check->y(), frame->ActiveEdit()->y() + 3);
    // Both edits get the same number, the disabled one too. A limit missing from the gathered set
    // is then left out because it is inactive, not because its edit was empty.
    frame->edLimit->setText(S("-250"));
    frame->edExtLimit->setText(S("-250"));
    frame->Check->setChecked(c.check);
    frame->AllowBreach->setChecked(c.breach);
    table::TVyxParams gathered;
    frame->GatherParams(&gathered);
    SCOPED_TRACE(c.external ? "external" : "own");
    // "none" stands for a missing parameter, so one comparison covers presence and value and a
    // failure prints readable text.
    EXPECT_EQ(gathered.Find(S("LIMIT1")) ? gathered.Get(S("LIMIT1")).ToString() : S("none"), S(c.limit1 ? c.limit1 : "none"));
    EXPECT_EQ(gathered.Find(S("LIMIT2")) ? gathered.Get(S("LIMIT2")).ToString() : S("none"), S(c.limit2 ? c.limit2 : "none"));
    EXPECT_EQ(gathered.Get(S("SETLIMIT")).ToString(), S(c.setLimit));
    EXPECT_EQ(gathered.Get(S("ALLOWBREACH")).ToString(), S(c.allowBreach));
  }
  // Without a number the flags still go, the limit does not.
  TfrmTransElemSetLimit* frame = OpenLimit(false);
  table::TVyxParams gathered;
  frame->GatherParams(&gathered);
  EXPECT_EQ(gathered.Find(S("LIMIT2")), nullptr);
  EXPECT_EQ(gathered.Get(S("SETLIMIT")).ToString(), S("N"));
  // GatherParams does not refuse an empty limit, it just leaves it out. InputAccepted is what
  // reports the missing number, so a caller has to ask it as well.
  EXPECT_FALSE(frame->InputAccepted());
}

TEST_F(SetLimitFrameTest, FixedFormatShowsTwoDecimalsAndGathersAFixedValue) {
  TfrmTransElemSetLimit* frame = OpenLimit(false);
  frame->SetFormat(controls::nefFixed);
  // The format goes to both edits, not only to the active one.
  for (controls::TZarelNumberEdit* edit : {frame->edLimit, frame->edExtLimit}) {
    EXPECT_EQ(edit->Format(), controls::nefFixed);
    EXPECT_EQ(edit->Precision(), 2);
  }
  frame->edLimit->setText(S("1500.25"));
  table::TVyxParams gathered;
  frame->GatherParams(&gathered);
  // The type is asserted first because the next line converts the value as a fixed number.
  ASSERT_TRUE(table::VarIsFixed(gathered.Get(S("LIMIT2"))));
  // 150025 with 2 decimals is 1500.25, compared as an exact fixed value and not as a rounded
  // double.
  EXPECT_EQ(table::VarToFixed(gathered.Get(S("LIMIT2"))), table::TFixed(150025, 2));
}

TEST_F(SetLimitFrameTest, ShowsParametersAndRows) {
  TfrmTransElemSetLimit* frame = OpenLimit(false);
  table::TVyxParams shown;
  shown.Put(S("LIMIT1"), S("100"));
  // LIMIT1 is given as text and LIMIT2 as a number, and the zero must appear as "0", not as an
  // empty edit. Both limits are shown although only LIMIT2 is active here.
  shown.Put(S("LIMIT2"), 0);
  shown.Put(S("SETLIMIT"), S("Y"));
  shown.Put(S("ALLOWBREACH"), S("N"));
  Dialog->RestoreParams(&shown);
  EXPECT_EQ(frame->edExtLimit->text(), S("100"));
  EXPECT_EQ(frame->edLimit->text(), S("0"));
  EXPECT_TRUE(frame->Check->isChecked());
  EXPECT_FALSE(frame->AllowBreach->isChecked());

  // The table has no ALLOWBREACH column, so DisplayRow has to manage with rows that lack that
  // flag.
  table::TVyxTable* positions =
      vstest::AddTable(Session.store.get(), "TEST_POSITIONS", {"ACCOUNT", "LIMIT1", "LIMIT2", "SETLIMIT"}, "ACCOUNT");
  vstest::AddRow(positions, {"A1", "300", "-40", "N"});
  vstest::AddRow(positions, {"A2", "5", nullptr, "Y"});
  struct Case {
    int row;  // -1: none
    const char* limit1;
    const char* limit2;
    bool checked;
  };
  // A2 has a null LIMIT2, which empties the edit. Row -1 passes a null record, which must empty
  // both edits and untick the box, so nothing of the row before remains.
  const Case cases[] = {{0, "300", "-40", false}, {1, "5", "", true}, {-1, "", "", false}};
  for (const Case& c : cases) {
    // The box is first set to the opposite of what is expected, so a DisplayRow that did not touch
    // it would fail.
    frame->Check->setChecked(!c.checked);
    frame->DisplayRow(c.row < 0 ? nullptr : vstest::Row(Session.store.get(), "TEST_POSITIONS", c.row));
    EXPECT_EQ(frame->edExtLimit->text(), S(c.limit1)) << c.row;
    EXPECT_EQ(frame->edLimit->text(), S(c.limit2)) << c.row;
    EXPECT_EQ(frame->Check->isChecked(), c.checked) << c.row;
  }
}

}  // namespace

}  // namespace time_frames_test
