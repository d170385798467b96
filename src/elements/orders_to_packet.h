// Storing own orders into a packet: the rules that decide which quantity an
// order is stored with (its initial quantity or its remaining balance), what
// becomes of its hidden quantity and REPO value, and which orders without a
// quantity are still stored; the dialog "Save Orders to Packet" over them;
// and the page of packets whose transaction has client codes and broker
// references. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "elements/packet_frames.h"
#include "table_actions/market_type.h"
#include "transactions/packet_page.h"

class QCheckBox;

namespace table {
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace elements {

enum TQuantityMode : uint8_t { qmQuantity, qmBalance };

// The store dialog's view of an orders table. Built once per display of the
// dialog over its source table; every question is then asked for one order
// row. An orders table with neither LQTY nor QUANTITY raises the table
// library's name-not-found error on construction.
class TStoreOrdersRules {
public:
  TStoreOrdersRules(table::TVyxTable* Orders, uint32_t OrderMethods, table::TVyxMarketTypes MarketTypes);

  // Whether "Use Balance instead of Quantity" may be changed for a packet
  // table: it needs the initial quantity among the packet's columns and a
  // board whose order methods let a balance differ from the quantity.
  bool CanUseBalance(table::TVyxTable* PacketTable) const;

  TQuantityMode Mode() const { return fMode; }
  void SetMode(TQuantityMode Mode) { fMode = Mode; }
  // The column the packet row's quantity is read from in the current mode.
  table::TVyxColumn* QuantityColumn() const;
  table::TVyxColumn* InitialQuantityColumn() const { return cInitial; }

  // The quantity Order is stored with.
  int64_t RecordNumber(table::TVyxRecord* Order) const;
  // Adds the hidden quantity and the REPO value of Order to the packet row's
  // parameters.
  void GatherParams(table::TVyxRecord* Order, table::TVyxParams* Params) const;
  // Whether Order is stored though its quantity is below 1. BaseAllows is the
  // accept dialog's own answer; SecurityIsC says the main window gives the
  // order's security the instrument type "C".
  bool KeepsEmptyOrder(table::TVyxRecord* Order, bool BaseAllows, bool SecurityIsC) const;

  // The box's state of the last dialog accepted in this run, for all store
  // dialogs alike.
  static bool RememberedBalance();
  static void SetRememberedBalance(bool Value);
  // Keeps the box's state of a dialog closed with ModalResult (forms::mr...),
  // unless it closed with none, Cancel, Abort or No, or the box was disabled.
  static void RememberOnClose(bool Checked, bool BoxEnabled, int ModalResult);

private:
  uint32_t fOrderMethods;
  table::TVyxMarketTypes fMarketTypes;
  TQuantityMode fMode = qmQuantity;
  table::TVyxColumn* cInitial;
  table::TVyxColumn* cHidden;
  table::TVyxColumn* cBalance;
  table::TVyxColumn* cRepoFlag;
  table::TVyxColumn* cRepoValueBalance;
  table::TVyxColumn* cValueEntryType;
  table::TVyxColumn* cNegDealEntry;
  table::TVyxColumn* cStatus;
};

// The accept-packet dialog in its storing variant: the user's own selected
// orders become packet rows with their initial quantity, or with their
// remaining balance when "Use Balance instead of Quantity" is ticked.
class TdlgStoreOrdersToPacket : public TdlgBaseAcceptPacket {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgStoreOrdersToPacket";

  explicit TdlgStoreOrdersToPacket(const transactions::TTransactionDialogArgs& Args);
  ~TdlgStoreOrdersToPacket() override;

  QCheckBox* cbUseBalance;

  TQuantityMode QuantityMode() const { return fRules ? fRules->Mode() : qmQuantity; }
  const TStoreOrdersRules* Rules() const { return fRules.get(); }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void RecordNumber(int64_t& Quantity) override;
  bool IsPrimarySecurity() override;
  void cbUseBalanceClick();

protected:
  void FormCreate() override;
  // The remembered choice is taken from every close, whatever ended it.
  void done(int Result) override;

private:
  std::unique_ptr<TStoreOrdersRules> fRules;
};

// Registers the store dialog's class by name, once.
void RegisterStoreOrdersDialog();

// Packets with CLIENTCODE/BROKERREF (and the counterparty's pair): an empty
// client code stays a parameter of its own, and a file without a client-code
// column carries "code/reference" in the broker reference, split on import.
class TfrmClientCodeOrderPacket : public transactions::TfrmBaseOrderPacket {
  Q_OBJECT

public:
  using TfrmBaseOrderPacket::TfrmBaseOrderPacket;

  void SetupGrid(table::TVyxTable* aTable) override;
  void RecordToParams(table::TVyxParams* Params, table::TVyxRecord* Row) override;
  void CheckImportColumns(const marketdata::TImportHeader& Columns) override;
  void CheckImportRecord(table::TVyxRecord* Row) override;

  bool SplitBrokerRef() const { return fSplitBrokerRef; }
  bool SplitCpBrokerRef() const { return fSplitCpBrokerRef; }

private:
  table::TVyxColumn* cClientCode = nullptr;
  table::TVyxColumn* cBrokerRef = nullptr;
  table::TVyxColumn* cCpClientCode = nullptr;
  table::TVyxColumn* cCpBrokerRef = nullptr;
  bool fSplitBrokerRef = false;
  bool fSplitCpBrokerRef = false;
};

// Divides "code/reference" as the trading system's fields hold them: the
// code at most 12 characters, the reference at most 14 and no more than 19
// together with the code.
void SplitClientBrokerRef(const QString& Text, QString& ClientCode, QString& BrokerRef);

}  // namespace elements
