// Firm limits by money and the packets of messages and firm limits: the
// dialog that sets a firm's external limit ("SET_LIMIT1") alone or as a
// packet row, and the packet dialog's pages of both kinds with the loader's
// check of every row imported into them. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "transactions/engine_dialog.h"
#include "transactions/packet_page.h"

class QLabel;
class QLineEdit;

namespace table {
class TVyxColumn;
}

namespace elements {

class TfrmTransElemBankAccId;
class TfrmTransElemFirm;
class TfrmTransElemSetLimit;

// Outside packet mode the firm comes with the parameters (the position row
// the dialog was opened from) and is shown read-only; in packet mode the
// user chooses it.
class TdlgTransSetFirmLimitExternal : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetFirmLimitExternal";

  explicit TdlgTransSetFirmLimitExternal(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransSetFirmLimitExternal() override;

  QLabel* Firm;
  QLineEdit* edFirm;
  TfrmTransElemFirm* frmFirm;
  TfrmTransElemBankAccId* frmBankAccId;
  TfrmTransElemSetLimit* Limit;

  QString DefaultTransName() override { return QStringLiteral("SET_LIMIT1"); }
  QString ConfirmAction(transactions::TDialogMode) override { return QString(); }
  QString ConfirmPrompt() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void SetupFocus() override;
  // Outside packet mode the hidden firm frame takes no part: it would send
  // its own empty choice and hold OK back for want of a firm.
  bool AcceptsNotification(transactions::TfrmBaseTransaction* Frame, int Code) override;

protected:
  void FormCreate() override;

private:
  QString fFirmId;
};

// Registers the dialog class by name, once.
void RegisterSetFirmLimitDialog();

// Message packets: TOALL follows from the addressees and never goes to a
// file, since the trading system derives it from them anyway.
class TfrmSendMessagePacket : public transactions::TfrmBaseOrderPacket {
  Q_OBJECT

public:
  using TfrmBaseOrderPacket::TfrmBaseOrderPacket;

  void ParamsToRecord(table::TVyxParams* Params, table::TVyxRecord* Row) override;
  void GetExportColumns(QStringList& List) override;
  void CheckImportRecord(table::TVyxRecord* Row) override;
};

// Firm-limit packets ("SET_LIMIT1"): every imported row names the firm, the
// bank-account position and the limit; the grid keeps the sort order the user
// last chose for this kind.
class TfrmSetLimit1Packet : public transactions::TfrmBaseOrderPacket {
  Q_OBJECT

public:
  using TfrmBaseOrderPacket::TfrmBaseOrderPacket;
  ~TfrmSetLimit1Packet() override;

  void SetupGrid(table::TVyxTable* aTable) override;
  QString GetSortOrder() override;
  controls::TDrunColumnOptions ColumnOptions() override;
  marketdata::TVyxImportOptions ImportFlags() override;
  void CheckImportRecord(table::TVyxRecord* Row) override;
  void SetupColumns(const QStringList& Fields) override { TfrmBaseOrderPacket::SetupColumns(Fields); }

  // The sort order the next page of this kind starts with; empty before a
  // page of it was closed.
  static QString RememberedSortOrder();
  static void ForgetSortOrder();

private:
  table::TVyxColumn* cLimit1 = nullptr;
  table::TVyxColumn* cLimit1Set = nullptr;
  table::TVyxColumn* cAllowBreach = nullptr;
  std::vector<table::TVyxColumn*> fLimitColumns;
};

}  // namespace elements
