// The number edit under the user's hands: typed keys filtered and multiplied,
// stepping with keys, wheel and spin button, the unfocused display, the change
// event, and the deletion, cut and paste checks.
#include "controls/edit/number_edit.h"
#include "grid_test_helpers.h"
#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "vyx_test.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <limits>
#include <string>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Each test starts with the edit focused on a shown form, because the text depends on focus: as
// typed while focused, padded and grouped once focus is gone. The second line edit exists to take
// the focus away.
class NumberEdit : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridApplication();
    form = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(form.get());
    edit = new TZarelNumberEdit(form.get());
    other = new QLineEdit(form.get());
    layout->addWidget(edit);
    layout->addWidget(other);
    form->resize(200, 80);
    form->show();
    // A widget gets the keyboard focus only in the active window, so this has to come before
    // setFocus().
    QApplication::setActiveWindow(form.get());
    edit->setFocus();
    // Connected last, so that nothing from the set-up is counted.
    edit->OnChange = [this](TCustomZarelNumberEdit*) { ++changes; };
  }

  // Each character as a typed key, whatever its script.
  void Type(const QString& Text) {
    for (QChar c : Text) {
      // The events are built by hand because QTest's character functions work with Latin-1 and
      // would lose the Cyrillic letters. Digits get their real key code. Other characters carry
      // only their text, with key 0.
      const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : 0;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
  }
  void Key(int QtKey, Qt::KeyboardModifiers Modifiers = {}) { QTest::keyClick(edit, Qt::Key(QtKey), Modifiers); }
  void Unfocus() {
    other->setFocus();
    // ASSERT in a helper leaves only the helper: the test goes on after a failure here.
    ASSERT_FALSE(edit->hasFocus());
  }

  // Fixes the decimal point and the thousands comma that the expected texts use, whatever the
  // machine's locale. Declared before the form, it is destroyed after it, so the edit has these
  // settings for its whole life.
  rtl::ScopedFormatSettings settings{rtl::TFormatSettings::Invariant()};
  std::unique_ptr<QWidget> form;
  // Owned by the form as its child, like the line edit below.
  TZarelNumberEdit* edit = nullptr;
  QLineEdit* other = nullptr;
  int changes = 0;
};

TEST_F(NumberEdit, StartsAsAnIntegerEditOfEighteenDigits) {
  EXPECT_EQ(edit->Format(), nefInteger);
  // Any whole number of 18 digits fits in 64 bits, which end at about 9.2e18.
  EXPECT_EQ(edit->MaxLength(), 18);
  EXPECT_EQ(edit->Increment(), 1.0);
  EXPECT_TRUE(edit->SpinVisible());
}

TEST_F(NumberEdit, MultiplierLettersScaleTheTypedNumber) {
  // H multiplies by 100, T by 1000 and M by 1000000, in either case. The three Cyrillic letters
  // lie on the same keys of a Russian keyboard, so a forgotten layout switch does no harm. Letters
  // without a meaning are dropped, so "1x2q" leaves 12.
  struct Case { TNumberEditFormat format; const char16_t* keys; const char* expect; };
  const Case cases[] = {
      {nefInteger, u"12T", "12000"},   {nefInteger, u"12M", "12000000"}, {nefInteger, u"12h", "1200"},
      {nefInteger, u"3\u0440", "300"}, {nefInteger, u"3\u0415", "3000"}, {nefInteger, u"2\u044C", "2000000"},
      {nefFloat, u"1.5T", "1500"},     {nefFloat, u"0.25H", "25"},        {nefFloat, u"-1.5t", "-1500"},
      {nefInteger, u"1x2q", "12"},
  };
  for (const auto& c : cases) {
    edit->clear();
    edit->SetFormat(c.format);
    edit->SetOptions({neoNegativeAllowed});
    // Reset for each case, so that the Modified() check below speaks for this case's typing alone.
    edit->SetModified(false);
    Type(QString::fromUtf16(c.keys));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expect)) << QString::fromUtf16(c.keys).toStdString();
    EXPECT_TRUE(edit->Modified());
  }
}

TEST_F(NumberEdit, MultiplierPastTheDigitLimitIsRefused) {
  edit->SetMaxLength(6);
  // 12 million has eight digits and the limit is six. The letter is refused as a whole: the 12
  // stays as typed and is not raised to the largest number that fits.
  Type(QStringLiteral("12M"));
  EXPECT_EQ(edit->text(), QStringLiteral("12"));
}

