// Constants of the unified-limit model (the caps of quantities and amounts,
// the base currency, the currency pair sharing one compound, the firm-use
// letters of clearing accounts), its lack-of-data error and the catalogue of
// its texts. Used by the model, its builders, the order handler and dialogs.
#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

#include "foundation/text/message_catalogue.h"
#include "rtl/exceptions.h"

namespace risk {

// The largest order quantity; also what "no limit" is shown as.
inline constexpr int64_t MAX_QTY = 9999999999999999;
// The largest order amount, written .98 (not .99) as the order dialogs and
// builders know it; as a double both texts are 99999999999999.984375.
inline constexpr double MAX_VALUE = 99999999999999.98;
inline constexpr double MAX_MONEY_VALUE = 1e19;

// The base currency: no market or rate risk, valued one to one.
inline const QString BASE_CURR = QStringLiteral("RUB");

// The assets that share one compound, titled kComplexTitle.
inline const std::array<QString, 2> ComplexAssets = {QStringLiteral("EUR"), QStringLiteral("USD")};
inline const QString kComplexTitle = QStringLiteral("EURUSD");

// Firm-use letters of the bank accounts that serve clearing.
inline constexpr std::array<char16_t, 2> FIRMUSE_CLEARING = {u'U', u'C'};

template <size_t N>
bool CharInArray(const std::array<char16_t, N>& aArray, QChar aChar) {
  for (char16_t c : aArray)
    if (c == aChar.unicode()) return true;
  return false;
}
inline bool IsClearingFirmUse(QChar aChar) { return CharInArray(FIRMUSE_CLEARING, aChar); }

// Risk data that a computation needs is absent. Callers show their own
// lack-of-data message; the text says what was missing.
VYX_DECLARE_EXCEPTION(ELackOfData, rtl::Exception)

// The catalogue of the model's texts, section "UTLConsts".
class TUTLConsts : public foundation::TConsts {
public:
  static TUTLConsts& Instance();

private:
  TUTLConsts();
};

// Keys of the catalogue.
inline constexpr const char* kNoMarketRisk = "NoMarketRisk";           // asset, level
inline constexpr const char* kSecAccIntNotFound = "SecAccIntNotFound"; // asset, day offset
inline constexpr const char* kBadFaceValue = "BadFaceValue";           // asset, face value
inline constexpr const char* kAssetNotDefined = "AssetNotDefined";     // asset

// The current text of a key.
QString UTLText(const char* Key);

}  // namespace risk
