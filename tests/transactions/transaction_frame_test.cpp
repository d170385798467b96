/*
 * Checks how transaction frames reshape their dialog when hidden, how they hand an enabled state
 * down, and how helper routines fill number edits and radio groups. The layout cases place frames
 * at exact coordinates in a registered dialog, hide one and compare the remaining geometry. The
 * routine cases build loose controls on the stack and run tables of values through them. Widgets
 * need an application object, so the fixture and the standalone cases call EnsureFormsApplication
 * first. The last case answers two modal dialogs from a script, which has to exist before the
 * first one opens.
 */
#include "transactions/transaction_frame.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "rtl/exceptions.h"
#include "table/fixed/fixed_variant.h"
#include "transactions/frame_routines.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "vyx_test.h"

using namespace transactions;

namespace {

// A dialog 264 × 200 without its buttons in the way, for the layout cases.
class LayoutDialog : public TdlgBaseTransaction {
public:
  explicit LayoutDialog(const TTransactionDialogArgs& Args) : TdlgBaseTransaction(Args) {
    // The expected heights in the layout cases are worked out from this 200, so changing it means
    // recalculating them.
    resize(264, 200);
    Ok()->hide();
    Cancel()->hide();
  }
  // Bounds are in the coordinates of the parent, which is the dialog when Parent is null. The
  // parent owns the frame, so tests do not delete it.
  TfrmBaseTransaction* Frame(QWidget* Parent, const char* Name, QRect Bounds) {
    auto* frame = new TfrmBaseTransaction(Parent ? Parent : this);
    frame->setObjectName(QString::fromLatin1(Name));
    frame->setGeometry(Bounds);
    return frame;
  }
};

const QString kLayout = QStringLiteral("TdlgLayout");

class TransactionFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    // The name has to be registered before a dialog can be created by it. The cast below holds
    // because LayoutDialog is the class registered under that name.
    RegisterTransactionDialog<LayoutDialog>(kLayout);
    Dialog.reset(static_cast<LayoutDialog*>(CreateTransactionDialog(kLayout, nullptr, nullptr, dmEnter)));
  }
  void TearDown() override {
    // Deletes the dialog while its class is still registered.
    Dialog.reset();
    UnregisterTransactionDialogClass(kLayout);
  }

  // Constructed before SetUp creates the dialog and destroyed after TearDown has deleted it.
  TransactionsHostDouble Host;
  std::unique_ptr<LayoutDialog> Dialog;
};

QRect Bounds(const QWidget* W) { return W->geometry(); }

TEST_F(TransactionFrameTest, HidingTheLastFrameShrinksTheDialogByItsSpace) {
  TfrmBaseTransaction* top = Dialog->Frame(nullptr, "Top", {8, 8, 172, 60});
  TfrmBaseTransaction* last = Dialog->Frame(nullptr, "Last", {8, 80, 172, 60});
  // The frame takes along its own 60 units and the 60 free ones beneath it, so the dialog now ends
  // where the frame began: 200 - 120 = 80.
  last->HideAndAdjustRest();
  EXPECT_TRUE(last->isHidden());
  EXPECT_EQ(Dialog->height(), 80);
  EXPECT_EQ(Bounds(top), QRect(8, 8, 172, 60));
}

TEST_F(TransactionFrameTest, HidingTheLeftOfTwoFramesKeepsTwelveUnitsBelowTheRightOne) {
  TfrmBaseTransaction* left = Dialog->Frame(nullptr, "Left", {8, 8, 120, 40});
  TfrmBaseTransaction* right = Dialog->Frame(nullptr, "Right", {136, 8, 120, 60});
  TfrmBaseTransaction* third = Dialog->Frame(nullptr, "Third", {8, 100, 248, 40});
  // The right frame ends at 68, so the third may rise only to 68 + 12 = 80. That is a shift of 20,
  // not the 92 between the tops of the left and third frames, and the dialog shrinks by the same
  // 20.
  left->HideAndAdjustRest();
  EXPECT_EQ(Bounds(third), QRect(8, 80, 248, 40));
  EXPECT_EQ(Bounds(right), QRect(136, 8, 120, 60));
  EXPECT_EQ(Dialog->height(), 180);
}