TEST_F(NumberEdit, FixedFormatTakesEveryDecimalMarkAndRefusesAThirdDecimal) {
  edit->SetFormat(nefFixed);
  edit->SetPrecision(2);
  // The slash counts as a decimal mark, as does the comma further down. Both are stored as the
  // separator of the format settings.
  Type(QStringLiteral("1/5"));
  EXPECT_EQ(edit->text(), QStringLiteral("1.5"));
  Unfocus();
  EXPECT_EQ(edit->DisplayText(), QStringLiteral("1.50"));
  edit->setFocus();
  // Losing the focus has padded the text to "1.50". Setting the cursor also drops any selection,
  // so the 5 below is a real insertion at the end.
  edit->setCursorPosition(int(edit->text().size()));
  Type(QStringLiteral("5"));
  EXPECT_EQ(edit->text(), QStringLiteral("1.50"));  // a third decimal
  edit->setCursorPosition(3);
  // With the final zero selected the 7 replaces it, and the number keeps two decimals. The check
  // must judge the text as it would be after the key, not the present text.
  edit->setSelection(3, 1);
  Type(QStringLiteral("7"));
  EXPECT_EQ(edit->text(), QStringLiteral("1.57"));
  edit->clear();
  Type(QStringLiteral("2,2"));
  EXPECT_EQ(edit->text(), QStringLiteral("2.2"));
}

TEST_F(NumberEdit, UnfocusedDisplayPadsAndGroupsWithoutFiringChange) {
  edit->SetFormat(nefFixed);
  edit->SetPrecision(2);
  edit->SetThousands(true);
  Type(QStringLiteral("1234567.5"));
  EXPECT_EQ(edit->DisplayText(), QStringLiteral("1234567.5"));
  const int before = changes;
  Unfocus();
  EXPECT_EQ(edit->DisplayText(), QStringLiteral("1,234,567.50"));
  // The value can be read while the commas are shown, and regrouping the text is no change of
  // value, so OnChange stays silent.
  EXPECT_EQ(edit->AsFloat(), 1234567.5);
  EXPECT_EQ(changes, before);
}

TEST_F(NumberEdit, NormalisesTheDisplayText) {
  // The thousands comma goes, and a plus stays only if a sign is required. Surplus decimals are
  // dropped when they are zeros, as in "+1.500", but "12.345" would lose a digit and becomes
  // empty, as does a lone minus.
  struct Case { int precision; bool signRequired; const char* text; const char* focused; const char* unfocused; };
  const Case cases[] = {
      {2, false, "1,234.5", "1234.5", "1234.50"}, {2, false, "7", "7", "7.00"}, {0, false, "+5", "5", "5"},
      {2, false, "-", "", ""},                    {0, false, "5.", "5", "5"},   {2, true, "+1.500", "+1.50", "+1.50"},
      {2, false, "12.345", "", ""},
  };
  for (const auto& c : cases) {
    edit->SetFormat(c.precision ? nefFixed : nefInteger);
    edit->SetPrecision(c.precision);
    edit->SetOptions(c.signRequired ? TNumberEditOptions{neoSignRequired, neoNegativeAllowed}
                                    : TNumberEditOptions{neoNegativeAllowed});
    QString text = QString::fromUtf8(c.text);
    edit->Model().Normalize(text, true);
    EXPECT_EQ(text, QString::fromUtf8(c.focused)) << c.text;
    // Normalize rewrites its argument, so the original text is loaded again for the unfocused run.
    text = QString::fromUtf8(c.text);
    edit->Model().Normalize(text, false);
    EXPECT_EQ(text, QString::fromUtf8(c.unfocused)) << c.text;
  }
}

TEST_F(NumberEdit, ChangeFiresOnlyWhenValidityOrValueChange) {
  Type(QStringLiteral("1"));
  EXPECT_EQ(changes, 1);
  // The integer format would refuse the decimal point. The counter is reset afterwards, so the
  // switch itself is not counted.
  edit->SetFormat(nefFloat);
  changes = 0;
  Type(QStringLiteral(".0"));  // "1." and "1.0" are still one
  EXPECT_EQ(changes, 0);
  Type(QStringLiteral("5"));
  EXPECT_EQ(changes, 1);
  edit->clear();
  EXPECT_EQ(changes, 2);  // from a number to no number
  // A lone minus is no number, and neither was the empty text before it, so validity and value are
  // both unchanged.
  edit->setText(QStringLiteral("-"));
  EXPECT_EQ(changes, 2);
}

