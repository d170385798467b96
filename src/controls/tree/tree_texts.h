// The fixed English texts of the tree model's assertion failures and errors,
// kept together so that translation finds them. Used by the tree files only.
#pragma once

namespace controls::detail {

inline constexpr const char* kNodeIsRoot = "Node must not be the hidden root node.";
inline constexpr const char* kInvalidParameter = "Invalid parameter.";
// Differs from kInvalidParameter only in lacking the full stop, so the two are not interchangeable
// where the exact text matters.
inline constexpr const char* kInvalidParameterNoStop = "Invalid parameter";
inline constexpr const char* kInvalidParameters = "Invalid parameters.";
inline constexpr const char* kNodeIsNil = "Node must not be nil.";
inline constexpr const char* kNodeNilOrRoot = "Node must neither be nil nor the root node.";
inline constexpr const char* kInternalDataAfterNodes = "Internal data allocation must be done before any node is created.";
inline constexpr const char* kDeleteWhileIterating = "Deleting nodes during tree iteration leads to invalid pointers.";
inline constexpr const char* kBothNodesAssigned = "Both nodes must be Assigned.";
inline constexpr const char* kNodeDataSizeNotInitialized = "NodeDataSize not initialized.";
// The selection's own wording, ending in an exclamation mark where kNodeIsNil has a full stop.
// AddToSelection and RemoveFromSelection assert with it, after their lock test.
inline constexpr const char* kSelectionNodeIsNil = "Node must not be nil!";
// Raised by CompareNodePositions when either of its two nodes is nil.
inline constexpr const char* kNodesNeverNil = "Nodes must never be nil.";
// Only the end of a range is required: SelectRange and ToggleRangeSelection pick a start
// themselves when StartNode is nil.
inline constexpr const char* kEndNodeIsNil = "EndNode must not be nil!";
// The -1 in this text is the value of NoColumn.
inline constexpr const char* kInvalidEditColumn = "Column must be a valid column index (-1 if no header is shown).";
inline constexpr const char* kEditLinkIsNil = "Edit link must not be nil.";
inline constexpr int kEditLinkHelpContext = 2000;
inline constexpr const char* kNoDefaultEditLink = "No default Edit link";
inline constexpr const char* kCannotSetUserData =
    "Cannot set initial user data because there is not enough user data space allocated.";
inline constexpr int kUserDataHelpContext = 2008;
// A printf-style format that takes one int, so 3 gives "Column 3".
inline constexpr const char* kColumnDisplayName = "Column %d";

}  // namespace controls::detail
