// The main window's services to the modules, windows, dialogs and frames:
// finding securities, the defaults of context parameters, transactions with
// and without a dialog, the presence of actions, host commands, signals bound
// to actions, broker references and client codes, the firm-type tests, the
// language prompt, the user's security marks, the securities value set and
// the small routines of the firm lists and the caption. The pieces that need no window are free functions, so the
// tests run them on a store of their own.
#include <QAction>
#include <QApplication>
#include <typeinfo>

#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "connection/session/firm_type_mask.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "forms/task_dialog.h"
#include "foundation/application/broadcasts.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/style/color_schemes.h"
#include "foundation/style/render_images.h"
#include "foundation/tables/param_refs.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/security_marks.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/ascii.h"
#include "rtl/format.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "shell/ui_customizer.h"
#include "transactions/confirmation.h"
#include "transactions/engine_dialog.h"
#include "transactions/security_frame.h"
#include "windows/base_child.h"

namespace shell {

namespace {

// Gives the rest of the window its answers about securities, parameters and actions. Most
// decisions sit in free functions that get their tables and sources as arguments; the window's
// methods gather those arguments and pass them on. The FindSecurityIn overloads narrow a display,
// a browser, a row or a parameter list down to a board and code, and null tables or rows simply
// lead to no result. A transaction goes from ExecuteTransactionContext to a dialog, or through the
// confirmation to ExecuteNoUI, and ContextJobDone finds the caller's handler again by job number.
// Context parameters get their defaults in MergeContext, which has to set MARKETID before it
// resolves them.
const QString kSecBoard = QStringLiteral("SECBOARD");
const QString kSecCode = QStringLiteral("SECCODE");

using detail::ConstsText;

// A null table gives a null column, so callers can test the table and the column in one step.
table::TVyxColumn* ColumnOf(table::TVyxTable* Table, const QString& Name) {
  return Table ? Table->Columns()->Find(Name) : nullptr;
}

// A search result found outside the store.
bool FoundOutside(table::TVyxRecord* Row, table::TVyxColumn* Location) {
  // Without a location column nothing counts as outside, so a search that demands outside rows
  // then finds none.
  if (!Row || !Location) return false;
  const QString where = table::AsString(Row, Location);
  return where == QLatin1String("2") || where == QLatin1String("3");
}


// The single current row of a browser with no further selection.
table::TVyxRecord* SoleCurrentRow(table::IVyxBrowser* Browser) {
  table::TVyxRecord* current = Browser ? Browser->GetCurrent() : nullptr;
  if (!current) return nullptr;
  table::TVyxGridBookmarks* selection = Browser->GetSelection();
  // A browser without a selection object counts as having nothing selected. One selected row is
  // accepted only when it is the current one; two or more give null even if the current row is
  // among them, because a caller could not tell which row is meant.
  const int selected = selection ? selection->Count() : 0;
  if (selected == 0 || (selected == 1 && selection->Contains(current))) return current;
  return nullptr;
}

// The context is held by reference while its code is read. A null display or context gives an
// empty code, so callers must not take two empty codes for a match.
QString ContextCode(table::IVyxDisplay* Display) {
  const rtl::Ref<table::IVyxContext> context = Display ? Display->GetContext() : nullptr;
  return context ? context->GetCode() : QString();
}

// Null when there is no display or context; the FindSecurityIn overload for parameters takes that
// as nothing found.
table::TVyxParams* ContextParams(table::IVyxDisplay* Display) {
  const rtl::Ref<table::IVyxContext> context = Display ? Display->GetContext() : nullptr;
  return context ? context->GetParams() : nullptr;
}

// One shared bit with the mask is enough. A null row, or a row of a table without a TYPE column,
// is answered with false before the value is read.
bool HasFirmTypeBit(table::TVyxRecord* Firm) {
  if (!Firm || !Firm->Table()->Columns()->Find(QStringLiteral("TYPE"))) return false;
  const uint32_t type = static_cast<uint32_t>(table::AsInt64(Firm, QStringLiteral("TYPE")));
  return (type & connection::DefaultCpFirmTypeNotMask) != 0;
}

}  // namespace

// ---- Finding securities ----

table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, const QString& SecBoard,
                                  const QString& SecCode, TFindSecurityOptions Options) {
  // The tables are tried in a fixed order and the first hit wins: securities, then indexes with
  // fsoIndexes, then search results with fsoOZT. fsoButVYX skips the first two, so without fsoOZT
  // beside it nothing can be found.
  table::TVyxRecord* found = nullptr;
  if (!Options.Contains(fsoButVYX)) {
    if (Tables.Securities) found = Tables.Securities->Records()->Find({SecBoard, SecCode});
    if (!found && Options.Contains(fsoIndexes) && Tables.Indexes)
      found = Tables.Indexes->Records()->Find({SecBoard, SecCode});
  }
  // Both key columns are checked first because the view is searched by their names.
  if (!found && Options.Contains(fsoOZT) && Tables.SearchResults && ColumnOf(Tables.SearchResults, kSecBoard) &&
      ColumnOf(Tables.SearchResults, kSecCode)) {
    table::TVyxView* view = Tables.SearchResults->DefaultView();
    const int index = view->Find(table::TVyxRowValues{SecBoard, SecCode}, QStringLiteral("SECBOARD,SECCODE"));
    table::TVyxRecord* result = index >= 0 ? view->Records()->GetItem(index) : nullptr;
    // With fsoButVYX a search result counts only when its location is 2 or 3. Without that option
    // any matching result is taken, since the earlier tables have already failed to give one.
    if (result && (!Options.Contains(fsoButVYX) || FoundOutside(result, Tables.Location))) found = result;
  }
  return found;
}

table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, table::TVyxRecord* Row,
                                  TFindSecurityOptions Options) {
  if (!Row) return nullptr;
  table::TVyxTable* owner = Row->Table();
  // A row that already belongs to the securities table is its own answer and costs no lookup. An
  // index row is returned as it is only with fsoIndexes; otherwise its board and code are looked
  // up like those of any other table's row.
  if (!Options.Contains(fsoButVYX) && owner &&
      (owner == Tables.Securities || (Options.Contains(fsoIndexes) && owner == Tables.Indexes)))
    return Row;
  table::TVyxColumn* board = ColumnOf(owner, kSecBoard);
  table::TVyxColumn* code = ColumnOf(owner, kSecCode);
  // A row without both key columns cannot name a security.
  if (!board || !code) return nullptr;
  return FindSecurityIn(Tables, table::AsString(Row, board), table::AsString(Row, code), Options);
}

