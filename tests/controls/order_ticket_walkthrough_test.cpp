// An order ticket filled in as a new user would: the keyboard first (type a
// security, Tab on, type a price and a quantity with a multiplier letter),
// then the mouse and the wheel (open the list and click a security, wheel the
// price, double-click and retype the quantity).
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/edit/popup_grid.h"
#include "grid_test_helpers.h"
#include "rtl/format_settings.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "vyx_test.h"

#include <QApplication>
#include <QFormLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

using namespace table;

// Drives a small form with a security combo, a price edit, a quantity edit and a button through
// simulated input, and checks text, key value and focus after the steps. The combo reads a view
// over an in-memory table, showing SHORTNAME while its key comes from SECCODE. The steps form one
// chain: Tab has to reach the next control before its keys are typed, and the mouse part starts
// from the values the keyboard part left. A counter on the price's OnChange shows which keystrokes
// changed the value.
TEST(OrderTicketWalkthrough, KeyboardFirstThenMouseAndWheel) {
  EnsureGridApplication();
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  VyxPtr<TVyxTable> securities(new TVyxTable(QStringLiteral("SECURITIES")));
  securities->Columns()->Add(QStringLiteral("SECCODE"), dtWideString);
  securities->Columns()->Add(QStringLiteral("SHORTNAME"), dtWideString);
  const char* const rows[][2] = {{"AFLT", "Aeroflot"}, {"GAZP", "Gazprom"}, {"SBER", "Sberbank"}};
  for (const auto& r : rows)
    securities->Insert({rtl::Variant(QString::fromUtf8(r[0])), rtl::Variant(QString::fromUtf8(r[1]))});
  VyxPtr<TVyxView> view(securities->Select(QStringLiteral("SHORTNAME"), QString()));

  QWidget ticket;
  auto* layout = new QFormLayout(&ticket);  // owned by the ticket
  auto* security = new TVyxLookupCombo(&ticket);
  auto* price = new TZarelNumberEdit(&ticket);
  auto* quantity = new TZarelNumberEdit(&ticket);
  auto* ok = new QPushButton(QStringLiteral("OK"), &ticket);
  layout->addRow(QStringLiteral("Security"), security);
  layout->addRow(QStringLiteral("Price"), price);
  layout->addRow(QStringLiteral("Quantity"), quantity);
  layout->addRow(ok);
  security->SetKeyField(QStringLiteral("SECCODE"));
  security->SetListFields(QStringLiteral("SHORTNAME"));
  security->SetListSource(view.get());
  price->SetFormat(nefFixed);
  price->SetIncrement(0.01);
  quantity->SetThousands(true);
  ticket.resize(260, 140);
  ticket.show();
  // The window is made active before the focus is set, because a widget reports hasFocus only in
  // an active window.
  QApplication::setActiveWindow(&ticket);
  security->setFocus();
  int priceChanges = 0;
  price->OnChange = [&](TCustomZarelNumberEdit*) { ++priceChanges; };

  // Keyboard.
  QTest::keyClicks(security, QStringLiteral("sb"));
  // Two lower-case letters are enough to complete the name, and the key follows from the row
  // found.
  EXPECT_EQ(security->text(), QStringLiteral("Sberbank"));
  EXPECT_EQ(security->KeyValue().ToString(), QStringLiteral("SBER"));
  QTest::keyClick(security, Qt::Key_Tab);
  ASSERT_TRUE(price->hasFocus());
  // The slash is taken as the decimal separator and the x is ignored, leaving 285.5. Up then adds
  // the increment of 0.01.
  QTest::keyClicks(price, QStringLiteral("285/5x"));
  QTest::keyClick(price, Qt::Key_Up);
  EXPECT_EQ(price->text(), QStringLiteral("285.51"));
  QTest::keyClick(price, Qt::Key_Tab);
  ASSERT_TRUE(quantity->hasFocus());
  // The letter T multiplies by a thousand, so 12 becomes 12000. The grouped form 12,000 is checked
  // after Tab has left the field.
  QTest::keyClicks(quantity, QStringLiteral("12T"));
  QTest::keyClick(quantity, Qt::Key_Tab);
  EXPECT_TRUE(ok->hasFocus());
  EXPECT_EQ(price->DisplayText(), QStringLiteral("285.51"));
  EXPECT_EQ(quantity->DisplayText(), QStringLiteral("12,000"));
  EXPECT_EQ(quantity->AsInteger(), 12000);
  EXPECT_EQ(priceChanges, 5);  // 2, 28, 285, 285.5, 285.51: the separator alone changes nothing

  // Mouse and wheel.
  QTest::mouseClick(security->Button(), Qt::LeftButton);
  ASSERT_TRUE(security->IsDropped());
  auto* grid = static_cast<TVyxPopupGrid*>(security->PopupList());
  // The row is looked up in the view instead of being written as a number, so the click does not
  // depend on where the view places Gazprom.
  const int gazprom = view->Find(TVyxRowValues{rtl::Variant(QStringLiteral("Gazprom"))});
  const TRect cell = grid->GetActualCellBounds(TPoint{0, gazprom});
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
  EXPECT_FALSE(security->IsDropped());
  EXPECT_EQ(security->KeyValue().ToString(), QStringLiteral("GAZP"));
  EXPECT_EQ(security->text(), QStringLiteral("Gazprom"));

  // An angle delta of 120 is one notch of a usual wheel and moves the price by one increment, from
  // 285.51 to 285.52.
  QWheelEvent up(QPointF(5, 5), price->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(price, &up);
  EXPECT_EQ(price->text(), QStringLiteral("285.52"));

  // The double click has to select the whole text so that the typed 5h replaces 12000 instead of
  // being inserted into it. The letter h multiplies by a hundred, giving 500.
  QTest::mouseDClick(quantity, Qt::LeftButton, {}, QPoint(8, quantity->height() / 2));
  EXPECT_EQ(quantity->selectedText(), quantity->text());
  QTest::keyClicks(quantity, QStringLiteral("5h"));
  EXPECT_EQ(quantity->AsInteger(), 500);
}

}  // namespace
}  // namespace controls::test_support
