#include "edition/kv_formatters.h"

#include <array>

#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/format.h"
#include "table/error.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace edition {

using table::TVyxColumn;
using table::TVyxRecord;

namespace {

TVyxColumn* ColumnOf(TVyxColumn* Column, const char* Name) {
  table::TVyxTable* table = Column ? Column->Table() : nullptr;
  return table ? table->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

marketdata::TZarelIface* PrincipalMarket() {
  marketdata::IIvraFacade* facade = marketdata::IvraFacade();
  return facade ? facade->Market() : nullptr;
}

const char* const kKindKeys[] = {"Norm", "Repo", "Depz", "DpRp", "Swap", "Cred"};

// The keys of the two sides, made once: the formatter runs per painted cell.
const QString& SideKey(TBuySellKind Kind, char16_t Side, bool Hint) {
  static const auto keys = [] {
    std::array<QString, 6 * 2 * 2> k;
    for (int kind = 0; kind < 6; ++kind)
      for (int side = 0; side < 2; ++side)
        for (int hint = 0; hint < 2; ++hint)
          k[size_t((kind * 2 + side) * 2 + hint)] = QStringLiteral("BuySell%1%2%3")
                                                        .arg(QLatin1String(kKindKeys[kind]))
                                                        .arg(side ? QLatin1Char('S') : QLatin1Char('B'))
                                                        .arg(hint ? QLatin1String("Hint") : QLatin1String("Text"));
    return k;
  }();
  return keys[size_t((int(Kind) * 2 + (Side == u'S' ? 1 : 0)) * 2 + (Hint ? 1 : 0))];
}

// The catalogue translates a text at every look-up; the 24 side texts are
// read once per language instead, as a grid asks for them at every cell.
const QString& SideText(TBuySellKind Kind, char16_t Side, bool Hint) {
  static QString language;
  static bool read = false;
  static std::array<QString, 6 * 2 * 2> texts;
  const QString& current = foundation::Translator().Language();
  if (!read || current != language) {
    for (int kind = 0; kind < 6; ++kind)
      for (char16_t side : {u'B', u'S'})
        for (bool hint : {false, true})
          texts[size_t((kind * 2 + (side == u'S')) * 2 + hint)] =
              foundation::ConstText(SideKey(TBuySellKind(kind), side, hint));
    language = current;
    read = true;
  }
  return texts[size_t((int(Kind) * 2 + (Side == u'S' ? 1 : 0)) * 2 + (Hint ? 1 : 0))];
}

}  // namespace

bool IsDepositMarketCode(const QString& Code) { return Code == QLatin1String("DEPZ") || Code == QLatin1String("GCDP"); }

bool IsDepositMarketRow(TVyxRecord* Row) {
  return Row && IsDepositMarketCode(table::AsString(Row, QStringLiteral("MARKETID")));
}

bool IsDepositMarketCodeRow(TVyxRecord* Row) {
  return Row && IsDepositMarketCode(table::AsString(Row, QStringLiteral("MARKETCODE")));
}

// ---- TRepoTest ----

TRepoTest::TRepoTest(TVyxColumn* aBuySell, bool aRepoKnown, bool aIsRepo)
    : cBuySell(aBuySell),
      cTradeType(ColumnOf(aBuySell, "TRADETYPE")),
      cUsTradeType(ColumnOf(aBuySell, "TYPE")),
      fIsRepo(aIsRepo),
      fRepoKnown(aRepoKnown) {}

bool TRepoTest::BoardIsRepo(TVyxRecord* Row) const {
  marketdata::TZarelIface* market = PrincipalMarket();
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  return math && (math->GetBoardOrderMethods(Row, 0) & kRepoOrderMethods) != 0;
}

bool TRepoTest::TypeIsRepo(TVyxRecord* Row) const {
  if (cTradeType) {
    const char16_t type = table::AsChar(Row, cTradeType);
    return type == u'G' || type == u'I';
  }
  if (cUsTradeType) {
    const char16_t type = table::AsChar(Row, cUsTradeType);
    return !(type == u'H' || type == u'J' || type == u'h' || type == u'j');
  }
  return true;
}

bool TRepoTest::IsRepo(TVyxRecord* Row) const {
  if (fRepoKnown) return fIsRepo;
  return BoardIsRepo(Row) && TypeIsRepo(Row);
}

// ---- TBuySellFormatter ----

TBuySellFormatter::TBuySellFormatter(TVyxColumn* aBuySell)
    : fRepo(aBuySell, false, false), cInsType(ColumnOf(aBuySell, "INSTRTYPE")) {}

TBuySellFormatter::TBuySellFormatter(TVyxColumn* aBuySell, bool aIsRepo)
    : fRepo(aBuySell, true, aIsRepo), cInsType(ColumnOf(aBuySell, "INSTRTYPE")) {}

TVyxRecord* TBuySellFormatter::Security(TVyxRecord* Row) {
  if (!fSecTable) {
    cSecBoard = ColumnOf(fRepo.cBuySell, "SECBOARD");
    cSecCode = ColumnOf(fRepo.cBuySell, "SECCODE");
    marketdata::TZarelIface* market = PrincipalMarket();
    marketdata::TZarelMessage* secs = market ? market->SecTable() : nullptr;
    fSecTable = secs ? secs->VyxTable() : nullptr;
    // Asked again once the market has its securities.
    if (!fSecTable) return nullptr;
    if (cSecBoard && cSecCode) {
      cSecInsType = fSecTable->Columns()->Find(QStringLiteral("INSTRTYPE"));
      cSecMarket = fSecTable->Columns()->Find(QStringLiteral("MARKETCODE"));
    }
  }
  if (!cSecBoard || !cSecCode || !fSecTable->PrimaryView()) return nullptr;
  if (Row->RowID() != fCachedRowID || Row->RowID() == table::kNoRowID) {
    table::TVyxView* primary = fSecTable->PrimaryView();
    const int index = primary->Find(table::TVyxRowValues{Row->GetDataC(cSecBoard), Row->GetDataC(cSecCode)});
    fCachedSecurity = index < 0 ? nullptr : primary->Records()->GetItem(index);
    fCachedRowID = Row->RowID();
  }
  return fCachedSecurity;
}

TBuySellKind TBuySellFormatter::Kind(TVyxRecord* Row) {
  bool repoRow;
  TBuySellKind kind = bskNorm;
  if (fRepo.fRepoKnown) {
    repoRow = fRepo.fIsRepo;
    kind = repoRow ? bskRepo : bskNorm;
  } else {
    repoRow = fRepo.BoardIsRepo(Row);
    if (repoRow) kind = fRepo.TypeIsRepo(Row) ? bskRepo : bskNorm;
  }
  if (repoRow) {
    TVyxRecord* sec = Security(Row);
    if (sec && cSecMarket && IsDepositMarketCode(table::AsString(sec, cSecMarket)))
      kind = kind == bskRepo ? bskDpRp : bskDepz;
    return kind;
  }
  QString insType;
  if (cInsType) {
    insType = table::AsString(Row, cInsType);
  } else if (TVyxRecord* sec = Security(Row); sec && cSecInsType) {
    insType = table::AsString(sec, cSecInsType);
  }
  if (insType == QLatin1String("W")) return bskSwap;
  if (insType == QLatin1String("Z")) return bskCred;
  return bskNorm;
}

QString TBuySellFormatter::Text(TVyxRecord* Row, bool Hint) {
  const TBuySellKind kind = Kind(Row);
  const QString side = table::AsString(Row, fRepo.cBuySell);
  const char16_t letter = side.isEmpty() ? u'\0' : side.at(0).unicode();
  if (letter == u'B' || letter == u'S') return SideText(kind, letter, Hint);
  // Another letter: a key the catalogue does not hold, answered as the catalogue answers it.
  return foundation::ConstText(QStringLiteral("BuySell") + QLatin1String(kKindKeys[kind]) + side.left(1) +
                               (Hint ? QLatin1String("Hint") : QLatin1String("Text")));
}

QString TBuySellFormatter::Format(TVyxColumn*, TVyxRecord* Row, const rtl::Variant&) { return Text(Row, false); }

QString TBuySellFormatter::GetHint(TVyxColumn*, TVyxRecord* Row) { return Text(Row, true); }

// ---- TKVBuySellRenderer ----

TKVBuySellRenderer::TKVBuySellRenderer(TVyxColumn* aBuySell) : fRepo(aBuySell, false, false) {}
TKVBuySellRenderer::TKVBuySellRenderer(TVyxColumn* aBuySell, bool aIsRepo) : fRepo(aBuySell, true, aIsRepo) {}

char16_t TKVBuySellRenderer::GetBuySell(TVyxColumn* CodeColumn, TVyxRecord* Row) {
  const char16_t letter = marketdata::TBuySellRenderer::GetBuySell(CodeColumn, Row);
  if ((letter != u'B' && letter != u'S') || !fRepo.IsRepo(Row)) return letter;
  return letter == u'B' ? u'S' : u'B';
}

// ---- TAuctStatsStatusFormatter ----

bool TAuctStatsStatusFormatter::Finished(TVyxColumn* Column, TVyxRecord* Row) {
  if (!cPeriod) {
    cPeriod = ColumnOf(Column, "PERIOD");
    if (!cPeriod) table::RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), QStringLiteral("PERIOD"));
  }
  TVyxColumn* status = Column->SourceField() ? Column->SourceField() : Column;
  return table::AsChar(Row, cPeriod) == u'K' && table::AsString(Row, status) == QLatin1String("H");
}