table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, const table::TVyxParams* Params,
                                  TFindSecurityOptions Options) {
  if (!Params) return nullptr;
  const QString board = rtl::VarToStr(Params->Get(kSecBoard));
  const QString code = rtl::VarToStr(Params->Get(kSecCode));
  // Half a key counts as no security, so a context that gives only a board does not start a
  // search.
  if (board.isEmpty() || code.isEmpty()) return nullptr;
  return FindSecurityIn(Tables, board, code, Options);
}

table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, table::IVyxBrowser* Browser,
                                  TFindSecurityOptions Options) {
  if (!Browser) return nullptr;
  // The current row goes before the context's parameters, as it is the more exact choice. The
  // parameters serve when there is no current row or when that row leads to no security, for
  // example in a table without a SECCODE column.
  if (table::TVyxRecord* current = Browser->GetCurrent())
    if (table::TVyxRecord* found = FindSecurityIn(Tables, current, Options)) return found;
  return FindSecurityIn(Tables, static_cast<const table::TVyxParams*>(ContextParams(Browser)), Options);
}

table::TVyxRecord* FindSecurityIn(const TSecuritySearchTables& Tables, table::IVyxDisplay* Display,
                                  TFindSecurityOptions Options) {
  if (!Display) return nullptr;
  // A browser is also a display, so the cast decides whether a current row can be used; other
  // displays have only their context's parameters.
  if (auto* browser = dynamic_cast<table::IVyxBrowser*>(Display)) return FindSecurityIn(Tables, browser, Options);
  return FindSecurityIn(Tables, static_cast<const table::TVyxParams*>(ContextParams(Display)), Options);
}

char16_t InstrumentTypeOf(const TSecuritySearchTables& Tables, table::TVyxRecord* Security) {
  // The question mark stands for an unknown type throughout, so callers get a character to compare
  // and never a zero.
  if (!Security) return u'?';
  const QString instrType = QStringLiteral("INSTRTYPE");
  // The row's own INSTRTYPE column settles the matter when it exists. If it is empty the answer is
  // a question mark, and the instruments table is not asked.
  if (table::TVyxColumn* own = ColumnOf(Security->Table(), instrType)) {
    const QString text = table::AsString(Security, own);
    return text.isEmpty() ? u'?' : text.at(0).unicode();
  }
  table::TVyxColumn* instrId = ColumnOf(Security->Table(), QStringLiteral("INSTRID"));
  table::TVyxColumn* type = ColumnOf(Tables.Instruments, instrType);
  // A found type column also proves that the instruments table is not null, which the lookup below
  // depends on.
  if (!instrId || !type) return u'?';
  table::TVyxRecord* instrument = Tables.Instruments->Records()->Find({table::AsString(Security, instrId)});
  if (!instrument) return u'?';
  const QString text = table::AsString(instrument, type);
  return text.isEmpty() ? u'?' : text.at(0).unicode();
}

TSecuritiesSources SecuritiesSourceOf(table::IVyxDisplay* Display, const QString& FoundCode) {
  TSecuritiesSources sources;
  auto* browser = dynamic_cast<table::IVyxBrowser*>(Display);
  table::TVyxRecord* current = browser ? browser->GetCurrent() : nullptr;
  // Without a current row the set stays empty, without even a flag for where the row was found.
  if (!current) return sources;
  table::TVyxGridBookmarks* selection = browser->GetSelection();
  const int selected = selection ? selection->Count() : 0;
  const bool holdsCurrent = selection && selection->Contains(current);
  // With nothing selected, or only the current row, the source is a single record; with three rows
  // selected and the current one among them it is several. A selection that leaves out the current
  // row gets neither flag, just the one for its place.
  if (selected == 0 || (selected == 1 && holdsCurrent))
    sources.Include(ssSingleRec);
  else if (holdsCurrent)
    sources.Include(ssMultipleRec);
  // The empty test matters: without it a missing search action and a display without a code would
  // both give an empty string and count as a match.
  if (!FoundCode.isEmpty() && ContextCode(Display) == FoundCode) {
    table::TVyxColumn* location = ColumnOf(current->Table(), QStringLiteral("LOCATION"));
    // Location 2 alone gives ssFoundInWeb; every other value, and a table without the column,
    // gives ssFoundInVYX.
    const bool web = location && table::AsString(current, location) == QLatin1String("2");
    sources.Include(web ? ssFoundInWeb : ssFoundInVYX);
  } else {
    sources.Include(ssFoundInVYX);
  }
  return sources;
}

// ---- Parameters ----

QString MarketIdOf(table::TVyxMarketType Market) {
  // The text is used both as the MARKETID parameter and as the suffix of market-specific dialog
  // class names. The empty string for no particular market therefore leaves a class name as it
  // was.
  switch (Market) {
    case table::mktAnything:
    case table::mktNone:
      return QString();
    case table::mktGko:
      return QStringLiteral("GKO");
    case table::mktDeposits:
      return QStringLiteral("DEPZ");
    default:
      return QStringLiteral("???");
  }
}

QString SubstituteParamsInText(const QString& Text, const table::TVyxParams* Params) {
  QString result = Text;
  if (!Params) return result;
  // Each placeholder is a parameter's name in angle brackets, in any letter case: with ORDERNO at
  // 15, "Delete <orderno>?" becomes "Delete 15?". Disabled parameters are used too, and a
  // placeholder that no parameter names stays in the text. The replacements run one after another,
  // so a value that itself holds a placeholder of a later parameter is replaced again.
  for (int i = 0; i < Params->Count(); ++i) {
    const table::TVyxParam* param = Params->GetItem(i);
    result.replace(u'<' + param->Name() + u'>', rtl::VarToStr(param->Value()), Qt::CaseInsensitive);
  }
  return result;
}

