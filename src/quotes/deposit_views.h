// The deposit windows: deposits (TfrDepositsBrowse) with a submenu of the
// withdrawal order books of the current deposit's suitable boards, a
// deposit's action history and trades (TfrDepositDetlBrowse, captioned with
// the deposit), and the withdrawal order book (TfrDepositQuotesBrowse) with
// its list of withdrawal terms, whose sides take each other's colours.
// User-interface thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "windows/base_browse.h"
#include "windows/browse_orderbook.h"

class QLabel;
class QMenu;

namespace controls {
class TVyxLookupCombo;
}  // namespace controls

namespace table {
class TParamsFilter;
class TVyxView;
}  // namespace table

namespace quotes {

class TfrDepositsBrowse : public windows::TfrBaseBrowse {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrDepositsBrowse)

public:
  explicit TfrDepositsBrowse(QWidget* aOwner = nullptr);

  QMenu* miDepOrderbookMenu;
  // Fills the submenu with the boards of the window's current deposit; the
  // deposit module sets it (its UpdateBoardsMenu).
  static std::function<void(table::TVyxRecord* DepositRow, QMenu* Menu)> UpdateBoardsMenu;
  void miDepOrderbookMenuPopup();
};

class TfrDepositDetlBrowse : public TfrDepositsBrowse {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrDepositDetlBrowse)

public:
  using TfrDepositsBrowse::TfrDepositsBrowse;
  static windows::TChildBehaviour Behaviour() { return windows::TChildBehaviour{windows::cbNoInstanceIndex}; }
  // The action's caption with "#" and the deposit, its security, dates,
  // initial value and rate.
  QString ActionCaption() override;
};

class TfrDepositQuotesBrowse : public windows::TfrBrowseOrderbook {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrDepositQuotesBrowse)

public:
  explicit TfrDepositQuotesBrowse(QWidget* aOwner = nullptr);
  ~TfrDepositQuotesBrowse() override;

  QWidget* pnTerm;
  QLabel* Term;
  controls::TVyxLookupCombo* lcBoards;

  void BindSecurity(bool Reset) override;
  // A withdrawal is a buy: its orders take the sell side's colours, and the
  // other way round.
  QString SideName(char16_t Side) override;
  void lcBoardsChange();
  void lcBoardsCloseUp();

private:
  QString ContextValue(const char* Name) const;

  table::TVyxView* fBoards = nullptr;
  std::unique_ptr<table::TParamsFilter> fBoardFilter;
  QString fBoardsOf;  // the security and currency of the list
  bool fInitalized = false;
};


}  // namespace quotes
