/*
 * Links the deposit windows to the auxiliary store: a submenu filled on demand, a caption built
 * from the deposit's stored row, and an order book whose combo box switches between withdrawal
 * terms. In the order book, binding a security builds or reuses a view of suitable boards and
 * selects the context's board; picking another term reopens the book with a changed SECBOARD, the
 * rest of the context being kept. The window owns that view and its filter, and the combo box only
 * borrows the view, so it must let go before the view is freed.
 */
#include "quotes/deposit_views.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>

#include "controls/edit/lookup_combo.h"
#include "quotes/deposit_storage.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "table_actions/context.h"
#include "windows/browse_menus.h"
#include "windows/browse_texts.h"

namespace quotes {

using rtl::Variant;
using table::TVyxRecord;

namespace {

// The text of a column of Row as the column shows it; empty without either.
QString Shown(TVyxRecord* Row, const char* Name) {
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
  return column ? column->FormatValue(Row->GetDataC(column), Row) : QString();
}

}  // namespace

// ---- TfrDepositsBrowse ----

std::function<void(TVyxRecord*, QMenu*)> TfrDepositsBrowse::UpdateBoardsMenu;

TfrDepositsBrowse::TfrDepositsBrowse(QWidget* aOwner) : TfrBaseBrowse(aOwner) {
  miDepOrderbookMenu = new QMenu(QStringLiteral("Deposit Withdrawal Orderbook"), ContentMenu());  // owned by the menu
  miDepOrderbookMenu->setObjectName(QStringLiteral("miDepOrderbookMenu"));
  // With no separator the null action makes insertMenu append the submenu at the end.
  QAction* before = Menus() ? Menus()->BrowseSeparator : nullptr;
  ContentMenu()->insertMenu(before, miDepOrderbookMenu);
  // Filling at aboutToShow, not here, makes the entries follow the row that is current when the
  // submenu opens.
  connect(miDepOrderbookMenu, &QMenu::aboutToShow, this, [this] { miDepOrderbookMenuPopup(); });
}

void TfrDepositsBrowse::miDepOrderbookMenuPopup() {
  if (UpdateBoardsMenu) UpdateBoardsMenu(GetCurrent(), miDepOrderbookMenu);
}

// ---- TfrDepositDetlBrowse ----

QString TfrDepositDetlBrowse::ActionCaption() {
  // The caption grows in stages, and each missing piece (context, whole deposit number, storage,
  // deposit row) returns what has been built so far.
  QString caption = TfrDepositsBrowse::ActionCaption();
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (!params) return caption;
  bool whole = false;
  const qlonglong deposit = params->Get(QStringLiteral("DEPOSITNO")).ToString().toLongLong(&whole);
  if (!whole || deposit < 0) return caption;
  // The default locale formats the number, so digit grouping may appear in it.
  caption += QStringLiteral(" #") + QLocale().toString(deposit);
  TDepositStorage* storage = TDepositStorage::Instance();
  TVyxRecord* row = storage && storage->Deposits() ? storage->Deposits()->FindDeposit(deposit) : nullptr;
  if (!row) return caption;
  // The deposit's facts as a parameter text after the number.
  table::TVyxParams facts;
  // Auxiliary marks the facts composed here for display, whose dummy_ names match no column;
  // SECCODE goes in without that mark.
  const auto add = [&facts](const QString& Name, const QString& Value, bool Auxiliary) {
    table::TVyxParam* p = facts.Add(Name, Variant(Value));
    table::TVyxParamOptions options{table::poNoCompare};
    if (Auxiliary) options.Include(table::poAuxiliary);
    p->SetOptions(options);
  };
  add(QStringLiteral("SECCODE"), table::AsString(row, "SECCODE"), false);
  add(QStringLiteral("dummy_dates"), QStringLiteral("%1-%2").arg(Shown(row, "STARTDATE"), Shown(row, "ENDDATE")), true);
  add(QStringLiteral("dummy_value"), QStringLiteral("%1 %2").arg(Shown(row, "INITIALVALUE"), Shown(row, "CURRENCYID.TEXT")),
      true);
  add(QStringLiteral("dummy_rate"), Shown(row, "INITIALPRICE") + u'%', true);
  // Each fact after its own separator: run together they cannot be read apart.
  return caption + windows::ParamsCaption(row->Table(), &facts, windows::psBefore, false);
}

// ---- TfrDepositQuotesBrowse ----

TfrDepositQuotesBrowse::TfrDepositQuotesBrowse(QWidget* aOwner) : TfrBrowseOrderbook(aOwner) {
  pnTerm = new QWidget(this);  // owned by the window
  pnTerm->setObjectName(QStringLiteral("pnTerm"));
  auto* row = new QHBoxLayout(pnTerm);  // owned by the panel
  row->setContentsMargins(4, 2, 4, 2);
  Term = new QLabel(QStringLiteral("Withdr.term:"), pnTerm);  // owned by the panel
  lcBoards = new controls::TVyxLookupCombo(pnTerm);  // owned by the panel
  lcBoards->setObjectName(QStringLiteral("lcBoards"));
  lcBoards->SetKeyField(QStringLiteral("SECBOARD"));
  lcBoards->SetListFields(QStringLiteral("REPOTERMNAME"));
  lcBoards->SetStyle(controls::lcsDropDownList);
  lcBoards->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcBoardsChange(); };
  lcBoards->OnCloseUp = [this](controls::TCustomVyxLookupCombo*, bool) { lcBoardsCloseUp(); };
  row->addWidget(Term);
  row->addWidget(lcBoards, 1);
  pnTerm->setGeometry(0, 0, 240, 27);
}

