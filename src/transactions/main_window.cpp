/*
 * Picks the background colour of entry dialogs, falling back to the caller's default without a
 * scheme colour, and finds the installed main window through its transaction interface.
 */
#include "transactions/main_window.h"

#include "foundation/style/color_schemes.h"

namespace transactions {

foundation::TAlphaColor ITransactionMainWindow::GetEntryColor(char16_t Direction, foundation::TAlphaColor Default) {
  const foundation::TZarelColors* colors = GetEntryColors(Direction);
  return colors && colors->HasBackColor() ? colors->BackColor() : Default;
}

ITransactionMainWindow* TransactionMainWindow() {
  return dynamic_cast<ITransactionMainWindow*>(foundation::MainWindowServices());
}

}  // namespace transactions
