/*
 * Checks the building blocks of a dialog's input area by laying them out on bare widgets and
 * comparing exact pixels, texts and results. A part is given a value by pointer, is expanded onto
 * a parent from a running top position, and writes back to the bound variable when it is
 * destroyed. The font test stands apart: it checks which styles a customizer claims for itself.
 */
#include "forms/dialog_parameters.h"

#include "forms_test_helpers.h"
#include "vyx_test.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace forms;

TEST(DialogParameters, MemoAsksForItsTextWithinLimits) {
  EnsureFormsApplication();
  QWidget owner;
  const QFontMetricsF metrics(owner.font());
  // The width is measured with the owner's font, so the text passes the 256 limit whichever font
  // the platform supplies.
  QString wide;
  while (metrics.horizontalAdvance(wide) < 300) wide += u'W';
  TdpMemo longLine(QStringLiteral("short\n") + wide, true);
  longLine.SetOwnerForm(&owner);
  EXPECT_EQ(longLine.MinWidth(), 256);
  TdpMemo oneLine(QStringLiteral("Done"), true);
  oneLine.SetOwnerForm(&owner);
  EXPECT_EQ(oneLine.MinHeight(), 76);
  EXPECT_EQ(oneLine.MinWidth(), 86);
  TdpMemo noOwner(QStringLiteral("Done"), true);
  EXPECT_EQ(noOwner.MinWidth(), 86);
}

TEST(DialogParameters, EditAllowsInputByItsRules) {
  EnsureFormsApplication();
  struct Case {
    bool editable, emptyOk;
    const char* text;
    bool allowed;
  };
  const Case cases[] = {{true, false, "", false},  {true, false, " \t ", false}, {true, false, " a ", true},
                        {true, true, "", true},    {false, false, "", true}};
  for (const Case& c : cases) {
    QWidget parent;
    parent.resize(200, 100);
    QString value = QString::fromLatin1(c.text);
    TdpEdit edit(&value, c.editable, 10, c.emptyOk);
    // The call moves this position down by the edit's 21 pixels plus an 8 pixel gap, to 29. The
    // left indent of 4 comes off the width: 200 - 4 = 196.
    int from = 0;
    edit.ExpandControlsOn(&parent, edit.MinHeight(), from, 4);
    EXPECT_EQ(edit.InputAllowed(), c.allowed) << c.text;
    EXPECT_EQ(from, 21 + 8);
    EXPECT_EQ(edit.Edit()->geometry(), QRect(4, 0, 196, 21));
    EXPECT_EQ(edit.FocusableControl() != nullptr, c.editable);
  }
}

TEST(DialogParameters, GroupStacksItsMembersAndWritesBackUnlessCancelled) {
  EnsureFormsApplication();
  for (const bool cancel : {false, true}) {
    QWidget parent;
    parent.resize(300, 200);
    QString name = QStringLiteral("Desk");
    bool all = false;
    std::vector<std::unique_ptr<TDialogParameter>> members;
    members.push_back(std::make_unique<TdpEdit>(&name, true, 0, true));
    members.push_back(std::make_unique<TdpCheckbox>(QStringLiteral("All sheets"), &all, true));
    auto group = std::make_unique<TDialogParameterArray>(std::move(members));
    group->SetOwnerForm(&parent);
    EXPECT_EQ(group->MinHeight(), 21 + 8 + 19);
    int from = 0;
    group->ExpandControlsOn(&parent, group->MinHeight(), from, 0);
    auto* edit = static_cast<TdpEdit*>(group->Item(0));
    auto* box = static_cast<TdpCheckbox*>(group->Item(1));
    EXPECT_EQ(box->CheckBox()->y(), 29);
    edit->Edit()->setText(QStringLiteral("Trading"));
    box->CheckBox()->setChecked(true);
    // The edit's line still shows the bound value, while the box's line follows the control,
    // although the bound flag is still false here.
    EXPECT_EQ(group->ToText(), QStringLiteral(" Desk\r\n [X] All sheets\r\n"));
    if (cancel) group->CancelWriteBack();
    // Destroying the group performs the write-back, so both variables can be checked only after
    // this.
    group.reset();
    EXPECT_EQ(name, cancel ? QStringLiteral("Desk") : QStringLiteral("Trading"));
    EXPECT_EQ(all, !cancel);
  }
  EXPECT_EQ(TdpCheckbox(QStringLiteral("Unbound"), nullptr, true).ToText(), QStringLiteral("[?] Unbound\r\n"));
}

TEST(DialogParameters, FontCustomizerTakesOverWhatItSpecifies) {
  TFontCustomizer custom;
  custom.SetFontStyle(fsBold | fsItalic);
  TTextSettings settings{QFont(), QColor(Qt::black)};
  const TStyledSettings all = ssFamily | ssSize | ssStyle | ssFontColor | ssOther;
  // The result is the set of styles left to others: the customizer has taken the style, so that
  // bit is gone.
  EXPECT_EQ(custom.Update(settings, all), unsigned(ssFamily | ssSize | ssFontColor | ssOther));
  EXPECT_TRUE(settings.Font.bold());
  EXPECT_TRUE(settings.Font.italic());
  custom.SetFontSize(18);
  custom.SetFontColor(0xFF336699);
  EXPECT_EQ(custom.Update(settings, all), unsigned(ssFamily | ssOther));
  EXPECT_EQ(settings.Font.pixelSize(), 18);
  EXPECT_EQ(settings.FontColor, QColor::fromRgba(0xFF336699));
}
