// Pictures of the edit controls for the documentation, taken on the offscreen
// platform when VYX_SCREENSHOTS is set: an order ticket's price and quantity
// in number edits, once with the price focused and once with nothing focused.
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/edit/popup_grid.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "grid_test_helpers.h"
#include "rtl/format_settings.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Types into live number edits, checks a lookup combo with its pop-up list open, and grabs the
// widgets as PNG files. The text checks run on every call, while a picture is written only if
// VYX_SCREENSHOTS exists in the environment, whatever its value. Both tests pin the format
// settings to the invariant ones first, so that separators in the expected texts do not depend on
// the machine's locale. The number edit test saves through this helper; the combo test has to
// paint two windows into one image, so it saves that image itself under the same condition.
void Save(QWidget& Window, const char* Name) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(Window.grab().save(folder + QLatin1Char('/') + QLatin1String(Name)));
}

TEST(EditScreenshot, NumberEditFocusedAndUnfocused) {
  EnsureGridApplication();
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  QWidget window;
  auto* layout = new QFormLayout(&window);  // owned by the window
  auto* price = new TZarelNumberEdit(&window);
  auto* quantity = new TZarelNumberEdit(&window);
  auto* ok = new QPushButton(QStringLiteral("OK"), &window);
  price->SetFormat(nefFixed);
  price->SetIncrement(0.01);
  price->SetThousands(true);
  price->SetAlignment(taRightJustify);
  quantity->SetThousands(true);
  quantity->SetAlignment(taRightJustify);
  layout->addRow(QStringLiteral("Price"), price);
  layout->addRow(QStringLiteral("Quantity"), quantity);
  layout->addRow(ok);
  window.resize(240, 110);
  window.show();
  // Qt gives keyboard focus only to widgets of the active window; without this the focus changes
  // that switch the edits' display would not take place.
  QApplication::setActiveWindow(&window);
  quantity->setFocus();
  // The T multiplies by a thousand: 12T reads 12,000 once the focus has moved on to the price.
  QTest::keyClicks(quantity, QStringLiteral("12T"));
  price->setFocus();
  // The slash ends up as the decimal point. While focused, the edit shows 1234.5 without grouping
  // or padding; after the focus leaves, the same value reads 1,234.50.
  QTest::keyClicks(price, QStringLiteral("1234/5"));
  EXPECT_EQ(price->DisplayText(), QStringLiteral("1234.5"));
  EXPECT_EQ(quantity->DisplayText(), QStringLiteral("12,000"));
  Save(window, "number_edit_focused.png");
  ok->setFocus();
  EXPECT_EQ(price->DisplayText(), QStringLiteral("1,234.50"));
  Save(window, "number_edit_unfocused.png");
}

TEST(EditScreenshot, OpenLookupComboWithCheckBoxes) {
  EnsureGridApplication();
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  using namespace table;
  VyxPtr<TVyxTable> boards(new TVyxTable(QStringLiteral("BOARDS")));
  boards->Columns()->Add(QStringLiteral("BOARDID"), dtWideString);
  boards->Columns()->Add(QStringLiteral("BOARDNAME"), dtWideString);
  const char* const rows[][2] = {{"TQBR", "Shares T+"}, {"TQOB", "Bonds T+"}, {"TQTF", "Funds T+"},
                                 {"EQRP", "REPO"},      {"PSEQ", "Negotiated deals"}};
  for (const auto& r : rows)
    boards->Insert({rtl::Variant(QString::fromUtf8(r[0])), rtl::Variant(QString::fromUtf8(r[1]))});
  VyxPtr<TVyxView> view(boards->Select(QStringLiteral("BOARDID"), QString()));

  QWidget window;
  auto* layout = new QFormLayout(&window);  // owned by the window
  auto* combo = new TVyxLookupCombo(&window);
  layout->addRow(QStringLiteral("Boards"), combo);
  window.resize(300, 60);
  window.show();
  QApplication::setActiveWindow(&window);
  combo->SetKeyField(QStringLiteral("BOARDID"));
  combo->SetListFields(QStringLiteral("BOARDID;BOARDNAME"));
  // The combo gets a raw pointer. The view is declared before the window, so the window and the
  // combo in it are destroyed first.
  combo->SetListSource(view.get());
  combo->SetCheckBoxes(true);
  combo->SetMultiSelectFmt(QStringLiteral("< selected: %d >"));
  combo->SetDropDownWidth(0);
  combo->DropDown();
  // The cast is unchecked, so it holds only as long as the combo's list really is a TVyxPopupGrid.
  auto* grid = static_cast<TVyxPopupGrid*>(combo->PopupList());
  grid->SetRowChecked(view->Find(TVyxRowValues{rtl::Variant(QStringLiteral("TQBR"))}), true);
  grid->SetRowChecked(view->Find(TVyxRowValues{rtl::Variant(QStringLiteral("TQOB"))}), true);
  grid->SetRowChecked(view->Find(TVyxRowValues{rtl::Variant(QStringLiteral("TQTF"))}), true);
  EXPECT_EQ(combo->text(), QStringLiteral("< selected: 3 >"));
  QFrame* popup = combo->Popup();
  popup->resize(popup->width(), 150);
  // The pop-up is a window of its own: both are drawn into one picture.
  const QPoint offset = popup->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
  // Tall enough for the pop-up's offset, its height and 4 spare pixels: an offset of 60 with a
  // height of 150 gives 214. A pop-up wider than the window would be cut off at the right.
  QImage picture(window.width(), offset.y() + popup->height() + 4, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, window.grab());
    painter.drawPixmap(offset, popup->grab());
  }
  // Closing comes after both grabs but before the early return, so the pop-up is shut whether or
  // not a picture is saved.
  combo->CloseUp(false);
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(picture.save(folder + QStringLiteral("/lookup_combo_checkboxes.png")));
}

}  // namespace
}  // namespace controls::test_support
