/*
 * Computes plain pixel coordinates for a buy/sell dialog: StackFrames returns the next free
 * height, and the other two functions place the tabs and buttons from heights the caller passes
 * in.
 */
#include "edition/buy_sell_layout.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include "transactions/repeat_dialogs.h"

namespace edition {

int StackFrames(std::initializer_list<QWidget*> Frames, int X, int Y) {
  for (QWidget* frame : Frames) {
    // A child not yet shown also reports isHidden, so only a frame hidden by an explicit call is
    // skipped.
    if (!frame || (frame->testAttribute(Qt::WA_WState_ExplicitShowHide) && frame->isHidden())) continue;
    frame->move(X, Y);
    Y += frame->height() + kStackGap;
  }
  return Y;
}

void PlaceBuySellTabs(transactions::TdlgBaseHBBuySell* Dialog, int Width, int Bottom) {
  Dialog->BuySell->setGeometry(8, 8, Width - 16, Bottom - 8);
  Dialog->BuySellTabs->setGeometry(0, 0, Width - 16, 26);
  // For Bottom 200 the tab control is 192 high, so the panel spans 26 to 192 inside it.
  Dialog->BuySellPanel->setGeometry(0, 26, Width - 16, Bottom - 34);
  Dialog->BuySellPanel->lower();
}

void PlaceBuySellButtons(transactions::TdlgBaseHBBuySell* Dialog, int Width, int Below) {
  const int buttons = Below + 12;
  Dialog->Ok()->move(8, buttons);
  Dialog->Again->move(8 + Dialog->Ok()->width() + 8, buttons);
  Dialog->Cancel()->move(Width - 8 - Dialog->Cancel()->width(), buttons);
  Dialog->RepeatLink->move(Width - 8 - Dialog->RepeatLink->width(), 10);
  Dialog->resize(Width, buttons + Dialog->Ok()->height() + 12);
}

}  // namespace edition