TEST_F(NumberEdit, StepsWithModifierMultipliers) {
  edit->SetFormat(nefFixed);
  // The precision is not set here: an increment of 0.01 needs two decimals and brings them along,
  // which is why 1 is shown as "1.00".
  edit->SetIncrement(0.01);
  EXPECT_EQ(edit->Precision(), 2);
  edit->SetAsInteger(1);
  EXPECT_EQ(edit->text(), QStringLiteral("1.00"));
  int spins = 0;
  edit->OnSpin = [&](TCustomZarelNumberEdit*) { ++spins; };
  struct Case { Qt::KeyboardModifiers modifiers; int key; const char* expect; };
  // The cases build on each other. Shift with Ctrl multiplies the step by 1000, so 1.00 becomes
  // 11.00. Shift alone takes off 100 steps, Ctrl adds 10, and the plain key takes off one. Alt
  // does not step, so only four spins are counted.
  const Case cases[] = {
      {Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Up, "11.00"}, {Qt::ShiftModifier, Qt::Key_Down, "10.00"},
      {Qt::ControlModifier, Qt::Key_Up, "10.10"},                      {{}, Qt::Key_Down, "10.09"},
      {Qt::AltModifier, Qt::Key_Up, "10.09"},
  };
  for (const auto& c : cases) {
    Key(c.key, c.modifiers);
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expect));
  }
  EXPECT_EQ(spins, 4);
  EXPECT_TRUE(edit->Modified());
}

TEST_F(NumberEdit, SnapsToMultiplesOfTheIncrement) {
  edit->SetOptions({neoMultipleOfIncrement});
  edit->SetIncrement(5);
  struct Case { int start; int key; const char* expect; };
  // From 7 the keys stop at the nearest multiple in their direction, 10 or 5. From 10, already a
  // multiple, they move a full step.
  const Case cases[] = {{7, Qt::Key_Up, "10"}, {7, Qt::Key_Down, "5"}, {10, Qt::Key_Up, "15"}, {10, Qt::Key_Down, "5"}};
  for (const auto& c : cases) {
    edit->SetAsInteger(c.start);
    Key(c.key);
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expect)) << c.start;
  }
  // The base shifts the grid to 1, 6, 11 and so on, so the next stop above 7 is 11.
  edit->SetIncrementBase(1);
  edit->SetAsInteger(7);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit->text(), QStringLiteral("11"));
}

TEST_F(NumberEdit, WheelAndSpinButtonStep) {
  edit->SetAsInteger(5);
  // An angle of 120 is one notch of an ordinary wheel and gives one step.
  QWheelEvent up(QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &up);
  EXPECT_EQ(edit->text(), QStringLiteral("6"));
  EXPECT_TRUE(up.isAccepted());
  QWidget* spin = edit->findChild<QWidget*>(QStringLiteral("NumberEditSpinButton"));
  ASSERT_NE(spin, nullptr);
  // Two pixels above the lower edge, which is the half that steps down.
  QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, spin->height() - 2));
  EXPECT_EQ(edit->text(), QStringLiteral("5"));
  // neoNoSpin alone removes the button and also stops the arrow keys. Together with neoHiddenSpin
  // the keys step again.
  edit->SetOptions({neoNoSpin});
  EXPECT_FALSE(spin->isVisible());
  Key(Qt::Key_Up);
  EXPECT_EQ(edit->text(), QStringLiteral("5"));
  edit->SetOptions({neoNoSpin, neoHiddenSpin});
  Key(Qt::Key_Up);
  EXPECT_EQ(edit->text(), QStringLiteral("6"));
}

TEST_F(NumberEdit, RefusesNegativesUnlessAllowed) {
  // Typing and setting differ: the typed minus is dropped and the 5 stays, while a value of -5 set
  // from code is raised to 0.
  Type(QStringLiteral("-5"));
  EXPECT_EQ(edit->text(), QStringLiteral("5"));
  edit->SetAsInteger(-5);
  EXPECT_EQ(edit->text(), QStringLiteral("0"));
  edit->SetOptions({neoNegativeAllowed});
  edit->SetAsInteger(-5);
  EXPECT_EQ(edit->text(), QStringLiteral("-5"));
}

