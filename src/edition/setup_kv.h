// The edition's options dialog: the terminal's options dialog with the
// edition's check boxes over TKVProfile, shown only where the user's rights
// and the trading interface make them meaningful, and the Signals page's list
// of the edition's signals with the reminder of each. The main window makes
// it in place of the base dialog. Like the base, it edits copies: nothing
// reaches the profile before OK. User-interface thread only.
#pragma once

#include <QString>
#include <memory>

// The base dialog's header names the connection profiles without declaring them.
#include "foundation/settings/connection_profiles.h"
#include "connection/dialogs/setup_dialog.h"
#include "table_actions/market_type.h"

class QCheckBox;
class QGroupBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace edition {

// What the dialog asks of the main window and the session.
class ISetupKVHost {
public:
  virtual ~ISetupKVHost() = default;
  virtual bool IsAdministrator() = 0;
  // The main window's action Name, a module's included; false when there is none.
  virtual bool ActionVisible(const QString& Name) = 0;
  virtual bool ActionAccessible(const QString& Name) = 0;
  // At least one of the withdraw-all actions is accessible.
  virtual bool AnyWdAllAccessible() = 0;
  // The trading interface has the market option mmoClientCode.
  virtual bool ClientCodeOption() = 0;
  virtual table::TVyxMarketTypes MarketType() = 0;
};

// The answers of the edition's main window, or none without one.
ISetupKVHost& MainWindowSetupKVHost();

class TdlgSetupKV : public connection::TdlgBaseSetup {
  Q_OBJECT

public:
  // Host: borrowed; none means the main window's.
  explicit TdlgSetupKV(ISetupKVHost* Host = nullptr);
  ~TdlgSetupKV() override;

  void LoadControls() override;
  void StoreControls() override;

  // ---- Handlers of the signal tree ----
  QString vtEventsGetText(int Row, int Column) const;
  void vtEventsInitNode(QTreeWidgetItem* Node, int Row);
  void vtEventsChecked(QTreeWidgetItem* Node);
  void vtEventsDblClick(QTreeWidgetItem* Node);
  void vtEventsPaintText(QTreeWidgetItem* Node);

  // The reminder dialog of a signal item; EditSignalReminder unless set (tests).
  std::function<bool(QWidget* Owner, foundation::TSignalItemSettings* Item)> EditReminder;

  // ---- Components ----
  QCheckBox* ShortFirmID() const { return fShortFirmID; }
  QCheckBox* TodayUsTrades() const { return fTodayUsTrades; }
  QCheckBox* CheckUsTradeDates() const { return fCheckUsTradeDates; }
  QCheckBox* SlashInBrokerRef() const { return fSlashInBrokerRef; }
  QCheckBox* MarketMakerFlag() const { return fMarketMakerFlag; }
  QCheckBox* ShowWdAll() const { return fShowWdAll; }
  QCheckBox* DoNotHideRecvNegdeals() const { return fDoNotHideRecvNegdeals; }
  QCheckBox* RepoValueAsQuantity() const { return fRepoValueAsQuantity; }
  QCheckBox* LoadAllPositions() const { return fLoadAllPositions; }
  QCheckBox* SeparateNegdeals() const { return fSeparateNegdeals; }
  QGroupBox* Events() const { return fEvents; }
  QTreeWidget* vtEvents() const { return fvtEvents; }

private:
  // The Actions page for a trading administrator: "Short Firm ID" in, the
  // synchronous-results box out, the rest moving up into its place.
  void ShowShortFirmID();
  // Hides the disabled boxes of the Advanced page; the enabled ones counted.
  int ArrangeAdvancedPage();
  void SetPageShown(const QString& Name, bool Shown);
  bool PageShown(const QString& Name) const;
  void FillEvents();

  ISetupKVHost* fHost;
  bool fFilling = false;
  QCheckBox* fShortFirmID;
  QCheckBox* fTodayUsTrades;
  QCheckBox* fCheckUsTradeDates;
  QCheckBox* fSlashInBrokerRef;
  QCheckBox* fMarketMakerFlag;
  QCheckBox* fShowWdAll;
  QCheckBox* fDoNotHideRecvNegdeals;
  QCheckBox* fRepoValueAsQuantity;
  QCheckBox* fLoadAllPositions;
  QCheckBox* fSeparateNegdeals;
  QGroupBox* fEvents;
  QTreeWidget* fvtEvents;
};

// Makes the main window open the edition's options dialog.
void InstallSetupKV();

}  // namespace edition
