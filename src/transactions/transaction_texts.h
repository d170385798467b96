// The fixed texts of the transaction dialog and frame base: catalogue keys of
// the section "Consts" with their English defaults, and the errors. Used by
// the files of this layer only.
#pragma once

#include <QString>

namespace transactions::detail {

inline constexpr const char* kConstsSection = "Consts";

struct TCatalogueText {
  const char* Key;
  const char* Default;
};
// The text in the section "Consts" of the message catalogue.
QString CatalogueText(const TCatalogueText& Text);

inline constexpr TCatalogueText kEditHint{"EditHint", "Your order is withdrawn. Click \"Restore\" to restore it"};
inline constexpr TCatalogueText kCpEditHintActive{"CpEditHintActive", "Counterparty order is still active"};
inline constexpr TCatalogueText kToPacketButton{"ToPacketButton", "To packet"};
inline constexpr TCatalogueText kEditCaption{"EditCaption", "Change %s # %s"};
inline constexpr TCatalogueText kAcceptCaption{"AcceptCaption", "Accept %s # %s"};
inline constexpr TCatalogueText kAmendCaption{"AmendCaption", "Amend %s # %s"};
inline constexpr TCatalogueText kConfirmEnter{"ConfirmEnter", "enter"};
inline constexpr TCatalogueText kConfirmEdit{"ConfirmEdit", "change"};
inline constexpr TCatalogueText kConfirmAccept{"ConfirmAccept", "accept"};
inline constexpr TCatalogueText kConfirmAmend{"ConfirmAmend", "amend"};

inline constexpr const char* kOkText = "Yes";
inline constexpr const char* kCancelText = "Close";

inline constexpr const char* kEndWithoutBegin = "EndTransaction without BeginTransaction";
inline constexpr const char* kWrongMultiExecute = "Wrong parameters specified for MultiExecute()";
inline constexpr const char* kFrameOutsideDialog =
    "Transaction Element frame (%s: %s) is only allowed on TdlgBaseTransaction class descendants";
inline constexpr const char* kChoiceMismatch = "Choice number mismatch for groupbox control %s";
inline constexpr const char* kUnknownDialogClass = "Transaction dialog class %s is not registered";

}  // namespace transactions::detail
