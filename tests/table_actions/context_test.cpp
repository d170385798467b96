#include "table_actions/context.h"

#include <gtest/gtest.h>

#include <QObject>

#include "rtl/ref.h"
#include "table/params.h"
#include "vyx_test.h"

using table::FindContext;
using table::IVyxBrowser;
using table::IVyxContext;
using table::IVyxDisplay;
using table::IVyxHandler;
using table::SameContext;
using table::TVyxParams;

namespace {

class Handler : public QObject, public IVyxHandler, public table::TUncountedInterface {
public:
  using QObject::QObject;
  void PrepareContext(const rtl::Ref<IVyxContext>&) override {}
  void ExecuteContext(const rtl::Ref<IVyxContext>&) override {}
};

// GetParams hands out the address of a member, so the pointer is good only while the context
// lives.
class Context : public IVyxContext, public rtl::RefCounted {
public:
  explicit Context(QString Code) : fCode(std::move(Code)) {}
  QString GetCaption() override { return fCode; }
  table::TVyxMarketType GetMarket() override { return table::mktEquities; }
  TVyxParams* GetParams() override { return &params; }
  QString GetCode() override { return fCode; }
  int32_t GetHelpContext() override { return 0; }

  TVyxParams params;

private:
  QString fCode;
};

}  // namespace

TEST(FindContext, WalksTheOwnerChain) {
  Handler mainWindow;
  QObject form(&mainWindow);
  QObject action(&form);
  EXPECT_EQ(FindContext<IVyxHandler>(&action), &mainWindow);
  // The search includes the starting object itself.
  EXPECT_EQ(FindContext<IVyxHandler>(&mainWindow), &mainWindow);
  EXPECT_EQ(FindContext<IVyxDisplay>(&action), nullptr);
  EXPECT_EQ(FindContext<IVyxHandler>(nullptr), nullptr);
}

TEST(FindContext, NearestOwnerWins) {
  Handler outer;
  Handler inner(&outer);
  QObject action(&inner);
  EXPECT_EQ(FindContext<IVyxHandler>(&action), &inner);
}

TEST(SameContext, ComparesCodeAndComparableParameters) {
  enum Change { kNone, kHiddenDiffers, kNoCompareDiffers, kVisibleDiffers, kCodeCase, kExtraHidden };
  struct Case {
    Change change;
    bool same;
  };
  const Case cases[] = {
      {kNone, true}, {kHiddenDiffers, true}, {kNoCompareDiffers, true},
      {kVisibleDiffers, false}, {kCodeCase, false}, {kExtraHidden, true},
  };
  for (const Case& c : cases) {
    auto a = rtl::MakeRef<Context>(QStringLiteral("SECURITIES"));
    // The code is fixed at construction, so the case difference has to be made here and not in the
    // switch below.
    auto b = rtl::MakeRef<Context>(c.change == kCodeCase ? QStringLiteral("Securities") : QStringLiteral("SECURITIES"));
    for (Context* ctx : {a.get(), b.get()}) {
      ctx->params.Put(QStringLiteral("SECBOARD"), QStringLiteral("TQBR"));
      ctx->params.Put(QStringLiteral("HIDDEN"), 1)->SetVisible(false);
      table::TVyxParam* loose = ctx->params.Put(QStringLiteral("LOOSE"), 1);
      loose->SetOptions({table::poStorable, table::poNoCompare});
    }
    switch (c.change) {
      // Put on an existing name must change the value and keep its visibility and options: HIDDEN
      // stays hidden and LOOSE stays out of the comparison, or these two cases would differ.
      case kHiddenDiffers: b->params.Put(QStringLiteral("HIDDEN"), 2); break;
      case kNoCompareDiffers: b->params.Put(QStringLiteral("LOOSE"), 2); break;
      case kVisibleDiffers: b->params.Put(QStringLiteral("SECBOARD"), QStringLiteral("EQBR")); break;
      // The extra parameter exists in b alone, so a comparison by count would wrongly tell the two
      // apart.
      case kExtraHidden: b->params.Put(QStringLiteral("EXTRA"), 3)->SetVisible(false); break;
      default: break;
    }
    EXPECT_EQ(SameContext(rtl::Ref<IVyxContext>(a.get()), rtl::Ref<IVyxContext>(b.get())), c.same) << int(c.change);
  }
}

TEST(SameContext, MissingContextMatchesNothing) {
  auto a = rtl::MakeRef<Context>(QStringLiteral("X"));
  EXPECT_FALSE(SameContext(a.get(), nullptr));
  // Two missing contexts are not the same either, though the pointers are equal.
  EXPECT_FALSE(SameContext(nullptr, nullptr));
  EXPECT_TRUE(SameContext(a.get(), a.get()));
}
