/*
 * Builds the texts and the sort order that data and table windows show, reading parameters,
 * columns, the profile and the translator and keeping no state of its own between calls. Caption
 * text comes in two stages: ParamsCaption joins the parameter texts, choosing per parameter
 * between column lookup, firm lookup and raw value, and BrowseCaption wraps a ready caption in row
 * count, filter and memory marks. ResolveOrder depends on a snapshot of the visible grid fields,
 * which OrderColumnsOf takes beforehand, and on a Resolved flag that the caller keeps between
 * calls. ColumnTitles merges several translation sections into one list of "NAME=text" entries.
 */
#include "windows/browse_texts.h"

#include <QAction>
#include <QSet>
#include <map>

#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/application/main_window_services.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/security_math.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/separated_text.h"
#include "table/sort_spec.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/desktop_host.h"

namespace windows {

namespace {

using table::TVyxColumn;
using table::TVyxParam;

// A name of 36 characters or more is cut to 32 plus three dots, so a menu text never exceeds 35
// characters, the longest length that is still shown whole.
constexpr qsizetype kMenuTextWhole = 36;
constexpr qsizetype kMenuTextKept = 32;

const QString kSeparator = QStringLiteral(" - ");

QString RawText(const rtl::Variant& Value) {
  if (Value.IsNull() || Value.IsEmpty()) return QString();
  return Value.ToString();
}

// The value a caption shows: the single item of the value list, or the
// parameter's own value when it has no list.
const rtl::Variant& SingleValue(const TVyxParam* Param) {
  // Any other item count, several items included, falls through to the parameter's own value;
  // ParamDisplayText deals with lists of two or more before it calls this.
  if (Param->Items()->Count() == 1) return Param->Items()->GetItem(0)->Value();
  return Param->Value();
}

// A value as Column shows it: a lookup key shows the looked-up value in its
// target's format.
QString LookedUpText(const TVyxColumn* Column, const rtl::Variant& Value) {
  if (Value.IsNull() || Value.IsEmpty()) return QString();
  try {
    if (Column->IsLookupKey() && Column->TargetField())
      return Column->TargetField()->FormatValue(Column->LookupValue(Value), nullptr);
    return Column->FormatValue(Value, nullptr);
  } catch (const rtl::Exception&) {
    // A key the master does not hold comes back raw and may not fit the
    // target's type: a caption then shows the value as it is.
    return RawText(Value);
  }
}

bool NamesInsteadOfIds() { return foundation::HBSettings()->Profile()->NamesInsteadOfIds; }

// The firm of a parameter that names no column of the window's table, by the
// users table of the same store.
QString FirmWithoutColumn(table::TVyxTable* Table, const rtl::Variant& Value) {
  // Every missing link on the way to USERS.FIRMID, be it the table, its store, the users table or
  // the column, ends in the raw value, so the caption still names the firm by its id.
  if (!NamesInsteadOfIds()) return RawText(Value);
  table::TVyxStore* store = Table ? Table->Store() : nullptr;
  table::TVyxTable* users = store ? store->Tables()->FindTable(QStringLiteral("USERS")) : nullptr;
  TVyxColumn* firm = users ? users->Columns()->Find(QStringLiteral("FIRMID")) : nullptr;
  return firm ? LookedUpText(firm, Value) : RawText(Value);
}

// Starts with the raw id first and the looked-up name second; the profile's NamesInsteadOfIds
// swaps them. For id "F01" and name "First", an administrator with both shown gets "F01 - First",
// or "First - F01" after the swap. Everyone else gets just the first of the two, so the swap
// decides which one that is.
QString FirmText(TVyxColumn* Column, const TVyxParam* Param, bool IsAdministrator) {
  const rtl::Variant& value = SingleValue(Param);
  const foundation::IMainWindowServices* main = foundation::MainWindowServices();
  const bool both = IsAdministrator && main && main->GUIBehaviour().Contains(foundation::ibBothFirmIdAndName);
  QString first = RawText(value);
  QString second = LookedUpText(Column, value);
  if (NamesInsteadOfIds()) std::swap(first, second);
  return both ? rtl::Format("%s - %s", first, second) : first;
}

// Each text brings its own separator, the first and last included: "A" and "B" give "A - B - "
// with psAfter, " - A - B" with psBefore and "AB" with psNone. The caller can thus put its own
// caption directly behind or in front. An empty text still adds its separator.
void AppendParamText(QString& Caption, const QString& Text, TParamsSeparator Separator) {
  switch (Separator) {
    case psAfter: Caption += Text + kSeparator; break;
    case psBefore: Caption += kSeparator + Text; break;
    case psNone: Caption += Text; break;
  }
}

struct OrderItem {
  QString Name;
  table::TVyxSortOptions Options;
};

}  // namespace

QString ShortMenuText(const QString& Name) {
  if (Name.size() < kMenuTextWhole) return Name;
  return Name.left(kMenuTextKept) + QStringLiteral("...");
}

QString ParamDisplayText(table::TVyxColumn* Column, table::TVyxParam* Param) {
  const int count = Param->Items()->Count();
  // Several values are not spelled out: three items under a column labelled "Class" read "Class
  // (3)". This comes before the poNoLookup test, so the count form applies to such parameters too.
  if (count >= 2) return rtl::Format("%s (%d)", Column->DisplayLabel(), count);
  const rtl::Variant& value = SingleValue(Param);
  if (Param->Options().Contains(table::poNoLookup)) return RawText(value);
  return LookedUpText(Column, value);
}

QString ParamsCaption(table::TVyxTable* Table, table::TVyxParams* Params, TParamsSeparator Separator,
                      bool IsAdministrator) {
  QString caption;
  if (!Params) return caption;
  for (int i = 0; i < Params->Count(); ++i) {
    TVyxParam* param = Params->GetItem(i);
    // Disabled or hidden parameters add neither text nor separator.
    if (!param->Enabled() || !param->Visible()) continue;
    // A parameter may name several columns; the first one is shown.
    const QString name = param->Name().section(u';', 0, 0);
    TVyxColumn* column = Table ? Table->Columns()->Find(name) : nullptr;
    // The firm test is made apart from the column lookup because a firm parameter is shown either
    // way: through its own column when the table has one, otherwise through the users table. A
    // parameter with no column that is neither a firm nor auxiliary is left out.
    const bool firm = param->Options().Contains(table::poFirmId);
    if (column) {
      AppendParamText(caption, firm ? FirmText(column, param, IsAdministrator) : ParamDisplayText(column, param),
                      Separator);
    } else if (firm) {
      AppendParamText(caption, FirmWithoutColumn(Table, SingleValue(param)), Separator);
    } else if (param->Options().Contains(table::poAuxiliary)) {
      AppendParamText(caption, RawText(SingleValue(param)), Separator);
    }
  }
  return caption;
}

bool CtxActionShown(QAction* Action, table::TVyxMarketType Market) {
  if (!Action) return false;
  // The category filter comes before the type test, so it also hides plain actions that would
  // otherwise be let through below.
  if (!foundation::HBSettings()->Profile()->ShowCtxActions &&
      Action->property(kActionCategoryProperty).toString().contains(QLatin1String("Actions"), Qt::CaseSensitive))
    return false;
  if (!qobject_cast<controls::TVyxContextAction*>(Action)) return true;
  // Stays 0 when the host, manager, market or arithmetic is not there; the rights are still asked,
  // just with no order methods to offer.
  uint32_t methods = 0;
  IDesktopHost* host = DesktopHost();
  connection::TIvraManager* manager = host ? host->IvraManager() : nullptr;
  marketdata::TZarelIface* iface = manager ? manager->Market() : nullptr;
  if (marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr)
    methods = math->GetAvailableOrderMethods(Market);
  return foundation::AccessManager().Accessible(Action, table::TVyxMarketTypes{Market}, methods);
}

bool TResolveOrderColumns::IsVisible(const QString& Field) const {
  for (const QString& visible : VisibleFields)
    if (rtl::SameAsciiText(visible, Field)) return true;
  return false;
}

TResolveOrderColumns OrderColumnsOf(const controls::TVyxGridColumns& Columns, bool HasColumns) {
  TResolveOrderColumns result;
  result.HasColumns = HasColumns;
  QSet<QString> seen;
  for (int i = 0; i < Columns.Count(); ++i) {
    const controls::TVyxGridColumn* column = Columns.Items(i);
    const QString key = rtl::AsciiUpperCase(column->Mapping());
    if (seen.contains(key)) continue;
    // The field is marked as seen before its visibility is tested. A hidden first column therefore
    // settles the matter, and a later visible column with the same mapping does not bring the
    // field back.
    seen.insert(key);
    if (column->Visible()) result.VisibleFields << column->Mapping();
  }
  return result;
}

// Rewrites the list in place. With the target column FIRMNAME shown, "FIRMID desc" becomes
// "FIRMNAME desc" on the first call; the options are carried over to the new name. Once Resolved
// is set, key columns keep their names, while items are still dropped for missing or hidden
// columns.
QString ResolveOrder(const QString& Order, table::TVyxTable* Table, const TResolveOrderColumns& Grid, bool NoSorting,
                     bool& Resolved) {
  // Returns before Resolved is set, so a later call with a table still gets its lookup
  // replacement.
  if (!Table) return Order;
  QStringList parts;
  table::SplitText(Order, parts, QStringLiteral(","));
  const bool lookups = !Resolved;
  const bool shownOnly = Grid.HasColumns && !NoSorting;
  // Going backwards keeps the indexes of the items still to be visited valid after removeAt.
  for (qsizetype i = parts.size() - 1; i >= 0; --i) {
    OrderItem item;
    item.Name = table::ParseSortSpec(parts[i], item.Options);
    TVyxColumn* column = Table->Columns()->Find(item.Name);
    if (!column) {
      parts.removeAt(i);
      continue;
    }
    if (lookups && !item.Options.Contains(table::soNoLookup) && column->IsLookupKey() && column->TargetField() &&
        Grid.IsVisible(column->TargetField()->Name())) {
      column = column->TargetField();
      item.Name = column->Name();
    }
    // Tests the column after a possible replacement: a hidden key survives when its shown target
    // has taken its place.
    if (shownOnly && !Grid.IsVisible(column->Name())) {
      parts.removeAt(i);
      continue;
    }
    parts[i] = table::SortSpecText(item.Name, item.Options);
  }
  Resolved = true;
  return table::JoinText(parts, QStringLiteral(","));
}

QString MarketName(table::TVyxMarketType Market) {
  switch (Market) {
    case table::mktAnything:
    case table::mktNone: return QString();
    case table::mktGko: return QStringLiteral("GKO");
    case table::mktDeposits: return QStringLiteral("DEPZ");
    default: return QStringLiteral("???");
  }
}

// Sections run from general to specific. With several markets, code "TRADES", window market
// mktDeposits and context market mktAnything, they are "DEPZ.Columns", "TRADES.Columns" and
// "TRADES.DEPZ.Columns". With a single market just the code's section is read, and a mktGko window
// has no section for the market alone.
QStringList ColumnTitles(table::TVyxTable* Table, const QString& Code, table::TVyxMarketType WindowMarket,
                         table::TVyxMarketType ContextMarket) {
  QStringList result;
  if (!Table) return result;
  const bool severalMarkets = marketdata::SupportedMarketCount() > 1;
  const QString market = MarketName(WindowMarket);
  QStringList sections;
  if (severalMarkets && WindowMarket != table::mktGko) sections << rtl::Format("%s.Columns", market);
  sections << Code + QStringLiteral(".Columns");
  if (severalMarkets && !Code.isEmpty() && ContextMarket == table::mktAnything)
    sections << rtl::Format("%s.%s.Columns", Code, market);

  const foundation::TZarelTranslator& translator = foundation::Translator();
  // The last section that holds the key wins.
  auto lookUp = [&](const QString& Key, QString& Text) {
    bool found = false;
    // The loop does not stop at a hit, which is what lets a later section override an earlier one.
    // Text is left untouched when no section holds the key.
    for (const QString& section : sections) {
      if (!translator.Contains(section, Key)) continue;
      Text = translator.Translate(section, Key, QString());
      found = true;
    }
    return found;
  };
  // Upper-cased names in the order they were first listed, with their texts.
  std::map<QString, qsizetype> listed;
  QStringList names, values;
  // Adds an entry or, with Replace, overwrites its value at the same position, so the order of
  // first listing is kept. Names are compared upper-cased but listed in the spelling first given.
  auto set = [&](const QString& Name, const QString& Value, bool Replace) {
    const QString key = rtl::AsciiUpperCase(Name);
    auto it = listed.find(key);
    if (it == listed.end()) {
      listed.emplace(key, names.size());
      names << Name;
      values << Value;
    } else if (Replace) {
      values[it->second] = Value;
    }
  };
  const QString hint = QStringLiteral(".Hint");
  for (int i = 0; i < Table->Columns()->Count(); ++i) {
    const TVyxColumn* column = Table->Columns()->GetItem(i);
    // A reference column lends its title to its key column with Replace off. The key's own title
    // wins whichever of the two columns comes first: an earlier one is not overwritten, and a
    // later one replaces the lent text. Of several references to one key, the first with a title
    // supplies it.
    const TVyxColumn* source = column->IsReference() ? column->SourceField() : nullptr;
    QString text;
    if (lookUp(column->Name(), text)) {
      set(column->Name(), text, true);
      if (source) set(source->Name(), text, false);
    }
    if (lookUp(column->Name() + hint, text)) {
      set(column->Name() + hint, text, true);
      if (source) set(source->Name() + hint, text, false);
    }
  }
  for (qsizetype i = 0; i < names.size(); ++i) result << names[i] + u'=' + values[i];
  return result;
}

QString BrowseBaseCaption(const TBrowseCaptionParts& Parts) {
  if (Parts.NoRowCount) return Parts.Caption;
  // With a comma as the thousands separator, 12345 rows and the caption "Trades" give "12,345 -
  // Trades".
  return rtl::Format("%s - %s", rtl::Format("%.0n", double(Parts.RowCount)), Parts.Caption);
}

// Marks are added from the inside out, so the brackets enclose the row count while the star and
// the memory text stay outside: 1234 rows of "Trades" with an own filter, an active user filter
// and an overflow read "* {1,234 - Trades} - " and the overflow text. The value-set filter takes
// precedence over the own filter, and overflow over low memory, so one of each pair is shown at
// most.
QString BrowseCaption(const TBrowseCaptionParts& Parts) {
  QString text = BrowseBaseCaption(Parts);
  if (Parts.ValueSetFilter)
    text = rtl::Format("[%s]", text);
  else if (Parts.OwnFilter)
    text = rtl::Format("{%s}", text);
  if (Parts.UserFilterActive) text = QStringLiteral("* ") + text;
  if (Parts.TableFlags.Contains(marketdata::mmfOverflow))
    text = rtl::Format("%s - %s", text, Parts.OverflowText);
  else if (Parts.TableFlags.Contains(marketdata::mmfLowMemory))
    text = rtl::Format("%s - %s", text, Parts.LowMemoryText);
  return text;
}

}  // namespace windows
