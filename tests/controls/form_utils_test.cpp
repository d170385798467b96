// Forms closed at the end of a session, a form grown to its grid, and the
// small control, cursor and clipboard helpers.
#include "controls/utils/form_utils.h"

#include "forms/base_dialog.h"
#include "forms/task_dialog.h"
#include "grid_test_helpers.h"
#include "tablegrid_test_helpers.h"
#include "vyx_test.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Shows live forms and controls, calls one helper at a time and reads back visibility, size, text,
// cursor or clipboard. This dialog differs from its base only in saying that it can work offline,
// which lets the closing test show that such a dialog stays open unless closing is forced. The
// sizing test works against the real screen's free area, so its limits are computed at run time.
class OfflineDialog : public forms::TdlgBase {
public:
  bool CanWorkOffline() const override { return true; }
};

TEST(CloseModalForms, ClosesWhatQualifies) {
  EnsureGridApplication();
  struct Case {
    bool closeMessages, force;
    bool dialogGone, offlineGone, modalGone, messageGone;
    int count;
  };
  // The count is not the number of forms that vanish; it matches the closed ones that were made
  // modal below. In the second case dialog, modal and message all go, yet the count is 2, because
  // dialog was never set modal.
  const Case cases[] = {
      {false, false, true, false, true, false, 1},
      {true, false, true, false, true, true, 2},
      {false, true, true, true, true, false, 1},
  };
  for (const Case& c : cases) {
    forms::TdlgBase dialog;
    OfflineDialog offline;
    QDialog modal;
    forms::TTaskDialog message(nullptr, false);
    QWidget plain;
    modal.setModal(true);
    message.setModal(true);
    for (QWidget* w : std::initializer_list<QWidget*>{&dialog, &offline, &modal, &message, &plain}) w->show();

    EXPECT_EQ(CloseModalForms(c.closeMessages, c.force), c.count);
    EXPECT_EQ(!dialog.isVisible(), c.dialogGone);
    EXPECT_EQ(!offline.isVisible(), c.offlineGone);
    EXPECT_EQ(!modal.isVisible(), c.modalGone);
    EXPECT_EQ(!message.isVisible(), c.messageGone);
    // A plain widget that is neither a dialog nor modal survives every combination, force
    // included.
    EXPECT_TRUE(plain.isVisible());
  }
}

TEST(FitFormToGrid, GrowsWithinTheWorkArea) {
  EnsureGridApplication();
  TOrdersFixture f;
  for (int i = 0; i < 3; ++i) f.Add(i + 1, QStringLiteral("SBER"), 100 + i, 10);
  QWidget form;
  auto* layout = new QVBoxLayout(&form);  // owned by the form
  layout->setContentsMargins(0, 0, 0, 0);
  f.grid->setParent(&form);
  layout->addWidget(f.grid.get());
  form.resize(60, 40);
  form.show();
  // Lets the pending show and layout events run, so the grid has its real size before it is
  // measured.
  QApplication::processEvents();

  FitFormToGrid(&form, f.grid.get());
  const QRect work = form.screen()->availableGeometry();
  // The form leaves 192 pixels of the work area's width and 128 of its height free: on a 1920
  // pixel wide area the limit is 1728.
  const int desiredWidth = std::min(f.grid->DesiredWidth(), work.width() - 192);
  EXPECT_GE(form.width(), desiredWidth);
  EXPECT_LE(form.width(), work.width() - 192);
  EXPECT_GE(form.height(), std::min(f.grid->GetDesiredHeight(3), work.height() - 128));

  // Never shrinks; many rows stop at the work area.
  for (int i = 3; i < 200; ++i) f.Add(i + 1, QStringLiteral("GAZP"), 50, 1);
  // Starts wider than the limit, 1820 against 1728 on a 1920 pixel area, so the width must stay as
  // it is while the height grows.
  form.resize(work.width() - 100, 50);
  FitFormToGrid(&form, f.grid.get());
  EXPECT_EQ(form.width(), work.width() - 100);
  EXPECT_EQ(form.height(), work.height() - 128);
  // The fixture owns the grid, but the form is destroyed first and would delete its child;
  // detaching prevents a second deletion.
  f.grid->setParent(nullptr);
}

TEST(FormUtils, ControlsTextsCursorAndClipboard) {
  EnsureGridApplication();
  QWidget panel;
  auto* edit = new QLineEdit(&panel);
  auto* inner = new QWidget(&panel);
  auto* label = new QLabel(inner);
  auto* combo = new QComboBox(inner);
  combo->addItems({QStringLiteral("Buy"), QStringLiteral("Sell")});

  EnableControls(&panel, false);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(label->isEnabled());
  EnableControls(&panel, true);
  EXPECT_TRUE(combo->isEnabled());

  SelectItemByText(combo, QStringLiteral("Sell"));
  EXPECT_EQ(combo->currentIndex(), 1);
  // A text that is not in the list clears the choice instead of leaving Sell selected.
  SelectItemByText(combo, QStringLiteral("Cross"));
  EXPECT_EQ(combo->currentIndex(), -1);

  SetControlText(edit, QStringLiteral("10"));
  SetControlText(label, QStringLiteral("Price"));
  SetControlText(inner, QStringLiteral("ignored"));
  EXPECT_EQ(edit->text(), "10");
  EXPECT_EQ(label->text(), "Price");

  SetCursor(QCursor(Qt::WaitCursor));
  // SetCursor returns the cursor it replaces, so the second call hands back the wait cursor.
  EXPECT_EQ(SetCursor(QCursor(Qt::ArrowCursor)).shape(), Qt::WaitCursor);
  QGuiApplication::restoreOverrideCursor();

  CopyToClipboard(QStringLiteral("SBER\t100"));
  QString text;
  EXPECT_TRUE(PasteFromClipboard(text));
  EXPECT_EQ(text, "SBER\t100");
  QGuiApplication::clipboard()->clear();
  // With nothing to paste, the call also empties the string, so the text from the earlier paste
  // does not linger.
  EXPECT_FALSE(PasteFromClipboard(text));
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace controls::test_support