void ResolveParamDefaultsFrom(table::TVyxParams* Params, const TParamDefaultSources& Sources) {
  if (!Params) return;
  // Runs from the last parameter to the first because unresolved ones are deleted on the way;
  // going forward, a deletion would shift the next parameter under the index and skip it.
  for (int i = Params->Count() - 1; i >= 0; --i) {
    table::TVyxParam* param = Params->GetItem(i);
    // A disabled parameter is neither resolved nor removed.
    if (!param->Enabled()) continue;
    bool resolved = false;
    const int count = foundation::ParamValueCount(param);
    // A parameter may carry several candidate values, and the first that can be resolved wins.
    // With "%FIRMID" and then "ABC", an enabled filter named FIRMID gives its firm, and without
    // one the parameter becomes "ABC". A parameter with no values passes straight to the
    // last-chance handler.
    for (int j = 0; j < count && !resolved; ++j) {
      const rtl::Variant value = foundation::ParamValueAt(param, j);
      // A value that is not a string is given an empty text here, so it ends in the branch for
      // plain values and never counts as a reference.
      const QString text = value.IsStr() ? value.ToString() : QString();
      // The double sign must be tested first, since such a text also starts with a single one.
      // "%%MARKETID" looks up MARKETID among the global parameters; if it is not there, the next
      // candidate is tried.
      if (text.startsWith(QLatin1String("%%"))) {
        if (table::TVyxParam* global = Sources.Globals ? Sources.Globals->Find(text.mid(2)) : nullptr) {
          param->SetValue(global->Value());
          resolved = true;
        }
      } else if (text.startsWith(u'%')) {
        const table::TVyxParam* firm = Sources.FirmFilter;
        // A single sign refers to the firm filter alone, and only while the filter is enabled and
        // bears that name. A switched-off filter must not narrow a window to its old firm.
        if (firm && firm->Enabled() && firm->Name().compare(text.mid(1), Qt::CaseInsensitive) == 0) {
          param->SetValue(firm->Value());
          resolved = true;
        } else if (Sources.DesktopLoading) {
          // The desktop's windows resolve their own references once they are open.
          param->SetValue(value);
          resolved = true;
        }
      } else {
        // A plain value in first place leaves the parameter untouched, with any further values it
        // holds. Later in the list it replaces the whole value, so that the failed references
        // before it do not stay behind.
        if (j > 0) param->SetValue(value);
        resolved = true;
      }
    }
    // The last chance goes to the caller's handler, which may set the value itself and reports
    // whether it did.
    if (!resolved && Sources.Unresolved) resolved = Sources.Unresolved(param);
    // What is still unresolved is removed, so that a raw reference is not taken for a real value.
    // The qualified call picks the collection's deletion by index, as the list also has one by
    // name, which PrepareWithdrawParams uses.
    if (!resolved) Params->rtl::TCollection::Delete(i);
  }
}

void SplitBrokerRef(table::TVyxParams* Params, const QString& RefParam, const QString& CodeParam) {
  table::TVyxParam* ref = Params ? Params->Find(RefParam) : nullptr;
  // Without the reference parameter nothing is written, and the code parameter keeps its state.
  if (!ref) return;
  QString text = rtl::VarToStr(ref->Value());
  QString code = rtl::VarToStr(Params->Get(CodeParam));
  // One of two leading slashes is dropped. "//X" becomes "/X", whose slash stands at position 0,
  // so the code part is empty and the reference is "X".
  if (text.startsWith(QLatin1String("//"))) text.remove(0, 1);
  const int slash = text.indexOf(u'/');
  if (slash < 0) {
    text = text.left(20);
  } else {
    // "AB12/ref7" gives the code "AB12" and the reference "ref7". Only the first slash divides, so
    // "A/B/C" gives "A" and "B/C". A code that is already set wins, and the part before the slash
    // is then dropped. The code is cut to 12 characters and the reference to 20.
    if (code.isEmpty()) code = text.left(slash).left(12);
    text = text.mid(slash + 1).left(20);
  }
  ref->SetValue(text);
  Params->Put(CodeParam, code);
}

// The reverse of SplitBrokerRef: "AB12" and "ref7" give "AB12/ref7". The slash stays when only the
// code is empty, so "/X" splits back into no code and "X"; when both parts are empty the text is
// empty too. A size of 12 pads the example with three spaces, a smaller size cuts it, and a
// negative size leaves the length alone.
QString JoinBrokerRef(const QString& ClientCode, const QString& BrokerRef, int Size) {
  QString text = ClientCode + u'/' + BrokerRef;
  if (text == QLatin1String("/")) text.clear();
  if (Size >= 0) text = text.left(Size).leftJustified(Size, u' ');
  return text;
}

void PrepareWithdrawParams(table::TVyxParams* Params, const QString& ParamName, bool Administrator,
                           uint32_t UserType) {
  // Administrators and users with one of the listed type bits keep the parameter; for all others
  // it is removed before the transaction is prepared.
  if (!Params || Administrator || (UserType & kTraderWithdrawUserTypes) != 0) return;
  Params->Delete(ParamName);
}

// Finds a whole item in a list divided by semicolons and returns its place counted from 1, with 0
// for not found. Only the list is put in upper case, so the item must already come that way.
// Callers cut the original text at this place, which works because upper-casing leaves the length
// as it was.
int FindListItem(const QString& Item, const QString& Text) {
  if (Item.isEmpty()) return 0;
  const QString upper = rtl::AsciiUpperCase(Text);
  // A hit counts only between list ends or semicolons. For "AB" in "CAB;ab" the hit at index 1
  // follows a C and is passed over; the one at index 4 follows a semicolon and ends the text, so
  // the result is 5.
  for (qsizetype at = upper.indexOf(Item); at >= 0; at = upper.indexOf(Item, at + 1)) {
    const qsizetype end = at + Item.size();
    if ((at == 0 || upper.at(at - 1) == u';') && (end == upper.size() || upper.at(end) == u';'))
      return static_cast<int>(at) + 1;
  }
  return 0;
}

QString ReplaceListItem(const QString& Text, const QString& Old, const QString& New) {
  // A list that already holds the new item stays as it is, so a repeated replacement does not add
  // it twice. The test is skipped when the new item is shorter than the old one: "A;AB" with AB
  // replaced by A becomes "A;A".
  if (New.size() >= Old.size() && FindListItem(New, Text) > 0) return Text;
  const int place = FindListItem(Old, Text);
  if (place == 0) return Text;
  // The place counts from 1, hence the subtraction. In "F1;F2;F3" the item F2 has place 4: the
  // first three characters, then the new F9, then the text from index 5 give "F1;F9;F3". Only the
  // first occurrence is replaced.
  return Text.left(place - 1) + New + Text.mid(place - 1 + Old.size());
}

QString FixTrailingSlashQuote(const QString& Text) {
  // Only a longer text that ends in a slash and a quote is changed: "abc/'" becomes "abc.'". The
  // two characters alone are left as they are.
  if (Text.size() <= 2 || !Text.endsWith(QLatin1String("/'"))) return Text;
  QString fixed = Text;
  fixed[fixed.size() - 2] = u'.';
  return fixed;
}

// ---- The window's services ----

table::TVyxMarketType TfmBaseMain::CurrentMarket() const {
  TRKBoard* board = fMDIManager ? fMDIManager->ActiveBoard() : nullptr;
  // Without an active board the answer is mktAnything, which MarketIdOf turns into an empty
  // suffix.
  return board ? board->Market() : table::mktAnything;
}

