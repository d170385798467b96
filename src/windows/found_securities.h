// The table window of the securities the security search found
// (TfrFoundSecsBrowse, over SYS_SEARCHRESULTS) and the renderer of that
// table's LOCATION column (TOztLocationRenderer). There is at most one such
// window per market type of the active board: the window manager asks
// Singleton before it makes one, and a window gives up its market's slot
// when it is freed. The window mirrors its table itself, so it never asks
// the trading system to reload it. User-interface thread only; the slots
// are touched only there.
#pragma once

#include <optional>

#include "marketdata/render/renderers.h"
#include "windows/base_browse.h"

namespace windows {

class TfrFoundSecsBrowse : public TfrBaseBrowse {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrFoundSecsBrowse)

public:
  // Takes the slot of the current market when that slot is free.
  explicit TfrFoundSecsBrowse(QWidget* aOwner = nullptr);
  // Clears its slot when it holds this window.
  ~TfrFoundSecsBrowse() override;

  static TChildBehaviour Behaviour() { return TChildBehaviour{cbAlwaysOnTop}; }
  // The window of the current market's slot; none when the slot is free.
  static TfrBaseChild* Singleton();
  // The window in the slot of Market; none when the slot is free.
  static TfrFoundSecsBrowse* SlotWindow(table::TVyxMarketType Market);
  // The market type of the active board, under which windows are made.
  static table::TVyxMarketType CurrentMarket();

  // The market type under which the window was made.
  table::TVyxMarketType aMarket;

  // The window belongs to no market.
  table::TVyxMarketType Market() override { return table::mktAnything; }
  // Once the menu's action items are rebuilt, the value-set commands go:
  // the found securities are no value set's rows.
  void UpdatePopup(TPopupParts Parts) override;
  // The context's SECCODE takes NewSec.
  virtual void UpdateContext(const rtl::Variant& NewSec);

private:
  std::optional<TReloadLock> fMirrorLock;
};

// Draws nothing of its own and is 40 wide: the grid shows the location's
// text; the answer says whether the row's table has a LOCATION at all.
class TOztLocationRenderer : public marketdata::TBaseRenderer {
public:
  void Adjust(int& Width) override { Width = 40; }
  bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
};

// Registers the location renderer under "OztLocation" and "SearchRowLocation".
void RegisterFoundSecuritiesRenderers();

}  // namespace windows
