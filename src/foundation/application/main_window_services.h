// What the layers below the desktop shell ask of the main window: whether the
// user may use an action, the colour items of buy and sell entries, the
// edition's behaviour switches and the renderers' image list. The main window
// installs itself with SetMainWindowServices while it lives; tests install a
// double. User-interface thread only.
#pragma once

#include <cstdint>

#include "rtl/enum_set.h"

class QAction;

namespace foundation {

class TZarelColors;
class TRenderImageList;

// The edition's behaviour switches, in bit order.
enum TInterfaceBehaviourOption : uint8_t {
  ibControlActionsMenu,
  ibNoChartsToolbar,
  ibSecFinderToolbar,
  ibBothFirmIdAndName,
  ibHideBoardInCaptions,
  ibNoMarkets,
  ibNoSelectBoards,
  ibCalcProvision,
  ibClearingFirmFilter,
  ibNoOzt,
  ibNoBCMessages,
  ibAllowLongBCMessages,
  ibLimitPasswordLength,
  ibNoWhatsNew,
};
using TInterfaceBehaviour = rtl::EnumSet<TInterfaceBehaviourOption, uint16_t>;

class IMainWindowServices {
public:
  virtual ~IMainWindowServices() = default;
  // True when the user's rights and the trading system's order methods allow
  // the action.
  virtual bool ActionAccessible(QAction* Action) = 0;
  // The current scheme's colour item of buy entries for 'B', of sell entries
  // for 'S'; nullptr for any other character. The main window owns the item.
  virtual TZarelColors* GetEntryColors(char16_t Kind) = 0;
  virtual TInterfaceBehaviour GUIBehaviour() const = 0;
  // The image list of the cell renderers; nullptr while there is none.
  virtual const TRenderImageList* RenderImages() const = 0;
};

// The installed main window; nullptr before one is installed and after it goes.
IMainWindowServices* MainWindowServices();
// Installs (or, with nullptr, removes) the main window. Borrowed: the main
// window removes itself before it is destroyed.
void SetMainWindowServices(IMainWindowServices* Services);

}  // namespace foundation
