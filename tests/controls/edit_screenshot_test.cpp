// Pictures of the edit controls for the documentation, taken on the offscreen
// platform when VYX_SCREENSHOTS is set: an order ticket's price and quantity
// in number edits, once with the price focused and once with nothing focused.
#include "controls/edit/number_edit.h"
#include "grid_test_helpers.h"
#include "rtl/format_settings.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace controls::testing {
namespace {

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
  QApplication::setActiveWindow(&window);
  quantity->setFocus();
  QTest::keyClicks(quantity, QStringLiteral("12T"));
  price->setFocus();
  QTest::keyClicks(price, QStringLiteral("1234/5"));
  EXPECT_EQ(price->DisplayText(), QStringLiteral("1234.5"));
  EXPECT_EQ(quantity->DisplayText(), QStringLiteral("12,000"));
  Save(window, "number_edit_focused.png");
  ok->setFocus();
  EXPECT_EQ(price->DisplayText(), QStringLiteral("1,234.50"));
  Save(window, "number_edit_unfocused.png");
}

}  // namespace
}  // namespace controls::testing
