/*
 * Decides over plain values, with no state of its own, for the account, client and reference
 * frames. Most functions test their conditions in order of precedence and return at the first that
 * settles the answer. PackBrokerRef and UnpackBrokerRef mirror each other and share ReferenceRoom,
 * so a change to the cutting or the slash mark on one side needs the same change on the other.
 */
#include "elements/account_rules.h"

#include <algorithm>

namespace elements {

int DropDownCount(int ListedRows) { return std::max(ListedRows, kMinDropDownCount); }

bool AdoptValue(marketdata::TValueSets* Sets, marketdata::TValueSet* Set, const QString& Board, bool SetsUsed,
                const QString& Value, const std::function<bool(const QString&)>& TableHolds) {
  if (Board.isEmpty() || !SetsUsed || Set == nullptr || Sets == nullptr || Sets->StorageReadOnly()) return false;
  marketdata::TValueList* list = Set->GetList(Board);
  // False here also covers a value the list already has: nothing was adopted, so no change is
  // announced.
  if (list == nullptr || list->Contains(Value)) return false;
  if (!TableHolds || !TableHolds(Value)) return false;
  list->Include(Value);
  Sets->Changed();
  return true;
}

TDefaultChoice ChooseDefault(const rtl::Variant& Candidate, const std::function<bool(const rtl::Variant&)>& IsListed,
                             int ListedCount, const rtl::Variant& OnlyRow, bool ClearWhenNone) {
  const bool given = !Candidate.IsNull() && !Candidate.IsEmpty() && !Candidate.ToString().isEmpty();
  // A listed candidate wins over the single row. With three rows and an unlisted candidate the
  // result is dcClear or dcKeep, depending on ClearWhenNone; with one row it is that row.
  if (given && IsListed && IsListed(Candidate)) return {TDefaultChoice::dcChoose, Candidate};
  if (ListedCount == 1) return {TDefaultChoice::dcChoose, OnlyRow};
  if (ClearWhenNone) return {TDefaultChoice::dcClear, {}};
  return {};
}

bool PassesTrdAccLevel(TTrdAccLevel Level, const rtl::Variant& FirstLevel) {
  if (FirstLevel.IsNull() || FirstLevel.IsEmpty()) return true;
  const QString letter = FirstLevel.ToString();
  switch (Level) {
    case taclFirst:
      return letter == QLatin1String("Y");
    case taclSecondAndThird:
      return letter == QLatin1String("N");
    case taclAll:
      break;
  }
  return true;
}

TTrdAccLinkingMode GetLinkingMode(bool BrokerRefsHaveRows, bool ValueSetsUsed, bool AccountLinksHaveRows,
                                  bool GkoMarket) {
  // The first source that applies wins, so several may be true at once.
  if (BrokerRefsHaveRows && ValueSetsUsed) return lmFile;
  if (AccountLinksHaveRows) return lmHB;
  if (GkoMarket) return lmGKO;
  return lmNone;
}

int BrokerRefMaxLength(bool DedicatedClientCode, bool SlashInBrokerRef, int ClientTextLength) {
  if (DedicatedClientCode && !SlashInBrokerRef) return kBrokerRefLength;
  // A client text of 7 characters leaves 20 - 1 - 7 = 12. One of 3 leaves 16, which the next line
  // cuts to 14 unless the client has its own field.
  int length = std::max(0, kBrokerRefLength - 1 - ClientTextLength);
  if (!DedicatedClientCode) length = std::min(length, 14);
  return length;
}

namespace {

// The room a reference has beside a client text of ClientLength characters.
int ReferenceRoom(qsizetype ClientLength) {
  // An empty client leaves 19, held to 14; a full client code of 12 leaves 7.
  return static_cast<int>(std::clamp<qsizetype>(kBrokerRefLength - 1 - ClientLength, 0, 14));
}

}  // namespace

QString PackBrokerRef(const QString& ClientCode, const QString& Reference) {
  const QString client = ClientCode.left(kClientCodeLength);
  QString reference = Reference.left(ReferenceRoom(client.size()));
  // Without a client a reference with a slash would read back as a client
  // code; the doubled slash in front marks it as a reference. A reference
  // that starts with the slash needs the mark too, or the slash is lost on
  // the way back.
  if (client.isEmpty() && reference.contains(QLatin1Char('/'))) reference.prepend(QLatin1Char('/'));
  // "ABC" and "R1" give "ABC/R1"; no client and "A/B" give "//A/B".
  const QString packed = client + QLatin1Char('/') + reference;
  return packed == QLatin1String("/") ? QString() : packed;
}

TBrokerRefParts UnpackBrokerRef(const QString& BrokerRef) {
  QString value = BrokerRef;
  // "//A/B" becomes "/A/B", whose first slash stands at 0: the client is empty and the reference
  // is "A/B".
  if (value.startsWith(QLatin1String("//"))) value.remove(0, 1);
  const qsizetype slash = value.indexOf(QLatin1Char('/'));
  // Without a slash the whole field is read as a client code.
  if (slash < 0) return {value.left(kClientCodeLength), {}};
  TBrokerRefParts parts;
  parts.ClientCode = value.left(std::min<qsizetype>(slash, kClientCodeLength));
  parts.Reference = value.mid(slash + 1).left(ReferenceRoom(parts.ClientCode.size()));
  return parts;
}

QString GkoClientCodeOfAccount(const QString& TrdAccId) { return TrdAccId.mid(7, kGkoClientCodeLength); }

bool AccountMatchesGkoClient(const QString& TrdAccId, const QString& GkoClientCode) {
  return TrdAccId.right(kGkoClientCodeLength) == GkoClientCode;
}

bool IsClientAccount(const QString& TrdAccType, bool NamedInClientAccounts) {
  const QString letter = TrdAccType.left(1);
  if (letter == QLatin1String("C") || letter == QLatin1String("M") || letter == QLatin1String("R"))
    return NamedInClientAccounts;
  return !NamedInClientAccounts;
}

}  // namespace elements
