// The edition's book windows: the order book (TfrBrowseOrderbookKV) with the
// one-click order strip above its grid and its words for CCP REPO and deposit
// boards, the REPO quote book (TfrBrowseRepoQuotes) queried by ranges of REPO
// term and rate set on its "Quotes" page (TfrSetupRepoQuotes), and the REPO
// negotiated-deal book (TfrBrowseRepoNegdealbookKV) with the same words.
// The main window's browse actions open them by their codes once
// RegisterEditionBooks has run. User-interface thread only.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

#include "windows/browse_orderbook.h"
#include "windows/negdeal_books.h"

class QCheckBox;
class QFont;
class QGroupBox;
class QLabel;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace windows {
class TBrowseMenus;
}  // namespace windows

namespace edition {

class TfrTurboOrder;

// The board kinds whose books the edition words differently.
inline constexpr uint32_t kCcpRepoBoardMask = 0x300000;

// The browse actions Orderbook, fOrderbookEQ, RepoQuotebook and
// RepoNegdealbook open the edition's windows. The first class registered for
// a code holds, so this runs before any main window registers the shared
// ones (at the program's load, and again harmlessly from the start-up).
void RegisterEditionBooks();

// ---- The order book ----

class TfrSetupOrderbookKV : public windows::TfrSetupOrderbook {
  Q_OBJECT

public:
  explicit TfrSetupOrderbookKV(QWidget* Parent = nullptr);

  QCheckBox* BuySellButtons;

  void BuySellButtonsClick();
};

class TfrBrowseOrderbookKV : public windows::TfrBrowseOrderbook {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrBrowseOrderbookKV)

public:
  explicit TfrBrowseOrderbookKV(QWidget* aOwner = nullptr);

  // The one-click order strip: above the grid, hidden, first in tab order.
  TfrTurboOrder* frmTurboOrder;

  // The security's board takes CCP REPO orders or deals.
  bool IsRepo() const { return fIsRepo; }
  // A CCP REPO board whose security trades on a deposit market.
  bool IsDeposit() const { return fIsDeposit; }
  // The caption header's colour as UpdateTurboColor left it.
  QColor HeaderColor() const { return fHeaderColor; }

  void AppearanceChanged() override;
  void LoadOptions(const rtl::XmlNode& Node) override;
  void SaveOptions(const rtl::XmlNode& Node) override;
  void BuildQuotesTable() override;
  void BindSecurity(bool Force) override;
  void QuotesRebuilt(const windows::TQuoteIndexArray& Items) override;
  // On REPO boards a buy order lends money: it takes the sell side's colours.
  QString SideName(char16_t Side) override;
  windows::TSetupQuotesFrameClass GetPropertySheetClass() override;
  // The grid's font changed: the strip's buttons use it 2 points larger.
  void GridFontChanged();
  void InitPropertySheets() override;
  void SavePropertySheets() override;
  // The action items are made again on every update: the words follow.
  void UpdatePopup(windows::TPopupParts Parts) override;

  // The strip may be switched on (the layout attribute and the page's box).
  virtual bool AllowTurbo() { return true; }
  void UpdateCaptions();
  void UpdateMenu();
  void UpdateTurboColor();
  TfrSetupOrderbookKV* OrderbookKVFrame() const;

protected:
  // The window's parameters are laid out: the strip takes the window's context.
  void ContextBound() override;

private:
  bool fIsRepo = false;
  bool fIsDeposit = false;
  QColor fHeaderColor;
};

// ---- The REPO quote book ----

class TfrSetupRepoQuotes : public windows::TfrSetupQuotes {
  Q_OBJECT

public:
  explicit TfrSetupRepoQuotes(QWidget* Parent = nullptr);

  QGroupBox* RepoRate;
  QLabel* lbMinRepoRate;
  controls::TZarelNumberEdit* MinRepoRate;
  QLabel* lbMaxRepoRate;
  controls::TZarelNumberEdit* MaxRepoRate;
  QGroupBox* RepoTerm;
  QLabel* lbMinRepoTerm;
  controls::TZarelNumberEdit* MinRepoTerm;
  QLabel* lbMaxRepoTerm;
  controls::TZarelNumberEdit* MaxRepoTerm;

  QString fRepoQuotesBadInput;

  // Any of the four edits changed.
  void MinRepoRateChange();
  // Leaving a rate edit, or a term edit: a lower bound above the upper one
  // is refused, and the edit that was left is emptied.
  void MinRepoRateExit(controls::TZarelNumberEdit* Sender);
  void MinRepoTermExit(controls::TZarelNumberEdit* Sender);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void RangeError(controls::TZarelNumberEdit* Sender);
};

class TfrBrowseRepoQuotes : public windows::TfrBrowseQuotes {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrBrowseRepoQuotes)

public:
  explicit TfrBrowseRepoQuotes(QWidget* aOwner = nullptr);

  // Binding a new source takes the opened table's four ranges into the
  // window parameters.
  void SetViewID(int64_t Value) override;
  void IsLocalParam(table::TVyxParam* Param, bool& Keep) override;
  // Any of the four among the window parameters: the caption shows them in braces.
  bool HasInputParams();
  bool HasOwnFilter() override { return HasInputParams(); }
  windows::TSetupQuotesFrameClass GetPropertySheetClass() override;
  void InitPropertySheets() override;
  void SavePropertySheets() override;

  TfrSetupRepoQuotes* RepoQuotesFrame() const;

protected:
  // The connection state of the principal client, as the page shows it.
  virtual bool Connected();
};

// ---- The REPO negotiated-deal book ----

class TfrBrowseRepoNegdealbookKV : public windows::TfrBrowseRepoNegdealbook {
  Q_OBJECT
  VYX_CHILD_CLASS(TfrBrowseRepoNegdealbookKV)

public:
  explicit TfrBrowseRepoNegdealbookKV(QWidget* aOwner = nullptr);

  uint32_t OrderMethods() const { return fOrderMethods; }
  bool IsRepo() const { return fIsRepo; }
  // A CCP REPO board of a deposit market.
  bool IsDeposit() const { return fIsDeposit; }
  // The BOARDS row of the window's SECBOARD, looked up on each call (a
  // reload of BOARDS may free the row); none without one.
  table::TVyxRecord* Board() const;

  void BuildQuotesTable() override;
  void BindSecurity(bool Force) override;
  QString SideName(char16_t Side) override;
  void UpdatePopup(windows::TPopupParts Parts) override;
  void UpdateMenu();

private:
  uint32_t fOrderMethods = 0;
  bool fIsRepo = false;
  bool fIsDeposit = false;
};

}  // namespace edition