TEST_F(NumberEdit, MaxLengthLimitsTheIntegerDigits) {
  edit->SetFormat(nefFixed);
  edit->SetPrecision(2);
  // The length counts the decimals too: four digits with two decimals leave two for the whole
  // part. So the 3 is refused, the point and 45 are taken, and the 6 is refused as a third
  // decimal.
  edit->SetMaxLength(4);
  Type(QStringLiteral("123.456"));
  EXPECT_EQ(edit->text(), QStringLiteral("12.45"));
  // A value set from code is cut to the largest one that fits, 99.99, and is not refused.
  edit->SetAsFloat(1000);
  EXPECT_EQ(edit->text(), QStringLiteral("99.99"));
  // A required sign takes one of the four places, which leaves one whole digit and a maximum of
  // 9.99.
  edit->SetOptions({neoSignRequired});
  edit->SetAsInteger(5);
  EXPECT_EQ(edit->text(), QStringLiteral("+5.00"));
  edit->SetAsInteger(50);
  EXPECT_EQ(edit->text(), QStringLiteral("+9.99"));
}

TEST_F(NumberEdit, EmptyEditHasNoValue) {
  // An empty edit is not zero. IsZeroOrNull() covers both states, while reading a number raises an
  // error and does not return 0.
  EXPECT_FALSE(edit->Valid());
  EXPECT_TRUE(edit->IsZeroOrNull());
  EXPECT_FALSE(edit->IsZero());
  try {
    (void)edit->AsFloat();
    FAIL() << "no error";
  } catch (const rtl::EInvalidOp& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid numeric value \"\""));
  }
  EXPECT_THROW((void)edit->AsInteger(), rtl::EInvalidOp);
  edit->SetAsFloat(std::nan(""));
  EXPECT_EQ(edit->text(), QString());
}

TEST_F(NumberEdit, ReadsEveryKindOfValue) {
  edit->SetFormat(nefFloat);
  edit->SetOptions({neoNegativeAllowed});
  edit->setText(QStringLiteral("-2.34567"));
  EXPECT_EQ(edit->AsInteger(), -2);
  // Currency keeps four decimals as a whole number of ten-thousandths: -2.34567 is -23456.7 of
  // them, rounded to -23457.
  EXPECT_EQ(edit->AsCurrency().Value, -23457);
  EXPECT_DOUBLE_EQ(edit->AsFloat(), -2.34567);
  EXPECT_TRUE(edit->IsNegative());
  edit->SetAsCurrency(rtl::Currency::FromScaled(25000));
  EXPECT_EQ(edit->text(), QStringLiteral("2.5000"));
  edit->setText(QStringLiteral("2.5"));
  // A half is rounded up to 3 here, not to the even 2.
  EXPECT_EQ(edit->AsInteger(), 3);
}

// A negative scale is whole units with trailing zeros. Negative mantissas
// behave as positive ones: a number that fits is shown exactly, one that
// would overflow raises the assertion whatever its sign.
TEST_F(NumberEdit, FixedWithNegativeScaleIsScaledUpOrRefusedWhateverTheSign) {
  edit->SetOptions({neoNegativeAllowed});
  const int64_t mantissas[] = {1, 7, 92, 123456789};
  for (int64_t m : mantissas) {
    for (int decimals = -1; decimals >= -18; --decimals) {
      // The largest product, 123456789 followed by 18 zeros, is about 1.2e26. That is far past 64
      // bits but fits easily in 128, so the expected value itself cannot overflow.
      __int128 exact = m;
      for (int i = 0; i < -decimals; ++i) exact *= 10;
      const bool fitsInt64 = exact <= std::numeric_limits<int64_t>::max();
      for (int sign : {1, -1}) {
        // The edit's 18 characters, of which a minus sign takes one.
        const bool fitsEdit = exact < (sign > 0 ? 1000000000000000000 : 100000000000000000);
        const table::TFixed value(sign * m, int16_t(decimals));
        const std::string what = std::to_string(sign * m) + " e" + std::to_string(-decimals);
        if (!fitsInt64) {
          try {
            edit->SetAsFixed(value);
            // Not FAIL(), so the loops go on and report each combination that is wrong.
            ADD_FAILURE() << what << " was taken";
          } catch (const rtl::EAssertionFailed& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Assertion failure"))) << what;
          }
          continue;
        }
        // Called also for values too long for the edit, such as 92e17: it has 19 digits but fits
        // in 64 bits, so it must raise nothing, and only the comparison is left out.
        edit->SetAsFixed(value);
        if (fitsEdit) {
          EXPECT_EQ(edit->AsFixed(), table::TFixed(int64_t(exact) * sign, 0)) << what;
        }
      }
    }
  }
}