table::IVyxChart* TfmBaseMain::ActiveChart() {
  windows::TfrBaseChild* child = fMDIManager ? fMDIManager->ActiveChild() : nullptr;
  // The active child is asked for the interface at run time; a window that is not a chart gives
  // null, so callers must test the result.
  return child ? dynamic_cast<table::IVyxChart*>(child) : nullptr;
}

table::IVyxContext* TfmBaseMain::ActiveContext() {
  windows::TfrBaseChild* child = fMDIManager ? fMDIManager->ActiveChild() : nullptr;
  return child ? dynamic_cast<table::IVyxContext*>(child) : nullptr;
}

uint32_t TfmBaseMain::AvailableOrderMethods(table::TVyxMarketType Market) {
  marketdata::TZarelIface* iface = fIvraManager ? fIvraManager->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  // Zero means that no methods are available, and it is also the answer while there is no market
  // interface.
  return math ? math->GetAvailableOrderMethods(Market) : 0;
}

namespace {

// A template so that one set of null checks serves all four kinds of source, each going to its own
// overload of GetBoardOrderMethods. One common bit is enough: asking for 6 on a board that offers
// 4 gives true, and asking for 0 is always false.
template <class Source>
bool BoardMethodsShare(connection::TIvraManager* Facade, Source* From, uint32_t Methods) {
  marketdata::TZarelIface* iface = Facade ? Facade->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  return math && From && (math->GetBoardOrderMethods(From, 0) & Methods) != 0;
}

}  // namespace

bool TfmBaseMain::HasAnyOrderMethod(table::IVyxBrowser* Browser, uint32_t Methods) {
  return BoardMethodsShare(fIvraManager.get(), Browser, Methods);
}
bool TfmBaseMain::HasAnyOrderMethod(table::IVyxDisplay* Display, uint32_t Methods) {
  return BoardMethodsShare(fIvraManager.get(), Display, Methods);
}
bool TfmBaseMain::HasAnyOrderMethod(table::TVyxParams* Params, uint32_t Methods) {
  return BoardMethodsShare(fIvraManager.get(), Params, Methods);
}
bool TfmBaseMain::HasAnyOrderMethod(table::TVyxRecord* Row, uint32_t Methods) {
  return BoardMethodsShare(fIvraManager.get(), Row, Methods);
}

// Gathered anew for each call, so no table pointer is kept from an earlier session. Tables the
// market interface does not have are left unset, and the search functions skip them.
TSecuritySearchTables TfmBaseMain::SecuritySearchTables() const {
  TSecuritySearchTables tables;
  marketdata::TZarelIface* iface = fIvraManager ? fIvraManager->Market() : nullptr;
  if (iface) {
    if (iface->SecTable()) tables.Securities = iface->SecTable()->VyxTable();
    if (iface->IndexesTable()) tables.Indexes = iface->IndexesTable()->VyxTable();
    if (iface->InstrTable()) tables.Instruments = iface->InstrTable()->VyxTable();
  }
  tables.SearchResults = fSearchTable;
  tables.Location = fLocationColumn;
  return tables;
}

table::TVyxRecord* TfmBaseMain::FindSecurity(const QString& SecBoard, const QString& SecCode,
                                             TFindSecurityOptions Options) {
  return FindSecurityIn(SecuritySearchTables(), SecBoard, SecCode, Options);
}
table::TVyxRecord* TfmBaseMain::FindSecurity(table::TVyxRecord* Row, TFindSecurityOptions Options) {
  return FindSecurityIn(SecuritySearchTables(), Row, Options);
}
table::TVyxRecord* TfmBaseMain::FindSecurity(table::TVyxParams* Params, TFindSecurityOptions Options) {
  return FindSecurityIn(SecuritySearchTables(), static_cast<const table::TVyxParams*>(Params), Options);
}
table::TVyxRecord* TfmBaseMain::FindSecurity(table::IVyxBrowser* Browser, TFindSecurityOptions Options) {
  return FindSecurityIn(SecuritySearchTables(), Browser, Options);
}
table::TVyxRecord* TfmBaseMain::FindSecurity(table::IVyxDisplay* Display, TFindSecurityOptions Options) {
  return FindSecurityIn(SecuritySearchTables(), Display, Options);
}

char16_t TfmBaseMain::GetInstrumentType(table::IVyxDisplay* Display) {
  if (!Display) return u'?';
  const TSecuritySearchTables tables = SecuritySearchTables();
  QAction* secs = MainAction(QStringLiteral("Secs"));
  auto* browser = dynamic_cast<table::IVyxBrowser*>(Display);
  // In the securities list the sole current row is itself the security, so its type is read
  // without a search. With several rows selected the general search below takes over.
  if (browser && secs && ContextCode(Display) == secs->objectName())
    if (table::TVyxRecord* row = SoleCurrentRow(browser)) return InstrumentTypeOf(tables, row);
  // With no options given only the securities table is searched, so something known just as an
  // index or a search result comes out as a question mark.
  return InstrumentTypeOf(tables, FindSecurityIn(tables, Display, {}));
}

char16_t TfmBaseMain::GetInstrumentType(table::TVyxParams* Params) {
  const TSecuritySearchTables tables = SecuritySearchTables();
  return InstrumentTypeOf(tables, FindSecurityIn(tables, static_cast<const table::TVyxParams*>(Params), {}));
}

char16_t TfmBaseMain::GetInstrumentType(table::TVyxRecord* Row) {
  const TSecuritySearchTables tables = SecuritySearchTables();
  return InstrumentTypeOf(tables, FindSecurityIn(tables, Row, {}));
}

TSecuritiesSources TfmBaseMain::SecuritiesSource(table::IVyxDisplay* Display) {
  QAction* found = MainAction(QStringLiteral("FoundSecurities"));
  // The action's object name is compared with the display's context code. When the action is
  // missing, the empty name makes SecuritiesSourceOf treat the display as an ordinary list.
  return SecuritiesSourceOf(Display, found ? found->objectName() : QString());
}

table::TVyxParam* TfmBaseMain::ResolveOztMarket(table::IVyxContext* Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  return params ? params->Find(QStringLiteral("MARKET")) : nullptr;
}

// ---- Transactions ----

void TfmBaseMain::ReportJobErrorDone(QObject*, connection::TZarelJob* Job) { ReportJobError(Job); }

