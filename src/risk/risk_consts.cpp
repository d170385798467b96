/*
 * Registers the built-in texts under their keys when the single catalogue instance is created, and
 * serves every UTLText lookup through that instance.
 */
#include "risk/risk_consts.h"

#include "foundation/text/built_in_texts.h"

namespace risk {

namespace {

struct BuiltInText {
  const char* key;
  const char16_t* text;
};

const BuiltInText kTexts[] = {
    {kNoMarketRisk, u"No market risk found for asset %s, level #%d"},
    {kSecAccIntNotFound, u"SecAccInt(): not found for sec=%s, date=%d"},
    {kBadFaceValue, u"Invalid face value %g of asset %s"},
    {kAssetNotDefined, u"Asset %s is not defined"},
};

}  // namespace

TUTLConsts::TUTLConsts() : foundation::TConsts(QStringLiteral("UTLConsts")) {
  foundation::RegisterBuiltInTexts(*this, kTexts);
}

TUTLConsts& TUTLConsts::Instance() {
  // Created on the first call, so the constructor has registered the texts before a lookup reads
  // them.
  static TUTLConsts consts;
  return consts;
}

QString UTLText(const char* Key) { return TUTLConsts::Instance().GetValue(QString::fromLatin1(Key)); }

}  // namespace risk