TEST_F(TransactionFrameTest, HidingANestedFrameShrinksEveryContainerAndMovesTheirNeighbours) {
  auto* box = new QWidget(Dialog.get());
  box->setGeometry(8, 8, 248, 100);
  TfrmBaseTransaction* first = Dialog->Frame(box, "First", {0, 0, 248, 40});
  TfrmBaseTransaction* second = Dialog->Frame(box, "Second", {0, 50, 248, 40});
  TfrmBaseTransaction* under = Dialog->Frame(nullptr, "Under", {8, 120, 248, 30});
  // Anchored to the bottom: left in place by the move, then carried up by
  // the shrinking dialog.
  auto* aside = new QWidget(Dialog.get());
  aside->setGeometry(8, 112, 1, 1);
  SetControlAnchors(aside, akBottom);
  // The second frame starts 50 below the first, and that 50 is passed outwards: the box shrinks
  // from 100 to 50, the frame under it rises from 120 to 70, and the dialog goes from 200 to 150.
  first->HideAndAdjustRest();
  EXPECT_EQ(Bounds(second), QRect(0, 0, 248, 40));
  EXPECT_EQ(Bounds(box), QRect(8, 8, 248, 50));
  EXPECT_EQ(Bounds(under), QRect(8, 70, 248, 30));
  EXPECT_EQ(Dialog->height(), 150);
  // Anchored to the bottom: it followed the dialog's bottom.
  EXPECT_EQ(aside->y(), 62);
}

TEST_F(TransactionFrameTest, ArrangeFramesMovesGrowsOrKeepsByAnchors) {
  QWidget container;
  container.resize(300, 200);
  auto* hidden = new QWidget(&container);
  hidden->setGeometry(0, 0, 100, 50);
  auto* both = new QWidget(&container);
  both->setGeometry(0, 60, 100, 100);
  SetControlAnchors(both, akTop | akBottom);
  auto* bottom = new QWidget(&container);
  bottom->setGeometry(0, 170, 100, 20);
  SetControlAnchors(bottom, akBottom);
  auto* plain = new QWidget(&container);
  plain->setGeometry(150, 80, 100, 20);
  auto* aligned = new QWidget(&container);
  aligned->setGeometry(150, 120, 100, 20);
  SetControlAlign(aligned, alBottom);
  // With -1 the shift is taken from the layout: the nearest control below starts at 60 and the
  // hidden one at 0, giving 60. The control anchored to both edges keeps its bottom at 160 and
  // grows by 60, the plain one rises from 80 to 20 although it stands in another column, and the
  // bottom-anchored and bottom-aligned ones stay.
  EXPECT_EQ(ArrangeFrames(hidden, false, -1), 60);
  EXPECT_EQ(Bounds(both), QRect(0, 0, 100, 160));
  EXPECT_EQ(Bounds(bottom), QRect(0, 170, 100, 20));
  EXPECT_EQ(Bounds(plain), QRect(150, 20, 100, 20));
  EXPECT_EQ(Bounds(aligned), QRect(150, 120, 100, 20));
  // The grown control now ends 10 units above the bottom-anchored one, closer
  // than the 12 kept: a shift of 5 moves nothing.
  EXPECT_EQ(ArrangeFrames(hidden, true, 5), 0);
  EXPECT_EQ(Bounds(both), QRect(0, 0, 100, 160));
}

TEST_F(TransactionFrameTest, EnablingAFramePassesTheStateToItsControls) {
  TfrmBaseTransaction* frame = Dialog->Frame(nullptr, "Frame", {0, 0, 200, 60});
  auto* edit = new QLineEdit(frame);
  auto* readOnly = new QLineEdit(frame);
  readOnly->setReadOnly(true);
  auto* lookup = new controls::TVyxLookupCombo(frame);
  lookup->setReadOnly(true);
  auto* inner = new QWidget(frame);
  auto* deep = new QLineEdit(inner);
  frame->SetEnabled(false);
  // WA_ForceDisabled is set on a widget that was disabled itself, while isEnabled would also be
  // false merely because a parent is disabled. It therefore shows which controls the frame
  // reached: a read-only line edit is passed over, a read-only lookup is not, and nested controls
  // are included.
  EXPECT_TRUE(edit->testAttribute(Qt::WA_ForceDisabled));
  EXPECT_FALSE(readOnly->testAttribute(Qt::WA_ForceDisabled));
  EXPECT_TRUE(lookup->testAttribute(Qt::WA_ForceDisabled));
  EXPECT_TRUE(deep->testAttribute(Qt::WA_ForceDisabled));
  frame->SetEnabled(true);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(deep->isEnabled());
  // While a transaction runs the dialog alone decides.
  edit->setEnabled(false);
  Dialog->BeginTransaction();
  // This call must leave no trace: the edit disabled before the transaction is still disabled
  // after it.
  frame->SetEnabled(true);
  Dialog->EndTransaction();
  EXPECT_FALSE(edit->isEnabled());
}

