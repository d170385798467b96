// Two thin layers over the trading-engine dialog that give the order, deal
// and request dialogs their shape. TdlgBaseHBRepeat adds "Repeat Last"
// (Ctrl+R), which fills the dialog with the parameters last submitted from a
// dialog of the same kind, and in edit mode turns it into "Restore" (Esc),
// which sends the withdrawn transaction again exactly as it was shown.
// TdlgBaseHBBuySell puts the frames under a "Buy" and a "Sell" tab, colours
// the dialog by direction, lets Ctrl+Tab switch it while a new order is
// entered, and names the OK button of iceberg orders. User-interface thread only.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "transactions/engine_dialog.h"

class QLabel;
class QPushButton;
class QTabBar;

namespace transactions {

class TdlgBaseHBRepeat : public TdlgBaseHB {
  Q_OBJECT

public:
  explicit TdlgBaseHBRepeat(const TTransactionDialogArgs& Args);
  ~TdlgBaseHBRepeat() override;

  QPushButton* Again;
  // The control that carries the repeat command: Again, or the repeat link.
  QWidget* RepeatControl = nullptr;

  void UpdateActions() override;
  void AgainClick();
  // The parameters last remembered under DialogKey, else under
  // TransactionName; nullptr when neither has any.
  std::unique_ptr<table::TVyxParams> RememberedParams() const;

protected:
  void AfterConstruction() override;
};

// The object of one direction tab.
class TBuySellTab {
public:
  TBuySellTab(QTabBar* aOwner, char16_t aBuySellCode, char16_t aColorCode)
      : fOwner(aOwner), fBuySellCode(aBuySellCode), fColorCode(aColorCode) {}
  char16_t BuySellCode() const { return fBuySellCode; }
  char16_t ColorCode() const { return fColorCode; }
  QTabBar* Owner() const { return fOwner; }

private:
  QTabBar* fOwner;
  char16_t fBuySellCode;
  char16_t fColorCode;
};

class TdlgBaseHBBuySell : public TdlgBaseHBRepeat {
  Q_OBJECT

public:
  explicit TdlgBaseHBBuySell(const TTransactionDialogArgs& Args);
  ~TdlgBaseHBBuySell() override;

  // The tab control: its tab bar on top, the frames below it.
  QWidget* BuySell;
  QTabBar* BuySellTabs;
  QWidget* BuySellPanel;
  QLabel* RepeatLink;

  const QString& IcebergOrder() const { return fIcebergOrder; }
  const QString& IcebergPacket() const { return fIcebergPacket; }

  // ---- New virtual operations
  virtual void IndicateBuySell();
  virtual bool IsIceberg() { return false; }

  // The code of the selected tab; 0 when none is selected.
  char16_t GetDirection() const;
  char16_t GetDirectionColorCode() const;
  TBuySellTab* GetBuySellTab(int aIndex) const;

  void UpdateActions() override;
  void Localize() override;
  void SettingsChanged() override;
  QString WindowMenuCaption() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool HasBuySell() override;
  bool CanToggleBuySell() override;
  void ToggleBuySell() override;
  QWidget* FrameLayoutParent(const QWidget* Frame) const override;

  void BuySellChanging(bool& AllowChange);
  void BuySellChange();

protected:
  void AfterConstruction() override;
  void FormCreate() override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void UpdateOkCaption();
  // Removes the tab of Tab, selecting the one after it first.
  void DeleteTab(TBuySellTab* Tab);
  void SelectTab(int Index);
  void NotifyDirection(char16_t Direction);

  std::vector<std::unique_ptr<TBuySellTab>> fTabs;
  QString fOrigOkCaption;
  QString fIcebergOrder;
  QString fIcebergPacket;
  int fLastTab = 0;
  int fTabsUpdating = 0;
};

}  // namespace transactions
