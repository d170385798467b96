/*
 * Checks the process-wide registry of renderers by name and the neutral answers of the base
 * renderer. Lifetimes are followed with a renderer that counts its living instances, so a leaked
 * or early release shows as a wrong number.
 */
#include <gtest/gtest.h>

#include "marketdata/render/renderers.h"

using namespace marketdata;

namespace {

class TCountedRenderer : public TBaseRenderer {
public:
  // Alive must outlive the renderer, because the destructor writes through the pointer.
  explicit TCountedRenderer(int* Alive) : fAlive(Alive) { ++*fAlive; }
  ~TCountedRenderer() override { --*fAlive; }

private:
  int* fAlive;
};

}  // namespace

TEST(RendererRegistry, FindBeforeAnyRegistrationMakesNoRegistry) {
  // An earlier test in the process may have left a registry, so it is freed first; the lookup
  // itself must not create one.
  FreeRendererRegistry();
  EXPECT_EQ(FindRenderer(QStringLiteral("PlusMinus")), nullptr);
  EXPECT_EQ(RendererRegistry(), nullptr);
}

TEST(RendererRegistry, SecondRegistrationReplacesAndReleasesTheFirst) {
  FreeRendererRegistry();
  int alive = 0;
  rtl::Ref<rtl::IInterface> second;
  {
    RegisterRenderer(QStringLiteral("PlusMinus"), rtl::Ref<rtl::IInterface>(new TCountedRenderer(&alive)));
    second = rtl::Ref<rtl::IInterface>(new TCountedRenderer(&alive));
    EXPECT_EQ(alive, 2);
    // The name differs only in case, so it has to replace the first entry and not add a second.
    RegisterRenderer(QStringLiteral("PLUSMINUS"), second);
  }
  EXPECT_EQ(alive, 1);  // the registry held the only reference to the first
  ASSERT_NE(RendererRegistry(), nullptr);
  EXPECT_EQ(RendererRegistry()->Count(), 1);
  EXPECT_EQ(FindRenderer(QStringLiteral("plusminus")), second);
  EXPECT_EQ(FindRenderer(QStringLiteral("Never")), nullptr);
  // A null renderer still takes an entry, and the names are kept sorted: Arrow, PlusMinus, Zeta.
  RegisterRenderer(QStringLiteral("Arrow"), nullptr);
  RegisterRenderer(QStringLiteral("Zeta"), nullptr);
  EXPECT_EQ(RendererRegistry()->Strings(0), QStringLiteral("Arrow"));
  EXPECT_EQ(RendererRegistry()->Strings(2), QStringLiteral("Zeta"));
  // Drops the test's own reference; the registry's keeps the renderer alive until the registry is
  // freed.
  second.reset();
  EXPECT_EQ(alive, 1);
  FreeRendererRegistry();
  EXPECT_EQ(alive, 0);
}

TEST(RendererRegistry, BaseRendererChangesNothing) {
  TBaseRenderer* base = new TBaseRenderer;
  // The reference owns the renderer from here on, so base is not deleted by hand.
  rtl::Ref<rtl::IInterface> held(base);
  int width = 42;
  QRect bounds(1, 2, 30, 40);
  auto render = held.As<foundation::IVyxRender>();
  ASSERT_NE(render, nullptr);
  render->AdjustWidth(width);
  EXPECT_EQ(width, 42);
  // True from StyleCell and false from DrawCell are the base answers, and the bounds stay as they
  // were.
  EXPECT_TRUE(render->StyleCell(nullptr, nullptr, nullptr, bounds));
  EXPECT_FALSE(render->DrawCell(nullptr, nullptr, nullptr, bounds));
  EXPECT_EQ(bounds, QRect(1, 2, 30, 40));
}
