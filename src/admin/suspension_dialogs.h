// The administrators' two-sided dialogs: one tab suspends (blocks, disables)
// a firm, user, trading account, bank account, board or security, the other
// lifts it, and the tab chooses which of a pair of transactions is sent. The
// one panel of frames moves to whichever tab is active and takes the entry
// colour of that side. Opened by name from the administration and
// firm-administration modules. User-interface thread only.
#pragma once

#include <QString>

#include "table/item.h"
#include "table/table_fwd.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace controls {
class TVyxLookupCombo;
}  // namespace controls
namespace elements {
class TfrmTransElemBoard;
class TfrmTransElemFirmTrdAcc;
class TfrmTransElemId;
class TfrmTransElemIdMBISec;
class TfrmTransElemSecBoard;
}  // namespace elements

namespace admin {

// The panel's colour where the colour scheme gives the side none.
inline constexpr uint32_t kSuspPanelDefaultColor = 0xFFD3D3D3u;

class TdlgBaseHBSuspUnsusp : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  explicit TdlgBaseHBSuspUnsusp(const transactions::TTransactionDialogArgs& Args);

  QTabWidget* SuspUnsusp;
  QFrame* SuspUnsuspPanel;
  QWidget* SuspTab;
  QWidget* UnsuspTab;

  // 0 the suspending side, 1 the reverse.
  int TabIndex() const;
  // Shows that side whatever the mode (the dialog's own choice, not the user's).
  void SetTabIndex(int Index);
  QString TabCaption(int Index) const;
  // The colour the panel is filled with now.
  uint32_t PanelColor() const;

  // The texts of the panel's edit controls in child order, depth first,
  // joined by blanks; the walk ends after the first frame met.
  virtual QString PanelText();

  // Ctrl+Tab toggles the side in the modes that allow it and is consumed;
  // false leaves the key to the form's normal handling.
  bool DispatchDialogKey(int Key, Qt::KeyboardModifiers Modifiers);
  // Whether the user may change the side: enter and packet modes only.
  bool SuspUnsuspChanging() const;

  void DisplayParams(table::TVyxParams* Params) override;
  // The transaction of the side, when the member named a pair.
  void GatherParams(table::TVyxParams* Params) override;
  bool Confirm(table::TVyxParams* Params) override;
  QString WindowMenuCaption() override;

protected:
  void FormCreate() override;
  // The transactions of the two sides, and whether the dialog closes after
  // a success (it stays open unless told).
  void SetTransactionPair(const QString& Suspend, const QString& Unsuspend);
  void SetClosesOnSuccess(bool Value) { fClosesOnSuccess = Value; }
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The side changed: members show what belongs to one side only.
  virtual void TabChanged() {}
  void SetTabCaptions(const QString& Suspend, const QString& Unsuspend);

private:
  void SuspUnsuspChange(int Index);
  void PlacePanel();

  int fShownTab = 0;
  bool fOwnChange = false;
  bool fClosesOnSuccess = false;
  QString fPair[2];
};

class TdlgFirmUserSusp : public TdlgBaseHBSuspUnsusp {
  Q_OBJECT

public:
  explicit TdlgFirmUserSusp(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemIdMBISec* frmSec;
  QCheckBox* WdOrders;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void BeforeExecute(table::TVyxParams* Params) override;
  QString DefaultTransName() override { return QStringLiteral("OPR_FIRM_SUSP"); }

protected:
  void TabChanged() override;
};

class TdlgTrdAccSusp : public TdlgBaseHBSuspUnsusp {
  Q_OBJECT

public:
  explicit TdlgTrdAccSusp(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemFirmTrdAcc* frmTrdAcc;

  QString DefaultTransName() override { return QStringLiteral("OPR_TRDACC_SUSP"); }
};

class TdlgBoardSusp : public TdlgBaseHBSuspUnsusp {
  Q_OBJECT

public:
  explicit TdlgBoardSusp(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemBoard* frmBoard;

  QString DefaultTransName() override { return QStringLiteral("OPR_BOARD_SUSP"); }
};

class TdlgSecSusp : public TdlgBaseHBSuspUnsusp {
  Q_OBJECT

public:
  explicit TdlgSecSusp(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemSecBoard* frmSec;

  QString DefaultTransName() override { return QStringLiteral("OPR_SEC_SUSP"); }
};

class TdlgSecBlock : public TdlgBaseHBSuspUnsusp {
  Q_OBJECT

public:
  explicit TdlgSecBlock(const transactions::TTransactionDialogArgs& Args);
  ~TdlgSecBlock() override;

  controls::TVyxLookupCombo* lcSec;
  QLabel* Sec;
  QCheckBox* BlockTrading;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  QString DefaultTransName() override { return QStringLiteral("OPR_SEC_STATUS"); }

protected:
  void FormCreate() override;
  void TabChanged() override;

private:
  void ListSecurities();

  table::VyxPtr<table::TVyxView> fSecurities;
};

class TdlgUserTradeSusp : public TdlgBaseHBSuspUnsusp {
  Q_OBJECT

public:
  explicit TdlgUserTradeSusp(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemId* frmId;
  QCheckBox* WdOrders;

  void GatherParams(table::TVyxParams* Params) override;
  QString DefaultTransName() override;

protected:
  void TabChanged() override;

private:
  // The names the interface knows: the short pair, else the long one.
  QString TransName(int Tab);
};

class TdlgBankAccSusp : public TdlgBaseHBSuspUnsusp {
  Q_OBJECT

public:
  explicit TdlgBankAccSusp(const transactions::TTransactionDialogArgs& Args);

  QLabel* BankAccID;
  QLineEdit* edBankAccID;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  QString DefaultTransName() override { return QStringLiteral("OPR_BANKACC_SUSP"); }

};

class TdlgTransEnableSetLimit : public TdlgBaseHBSuspUnsusp {
  Q_OBJECT

public:
  explicit TdlgTransEnableSetLimit(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemId* frmId;

  void GatherParams(table::TVyxParams* Params) override;
  QString DefaultTransName() override { return QStringLiteral("OPR_ENABLE_SET_LIMIT"); }

};

// Registers the eight classes by their names (done once; the modules that
// open them call it on creation).
void RegisterSuspensionDialogs();
// The eight class names.
QStringList SuspensionDialogClasses();

}  // namespace admin
