// The small value types of the virtual tree model: enumeration sets, the node
// and tree states, change reasons, attach modes, check kinds and the shift state.
// Every tree file and the tree grid built on the model read them.
#pragma once

#include "controls/alignment.h"
#include "controls/geometry.h"
#include "rtl/enum_set.h"

#include <cstdint>
#include <initializer_list>

namespace controls {

// The tree states need 55 bits: rtl's enumeration set shifts in 64 bits.
template <class E, class TBits>
using TVTSet = rtl::EnumSet<E, TBits>;

// An index into the header's columns; -1 means no column, -2 an invalid column.
using TColumnIndex = int32_t;
using TColumnPosition = uint32_t;
inline constexpr TColumnIndex NoColumn = -1;
inline constexpr TColumnIndex InvalidColumn = -2;

enum TVirtualNodeState : uint8_t {
  vsInitialized,
  vsChecking,
  vsCutOrCopy,
  vsDisabled,
  vsDeleting,
  vsExpanded,
  vsHasChildren,
  vsVisible,
  vsSelected,
  vsInitialUserData,
  vsAllChildrenHidden,
  vsClearing,
  vsMultiline,
  vsHeightMeasured,
  vsToggling,
};
using TVirtualNodeStates = TVTSet<TVirtualNodeState, uint16_t>;

enum TVirtualNodeInitState : uint8_t { ivsDisabled, ivsExpanded, ivsHasChildren, ivsMultiline, ivsSelected };
using TVirtualNodeInitStates = TVTSet<TVirtualNodeInitState, uint8_t>;

// The order is part of the interface: OnStateChange receives the sets whole.
enum TVirtualTreeState : uint8_t {
  tsCancelHintAnimation,
  tsChangePending,
  tsCheckPropagation,
  tsCollapsing,
  tsToggleFocusedSelection,
  tsClearPending,
  tsClipboardFlushing,
  tsCopyPending,
  tsCutPending,
  tsDrawSelPending,
  tsDrawSelecting,
  tsEditing,
  tsEditPending,
  tsExpanding,
  tsNodeHeightTracking,
  tsNodeHeightTrackPending,
  tsHint,
  tsInAnimation,
  tsIncrementalSearching,
  tsIncrementalSearchPending,
  tsIterating,
  tsKeyCheckPending,
  tsLeftButtonDown,
  tsLeftDblClick,
  tsMouseCheckPending,
  tsMiddleButtonDown,
  tsMiddleDblClick,
  tsNeedScale,
  tsNeedRootCountUpdate,
  tsOLEDragging,
  tsOLEDragPending,
  tsPainting,
  tsRightButtonDown,
  tsRightDblClick,
  tsPopupMenuShown,
  tsScrolling,
  tsScrollPending,
  tsSizing,
  tsStopValidation,
  tsStructureChangePending,
  tsSynchMode,
  tsThumbTracking,
  tsToggling,
  tsUpdateHiddenChildrenNeeded,
  tsUpdating,
  tsUseCache,
  tsUserDragObject,
  tsUseThemes,
  tsValidating,
  tsValidationNeeded,
  tsVCLDragging,
  tsVCLDragPending,
  tsWheelPanning,
  tsWheelScrolling,
  tsWindowCreating,
};
using TVirtualTreeStates = TVTSet<TVirtualTreeState, uint64_t>;

enum TChangeReason : uint8_t { crIgnore, crAccumulated, crChildAdded, crChildDeleted, crNodeAdded };

enum TVTUpdateState : uint8_t { usBegin, usBeginSynch, usSynch, usEndSynch, usUpdate, usEnd };

enum TVTNodeAttachMode : uint8_t { amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };

enum TCheckType : uint8_t { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };
enum TCheckState : uint8_t {
  csUncheckedNormal,
  csUncheckedPressed,
  csCheckedNormal,
  csCheckedPressed,
  csMixedNormal,
  csMixedPressed,
};

enum TSortDirection : uint8_t { sdAscending, sdDescending };

enum TVTHintMode : uint8_t { hmDefault, hmHint, hmHintAndDefault, hmTooltip };
enum TVTIncrementalSearch : uint8_t { isAll, isNone, isInitializedOnly, isVisibleOnly };

// What the view asks of its painting and mouse events.
enum TVTImageKind : uint8_t { ikNormal, ikSelected, ikState, ikOverlay };
enum TVTCellPaintMode : uint8_t { cpmPaint, cpmGetContentMargin };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// The keyboard and mouse modifiers that travel with input records.
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TVTSet<TShiftStateItem, uint8_t>;

// Where a point lies relative to a row and its parts; the order is part of the
// interface (the set travels as 32 bits).
enum THitPosition : uint8_t {
  hiAbove,
  hiBelow,
  hiNowhere,
  hiOnItem,
  hiOnItemButton,
  hiOnItemButtonExact,
  hiOnItemCheckbox,
  hiOnItemIndent,
  hiOnItemLabel,
  hiOnItemLeft,
  hiOnItemRight,
  hiOnNormalIcon,
  hiOnStateIcon,
  hiToLeft,
  hiToRight,
  hiUpperSplitter,
  hiLowerSplitter,
};
using THitPositions = TVTSet<THitPosition, uint32_t>;

struct TVirtualNode;

struct THitInfo {
  TVirtualNode* HitNode = nullptr;
  THitPositions HitPositions;
  TColumnIndex HitColumn = NoColumn;
};

}  // namespace controls