TEST_F(NumberEdit, DoubleClickSelectsTheWholeNumber) {
  edit->setText(QStringLiteral("1234"));
  QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(8, edit->height() / 2));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("1234"));
}

TEST_F(NumberEdit, DeletionCutAndPasteMustLeaveANumber) {
  edit->SetFormat(nefFixed);
  edit->SetPrecision(2);
  edit->SetMaxLength(4);
  edit->setText(QStringLiteral("12.34"));
  edit->setSelection(2, 1);  // the separator: "1234" would have four integer digits
  Key(Qt::Key_Delete);
  EXPECT_EQ(edit->text(), QStringLiteral("12.34"));
  // Cut follows the same rule as Delete and reports its refusal through the result.
  EXPECT_FALSE(edit->CutToClipboard());
  // Without the "34" the text is "12.", which is accepted: a trailing separator is allowed while
  // the edit has the focus.
  edit->setSelection(3, 2);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), QStringLiteral("12."));

  QApplication::clipboard()->setText(QStringLiteral("abc"));
  edit->selectAll();
  // The paste is judged by the text it would produce. "abc" over the whole selection would leave
  // no number, so the old text stays, selection or not.
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), QStringLiteral("12."));
  QApplication::clipboard()->setText(QStringLiteral("7.5"));
  // Cleared after the earlier deletion, so that the check below shows the paste itself marking the
  // edit as modified.
  edit->SetModified(false);
  edit->selectAll();
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), QStringLiteral("7.5"));
  EXPECT_TRUE(edit->Modified());
}

TEST_F(NumberEdit, ReadOnlyEditTakesNoEditingKeys) {
  edit->setText(QStringLiteral("12"));
  // Read-only is set after the text. It has to stop the arrow key too, which changes the value by
  // stepping and not by typing.
  edit->setReadOnly(true);
  edit->setCursorPosition(2);
  Type(QStringLiteral("3"));
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit->text(), QStringLiteral("12"));
}

TEST_F(NumberEdit, OlderStyleKeyEventsSeeTheKeyFirst) {
  std::vector<std::string> log;
  // 49 and 57 in the log are the codes of the characters 1 and 9.
  edit->OnKeyDown = [&](QObject*, uint16_t& Key, TShiftState) { log.push_back("down " + std::to_string(Key)); };
  edit->OnKeyPress = [&](QObject*, QChar& Key, TShiftState) {
    log.push_back("press " + QString(Key).toStdString());
    // The handler receives the character by reference, and clearing it swallows the key: the 9 is
    // logged but does not reach the text. The down and up events are still raised for it.
    if (Key == u'9') Key = QChar();
  };
  edit->OnKeyUp = [&](QObject*, uint16_t& Key, TShiftState) { log.push_back("up " + std::to_string(Key)); };
  QTest::keyClick(edit, Qt::Key_1);
  QTest::keyClick(edit, Qt::Key_9);
  EXPECT_EQ(edit->text(), QStringLiteral("1"));
  EXPECT_EQ(log, (std::vector<std::string>{"down 49", "press 1", "up 49", "down 57", "press 9", "up 57"}));
}

TEST_F(NumberEdit, SettersKeepPrecisionAndLengthConsistent) {
  edit->SetFormat(nefFixed);
  edit->SetMaxLength(3);
  // The setter called last wins and the other value gives way, with at least one whole digit kept:
  // four decimals raise the length from 3 to 5, and setting the length back to 3 lowers the
  // precision to 2.
  edit->SetPrecision(4);
  EXPECT_EQ(edit->MaxLength(), 5);
  edit->SetMaxLength(3);
  EXPECT_EQ(edit->Precision(), 2);
  // An increment must be positive, so -1 leaves it at 1. In the integer format below 0.4 also ends
  // as 1, since a smaller step could not be shown.
  edit->SetIncrement(-1);
  EXPECT_EQ(edit->Increment(), 1.0);
  edit->SetFormat(nefInteger);
  EXPECT_EQ(edit->Precision(), 0);
  edit->SetIncrement(0.4);
  EXPECT_EQ(edit->Increment(), 1.0);
  // Lengths above 18 are cut to 18.
  edit->SetMaxLength(40);
  EXPECT_EQ(edit->MaxLength(), 18);
}

}  // namespace
}  // namespace controls::test_support