QString TAuctStatsStatusFormatter::Format(TVyxColumn* Column, TVyxRecord* Row, const rtl::Variant& Value) {
  if (Finished(Column, Row)) return foundation::ConstText(QStringLiteral("AuctStatsStatusH"));
  return marketdata::TBaseFormatter::Format(Column, Row, Value);
}

QString TAuctStatsStatusFormatter::GetHint(TVyxColumn* Column, TVyxRecord* Row) {
  return Finished(Column, Row) ? foundation::ConstText(QStringLiteral("AuctStatsStatusH")) : QString();
}

// ---- TExtTradeStatusRenderer ----

int TExtTradeStatusRenderer::GetImageIndex(TVyxColumn* CodeColumn, TVyxRecord* Row) {
  switch (table::AsChar(Row, CodeColumn)) {
    case u'A': return 2;
    case u'M': return 3;
    case u'D': return 4;
    default: return -1;
  }
}

// ---- TAccountHinter ----

TAccountHinter::TAccountHinter(TVyxColumn* aAccount, TVyxColumn* aFirmID)
    : cAccount(aAccount), cFirmID(aFirmID), fAcccounts(aAccount ? aAccount->MasterTable() : nullptr) {}

QString TAccountHinter::GetHint(TVyxColumn* Column, TVyxRecord* Row) {
  if (!cAccount || !cFirmID || !fAcccounts || !fAcccounts->PrimaryView()) return QString();
  table::TVyxView* primary = fAcccounts->PrimaryView();
  const int index = primary->Find(table::TVyxRowValues{Row->GetDataC(cAccount), Row->GetDataC(cFirmID)});
  if (index < 0) return QString();
  TVyxRecord* account = primary->Records()->GetItem(index);
  QString prefix;
  if (Column != cAccount)
    prefix = rtl::Format(foundation::ConstText(QStringLiteral("RendererAccountHint")),
                         table::AsString(account, QStringLiteral("TRDACCID"))) +
             QLatin1Char('\n');
  return rtl::Format("%s%s", prefix, table::AsString(account, QStringLiteral("DESCRIPTION")));
}

void RegisterEditionRenderers() {
  marketdata::RegisterRenderer(QStringLiteral("ExtTradeStatus"), rtl::Ref<rtl::IInterface>(new TExtTradeStatusRenderer()));
  marketdata::RegisterColumnObjectClass(QStringLiteral("kvFormat.TBuySellFormatter"), [](TVyxColumn* Column) {
    return rtl::Ref<rtl::IInterface>(new TBuySellFormatter(Column));
  });
  marketdata::RegisterColumnObjectClass(QStringLiteral("kvVyxFormat.TKVBuySellRenderer"), [](TVyxColumn* Column) {
    return rtl::Ref<rtl::IInterface>(new TKVBuySellRenderer(Column));
  });
}

}  // namespace edition