TEST_F(TransactionFrameTest, FrameFlagsCallUpdateEnabledStateOnChangeOnly) {
  struct Counting : TfrmBaseTransaction {
    using TfrmBaseTransaction::TfrmBaseTransaction;
    // Records the argument of each call, so the test sees both how often the hook ran and with
    // what value.
    void UpdateEnabledState(bool Value) override { Calls << Value; }
    QList<bool> Calls;
  };
  auto* frame = new Counting(Dialog.get());
  EXPECT_TRUE(frame->FrameEnabled());
  EXPECT_TRUE(frame->ClearDisabled());
  EXPECT_EQ(frame->RequireValue(), rvAny);
  frame->SetFrameEnabled(true);
  frame->SetFrameEnabled(false);
  frame->SetClearDisabled(false);
  frame->SetClearDisabled(false);
  // Four setter calls give two entries: enabling an enabled frame and repeating the ClearDisabled
  // value change nothing and stay silent.
  EXPECT_EQ(frame->Calls, (QList<bool>{false, false}));
}

// ---- Routines ----

struct StepCase {
  double Value;
  // When false, a value off the step is not rounded but cleared, while one already on the step is
  // kept.
  bool Round;
  // Direction of the rounding, seen from zero: with a step of 0.05, -1.23 goes to -1.25 when true,
  // and -0.03 goes to 0.00 when false.
  bool Away;
  const char* Expect;  // the edit's text afterwards
};

TEST(FrameRoutines, AdjustToStep) {
  EnsureFormsApplication();
  const StepCase cases[] = {
      {1.23, true, true, "1.25"},   {1.23, true, false, "1.20"}, {1.23, false, false, ""},
      {-1.23, true, true, "-1.25"}, {1.25, true, true, "1.25"},  {1.25, false, false, "1.25"},
      {0.03, true, true, "0.05"},   {-0.03, true, true, "-0.05"}, {-0.03, true, false, "0.00"},
  };
  for (const StepCase& c : cases) {
    controls::TZarelNumberEdit edit;
    edit.SetFormat(controls::nefFixed);
    edit.SetOptions({controls::neoNegativeAllowed});
    // Two decimals turn the step of 0.05 into 5 whole hundredths. 1.23 is then 123 of them,
    // between the multiples 120 and 125.
    edit.SetPrecision(2);
    edit.SetIncrement(0.05);
    edit.SetAsFloat(c.Value);
    AdjustToStep(&edit, c.Round, c.Away);
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.Expect)) << c.Value << c.Round << c.Away;
  }
  controls::TZarelNumberEdit empty;
  // An edit without a value stays empty; it is not treated as zero.
  AdjustToStep(&empty, true, true);
  EXPECT_EQ(empty.text(), QString());
  controls::TZarelNumberEdit zero;
  // A floating edit has no decimals to count steps in: a step of 0.1 rounds to none.
  zero.SetFormat(controls::nefFloat);
  zero.SetIncrement(0.1);
  zero.SetAsFloat(1.23);
  EXPECT_THROW(AdjustToStep(&zero, true, true), rtl::EDivByZero);
}

TEST(FrameRoutines, DisplayNumberParam) {
  EnsureFormsApplication();
  struct Case {
    rtl::Variant Value;
    bool ZeroAsEmpty;
    const char* Expect;
  };
  // Empty and null variants clear the edit even when ZeroAsEmpty is false, since the flag concerns
  // the number 0. An integer is shown without decimals, while 2.5 is padded to the precision of
  // the edit.
  const Case cases[] = {
      {0, true, ""},
      {0, false, "0"},
      {rtl::Variant(), false, ""},
      {rtl::Variant::Null(), false, ""},
      {2.5, false, "2.50"},
      {table::TFixed(12345, 3), false, "12.345"},
      {QStringLiteral("7"), false, "7"},
  };
  for (const Case& c : cases) {
    controls::TZarelNumberEdit edit;
    edit.SetFormat(controls::nefFixed);
    // The fixed value 12345 at scale 3 is 12.345, so the edit needs three decimals to show it
    // whole.
    edit.SetPrecision(c.Value.Type() == table::VarFixedType() ? 3 : 2);
    // Leftover text makes the clearing cases meaningful: an edit that was empty from the start
    // would pass without being touched.
    edit.setText(QStringLiteral("9"));
    DisplayNumberParam(&edit, c.Value, c.ZeroAsEmpty);
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.Expect)) << c.Expect;
  }
}

TEST(FrameRoutines, NumberEditReadsAndWritesFixedValues) {
  EnsureFormsApplication();
  controls::TZarelNumberEdit edit;
  edit.SetFormat(controls::nefFixed);
  edit.SetPrecision(2);
  edit.SetAsFixed(table::TFixed(1005, 2));
  EXPECT_EQ(edit.text(), QStringLiteral("10.05"));
  const table::TFixed read = edit.AsFixed();
  EXPECT_EQ(read.Value, 1005);
  EXPECT_EQ(read.Scale, 2);
  // A scale of -32768 goes with an empty text in both directions: writing it clears the edit, and
  // the cleared edit reads back with that scale.
  edit.SetAsFixed(table::TFixed(0, -32768));
  EXPECT_EQ(edit.text(), QString());
  EXPECT_EQ(edit.AsFixed().Scale, -32768);
}

