// The security holding of a firm's trading account, as the holding limit
// dialogs look it up, and the security chooser those dialogs share: it never
// lists money, spread or pool assets. User-interface thread only.
#pragma once

#include <QString>

namespace connection {
class TIvraManager;
}
namespace elements {
class TfrmTransElemAsset;
class TfrmTransElemSetLimit;
}  // namespace elements
namespace table {
class TVyxRecord;
}

namespace admin {

class THoldingsManager {
public:
  THoldingsManager() = delete;

  // The ACCOUNT_BALANCE row of (firm, account, security) in the manager's
  // main store (the running program's when none is given); none when the
  // store holds no such holding or no holdings table.
  static table::TVyxRecord* FindHolding(const QString& FirmID, const QString& Account, const QString& SecCode,
                                        connection::TIvraManager* Manager = nullptr);
  // The limit frame shows the holding when there is one, and is left as it
  // was otherwise.
  static void ShowHoldingLimit(const QString& FirmID, const QString& Account, const QString& SecCode,
                               elements::TfrmTransElemSetLimit* Limit, connection::TIvraManager* Manager = nullptr);
  // The chooser lists no asset of the types C, P, G, H, K or L.
  static void SetHoldingAssetFilter(elements::TfrmTransElemAsset* Frame);
};

}  // namespace admin