void TfmBaseMain::ExecuteNoUI(const QString& AName, const table::TVyxParams* AParams,
                              const connection::TZarelJobDoneEvent& AOnDone, int64_t AUserRef) {
  VYX_ASSERT(fIvraManager, "transactions need the facade");
  // A caller's handler replaces the default one, so such a caller has to deal with a failed job
  // itself. Without a handler errors go to ReportJobErrorDone, and the job also gets the
  // mjfEmergentRefresh flag.
  if (AOnDone)
    fIvraManager->Execute(AName, AParams, AOnDone, AUserRef, {}, fIvraManager->Principal());
  else
    fIvraManager->Execute(AName, AParams, rtl::MakeDelegate(this, &TfmBaseMain::ReportJobErrorDone), AUserRef,
                          {connection::mjfEmergentRefresh}, fIvraManager->Principal());
}

int TfmBaseMain::ExecuteTransactionDialog(const transactions::TTransactionDialogClass* DialogClass,
                                          table::TVyxParams* Params, transactions::TDialogMode Mode,
                                          const QString& ConfirmMessage) {
  // A null class means that no board suited the request. The user is told so, and the caller sees
  // the same result as for a cancelled dialog.
  if (!DialogClass) {
    transactions::TfrmTransElemSec::NoSuitableBoardsError();
    return forms::mrCancel;
  }
  transactions::TdlgBaseHB* dialog =
      transactions::CreateHBDialog(DialogClass->ClassName(), this, fIvraManager.get(), fMainStore.get(),
                                   fValueSets.get(), Mode, CurrentMarket());
  // The confirmation text and the parameters must be in place before ShowModal, which returns only
  // once the user has closed the dialog.
  if (!ConfirmMessage.isEmpty()) dialog->SetConfirmMessage(ConfirmMessage);
  dialog->RestoreParams(Params);
  return dialog->ShowModal();
}

void TfmBaseMain::SendBCMessage(table::TVyxParams* Params) {
  transactions::TdlgBaseHB* dialog =
      transactions::CreateHBDialog(SendMessageClass, this, fIvraManager.get(), fMainStore.get(), fValueSets.get(),
                                   transactions::dmEnter, CurrentMarket());
  // Without parameters the dialog opens as it was created, and there is nothing to restore.
  if (Params) dialog->RestoreParams(Params);
  dialog->ShowModal();
}

const transactions::TTransactionDialogClass* TfmBaseMain::ResolveDialogClass(const QString& Name) {
  // When more than one market is supported, a class named with the market's suffix goes first,
  // such as the plain name followed by GKO on a GKO board. If there is none, the plain name is
  // used.
  if (marketdata::SupportedMarketCount() > 1)
    if (const transactions::TTransactionDialogClass* specific =
            transactions::FindTransactionDialogClass(Name + MarketIdOf(CurrentMarket())))
      return specific;
  // This lookup yields a reference, so the result is never null; CheckActionPresence catches the
  // exception for a class that is not there.
  return &transactions::GetTransactionDialogClass(Name);
}

void TfmBaseMain::ContextJobDone(QObject* Sender, connection::TZarelJob* Job) {
  // The user reference is the key under which ExecuteTransactionContext stored the handler. A null
  // job or an unknown key is ignored.
  const auto handler = Job ? fContextJobHandlers.find(Job->UserRef()) : fContextJobHandlers.end();
  if (handler == fContextJobHandlers.end()) return;
  // The handler is moved out and its entry erased before it is called. It may start another
  // transaction, which adds to the same map, and this order also makes each handler run at most
  // once.
  const table::TExecuteDoneEvent done = std::move(handler->second);
  fContextJobHandlers.erase(handler);
  if (done) done(Sender, Job);
}

void TfmBaseMain::ExecuteTransactionContext(table::IVyxExecuteContext* Context) {
  if (!Context) return;
  const table::TVyxExecuteOptions options = Context->GetOptions();
  table::TVyxParams* params = Context->GetParams();
  if (options.Contains(table::eoDialog)) {
    const transactions::TTransactionDialogClass* dialogClass = ResolveDialogClass(Context->GetTransaction());
    // A store supplied by the context goes before the window's main store.
    table::TVyxStore* store = Context->GetStore() ? Context->GetStore() : fMainStore.get();
    transactions::TdlgBaseTransaction* dialog = nullptr;
    // The kind of class decides how the dialog is made, as this family also needs the facade, the
    // value sets and the market. The plain class is compared by its exact type, so an unknown
    // subclass ends in the exception and is not created as if it were a plain one.
    if (dynamic_cast<const transactions::THBDialogClass*>(dialogClass))
      dialog = transactions::CreateHBDialog(dialogClass->ClassName(), this, fIvraManager.get(), store,
                                            fValueSets.get(), transactions::dmEnter, CurrentMarket());
    else if (typeid(*dialogClass) == typeid(transactions::TTransactionDialogClass))
      dialog = dialogClass->Create(this, store, transactions::dmEnter);
    else
      throw rtl::Exception(rtl::Format(ConstsText("DialogClassNotSupported",
                                                  "Transaction dialog class is not supported (%s)"),
                                       dialogClass->ClassName()));
    if (!Context->GetConfirmation().isEmpty()) dialog->SetConfirmMessage(Context->GetConfirmation());
    dialog->RestoreParams(params);
    dialog->ShowModal();
    // The dialog path ends here. The confirmation text went to the dialog, and the context's
    // completion handler is read only on the path without a dialog.
    return;
  }
  // Without a confirmation text nothing is asked, even when the options call for a forced or
  // double confirmation.
  if (!Context->GetConfirmation().isEmpty()) {
    const QString prompt = SubstituteParamsInText(Context->GetConfirmation(), params);
    transactions::TConfirmFlags flags;
    if (options.Contains(table::eoForceConfirm)) flags.Include(transactions::cfForce);
    // Hiding the parameters affects only what the prompt lists. They are still put into the
    // prompt's placeholders and sent with the transaction.
    const table::TVyxParams* shown = options.Contains(table::eoHideParams) ? nullptr : params;
    const int asks = options.Contains(table::eoDoubleConfirm) ? 2 : 1;
    // With eoDoubleConfirm the same question comes twice. The first refusal leaves the method with
    // nothing sent and without calling the completion handler.
    for (int i = 0; i < asks; ++i)
      if (!transactions::ConfirmTransactionOk(this, prompt, Context->GetTransaction(), shown, flags)) return;
  }
  const table::TExecuteDoneEvent done = Context->GetOnExecuted();
  if (!done) {
    ExecuteNoUI(Context->GetTransaction(), params);
    return;
  }
  // The running number tells apart transactions that are pending at the same time. The handler is
  // stored before the job is sent, so that it can be found however early the job completes.
  const int64_t ref = ++fLastContextJob;
  fContextJobHandlers.emplace(ref, done);
  ExecuteNoUI(Context->GetTransaction(), params, rtl::MakeDelegate(this, &TfmBaseMain::ContextJobDone), ref);
}

