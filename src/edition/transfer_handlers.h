// What the main window's transfer and packet handlers decide without the
// window: where the other leg of a complex transfer order is looked for,
// which selected legs a packet keeps, and the transfer board a security
// transfer takes when its parameters name none. TfmMain's handlers
// (transfer_handlers.cpp, edition_handlers.cpp) call them; user-interface
// thread only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace table {
class TVyxGridBookmarks;
class TVyxTable;
}  // namespace table

namespace edition {

// The two order numbers where the counterpart of transfer order OrderNo is
// looked for, in order: the next number first for a sale, the previous one
// first for a purchase (the trading system numbers the two legs of a complex
// transfer one after the other).
std::array<int64_t, 2> TransferCounterpartNumbers(int64_t OrderNo, bool Sale);

// A packet keeps one sell leg per complex transfer: of several selected rows
// those whose BUYSELL is not "S" leave the selection, walked from its last
// entry to its first; a single selected row stays. True when any left.
bool KeepSellLegsSelected(table::TVyxGridBookmarks* Selection);

// The BOARDID of the first row of Boards, in order, whose order methods
// (Methods of its BOARDID) have the transfer bit; empty when none has.
QString FirstTransferBoard(table::TVyxTable* Boards, const std::function<uint32_t(const QString& BoardId)>& Methods);

}  // namespace edition
