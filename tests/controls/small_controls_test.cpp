// The small controls of the forms: the static text's trimming, the file
// dialogs' filter index, filter extension and popup parent, and the check box
// whose grayed state only the program sets.
#include "controls/edit/file_dialogs.h"
#include "controls/edit/gray_check_box.h"
#include "controls/edit/static_text.h"
#include "grid_test_helpers.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Covers three separate kinds of control: a static text that trims to its size, open and save
// dialogs, and a check box with a grayed state. The static text is checked through VisibleLines,
// which gives the lines as they are cut. The dialogs run without a real window, because a subclass
// overrides Run and supplies the name and filter that a user would pick. The check box has a
// fixture that counts OnChange calls, so tests can check both the state and how often it was
// reported.
TEST(StaticText, StartsTopLeftAndTrimsByCharacterForEveryEllipsis) {
  EnsureGridApplication();
  TZarelStaticText text;
  EXPECT_EQ(text.alignment(), Qt::AlignLeft | Qt::AlignTop);
  text.setText(QStringLiteral("C:/Trading/Profiles/Users/broker/layout.xml"));
  text.resize(80, 20);
  EXPECT_EQ(text.VisibleLines(), QStringList{text.text()});
  text.SetEllipsis(ssEndEllipsis);
  const QStringList end = text.VisibleLines();
  ASSERT_EQ(end.size(), 1);
  EXPECT_TRUE(end[0].endsWith(QChar(0x2026))) << end[0].toStdString();
  text.SetEllipsis(ssPathEllipsis);
  EXPECT_EQ(text.VisibleLines(), end);
  text.SetEllipsis(ssWordEllipsis);
  EXPECT_EQ(text.VisibleLines(), end);
}

// The width is taken from the font so that about two of the twelve words fit on a line, and the
// height is exactly two lines. The text needs more, so the second line is the last that fits and
// carries the ellipsis.
TEST(StaticText, WrappedTextCutsItsLastFittingLine) {
  EnsureGridApplication();
  TZarelStaticText text;
  text.SetWordWrap(true);
  text.SetEllipsis(ssEndEllipsis);
  text.setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
  const int line = QFontMetrics(text.font()).lineSpacing();
  text.resize(QFontMetrics(text.font()).horizontalAdvance(QStringLiteral("three four")) + 4, 2 * line);
  const QStringList lines = text.VisibleLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
}

// The user's choice stands in for the dialog.
class TScriptedSaveDialog : public TZarelSaveDialog {
public:
  QString Chosen;
  // Zero-based, unlike FilterIndex: 0 picks the first pair of the filter.
  int ChosenIndex = 0;
  bool Raise = false;
  QWidget* ParentDuringRun = nullptr;
  QString FilterDuringRun;

protected:
  bool Run(QWidget* Parent) override {
    ParentDuringRun = Parent;
    FilterDuringRun = Filter;
    // Raised after the parent and filter are recorded but before FileName is set, as if the run
    // ended without a choice.
    if (Raise) throw rtl::EAbort(QString());
    FileName = Chosen;
    SetZeroBasedFilterIndex(ChosenIndex);
    return true;
  }
};

TEST(FileDialogs, FilterIndexIsOneBased) {
  TZarelOpenDialog open;
  EXPECT_EQ(open.FilterIndex(), 1);
  struct Case { int written; int read; };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {-3, 1}};
  // Values below 1 are stored as 1, so both 0 and -3 read back as the first filter.
  for (const auto& c : cases) {
    open.SetFilterIndex(c.written);
    EXPECT_EQ(open.FilterIndex(), c.read) << c.written;
  }
  EXPECT_TRUE(open.Options == (TOpenOptions{ofHideReadOnly, ofFileMustExist, ofEnableSizing}));
  TZarelSaveDialog save;
  EXPECT_TRUE(save.Options == (TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing}));
}

// The index is zero-based and points at the pattern in part 2 * index + 1. A pattern without an
// extension, or a missing one, falls back to the default extension, which counts only with its
// dot: ".csv" is added, "csv" is not. Of several patterns the last one gives the extension, so
// "*.xls;*.xlsx" yields .xlsx. A dot in a directory name does not count as an extension.
TEST(FileDialogs, SavingAddsTheChosenFiltersExtension) {
  struct Case { const char* name; const char* filter; int index; const char* defaultExt; const char* expect; };
  const Case cases[] = {
      {"report", "Text files|*.txt|All files|*", 0, "", "report.txt"},
      {"report", "Text files|*.txt|All files|*", 1, "", "report"},
      {"report", "Text files|*.txt|All files|*", 1, ".csv", "report.csv"},
      {"report", "Text files|*.txt|All files|*", 1, "csv", "report"},
      {"report.log", "Text files|*.txt", 0, "", "report.log"},
      {"dir.v2/report", "Text files|*.txt", 0, "", "dir.v2/report.txt"},
      {"report", "Text files|*.txt|All files", 1, ".dat", "report.dat"},  // odd: part 3 does not exist
      {"report", "Text files", 0, ".dat", "report.dat"},
      {"report", "Sheets|*.xls;*.xlsx", 0, "", "report.xlsx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TZarelSaveDialog::WithFilterExtension(QString::fromUtf8(c.name), QString::fromUtf8(c.filter), c.index,
                                                    QString::fromUtf8(c.defaultExt)),
              QString::fromUtf8(c.expect))
        << c.name << " " << c.filter << " " << c.index;
  }
}