// ---- Context parameters ----

void TfmBaseMain::MergeContext(table::IVyxContext* Context) {
  if (!Context || !fGlobalParams) return;
  table::TVyxMarketType market = Context->GetMarket();
  // A context without a definite market takes that of the active board, which may itself be
  // mktAnything; MARKETID is then empty.
  if (market == table::mktAnything || market == table::mktNone) market = CurrentMarket();
  // Must come before the defaults are resolved, because a parameter may refer to it: on a GKO
  // board "%%MARKETID" becomes "GKO". The global list is shared, so the value stays there until
  // the next merge overwrites it.
  fGlobalParams->Put(QStringLiteral("MARKETID"), MarketIdOf(market));
  ResolveParamDefaults(Context->GetParams(), fGlobalParams.get());
}

void TfmBaseMain::ResolveParamDefaults(table::TVyxParams* Params, table::TVyxParams* Source) {
  TParamDefaultSources sources;
  sources.Globals = Source;
  sources.FirmFilter = fFirmFilter;
  // While the desktop is loading, references to the firm filter that cannot be resolved yet are
  // kept and not removed.
  sources.DesktopLoading = fMDIManager && fMDIManager->Status() == mdiLoading;
  // Turns the flag that ResolveParamDefault sets into a return value. Since the flag starts as
  // false, a handler that does nothing leads to the parameter's removal.
  sources.Unresolved = [this](table::TVyxParam* Param) {
    bool resolved = false;
    ResolveParamDefault(Param, resolved);
    return resolved;
  };
  ResolveParamDefaultsFrom(Params, sources);
}

// ---- Presence of actions ----

void TfmBaseMain::CheckActionPresence(controls::TVyxContextAction* Action, bool Enable) {
  if (!Action) return;
  bool accessible = true;
  // The caller's wish can only take an action away. With Enable set, a browse action still needs
  // its table and an execute action its transaction, while other kinds of action are simply
  // accessible.
  if (!Enable) {
    accessible = false;
  } else if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(Action)) {
    accessible = fMainStore && fMainStore->Tables()->FindTable(browse->Table()) != nullptr;
  } else if (auto* execute = qobject_cast<controls::TVyxExecuteAction*>(Action)) {
    QString transaction;
    if (execute->Options().Contains(table::eoDialog)) {
      try {
        // The class tells the transaction it sends; a class that is not
        // there (a module not loaded) leaves the name empty.
        // The class names its transaction as it does for a packet's rows.
        table::TVyxParams none;
        ResolveDialogClass(execute->Transaction())->BeforeExecuteEx(transaction, &none, transactions::dmEnter);
      } catch (const rtl::Exception&) {
        transaction.clear();
      }
    } else {
      transaction = execute->Transaction();
    }
    marketdata::TZarelIface* iface = fIvraManager ? fIvraManager->Market() : nullptr;
    // An empty name leaves the action accessible, as there is no transaction to check. A name that
    // is known must be among the market's transactions, and without a market interface it counts
    // as absent.
    accessible = transaction.isEmpty() || (iface && iface->Transactions()->FindMessage(transaction));
  }
  foundation::AccessManager().UpdateAccessible(Action, accessible);
}

void TfmBaseMain::CheckActionPresence(controls::TVyxBrowseAction* Action, const QStringList& Columns) {
  if (!Action) return;
  table::TVyxTable* table = fMainStore ? fMainStore->Tables()->FindTable(Action->Table()) : nullptr;
  // A missing table settles the answer at once and also keeps the loop below from touching a null
  // table. After that one missing column is enough to make the action inaccessible.
  bool accessible = table != nullptr;
  for (const QString& column : Columns)
    if (accessible && !table->Columns()->Find(column)) accessible = false;
  foundation::AccessManager().UpdateAccessible(Action, accessible);
}

// ---- Host actions ----

bool TfmBaseMain::ExecuteHostAction(const QString& Command, table::TVyxParams* Params) {
  if (!fBrdMgr) return false;
  foundation::TExecuteActionBroadcast broadcast(Command, Params, nullptr);
  // The receivers answer by setting Handled in the broadcast object, which lives on this stack
  // frame, so the result is read as soon as the call returns. If none of them knows the command,
  // the answer is false.
  fBrdMgr->Broadcast(&broadcast, false);
  return broadcast.Handled;
}

bool TfmBaseMain::ExecuteHostAction(const QString& Command, table::TVyxRecord* Row) {
  if (!fBrdMgr) return false;
  foundation::TExecuteActionBroadcast broadcast(Command, nullptr, Row);
  fBrdMgr->Broadcast(&broadcast, false);
  return broadcast.Handled;
}

bool TfmBaseMain::HostActionEnabled(const QString& Command) {
  if (!fBrdMgr) return false;
  // Only asks whether the command could run; here Handled means enabled, not executed.
  foundation::TActionEnabledBroadcast broadcast(Command);
  fBrdMgr->Broadcast(&broadcast, false);
  return broadcast.Handled;
}

QAction* TfmBaseMain::FindAction(QObject* Owner, const QString& Name) {
  return fBrdMgr ? fBrdMgr->FindAction(Owner, Name) : nullptr;
}

// ---- Signals bound to actions ----

void TfmBaseMain::SetupSignal(controls::TVyxBrowseAction* Action, foundation::TSignalItemSettings* SignalSettings,
                              table::TVyxParams* Params, const marketdata::TUpdateEvent& OnUpdate,
                              bool AllowResignal, int Position, foundation::TSignalSeparator Separator) {
  if (!Action || !SignalSettings || !fSignalManager) return;
  // The outcome of the access check is written into the caller's settings, so they change even
  // when the signal is then removed.
  SignalSettings->Visible = ActionAccessible(Action);
  // Removing the event here lets the same method be called again after a change of rights or
  // settings, to switch a signal off as well as on.
  if (!SignalSettings->Visible || !SignalSettings->Enabled) {
    fSignalManager->DeleteEvent(Action);
    return;
  }
  // AppendEvent stands first in the condition so that the signal is registered even when replaying
  // is not allowed.
  if (fSignalManager->AppendEvent(Action, foundation::csBothActiveTotal, SignalSettings, Position, Separator, true) &&
      AllowResignal) {
    ReplaySignalRows(fMainStore.get(), Action->Table(), Params, OnUpdate);
  }
}

