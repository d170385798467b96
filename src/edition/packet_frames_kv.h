// The edition's pages of the packet dialog: the order and negotiated-deal
// page, which prefills new rows during a liquidation netting, defaults and
// checks every row loaded from a file (the firm's special user, the linked
// security of CCP REPO rows) and holds execution back while a row lacks its
// user; and the page of confirmation reports of a central-bank firm.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "elements/orders_to_packet.h"
#include "transactions/packet_page.h"

namespace table {
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace edition {

class TfrmOrderPacketKV : public elements::TfrmClientCodeOrderPacket {
  Q_OBJECT

public:
  using TfrmClientCodeOrderPacket::TfrmClientCodeOrderPacket;

  // The parameters of a new row go through the liquidation netting, which
  // fills the netting's user, account and reference while it runs.
  void InitNewParams(table::TVyxParams* Params) override;
  void SetupGrid(table::TVyxTable* aTable) override;
  void SetupColumns(const QStringList& Fields) override;
  // Raises marketdata::EImportLineError with the row's fault; the row is then
  // not added.
  void CheckImportRecord(table::TVyxRecord* Row) override;
  bool CanExecute(bool Selected) override;

  table::TVyxColumn* cID = nullptr;
  table::TVyxColumn* cTransferType = nullptr;
  table::TVyxColumn* cBuySell = nullptr;
  table::TVyxColumn* cTrdAccFirm = nullptr;
  table::TVyxColumn* cLSecCode = nullptr;
  table::TVyxColumn* cCcpTradeType = nullptr;
  table::TVyxColumn* cLiquidityType = nullptr;
  table::TVyxColumn* cWithdrawFlag = nullptr;
  table::TVyxColumn* cBenchmark = nullptr;

private:
  void CheckUserFirm(table::TVyxRecord* Row, bool Administrator);
  void CheckLinkedSecurity(table::TVyxRecord* Row);
};

class TfrmConfirmReportPacket : public transactions::TfrmBaseOrderPacket {
  Q_OBJECT

public:
  using TfrmBaseOrderPacket::TfrmBaseOrderPacket;

  QString ConfirmPrompt() override;
  // Each row confirms one trade; the count is not worth showing.
  void BeforeExecute(table::TVyxParams* Params) override;
};

// The firm of the main window's firm filter; empty while the filter is off.
QString MainFirmFilterFirm();
// The special user of that firm, the user the program enters a
// non-administrator's rows under; empty without one.
QString MainFirmFilterUser();

// The page classes the edition's packet kinds are made with.
transactions::TOrderPacketFrameClass OrderPacketKVFrameClass();
transactions::TOrderPacketFrameClass ConfirmReportPacketFrameClass();

}  // namespace edition
