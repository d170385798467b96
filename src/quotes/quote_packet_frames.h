// The packet frames of quotes (TfrmQuoteOrderPacket, packet kind of
// aux:QUOTE) and of requests for quotes (TfrmRfqOrderPacket, aux:QUOTE_REPO),
// and the store dialog that puts selected requests into a packet
// (TdlgStoreRfqToPacket). A quote's addressee is a list or a firm, so neither
// CPLISTID nor CPFIRMID must hold a value; the options of a request may stay
// empty too. User-interface thread only.
#pragma once

#include "elements/orders_to_packet.h"
#include "transactions/packet_page.h"

namespace quotes {

inline constexpr const char* kStoreRfqToPacketClass = "TdlgStoreRfqToPacket";

class TfrmQuoteOrderPacket : public transactions::TfrmBaseOrderPacket {
  Q_OBJECT

public:
  using TfrmBaseOrderPacket::TfrmBaseOrderPacket;

  table::TVyxColumn* cCpList = nullptr;
  table::TVyxColumn* cCpFirm = nullptr;

  void SetupGrid(table::TVyxTable* aTable) override;
  void SetupColumns(const QStringList& Fields) override;
};

class TfrmRfqOrderPacket : public TfrmQuoteOrderPacket {
  Q_OBJECT

public:
  using TfrmQuoteOrderPacket::TfrmQuoteOrderPacket;

  table::TVyxColumn* cBenchmark = nullptr;
  table::TVyxColumn* cIsOpenRepo = nullptr;
  table::TVyxColumn* cExtendedCaps = nullptr;
  table::TVyxColumn* cAnonymous = nullptr;
  table::TVyxColumn* cFullAmount = nullptr;

  void SetupGrid(table::TVyxTable* aTable) override;
  void SetupColumns(const QStringList& Fields) override;
};

// Requests are stored whatever their quantity: a request may give its value alone.
class TdlgStoreRfqToPacket : public elements::TdlgStoreOrdersToPacket {
  Q_OBJECT

public:
  using TdlgStoreOrdersToPacket::TdlgStoreOrdersToPacket;

  bool IsPrimarySecurity() override { return true; }
};

void RegisterQuotePacketDialogs();

}  // namespace quotes