void TfmBaseMain::ReplaySignalRows(table::TVyxStore* Store, const QString& Table, table::TVyxParams* Params,
                                   const marketdata::TUpdateEvent& OnUpdate) {
  // Without a handler there is nobody to tell, so the rows are not even gone through.
  if (!OnUpdate || !Store || !fIvraManager) return;
  marketdata::TZarelMessage* message = fIvraManager->FindTable(Table);
  table::TVyxTable* rows = Store->Tables()->FindTable(Table);
  if (!message || !rows) return;
  // The parameters that name a column of the table decide which rows count.
  std::vector<std::pair<table::TVyxParam*, table::TVyxColumn*>> tests;
  // Disabled parameters and those that name no column do not filter. With a null list there are no
  // tests, and every row is accepted.
  for (int i = 0; Params && i < Params->Count(); ++i) {
    table::TVyxParam* param = Params->GetItem(i);
    if (table::TVyxColumn* column = param->Enabled() ? rows->Columns()->Find(param->Name()) : nullptr)
      tests.emplace_back(param, column);
  }
  // Collected first: a handler may change the rows it is told of.
  std::vector<table::TVyxRecord*> replayed;
  for (int i = 0; i < rows->Records()->Count(); ++i) {
    table::TVyxRecord* row = rows->Records()->GetRecord(i);
    bool accepted = true;
    // A row has to match all the tests, not just one of them.
    for (auto& [param, column] : tests)
      if (accepted && !param->Match(row->GetDataC(column))) accepted = false;
    if (accepted) replayed.push_back(row);
  }
  // The handler is told of each row as an insertion from the cache, so it can treat rows that were
  // already loaded like newly arrived ones.
  for (table::TVyxRecord* row : replayed) OnUpdate(message, row, marketdata::urInsert, marketdata::umCache, 0);
}

// ---- Traders, broker references, firms ----

void TfmBaseMain::PrepareTraderWithdrawParams(table::TVyxParams* Params, const QString& ParamName) {
  PrepareWithdrawParams(Params, ParamName, IsAdministrator(), foundation::AccessManager().UserType());
}

namespace {

// Client codes travel inside broker references only on markets that have
// them, when the user writes them with a slash.
bool BrokerRefsCarryClientCodes(connection::TIvraManager* Facade) {
  marketdata::TZarelIface* iface = Facade ? Facade->Market() : nullptr;
  foundation::THBProfile* profile = detail::HBProfile();
  // Needs the market's option and the user's setting together. A true answer also proves that the
  // facade is not null, which FormatParamValue relies on.
  return iface && iface->Options().Contains(marketdata::mmoClientCode) && profile && profile->SlashInBrokerRef;
}

}  // namespace

// Splits both the own reference and the counterparty's. A transaction that has only one of them is
// fine, as SplitBrokerRef does nothing when its reference is missing.
void TfmBaseMain::SetupClientCodeParams(table::TVyxParams* Params) {
  if (!Params || !BrokerRefsCarryClientCodes(fIvraManager.get())) return;
  SplitBrokerRef(Params, QStringLiteral("BROKERREF"), QStringLiteral("CLIENTCODE"));
  SplitBrokerRef(Params, QStringLiteral("CPBROKERREF"), QStringLiteral("CPCLIENTCODE"));
}

bool TfmBaseMain::FormatParamValue(const QString& TransName, const table::TVyxParams* Params, const QString& Name,
                                   QString& Text) {
  const bool brokerRef = Name.compare(QLatin1String("BROKERREF"), Qt::CaseInsensitive) == 0;
  const bool cpBrokerRef = Name.compare(QLatin1String("CPBROKERREF"), Qt::CaseInsensitive) == 0;
  // False leaves the text untouched, which tells the caller to format the value in its own way.
  // Only the two broker references are handled here, whatever the letter case of their names.
  if (!Params || (!brokerRef && !cpBrokerRef) || !BrokerRefsCarryClientCodes(fIvraManager.get())) return false;
  const QString code = rtl::VarToStr(Params->Get(QLatin1String(brokerRef ? "CLIENTCODE" : "CPCLIENTCODE")));
  marketdata::TZarelMessage* transaction = fIvraManager->FindTransaction(TransName);
  marketdata::TZarelField* field = transaction ? transaction->Input()->FindField(Name) : nullptr;
  // The field's size sets the padding and the cut. When the transaction or the field is unknown,
  // -1 keeps the joined text at its natural length.
  Text = JoinBrokerRef(code, rtl::VarToStr(Params->Get(Name)), field ? field->Size() : -1);
  return true;
}

bool TfmBaseMain::IsCounterpartyFirmRow(table::IVyxBrowser* Browser) {
  const QString code = ContextCode(Browser);
  // Applies only in the two firm lists, where the row itself is the firm. A null browser gives an
  // empty code and ends here as well.
  if (code.isEmpty() || (code != QLatin1String("Firms") && code != QLatin1String("RiskFirms"))) return false;
  return HasFirmTypeBit(SoleCurrentRow(Browser));
}

bool TfmBaseMain::IsCounterpartyFirmSelected(table::IVyxBrowser* Browser) {
  const QString code = ContextCode(Browser);
  // The counterpart of IsCounterpartyFirmRow: in the firm lists the row decides, so here they
  // answer false. Everywhere else the firm of the enabled filter is tested, and a null browser
  // counts as such a place.
  if (code == QLatin1String("Firms") || code == QLatin1String("RiskFirms")) return false;
  if (!fFirmFilter || !fFirmFilter->Enabled()) return false;
  return HasFirmTypeBit(FirmFilterRow());
}

table::TVyxRecord* TfmBaseMain::FirmFilterRow() const {
  table::TVyxTable* firms = fMainStore ? fMainStore->Tables()->FindTable(QStringLiteral("FIRMS")) : nullptr;
  const QString firm = fFirmFilter ? rtl::VarToStr(fFirmFilter->Value()) : QString();
  // An empty filter means no particular firm, so no key is looked up. Whether the filter is
  // enabled is not tested here; IsCounterpartyFirmSelected does that itself.
  if (!firms || firm.isEmpty()) return nullptr;
  return firms->Records()->Find({firm});
}

// ---- Language, readiness, images ----

