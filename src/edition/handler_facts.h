// What the main window's Update handlers of orders, quotes, books and deals
// read of the active window: its browser, code, current row and selection
// count, the book entries' facts and the current row's security. An idle pass
// runs some forty of these handlers; the facts are worked out once and kept
// while what they derive from holds: the same window, context, current row,
// selection count and the current row's place in it, unchanged rows in the
// current row's, the securities' and the boards' tables, and no longer than
// until the event loop runs again. No handler reads the window's table.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "edition/book_updates.h"
#include "table/table_fwd.h"

namespace edition {

class TfmMain;

struct TActiveWindowFacts {
  table::IVyxBrowser* Browser = nullptr;
  // The code of the browser's context; empty without one.
  QString Code;
  table::TVyxRecord* Current = nullptr;
  int Selected = 0;
  // The selection holds the current row.
  bool HoldsCurrent = false;
  TBookWindowFacts Book;
  // The security of the current row (or of the window's parameters).
  table::TVyxRecord* Security = nullptr;
  // The current row has a STATUS of an order still to be withdrawn.
  bool CurrentWithdrawable = false;

  // Nothing selected but the current row.
  bool SingleRow() const { return Current && (Selected == 0 || (Selected == 1 && HoldsCurrent)); }
  bool SeveralSelected() const { return Selected > 1; }
  // The board of the window's row offers any of Methods.
  bool OffersAny(uint32_t Methods) const { return (Book.Methods & Methods) != 0; }
};

const TActiveWindowFacts& ActiveWindowFacts(TfmMain& Window);

}  // namespace edition