// " LMW": three radio buttons L, M and W.
TEST(FrameRoutines, DisplayChoiceParam) {
  EnsureFormsApplication();
  struct Case {
    const char* Choices;
    rtl::Variant Value;
    int Default;
    int Expect;
  };
  // The first character of Choices belongs to no button, so M in " LMW" is button 1. Only the
  // first character of the value counts, as "Mx" shows. Null, empty or unknown values select
  // Default, and a Default of -1 leaves no button checked.
  const Case cases[] = {
      {" LMW", QStringLiteral("M"), 0, 1},   {" LMW", QStringLiteral("W"), 0, 2},
      {" LMW", QStringLiteral(" "), 0, 0},   {" LMW", QStringLiteral("X"), 2, 2},
      {" LMW", rtl::Variant::Null(), 1, 1},  {" LMW", QStringLiteral(""), 2, 2},
      {" LMW", QStringLiteral("Mx"), 0, 1},  {" LMW", QStringLiteral("L"), 0, 0},
      {" LMW", rtl::Variant(), -1, -1},      {"LMW", QStringLiteral(""), 1, 1},
  };
  for (const Case& c : cases) {
    QGroupBox group;
    group.setObjectName(QStringLiteral("Kind"));
    for (int i = 0; i < 3; ++i) new QRadioButton(&group);
    // Checks the third button beforehand, so that the case expecting -1 proves an earlier
    // selection is removed. A new group box has no other children, which makes index 2 a radio
    // button.
    static_cast<QRadioButton*>(group.children().at(2))->setChecked(true);
    DisplayChoiceParam(&group, QString::fromLatin1(c.Choices), c.Value, c.Default);
    EXPECT_EQ(CheckedChoice(&group), c.Expect) << c.Choices << "/" << c.Default;
  }
  QGroupBox group;
  group.setObjectName(QStringLiteral("Kind"));
  for (int i = 0; i < 3; ++i) new QRadioButton(&group);
  try {
    // With its first character set aside, "LMW" describes two buttons and the group has three, so
    // the call throws. The table above passes the same string with an empty value and gets the
    // default without an exception.
    DisplayChoiceParam(&group, QStringLiteral("LMW"), QStringLiteral("M"), 0);
    ADD_FAILURE();
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Choice number mismatch for groupbox control Kind"));
  }
}

TEST(FrameRoutines, ChoicesCountOnlyRadioButtons) {
  EnsureFormsApplication();
  QGroupBox group;
  new QLineEdit(&group);
  auto* first = new QRadioButton(&group);
  auto* second = new QRadioButton(&group);
  new QRadioButton(&group);
  // The line edit is the first child but takes no index, so the radio buttons are numbered 0 to 2.
  EXPECT_EQ(CountChoices(&group), 3);
  EXPECT_EQ(CheckedChoice(&group), -1);
  EXPECT_EQ(FirstEnabledChoice(&group), 0);
  first->setEnabled(false);
  EXPECT_EQ(FirstEnabledChoice(&group), 1);
  SelectChoice(&group, 1);
  EXPECT_TRUE(second->isChecked());
  // An index past the last button clears the selection instead of keeping the old one.
  SelectChoice(&group, 3);
  EXPECT_EQ(CheckedChoice(&group), -1);
  QGroupBox none;
  // A group without radio buttons also yields 0, so the result does not prove that a button
  // exists.
  EXPECT_EQ(FirstEnabledChoice(&none), 0);
}

TEST(TestKit, ModalScriptAnswersTaskDialogsInTurnAndNotesThem) {
  EnsureFormsApplication();
  // Holds one answer for two dialogs. Each dialog's default button differs from the answer
  // expected, so a dialog closing by its default would fail the test. The second finds the script
  // empty, gets mrNo and is counted as unexpected.
  txtest::ModalScript script{forms::mrYes};
  const int first = forms::TaskMessageDlg(QStringLiteral("Go on?"), forms::mtConfirmation,
                                          {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr, QString());
  const int second = forms::TaskMessageDlg(QStringLiteral("Again?"), forms::mtConfirmation,
                                           {forms::mrYes, forms::mrNo}, 0, forms::mrYes, nullptr, QString());
  EXPECT_EQ(first, forms::mrYes);
  EXPECT_EQ(second, forms::mrNo);
  ASSERT_EQ(script.Shown.size(), 2u);
  EXPECT_EQ(script.Shown[0].Text, QStringLiteral("Go on?"));
  EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
  EXPECT_EQ(script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
  EXPECT_EQ(script.Unexpected, 1);
}

}  // namespace