bool TfmBaseMain::PromptLanguageRestart() {
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
  if (!settings) return false;
  const QString wanted = settings->Globals()->Language();
  // The translator has the language in use and the settings have the chosen one; a prompt is
  // needed only when they differ.
  if (foundation::Translator().Language() == wanted) return false;
  const QString title = rtl::Format(ConstsText("LangChangeRestart", "Restart \"%s\""), settings->ApplicationTitle());
  const QString hint = ConstsText("LangChangeHint",
                                  "You have changed application interface language. To apply new settings the "
                                  "application should be restarted.");
  forms::TaskDialogEx(title, hint, {forms::mrClose}, {}, nullptr, nullptr, QString(), QString(), forms::mtInformation,
                      nullptr, 0, forms::mrClose, nullptr);
  // True means that the user has been told. The method only informs, and nothing is restarted
  // here.
  return true;
}

bool TfmBaseMain::IsSessionReady() const {
  connection::TZynClient* principal = fIvraManager ? fIvraManager->Principal() : nullptr;
  // A connection alone is not enough: until the window has finished its own initialization the
  // session does not count as ready.
  return principal && principal->State() == marketdata::mcsConnected && fInitState == isInitialized;
}

void TfmBaseMain::ApplyRoleCustomization() {
  // The role's own changes follow only when the customizer reports true.
  if (TUICustomizer::Customize(this, fMainStore.get(), fIvraManager ? fIvraManager->Market() : nullptr))
    CustomizeForRole();
}

void TfmBaseMain::SetMainCaption(const QString& Text) {
  setWindowTitle(Text);
  // Qt can show the application display name in the titles of other windows, so it is kept equal
  // to the main title.
  QApplication::setApplicationDisplayName(Text);
}

void TfmBaseMain::LeaveOfflineMode() {
  if (!fOfflineMode) return;
  // Cleared before the closing work, so that code running within it no longer sees offline mode
  // and a repeated call returns at once. The wish to be offline is dropped only after that work is
  // done.
  fOfflineMode = false;
  SessionClosedWork(true);
  fWantOffline = false;
}

void TfmBaseMain::ShowAutoLogonDialog() {
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
  if (settings && settings->Globals()->AutoLogon()) PostAutoLogon();
}

void TfmBaseMain::SetFullScreenMode(bool Value) {
  // Setting the mode it already has must not disturb the focus.
  if (Value == fFullScreenMode) return;
  fFullScreenMode = Value;
  // The focus goes back to the control that had it before the tool bars moved.
  if (QWidget* focused = focusWidget()) focused->setFocus();
}

void TfmBaseMain::NotifySettingsObserver(QObject* Window) {
  // A window that does not implement the interface, or a null one, is passed over silently.
  if (auto* observer = dynamic_cast<foundation::ISettingsObserver*>(Window)) observer->SettingsChanged();
}

QObject* TfmBaseMain::FindMainFormByName(const QString& Name) {
  // Once the window is being destroyed its name no longer finds it, so callers do not get hold of
  // a half-dismantled object.
  return !fDestroying && Name.compare(QLatin1String("fmBaseMain"), Qt::CaseInsensitive) == 0 ? this : nullptr;
}

void TfmBaseMain::LoadSecurityMarks(const rtl::XmlNode& Node) {
  // The list is made on the first load and reused later. Until then SaveSecurityMarks has nothing
  // to write and leaves the node alone.
  if (!fSecurityConfig) fSecurityConfig = std::make_unique<marketdata::TSecurityPropertyList>();
  fSecurityConfig->Load(Node);
}

void TfmBaseMain::SaveSecurityMarks(const rtl::XmlNode& Node) {
  if (!fSecurityConfig) return;
  table::TVyxTable* secs =
      fMainStore ? fMainStore->Tables()->FindTable(ActionTable("Secs", "SECURITIES")) : nullptr;
  // Without the marks column (no session) the list is written as it stands.
  if (secs && !secs->Columns()->Find(QStringLiteral("SYS_CHECKMARK"))) secs = nullptr;
  fSecurityConfig->Save(Node, secs);
}

namespace {

// The securities list of Row's board, made when absent; and the row's code.
marketdata::TValueList* SecuritiesListOf(marketdata::TValueSets* Sets, table::TVyxRecord* Row, QString& Code) {
  marketdata::TValueSet* secs = Sets ? Sets->GetSet(marketdata::vstSecs) : nullptr;
  table::TVyxTable* owner = Row ? Row->Table() : nullptr;
  // The row must carry both key columns and the set must exist. On this early return the code
  // stays empty and no list is made.
  if (!secs || !ColumnOf(owner, kSecBoard) || !ColumnOf(owner, kSecCode)) return nullptr;
  const QString board = table::AsString(Row, kSecBoard);
  Code = table::AsString(Row, kSecCode);
  marketdata::TValueList* list = secs->GetList(board);
  if (list) return list;
  list = secs->EnsureList(board);
  // A new list lists what it hides: the board's other securities stay shown.
  list->SetExcludeMode(true);
  return list;
}

}  // namespace

void TfmBaseMain::ExcludeSecurity(table::TVyxRecord* Row) {
  QString code;
  // The code is filled in by the call inside the condition, so it may be used only when a list
  // came back.
  if (marketdata::TValueList* list = SecuritiesListOf(fValueSets.get(), Row, code)) list->Exclude(code);
}

void TfmBaseMain::IncludeSecurity(table::TVyxRecord* Row) {
  QString code;
  // A board without a list gets one here too, in exclude mode, just as when a security is
  // excluded.
  if (marketdata::TValueList* list = SecuritiesListOf(fValueSets.get(), Row, code)) list->Include(code);
}

void TfmBaseMain::PaintConnectionIndicator(connection::TZynClient* Client, QWidget* Panel, QLabel* Caption) {
  ColourConnectionPanel(Client, Panel, Caption);
}

foundation::TZarelColors* TfmBaseMain::GetEntryColors(char16_t Kind) {
  // The order of the scheme's styles matters: the first is for B and the second for S. Any other
  // letter gives null, as does a scheme with too few styles or with a different kind of item at
  // that place.
  const int item = Kind == u'B' ? 0 : Kind == u'S' ? 1 : -1;
  if (item < 0 || !fEntryScheme) return nullptr;
  foundation::TZarelColorsCollection* items = fEntryScheme->Styles()->Items();
  return item < items->Count() ? dynamic_cast<foundation::TZarelColors*>(items->GetItem(item)) : nullptr;
}

const foundation::TRenderImageList* TfmBaseMain::RenderImages() const {
  // The images are made on the first request and then kept, so the returned pointer stays valid
  // for as long as the window holds them.
  if (!fRenderImages) fRenderImages = std::make_unique<foundation::TmdlBaseMainFormImages>();
  return &fRenderImages->RenderImages();
}

}  // namespace shell