// The combo box is a child widget and outlives this body, so it must drop the view first. The
// filter is a member, destroyed after the body, and so outlasts the view that uses it.
TfrDepositQuotesBrowse::~TfrDepositQuotesBrowse() {
  lcBoards->SetListSource(nullptr);
  if (fBoards) table::TVyxItem::Free(fBoards);
}

// Any side other than B or S gets an empty name.
QString TfrDepositQuotesBrowse::SideName(char16_t Side) {
  if (Side == u'B') return QStringLiteral("SellOrders");
  if (Side == u'S') return QStringLiteral("BuyOrders");
  return QString();
}

QString TfrDepositQuotesBrowse::ContextValue(const char* Name) const {
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  return params ? params->Get(QString::fromLatin1(Name)).ToString() : QString();
}

void TfrDepositQuotesBrowse::BindSecurity(bool Reset) {
  TfrBrowseOrderbook::BindSecurity(Reset);
  const QString code = ContextValue("SECCODE"), currency = ContextValue("CURRENCYID");
  if (code.isEmpty()) return;
  // Security and currency together identify the list, since both select its boards; SECBOARD is
  // left out, so changing the term alone keeps the list.
  const QString of = code + u'/' + currency;
  TDepositStorage* storage = TDepositStorage::Instance();
  // An empty list is built again even for the same security and currency, as its rows may have
  // arrived since.
  if (storage && (of != fBoardsOf || !fBoards || fBoards->Records()->Count() == 0)) {
    // Order matters: the combo box lets go, the old view is freed, and only then does
    // SuitableBoards replace the filter that view was using.
    lcBoards->SetListSource(nullptr);
    if (fBoards) table::TVyxItem::Free(fBoards);
    fBoards = storage->SuitableBoards(Variant(code), Variant(currency), fBoardFilter);
    fBoardsOf = of;
    // A list whose table has the offers shows them beside the term.
    if (fBoards && !fInitalized && fBoards->Table()->Columns()->Find(QStringLiteral("OFFER")) &&
        fBoards->Table()->Columns()->Find(QStringLiteral("OFFERAMOUNT"))) {
      lcBoards->SetListFields(lcBoards->ListFields() + QStringLiteral(";OFFER;OFFERAMOUNT"));
      // The flag lasts as long as the window, so a later rebuild cannot append the two offer
      // fields a second time.
      fInitalized = true;
    }
    lcBoards->SetListSource(fBoards);
  }
  // Done even when the list was kept, because the context may now name another board of the same
  // security.
  lcBoards->SetKeyValue(Variant(ContextValue("SECBOARD")));
}

void TfrDepositQuotesBrowse::lcBoardsChange() {
  TVyxRecord* term = lcBoards->CurrentRow();
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (!term || !params) return;
  const QString board = table::AsString(term, "SECBOARD");
  // Choosing the board already shown stops here; this also ends the round trip if selecting the
  // key in BindSecurity reports a change.
  if (board == ContextValue("SECBOARD")) return;
  // The book opens again on the chosen term's board.
  table::TVyxParams changed;
  // The edit is made on a separate set, leaving the context's own parameters as they are until the
  // book is switched.
  changed.Assign(params);
  changed.Put(QStringLiteral("SECBOARD"), Variant(board));
  ChangeQuotesInput(nullptr, &changed, QStringLiteral("SECBOARD"));
}

void TfrDepositQuotesBrowse::lcBoardsCloseUp() {
  // Closing the list without a current row puts the selection back on the board the book is
  // showing.
  if (!lcBoards->CurrentRow()) lcBoards->SetKeyValue(Variant(ContextValue("SECBOARD")));
}

}  // namespace quotes
