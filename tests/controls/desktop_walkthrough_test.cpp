// The desktop as a user meets it: windows dragged by the mouse snap to their
// neighbours, sheets switch and GoBack returns; and pictures of the caption
// panels in their looks (saved when VYX_SCREENSHOTS is set).
#include "controls/desktop/mdi_system.h"

#include "desktop_test_helpers.h"
#include "vyx_test.h"

#include <QApplication>
#include <QPainter>
#include <QMouseEvent>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

using namespace controls;

namespace {

// A drag by the header in small steps, as a hand would make it.
void DragBy(QWidget* Widget, const QPointF& Start, const QPointF& Offset) {
  SendMouse(Widget, QEvent::MouseMove, Start, Qt::NoButton);
  SendMouse(Widget, QEvent::MouseButtonPress, Start, Qt::LeftButton);
  const QPointF globalStart = QPointF(Widget->mapToGlobal(QPointF(0, 0))) + Start;
  for (int step = 1; step <= 10; ++step)
    SendMouse(Widget, QEvent::MouseMove, QPointF(Widget->mapFromGlobal(globalStart + Offset * step / 10)),
              Qt::LeftButton);
  SendMouse(Widget, QEvent::MouseButtonRelease, QPointF(Widget->mapFromGlobal(globalStart + Offset)), Qt::NoButton);
}

// A content that shows a line of text, as a table window would show rows.
class Table : public TTestContent {
public:
  explicit Table(const QString& Name) : TTestContent(Name) {
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawText(rect().adjusted(6, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, objectName());
  }
};

class Walkthrough : public ::testing::Test {
protected:
  void SetUp() override {
    fScreen = MakeScreen(800, 500);
    fManager = std::make_unique<TMDISystem>();
    fBoard = fManager->Append(fScreen.get());
    fOrders = fBoard->Append(QStringLiteral("Orders"), -1, QString());
    fTrades = fBoard->Append(QStringLiteral("Trades"), -1, QString());
    fBoard->SetActive(1);
  }
  void TearDown() override {
    fManager.reset();
    fScreen.reset();
  }
  TMDIFrame* Open(TMDILayer* Layer, const QString& Caption, const QRect& Bounds) {
    TMDIFrame* frame = Layer->Append(new Table(Caption));
    frame->SetCaption(Caption);
    frame->SetLocation(Bounds.x(), Bounds.y());
    frame->RequestSize(Bounds.width(), Bounds.height());
    frame->Display();
    return frame;
  }

  std::unique_ptr<QWidget> fScreen;
  std::unique_ptr<TMDISystem> fManager;
  TMDIBoard* fBoard = nullptr;
  TMDILayer* fOrders = nullptr;
  TMDILayer* fTrades = nullptr;
};

TEST_F(Walkthrough, DragSnapSwitchAndGoBack) {
  TMDIFrame* orders = Open(fOrders, QStringLiteral("Orders"), {0, 0, 300, 200});
  TMDIFrame* book = Open(fOrders, QStringLiteral("Order book"), {400, 300, 250, 150});
  Open(fTrades, QStringLiteral("Trades"), {40, 40, 300, 200});

  // Dragged by its header to 8 pixels right of the orders and 5 below the top:
  // it lands on the orders' right edge and the top of the desktop.
  DragBy(book, {100, 15}, {-92, -295});
  EXPECT_EQ(book->geometry(), QRect(300, 0, 250, 150));
  EXPECT_FALSE(book->IsDragging);

  // Resized by its right edge to near the desktop's right edge: it stretches there.
  DragBy(book, {246, 75}, {244, 0});
  EXPECT_EQ(book->geometry(), QRect(300, 0, 500, 150));
  EXPECT_TRUE(fOrders->AnchoredR.contains(book));
  SaveDesktopScreenshot(fScreen.get(), QStringLiteral("desktop_snapped.png"));

  fBoard->SetActive(2);
  EXPECT_FALSE(orders->isVisible());
  EXPECT_TRUE(fTrades->GetItem(0)->isVisible());
  ASSERT_TRUE(fBoard->CanGoBack());
  fBoard->GoBack();
  EXPECT_EQ(fBoard->ActiveLayer(), fOrders);
  EXPECT_TRUE(orders->isVisible());
  EXPECT_EQ(book->geometry(), QRect(300, 0, 500, 150)) << "windows stay where they were put";
  EXPECT_FALSE(fBoard->CanGoBack());
}

TEST_F(Walkthrough, AlwaysOnTopWindowsStayAcrossSheets) {
  TMDIFrame* ticker = Open(fBoard->GetItem(0), QStringLiteral("Ticker"), {500, 20, 200, 100});
  Open(fOrders, QStringLiteral("Orders"), {0, 0, 300, 200});
  fBoard->SetActive(2);
  EXPECT_TRUE(ticker->isVisible());
  fBoard->SetActive(1);
  EXPECT_TRUE(ticker->isVisible());
  // A window of the active sheet snaps to an always-on-top neighbour.
  TMDIFrame* orders = fOrders->GetItem(0);
  DragBy(orders, {150, 15}, {195, 25});
  EXPECT_EQ(orders->geometry(), QRect(200, 20, 300, 200));
}

TEST_F(Walkthrough, CaptionPanelLooks) {
  const THeaderButtons all = THeaderButtons(THeaderButton::hbClose) | THeaderButton::hbMaximize |
                             THeaderButton::hbMinimize;
  TMDIFrame* active = Open(fOrders, QStringLiteral("Orders (active)"), {12, 12, 250, 160});
  TMDIFrame* inactive = Open(fOrders, QStringLiteral("Trades (inactive)"), {276, 12, 250, 160});
  TMDIFrame* tiny = Open(fOrders, QStringLiteral("Tiny"), {540, 12, 240, 160});
  TMDIFrame* flashing = Open(fOrders, QStringLiteral("Quotes (flashing)"), {12, 200, 250, 160});
  TMDIFrame* left = Open(fOrders, QStringLiteral("Left header"), {276, 200, 250, 160});
  tiny->Header().SetTinySize(true);
  left->Header().SetPosition(THeaderPosition::hpLeft);
  for (TMDIFrame* f : {active, inactive, tiny, flashing, left}) f->Header().SetButtons(all);
  active->Child()->Interior()->setFocus();
  EXPECT_EQ(active->Activity(), TActivity::acComplete);
  EXPECT_EQ(inactive->Activity(), TActivity::acInactive);
  flashing->Flash(true);
  EXPECT_FALSE(flashing->Highlighted());
  // The second step of a flash is lit.
  QTimerEvent tick(flashing->FlashTimer()->timerId());
  QCoreApplication::sendEvent(flashing->FlashTimer(), &tick);
  EXPECT_TRUE(flashing->Highlighted());
  EXPECT_EQ(left->HeaderRect(), QRect(8, 8, 21, 144));
  SaveDesktopScreenshot(fScreen.get(), QStringLiteral("desktop_caption_panels.png"));
}

}  // namespace
