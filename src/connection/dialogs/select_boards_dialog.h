// The board selection after logon: the active markets of the trading system
// in one list and, for the markets chosen there, their boards in a second
// list arranged in titled blocks (one per market, or one per board group of a
// market that has groups). The caller fills SelectedBoards with the choice to
// preselect and reads the new choice after OK; the dialog sends nothing.
// A warnings strip names a missing clearing connection and a certificate key
// about to expire. User-interface thread only.
#pragma once

#include "connection/dialogs/board_groups.h"
#include "forms/base_dialog.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"
#include "zynsrl/zynsrl_api.h"

#include <QString>
#include <QStringList>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QTimer;

namespace connection {

class TZynClient;

// The market position of a board whose market is not in the market list:
// after every real position, however many markets there are.
inline constexpr int kMarketNotListed = INT_MAX;
// Days before the end of the certificate key's validity that the warning starts.
inline constexpr int kKeyExpiryWarningDays = 14;
inline constexpr int kWarningRotateMs = 4000;

// One board of the board list before it is arranged.
struct TBoardEntry {
  QString Name;  // BOARDNAME
  table::TVyxRecord* Row = nullptr;
  int MarketPosition = kMarketNotListed;
  int GroupIndex = kNoBoardGroup;
  QString MarketId;
  QString MarketName;  // MARKETNAME, or MARKETID when that is null
};

// A line of the board list: a board (with its row) or a block title (no row).
struct TBoardLine {
  QString Text;
  table::TVyxRecord* Row = nullptr;
  bool IsTitle() const { return Row == nullptr; }
};

// Sorts the entries by market position and group (boards without a name
// last), names containing NotListedText last within a block, then by name in
// the locale's order, and puts a title before every block.
std::vector<TBoardLine> ArrangeBoards(std::vector<TBoardEntry> Entries, const TBoardGroupManager& Groups,
                                      const QString& OtherText, const QString& NotListedText);

// What the dialog works on and asks of the session; an unassigned member is
// answered from the client where it can be, else treated as "no".
struct TSelectBoardsSession {
  TZynClient* Client = nullptr;  // the principal client
  table::TVyxStore* Store = nullptr;
  const TBoardGroupManager* Groups = nullptr;  // the program's when none
  std::function<bool()> MultiConnectRequired;
  std::function<bool()> ClearingEnabled;  // no "noclearing" switch
  std::function<bool()> IsSecondaryConfigured;
  // The connection information frame of a bridge connection.
  std::function<QWidget*(QWidget* Parent, TZynClient& Client)> CreateConnectionInfo;
  // The connection's properties; false when the statistics cannot be read.
  std::function<bool(uint32_t& Properties)> ConnectionProperties;
  // Asks for the certificates; Done runs with the user's certificate once the
  // request succeeded, never when it failed.
  std::function<void(std::function<void(const TZynConnCertificate& MyCert)> Done)> RequestCertificates;
};

class TdlgSelectBoards : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  TdlgSelectBoards(QWidget* Owner, TSelectBoardsSession Session);
  ~TdlgSelectBoards() override;

  // Before showing: the board IDs to preselect; after OK: the chosen ones
  // (sorted, no duplicates).
  QStringList& SelectedBoards() { return fSelectedBoards; }
  const QStringList& SelectedBoards() const { return fSelectedBoards; }

  QListWidget* MarketList() const { return fMarketList; }
  QListWidget* BoardList() const { return fBoardList; }
  QLabel* Summary() const { return fSummary; }
  QLabel* WarningText() const { return fWarningText; }
  QWidget* WarningsPanel() const { return fWarnings; }
  QTimer* WarningTimer() const { return fWarningTimer; }
  const QStringList& Warnings() const { return fWarningList; }
  int ItemHeight() const { return fItemHeight; }

  void UpdateActions() override;
  void AddWarning(const QString& Text);

  // The event handlers, also for the tests.
  void lbMarketsClick();
  void BoardListClick();
  void SelectAll(QListWidget* List);
  void WarningTimerTimer();

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormShowingChanged(bool Showing) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildContent();
  void Layout();
  void ShowWarning(const QString& Text);
  void SetUpInformation();
  void CertificatesReceived(const TZynConnCertificate& MyCert);
  void FillMarkets();
  void FillBoards();
  void RebuildSelection();
  void SyncTitles();
  void Grow();
  int MarketPosition(const rtl::Variant& MarketId) const;
  const TBoardGroupManager& Groups() const;

  TSelectBoardsSession fSession;
  table::TVyxStore* FStore;
  table::TVyxTable* FMarketsTbl = nullptr;
  table::TVyxTable* FBoardsTbl = nullptr;
  table::TVyxView* FMarkets = nullptr;
  table::TVyxView* FBoards = nullptr;
  std::unique_ptr<table::TParamsFilter> fBoardsFilter;
  // The listed markets' ids and names (the id when the name is null), in list
  // order; kept as values, since a refresh may delete the rows.
  std::vector<rtl::Variant> fMarketIds;
  QStringList fMarketNames;
  QStringList fSelectedBoards;
  QString FInfoStr;
  QStringList fWarningList;
  std::vector<bool> fTitleStates;
  bool fUpdating = false;
  int fItemHeight = 16;
  int fMarketsGrowth = 0;
  int fTopHeight = 0;

  QLabel* fMarketsLabel;
  QListWidget* fMarketList;
  QLabel* fBoardsLabel;
  QListWidget* fBoardList;
  QLabel* fSummary;
  QLabel* fSelectionHint;
  QLabel* fOtherBoards;
  QLabel* fNotListed;
  QWidget* fConnInfo = nullptr;
  QWidget* fWarnings;
  QLabel* fWarningText;
  QTimer* fWarningTimer;
  QLabel* fMultiConnectRequired;
  QLabel* fPrivateKeyExpires;
  QLabel* fSecondaryNotConfigured;
};

}  // namespace connection