TEST(FileDialogs, RunsUnderThePopupParentAndRestoresTheActiveWindow) {
  EnsureGridApplication();
  QWidget main;
  QWidget popupParent;
  main.show();
  popupParent.show();
  QApplication::setActiveWindow(&main);
  ASSERT_EQ(QApplication::activeWindow(), &main);

  TScriptedSaveDialog dialog;
  dialog.Filter = QStringLiteral("Data|*.dat|All files|*.*");
  dialog.PopupParent = &popupParent;
  dialog.Chosen = QStringLiteral("/tmp/orders");
  EXPECT_TRUE(dialog.Execute());
  // Run sees *.* already turned into a plain *, which also matches names without a dot.
  EXPECT_EQ(dialog.FilterDuringRun, QStringLiteral("Data|*.dat|All files|*"));
  EXPECT_EQ(dialog.FileName, QStringLiteral("/tmp/orders.dat"));
  EXPECT_EQ(dialog.ParentDuringRun, &popupParent);
  EXPECT_EQ(QApplication::activeWindow(), &main);

  dialog.Raise = true;
  // The error passes through Execute, and the active window still has to be the one from before.
  EXPECT_THROW(dialog.Execute(), rtl::EAbort);
  EXPECT_EQ(QApplication::activeWindow(), &main);
}

// Patterns joined by semicolons become separated by spaces, the form Qt's name filters use. A
// description without a pattern is dropped.
TEST(FileDialogs, NameFiltersFollowTheDescriptionPatternPairs) {
  EXPECT_EQ(TZarelFileDialog::NameFilters(QStringLiteral("Sheets|*.xls;*.xlsx|All|*|Broken")),
            (QStringList{QStringLiteral("Sheets (*.xls *.xlsx)"), QStringLiteral("All (*)")}));
}

class GrayCheckBox : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridApplication();
    owner = std::make_unique<TZarelCheckBox>();
    owner->OnChange = [this](TCustomCheckBoxGray*) { ++changes; };
    owner->resize(120, 24);
    owner->show();
  }
  // Clicks near the left end, where a check box draws its mark, because the widget is 120 wide and
  // has no text.
  void Click() { QTest::mouseClick(&box(), Qt::LeftButton, {}, QPoint(8, box().height() / 2)); }
  TZarelCheckBox& box() { return *owner; }

  std::unique_ptr<TZarelCheckBox> owner;
  int changes = 0;
};

TEST_F(GrayCheckBox, SettingGrayedFiresExactlyOneChange) {
  for (bool checked : {false, true}) {
    box().SetState(checked ? cbChecked : cbUnchecked);
    // Reset here because setting the starting state may itself have counted. Going from checked to
    // grayed also clears isChecked, yet it must be reported once.
    changes = 0;
    box().SetState(cbGrayed);
    EXPECT_EQ(changes, 1) << checked;
    EXPECT_FALSE(box().isChecked());
    EXPECT_EQ(box().StyleLookup(), QStringLiteral("CheckBoxGrayStyle"));
  }
}

// Grayed goes to checked on the first click, and from there the clicks alternate between checked
// and unchecked. Four clicks give four changes, and the space key takes the same path.
TEST_F(GrayCheckBox, TheUserGoesFromGrayedToCheckedAndNeverBack) {
  box().SetState(cbGrayed);
  changes = 0;
  const TCheckBoxState expected[] = {cbChecked, cbUnchecked, cbChecked, cbUnchecked};
  for (TCheckBoxState state : expected) {
    Click();
    EXPECT_EQ(box().State(), state);
    EXPECT_EQ(box().isChecked(), state == cbChecked);
  }
  EXPECT_EQ(changes, 4);
  QTest::keyClick(&box(), Qt::Key_Space);
  EXPECT_EQ(box().State(), cbChecked);
  EXPECT_EQ(box().StyleLookup(), QStringLiteral("CheckBoxStyle"));
  // A style name set by the program replaces the lookup name that otherwise follows the state.
  box().SetStyleName(QStringLiteral("OrderSide"));
  EXPECT_EQ(box().StyleLookup(), QStringLiteral("OrderSide"));
}

}  // namespace
}  // namespace controls::test_support
