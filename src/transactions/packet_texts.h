// The fixed texts of the order packet pages and the packet execution:
// catalogue keys of the section "Consts" with their English defaults, and the
// file dialogs' filters. Used by the packet files of this layer only.
#pragma once

#include "transactions/transaction_texts.h"

namespace transactions::detail {

inline constexpr TCatalogueText kPacketPrompt{"PacketPrompt", "packet"};
inline constexpr TCatalogueText kImportBadMismatch{"ImportBadMismatch", "data does not match order type"};
inline constexpr TCatalogueText kImportMissingCol{"ImportMissingCol", "'%s' column value missing"};
inline constexpr TCatalogueText kDeletePacket{"DeletePacket", "Delete %d %[record;records]?"};
inline constexpr TCatalogueText kClearPacket{"ClearPacket", "Clear packet?"};

}  // namespace transactions::detail

namespace transactions {

inline constexpr const char* kSaveFilter = "CSV (comma-separated) (*.csv);;Text files (tab-separated) (*.txt)";
inline constexpr const char* kLoadFilter =
    "CSV (comma-separated) (*.csv);;Text files (tab-separated) (*.txt);;Qel-compatible text files (*.txt)";

}  // namespace transactions
