// Placement shared by the edition's small buy/sell dialogs whose frames stand
// one under another in the tab control: the frames stacked, the tab control
// sized round them, and the controls and buttons below it.
// User-interface thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <initializer_list>

namespace transactions {
class TdlgBaseHBBuySell;
}

namespace edition {

// Widget, named Name: the component name others find a dialog's part by.
template <class T>
T* WithName(T* Widget, const char* Name) {
  Widget->setObjectName(QString::fromLatin1(Name));
  return Widget;
}

// The gap between stacked frames.
inline constexpr int kStackGap = 4;

// Moves the frames shown (nullptr and hidden ones skipped) one under another
// from Y on at X; the bottom of the last plus the gap.
int StackFrames(std::initializer_list<QWidget*> Frames, int X, int Y);
// The tab control from the dialog's top left corner, Width wide, down to
// Bottom (dialog coordinates).
void PlaceBuySellTabs(transactions::TdlgBaseHBBuySell* Dialog, int Width, int Bottom);
// OK, "Repeat Last" and Cancel in a row below Below; the dialog sized to them.
void PlaceBuySellButtons(transactions::TdlgBaseHBBuySell* Dialog, int Width, int Below);

}  // namespace edition
