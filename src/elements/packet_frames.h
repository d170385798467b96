// Packets made of a table window's selected orders, firm limits by money and
// the packets of messages and firm limits: the accept-packet dialog base that
// turns selected rows into rows of a packet table or of a packet file; the
// dialog that sets a firm's external limit ("SET_LIMIT1") alone or as a
// packet row; and the packet dialog's pages of both kinds with the loader's
// check of every row imported into them. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "transactions/engine_dialog.h"
#include "transactions/packet_kinds.h"
#include "transactions/packet_page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace controls {
class TZarelSaveDialog;
}

namespace table {
class TVyxColumn;
}

namespace elements {

class TfrmTransElemBankAccId;
class TfrmTransElemFirm;
class TfrmTransElemSetLimit;

// The selected rows of a table window: their row identifiers.
using TDealArray = std::vector<uint32_t>;

// Turns the orders (or quotes) selected in a table window into rows of the
// packet kind's table, or writes those rows to a packet file instead. For
// each usable row the kind's accept or store action builds the parameter set
// from the row, the dialog's own frames add theirs, and AddRecord appends it.
// The caller sets OrderPacket, RecNoColumnName, SingleSecMode and Deals,
// shows the parameters "$TableId" (the source table) and "$TableName" (its
// caption), and shows the dialog; OK means rows were added to the packet.
// Descendants answer the five hooks. A file written from the dialog leaves
// the packet table with exactly the rows it had, also when writing fails.
class TdlgBaseAcceptPacket : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgBaseAcceptPacket";
  // The filters of the save dialog: the locale's list separator, or a TAB.
  static constexpr const char* kSaveFilter =
      "CSV (comma-separated) (*.csv)|*.csv|Text Files (tab-separated) (*.txt)|*.txt";

  explicit TdlgBaseAcceptPacket(const transactions::TTransactionDialogArgs& Args);
  ~TdlgBaseAcceptPacket() override;

  QPushButton* SaveToFile;
  QLabel* HintMessage;
  QLabel* ProgressLabel;
  QLabel* NoOrdersHint;
  // Replaceable, so that a test stands in for the user choosing a file.
  std::unique_ptr<controls::TZarelSaveDialog> SaveDialog;

  table::TVyxTable* Table() const { return fTable; }
  const TDealArray& Deals() const { return fDeals; }
  void SetDeals(TDealArray Value) { fDeals = std::move(Value); }
  transactions::TOrderPacket* OrderPacket() const { return fOrderPacket; }
  // Takes the kind's packet table through the facade and loads its rows
  // from the session cache.
  void SetOrderPacket(transactions::TOrderPacket* Value);
  table::TVyxTable* PacketTable() const { return fPacketTable; }
  const QString& RecNoColumnName() const { return fRecNoColumn; }
  void SetRecNoColumnName(const QString& Value) { fRecNoColumn = Value; }
  bool SingleSecMode() const { return fSingleSecMode; }
  void SetSingleSecMode(bool Value) { fSingleSecMode = Value; }
  table::TVyxRecord* SingleSecRow() const { return fSingleSecRow; }
  uint32_t OrderMethods() const { return fOrderMethods; }
  transactions::TAcceptMode AcceptMode() const { return fAcceptMode; }
  const QString& BoardId() const { return fBoardId; }

  // ---- Hooks, in the order a descendant meets them
  // Before the selected rows are examined (the check and the building).
  virtual void PacketLoaded() {}
  // Whether a selected row takes part.
  virtual bool AcceptRecord(table::TVyxRecord* Row) { return true; }
  // The quantity of the packet row made from CurrentRecord: its QUANTITY,
  // 0 when null.
  virtual void RecordNumber(int64_t& Quantity);
  // Whether CurrentRecord's security is in primary placement, where an order
  // without a quantity still counts.
  virtual bool IsPrimarySecurity();
  // Appends one packet row built from Params with Row's decimals; the number
  // of rows added.
  virtual int AddRecord(table::TVyxParams* Params, table::TVyxRecord* Row);

  bool CanWorkOffline() const override { return true; }
  // What the user entered, checked by the frames and the descendants before
  // anything is saved; the rows' own transactions are checked only when the
  // packet is executed.
  void Validate(table::TVyxParams* Params, bool& Ok) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void UpdateActions() override;

  // The two buttons: rows into the packet table, or into a file.
  void OkClick();
  void SaveToFileClick();
  // The file step without the file dialog: builds the rows, writes them
  // with the filter (1 list separator, 2 TAB) and takes them out of the
  // packet again. False when the selection check ended it.
  bool SaveRowsToFile(const QString& FileName, int FilterIndex);

  table::TVyxColumn* QuantityColumn = nullptr;
  table::TVyxColumn* StatusColumn = nullptr;
  table::TVyxColumn* cOrderNo = nullptr;
  table::TVyxRecord* CurrentRecord = nullptr;
  bool QuoteMode = false;
  bool IgnoreEmptyOrders = false;

protected:
  void FormCreate() override;
  // The container descendants place their frames and boxes in, above the buttons.
  QVBoxLayout* ContentLayout() const { return fContent; }
  void SetAcceptMode(transactions::TAcceptMode Value) { fAcceptMode = Value; }
  // Replaces the designed hint: the single-security and the other
  // alternative, separated by "|".
  void SetHintTexts(const QString& Designed);

  // Takes the table named by "$TableId" and the rows of Deals, and writes the
  // hint; a descendant that chooses its rows itself calls it again.
  void LoadPacketTable(table::TVyxParams* Params);

private:
  // Whether the row's STATUS lets an incoming order be accepted.
  bool IsActiveRow(table::TVyxRecord* Row) const;
  // The element frames' check of their input before anything is built.
  bool FramesValid();
  bool CheckSelection();
  // Builds a packet row for every usable selected row; the rows added, in
  // the order they were added.
  std::vector<table::TVyxRecord*> BuildRows();
  std::unordered_set<table::TVyxRecord*> PacketRows() const;
  std::vector<table::TVyxRecord*> RowsAddedSince(const std::unordered_set<table::TVyxRecord*>& Former) const;
  void ShowDone(int Count, const QString& FileName);

  table::TVyxTable* fTable = nullptr;
  TDealArray fDeals;
  transactions::TOrderPacket* fOrderPacket = nullptr;
  table::TVyxTable* fPacketTable = nullptr;
  bool fDontAskAgain = false;
  QString fBoardId;
  QString fRecNoColumn = QStringLiteral("DEALNO");
  uint32_t fOrderMethods = 0;
  bool fSingleSecMode = false;
  QString sSingleSecHint;
  QString sMultiSecHint;
  table::TVyxRecord* fSingleSecRow = nullptr;
  transactions::TAcceptMode fAcceptMode = transactions::amAccept;
  QVBoxLayout* fContent;
};

// Registers the accept dialog base's class by name, once.
void RegisterAcceptPacketDialog();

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
