// The fixed texts of the trading-engine dialogs and their frames: catalogue
// keys of the section "Consts" with their English defaults, and the errors.
// Used by the files of this layer only.
#pragma once

#include "foundation/style/color_text.h"
#include "transactions/transaction_texts.h"

namespace transactions::detail {

inline constexpr TCatalogueText kMinStepMismatchM{
    "MinStepMismatchM", "Enter an order with the price, not a multiple of min. price step?"};
inline constexpr TCatalogueText kMinStepMismatchT{
    "MinStepMismatchT", "The value must be a multiple of the minimum price change step: %s"};
inline constexpr TCatalogueText kRestoreButton{"RestoreButton", "Restore"};
// The message dialog's questions: before slicing a long text, and before
// sending to several firms.
inline constexpr TCatalogueText kLongMessageConfirmation{
    "sLongMessageConfirmation",
    "send a long message (which will be split into parts and some receivers may fail to handle it properly)"};
inline constexpr TCatalogueText kConfirmSendMessage{"ConfirmSendMessage", "send message to %d %[firm;firms]"};

// The colours the dialogs fall back on and paint their links with.
inline constexpr foundation::TAlphaColor kWhiteSmoke = 0xFFF5F5F5;
inline constexpr foundation::TAlphaColor kDarkGray = 0xFFA9A9A9;
inline constexpr foundation::TAlphaColor kNavy = 0xFF000080;

inline constexpr const char* kNotEngineDialog = "Transaction dialog class %s is no trading-engine dialog";
inline constexpr const char* kNotElementFrame =
    "Invalid class typecast: frame %s of class %s on dialog %s is no TfrmBaseTransElem";
inline constexpr const char* kNotEngineFrameDialog =
    "Invalid class typecast: the dialog of frame %s is a %s, not a TdlgBaseHB";
inline constexpr const char* kNoFacade = "There is no connection to the trading system";

}  // namespace transactions::detail
