/*
 * Chooses the words, colours, images and hints of trading cells from the row and from what is
 * known of its board and security. TBuySellFormatter first settles the kind of operation and then
 * fetches the text for kind, side and hint from a table kept per language. TRepoTest holds the
 * columns and market facts that this formatter and the colour renderer both use, each through its
 * own instance. The remaining classes read their columns directly, and the registration at the end
 * makes three of the classes available by name.
 */
#include "edition/kv_formatters.h"

#include <array>

#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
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

// Null when the column, its table or the named column is absent; callers take null as "this table
// has no such column".
TVyxColumn* ColumnOf(TVyxColumn* Column, const char* Name) {
  table::TVyxTable* table = Column ? Column->Table() : nullptr;
  return table ? table->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

// Indexed by TBuySellKind, so the order must match the enumeration.
const char* const kKindKeys[] = {"Norm", "Repo", "Depz", "DpRp", "Swap", "Cred"};

// The keys of the two sides, made once: the formatter runs per painted cell.
const QString& SideKey(TBuySellKind Kind, char16_t Side, bool Hint) {
  // Each key sits at (kind * 2 + side) * 2 + hint, with S and hint counting 1. The REPO sell hint
  // is (1 * 2 + 1) * 2 + 1 = 7, "BuySellRepoSHint". SideText uses the same formula and must change
  // with it.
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
  // Forces the first fill even if the translator's language equals the initial value of language.
  static bool read = false;
  static std::array<QString, 6 * 2 * 2> texts;
  const QString& current = foundation::Translator().Language();
  // Sharing one string buffer proves equality without comparing characters; the full comparison
  // runs only when the buffers differ.
  if (!read || (!current.isSharedWith(language) && current != language)) {
    for (int kind = 0; kind < 6; ++kind)
      for (char16_t side : {u'B', u'S'})
        for (bool hint : {false, true})
          texts[size_t((kind * 2 + (side == u'S')) * 2 + hint)] =
              foundation::ConstText(SideKey(TBuySellKind(kind), side, hint));
    // The copy shares the translator's buffer, which lets the quick test succeed on later calls.
    language = current;
    read = true;
  }
  return texts[size_t((int(Kind) * 2 + (Side == u'S' ? 1 : 0)) * 2 + (Hint ? 1 : 0))];
}

TBuySellKind KindOfInstrument(char16_t Type) {
  switch (Type) {
    case u'W': return bskSwap;
    case u'Z': return bskCred;
    default: return bskNorm;
  }
}

TBuySellKind KindOfInstrument(const QString& Type) {
  // Only a one-character type is looked at; an empty or longer one, such as "WZ", is ordinary.
  return Type.size() == 1 ? KindOfInstrument(Type.at(0).unicode()) : bskNorm;
}

// The same of a row's own INSTRTYPE, read in place: it runs per painted cell.
TBuySellKind KindOfInstrument(TVyxRecord* Row, TVyxColumn* Column) {
  if (!InPlaceText(Column->DataType())) return KindOfInstrument(table::AsString(Row, Column));
  const void* data;
  int size;
  // No data, or a length other than 1, is ordinary, in line with the text overload above.
  if (!Row->GetDataP(Column, data, size) || size != 1) return bskNorm;
  return KindOfInstrument(table::AsChar(Row, Column));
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
      fRepoKnown(aRepoKnown),
      fFacts(ColumnOf(aBuySell, "SECBOARD"), ColumnOf(aBuySell, "SECCODE"), !aRepoKnown) {}

bool TRepoTest::BoardIsRepo(TVyxRecord* Row) { return fFacts.Of(Row).RepoBoard; }

// TRADETYPE has priority and lists the REPO letters, while TYPE lists the letters that are not
// REPO. With neither column the answer is true, which leaves the decision to the board.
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

bool TRepoTest::IsRepo(TVyxRecord* Row) {
  // The fixed flag answers before any market facts are asked for.
  if (fRepoKnown) return fIsRepo;
  return BoardIsRepo(Row) && TypeIsRepo(Row);
}

// ---- TBuySellFormatter ----

TBuySellFormatter::TBuySellFormatter(TVyxColumn* aBuySell)
    : fRepo(aBuySell, false, false), cInsType(ColumnOf(aBuySell, "INSTRTYPE")) {}

TBuySellFormatter::TBuySellFormatter(TVyxColumn* aBuySell, bool aIsRepo)
    : fRepo(aBuySell, true, aIsRepo), cInsType(ColumnOf(aBuySell, "INSTRTYPE")) {}

// Tests run from the board down to the instrument. On a REPO board, trade type G gives bskRepo, or
// bskDpRp on a deposit market; type A gives bskNorm, or bskDepz there. The instrument type is
// consulted only for rows that are not on a REPO board, or whose fixed flag is false.
TBuySellKind TBuySellFormatter::Kind(TVyxRecord* Row) {
  // The board and the security are answered by one look-up, made only when needed.
  TMarketFacts::TFacts facts;
  bool asked = false;
  auto market = [&]() -> const TMarketFacts::TFacts& {
    if (!asked) facts = fRepo.fFacts.Of(Row);
    asked = true;
    return facts;
  };
  bool repoRow;
  TBuySellKind kind = bskNorm;
  if (fRepo.fRepoKnown) {
    repoRow = fRepo.fIsRepo;
    kind = repoRow ? bskRepo : bskNorm;
  } else {
    repoRow = market().RepoBoard;
    if (repoRow) kind = fRepo.TypeIsRepo(Row) ? bskRepo : bskNorm;
  }
  if (repoRow) {
    // Here kind is still bskRepo or bskNorm, and the deposit market maps each to its deposit
    // counterpart.
    if (market().DepositMarket) kind = kind == bskRepo ? bskDpRp : bskDepz;
    return kind;
  }
  // The row's own instrument type takes precedence over the one recorded for its security.
  if (cInsType) return KindOfInstrument(Row, cInsType);
  return KindOfInstrument(market().InstrumentType);
}

QString TBuySellFormatter::Text(TVyxRecord* Row, bool Hint) {
  const TBuySellKind kind = Kind(Row);
  // The usual one-letter cell is answered here without building a string for it.
  if (InPlaceText(fRepo.cBuySell->DataType())) {
    const char16_t letter = table::AsChar(Row, fRepo.cBuySell);
    if (letter == u'B' || letter == u'S') return SideText(kind, letter, Hint);
  }
  // Reached by columns that cannot be read in place and by letters other than B and S. An empty
  // cell gives letter 0 and so goes on to the catalogue look-up.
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
  // The side is tested first, so a cell without B or S costs no REPO look-up and keeps its letter.
  if ((letter != u'B' && letter != u'S') || !fRepo.IsRepo(Row)) return letter;
  return letter == u'B' ? u'S' : u'B';
}

// ---- TAuctStatsStatusFormatter ----

bool TAuctStatsStatusFormatter::Finished(TVyxColumn* Column, TVyxRecord* Row) {
  // Found at the first call and kept, so one formatter object must serve columns of a single
  // table.
  if (!cPeriod) {
    cPeriod = ColumnOf(Column, "PERIOD");
    if (!cPeriod) table::RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), QStringLiteral("PERIOD"));
  }
  // A column derived from another is judged by its source field, where the raw status code is.
  TVyxColumn* status = Column->SourceField() ? Column->SourceField() : Column;
  // Both conditions are needed: status H in a period other than K keeps its normal text.
  return table::AsChar(Row, cPeriod) == u'K' && table::AsString(Row, status) == QLatin1String("H");
}

