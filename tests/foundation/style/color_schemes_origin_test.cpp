// Copies made by Borrow outlive their origins: the origin's going must leave
// them without an origin, never with a pointer to freed memory.
#include "foundation/style/color_schemes.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/qt_app_helpers.h"

namespace foundation {
namespace {

TZarelCustomColors* AddColors(TZarelColorsCollection* Items, const char* Name, TAlphaColor Back) {
  TZarelColors* item = Items->Add();
  item->SetName(QString::fromLatin1(Name));
  item->SetAvailable({zcvBackColor, zcvForeColor});
  item->SetValue(zcvBackColor, Back);
  return item;
}

class BorrowedOrigins : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApplication(); }
};

}  // namespace

TEST_F(BorrowedOrigins, SchemeFreedBeforeTheStylesThatBorrowedIt) {
  auto scheme = std::make_unique<TZarelSimpleScheme>();
  AddColors(scheme->Styles()->Items(), "Buy", 0xFF00FF00);
  TZarelCustomStyles own;
  own.Items()->Borrow(scheme->Styles()->Items());
  TZarelCustomColors* buy = own.Items()->Find(QStringLiteral("Buy"));
  ASSERT_NE(buy->Origin(), nullptr);
  scheme.reset();
  EXPECT_EQ(own.Items()->Origin(), nullptr);
  EXPECT_EQ(buy->Origin(), nullptr);
  // Every path that reads the origin still works, now without one.
  EXPECT_EQ(buy->GetValue(zcvBackColor), 0xFF00FF00u);
  EXPECT_TRUE(buy->Customized());
  own.Update(nullptr);
  EXPECT_EQ(buy->ActualBack(), 0xFF00FF00u);
  own.Reset();
  EXPECT_EQ(own.Items()->Count(), 1);
}

TEST_F(BorrowedOrigins, SourceCollectionFreedBeforeItsCopy) {
  auto source = std::make_unique<TZarelCustomStyles>();
  AddColors(source->Items(), "Buy", 0xFF00FF00);
  AddColors(source->Items(), "Sell", 0xFFFF0000);
  TZarelCustomStyles own, second;
  own.Items()->Borrow(source->Items());
  second.Assign(&own);  // a copy of a copy names the same origin
  EXPECT_EQ(second.Items()->Find(QStringLiteral("Sell"))->Origin(), source->Items()->GetItem(1));
  source.reset();
  for (TZarelCustomStyles* styles : {&own, &second}) {
    for (int i = 0; i < styles->Items()->Count(); ++i) EXPECT_EQ(styles->Items()->GetItem(i)->Origin(), nullptr);
    styles->Update(nullptr);
    EXPECT_TRUE(styles->Customized());
  }
  EXPECT_EQ(own.Items()->Origin(), nullptr);
}

TEST_F(BorrowedOrigins, SourceItemFreedBeforeItsCopyAndCopiesFreedFirst) {
  TZarelCustomStyles source;
  AddColors(source.Items(), "Buy", 0xFF00FF00);
  AddColors(source.Items(), "Sell", 0xFFFF0000);
  TZarelCustomStyles own;
  own.Items()->Borrow(source.Items());
  {
    auto early = std::make_unique<TZarelCustomStyles>();
    early->Items()->Borrow(source.Items());
  }  // copies that go first unhook themselves from the origin
  delete source.Items()->GetItem(0);
  EXPECT_EQ(own.Items()->Find(QStringLiteral("Buy"))->Origin(), nullptr);
  EXPECT_EQ(own.Items()->Find(QStringLiteral("Sell"))->Origin(), source.Items()->GetItem(0));
  EXPECT_FALSE(own.Items()->Find(QStringLiteral("Sell"))->Customized());
  own.Update(nullptr);
  // Borrowing again and clearing the source leaves nothing behind either.
  own.Items()->Borrow(source.Items());
  source.Items()->Clear();
  EXPECT_EQ(own.Items()->GetItem(0)->Origin(), nullptr);
}

}  // namespace foundation