QString TAuctStatsStatusFormatter::Format(TVyxColumn* Column, TVyxRecord* Row, const rtl::Variant& Value) {
  if (Finished(Column, Row)) return foundation::ConstText(QStringLiteral("AuctStatsStatusH"));
  return marketdata::TBaseFormatter::Format(Column, Row, Value);
}

QString TAuctStatsStatusFormatter::GetHint(TVyxColumn* Column, TVyxRecord* Row) {
  // Other rows get no hint, although Format still shows their text.
  return Finished(Column, Row) ? foundation::ConstText(QStringLiteral("AuctStatsStatusH")) : QString();
}

// ---- TExtTradeStatusRenderer ----

int TExtTradeStatusRenderer::GetImageIndex(TVyxColumn* CodeColumn, TVyxRecord* Row) {
  switch (table::AsChar(Row, CodeColumn)) {
    case u'A': return 2;
    case u'M': return 3;
    case u'D': return 4;
    // A status without an image of its own gives -1, not an index.
    default: return -1;
  }
}

// ---- TAccountHinter ----

TAccountHinter::TAccountHinter(TVyxColumn* aAccount, TVyxColumn* aFirmID)
    : cAccount(aAccount), cFirmID(aFirmID), fAcccounts(aAccount ? aAccount->MasterTable() : nullptr) {}

QString TAccountHinter::GetHint(TVyxColumn* Column, TVyxRecord* Row) {
  // The master table is taken from the account column at construction and stays null without one;
  // each missing piece means no hint.
  if (!cAccount || !cFirmID || !fAcccounts || !fAcccounts->PrimaryView()) return QString();
  table::TVyxView* primary = fAcccounts->PrimaryView();
  // The values are positional, account before firm, and must match the key order of the accounts'
  // primary view.
  const int index = primary->Find(table::TVyxRowValues{Row->GetDataC(cAccount), Row->GetDataC(cFirmID)});
  if (index < 0) return QString();
  TVyxRecord* account = primary->Records()->GetItem(index);
  QString prefix;
  // Over the account column the cell already shows the account, so only the description is given.
  // Over another column a line naming the account comes first.
  if (Column != cAccount)
    prefix = rtl::Format(foundation::ConstText(QStringLiteral("RendererAccountHint")),
                         table::AsString(account, QStringLiteral("TRDACCID"))) +
             QLatin1Char('\n');
  return rtl::Format("%s%s", prefix, table::AsString(account, QStringLiteral("DESCRIPTION")));
}

void RegisterEditionRenderers() {
  // One object can serve every column because this renderer keeps no state. The two classes below
  // hold columns of a particular table, so a factory makes one for each column.
  marketdata::RegisterRenderer(QStringLiteral("ExtTradeStatus"), rtl::Ref<rtl::IInterface>(new TExtTradeStatusRenderer()));
  marketdata::RegisterColumnObjectClass(QStringLiteral("kvFormat.TBuySellFormatter"), [](TVyxColumn* Column) {
    return rtl::Ref<rtl::IInterface>(new TBuySellFormatter(Column));
  });
  marketdata::RegisterColumnObjectClass(QStringLiteral("kvVyxFormat.TKVBuySellRenderer"), [](TVyxColumn* Column) {
    return rtl::Ref<rtl::IInterface>(new TKVBuySellRenderer(Column));
  });
}

}  // namespace edition
