/*
 * Registers the edition's order book, REPO quote book and REPO negotiated-deal book as table
 * windows, together with the property pages of the first two. When the order book or the deal book
 * binds its security, the board's order methods settle two flags, REPO and deposit, and these then
 * choose column formats, side colours, direction texts and menu words. Binding therefore has to
 * come before captions and menus are written. The order book also carries a strip of quick order
 * buttons, whose visibility lives in the saved options and decides the colour of the window's
 * header. The REPO quote book instead treats its term and rate ranges as inputs of the opened
 * table, and a change on its page goes out as a new parameter set.
 */
#include "edition/edition_books.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "connection/session/facade.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "controls/utils/param_controls.h"
#include "edition/kv_formatters.h"
#include "edition/turbo_order.h"
#include "forms/task_dialog.h"
#include "foundation/style/color_schemes.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/base_child.h"
#include "windows/browse_menus.h"

namespace edition {

namespace {

QString BooksText(const char* Text) { return QString::fromLatin1(Text); }

// The light grey of a caption header without a "TurboMode" colour.
constexpr foundation::TAlphaColor kTurboDefaultColor = 0xFFD3D3D3;
constexpr int kRepoQuotesRowHeight = 18;

// Serves both as the check box's object name and as the attribute in the saved options, so
// renaming it would make stored layouts lose the setting.
const char* const kBuySellButtons = "BuySellButtons";
// RangeEdits pairs these names with the page's edits by index: terms at 0 and 1, rates at 2 and 3,
// the minimum before the maximum. Keep both in step.
const char* const kRepoTermRateNames[] = {"MINREPOTERM", "MAXREPOTERM", "MINREPORATE", "MAXREPORATE"};

// The books' texts in the shared catalogue; the deposit keys share the REPO
// defaults so that a translation may word deposits apart.
void RegisterBooksTexts() {
  // The static initialiser runs once, however many books are opened, so a later window does not
  // write the defaults over texts that were replaced in the meantime.
  static const bool registered = [] {
    struct Entry {
      const char* Key;
      const char* Text;
    };
    // In the short formats %s takes the caption of the source column. The percent sign of "Rate,
    // %" is not read as a format, because UpdateCaptions passes that text as an argument.
    const Entry entries[] = {
        {"RepoBuyShortFormat", "(${ccp_repo_b}) %s"},
        {"RepoSellShortFormat", "(${ccp_repo_s}) %s"},
        {"DepzBuyShortFormat", "(${ccp_repo_b}) %s"},
        {"DepzSellShortFormat", "(${ccp_repo_s}) %s"},
        {"RepoPriceCaption", "Rate, %"},
        {"RepoValueCaption", "Own REPO value"},
        {"DepzValueCaption", "Own REPO value"},
        {"RepoBuySellOrder", "Enter &${ccp_repo_sop} Order..."},
        {"RepoSellBuyOrder", "Enter &${ccp_repo_bop} Order..."},
        {"DepzBuySellOrder", "Enter &${ccp_repo_sop} Order..."},
        {"DepzSellBuyOrder", "Enter &${ccp_repo_bop} Order..."},
        {"DepositOrderFromOb", "Enter Deposit Order..."},
    };
    foundation::TConsts& consts = foundation::TConsts::Instance();
    for (const Entry& e : entries) consts.SetValue(BooksText(e.Key), BooksText(e.Text));
    return true;
  }();
  (void)registered;
}

QString Const(const char* Key) { return foundation::ConstText(BooksText(Key)); }

// Looked up on each call and not kept, and none while there is no desktop host; the callers here
// test for that.
connection::TIvraManager* BooksFacade() {
  windows::IDesktopHost* host = windows::DesktopHost();
  return host ? host->IvraManager() : nullptr;
}

// Any link of the chain may be missing. The books then get no order methods and do not take the
// board for a REPO one.
marketdata::TSecurityArithmetic* BooksArithmetic() {
  connection::TIvraManager* ivra = BooksFacade();
  marketdata::TZarelIface* market = ivra ? ivra->Market() : nullptr;
  return market ? market->SecurityArithmetic() : nullptr;
}

QAction* MainAction(const char* Name) {
  windows::IDesktopHost* host = windows::DesktopHost();
  return host ? host->MainAction(BooksText(Name)) : nullptr;
}

// The column captions of a book of this board kind.
void ChooseShortFormats(windows::TQuoteLines& Book, bool IsRepo, bool IsDeposit) {
  // Deposit counts only on a REPO board: IsRepo false with IsDeposit true still gives the plain
  // formats. The texts are just stored here; the order book's columns take them in UpdateCaptions.
  const char* buy = !IsRepo ? "BuyShortFormat" : IsDeposit ? "DepzBuyShortFormat" : "RepoBuyShortFormat";
  const char* sell = !IsRepo ? "SellShortFormat" : IsDeposit ? "DepzSellShortFormat" : "RepoSellShortFormat";
  Book.BuyShortFormat = Const(buy);
  Book.SellShortFormat = Const(sell);
}

// A REPO buy lends money against securities: its orders wear the sell
// side's colours, and the other way round.
QString BookSideName(char16_t Side, bool IsRepo) {
  // On a REPO board 'B' gives "SellOrders" and 'S' gives "BuyOrders"; a letter that is neither
  // gives an empty name.
  if (Side == u'B') return BooksText(IsRepo ? "SellOrders" : "BuyOrders");
  if (Side == u'S') return BooksText(IsRepo ? "BuyOrders" : "SellOrders");
  return QString();
}

// The direction text of a Simple book in the edition's words.
void AttachBuySellText(table::TVyxTable* Quotes, bool IsRepo) {
  if (!Quotes) return;
  table::TVyxColumn* text = Quotes->Columns()->Find(BooksText("BUYSELL.TEXT"));
  table::TVyxColumn* buySell = Quotes->Columns()->Find(BooksText("BUYSELL"));
  // The formatter and the renderer sit on the text column but are handed the BUYSELL column, so a
  // table with only one of the two keeps its plain output.
  if (!text || !buySell) return;
  text->SetFormatter(rtl::Ref<table::IVyxFormat>(new TBuySellFormatter(buySell, IsRepo)));
  text->SetRenderer(rtl::Ref<rtl::IInterface>(new TKVBuySellRenderer(buySell, IsRepo)));
}

// The items of the deposit entry: worded for deposits on deposit boards,
// taken out on all others (until the menu is made again).
void AdaptDepositItems(windows::TBrowseMenus* Menus, const char* ActionName, bool IsDeposit) {
  QAction* action = MainAction(ActionName);
  if (!Menus || !action) return;
  if (!IsDeposit) {
    Menus->RemoveItemsOf(action);
    return;
  }
  // The item may be gone already, taken out for an earlier board that was no deposit board, so
  // finding none is normal here.
  if (QAction* item = Menus->ItemOf(action)) item->setText(Const("DepositOrderFromOb"));
}

// The two items Menu shows first for First and Second in that order: the first
// only when it leads the menu, the second right after it (or leading the menu
// when the first is missing).
std::pair<QAction*, QAction*> LeadingPair(QMenu* Menu, windows::TBrowseMenus* Menus, QAction* First,
                                          QAction* Second) {
  const QList<QAction*> items = Menu->actions();
  // With two items or more, items[next] exists for next = 0 and for next = 1. A menu of one item
  // gives no pair, even when that item belongs to one of the two actions.
  if (items.size() <= 1 || !Menus) return {nullptr, nullptr};
  QAction* first = First && Menus->ItemOf(First) == items[0] ? items[0] : nullptr;
  // For a menu "sell, other" there is no first, next is 0 and sell is found. For "buy, other,
  // sell" buy is found, next is 1, and sell is not, since it does not follow directly.
  const int next = first ? 1 : 0;
  QAction* second = Second && Menus->ItemOf(Second) == items[next] ? items[next] : nullptr;
  return {first, second};
}

// The scheme's colour item Name of the window's context, or none.
foundation::TZarelCustomColors* SchemeItem(table::IVyxBrowseContext* Context, const char* Name) {
  // A context without a styler, or with one of another class, has no scheme to ask, and the caller
  // stays with its default colour.
  auto* styler = Context ? dynamic_cast<foundation::TZarelCustomStyler*>(Context->GetStyler()) : nullptr;
  return styler ? styler->Styles()->Items()->Find(BooksText(Name)) : nullptr;
}

// "true" or "Y" in any letter case, or exactly "1".
bool ReadsAsTrue(const QString& Text) {
  // SaveOptions writes "True", which passes the first comparison because letter case is ignored
  // there. "y" and "1" count as well, while "yes" does not.
  return Text.compare(BooksText("true"), Qt::CaseInsensitive) == 0 ||
         Text.compare(BooksText("Y"), Qt::CaseInsensitive) == 0 || Text == BooksText("1");
}

bool IsRepoTermRateName(const QString& Name) {
  for (const char* name : kRepoTermRateNames)
    if (Name.compare(BooksText(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Registered while the program loads, before any main window registers the
// shared classes under these codes: the first class of a code holds.
[[maybe_unused]] const bool kBooksRegistered = (RegisterEditionBooks(), true);

}  // namespace

void RegisterEditionBooks() {
  using windows::ClassOf;
  // Called while static objects are being initialised, through kBooksRegistered, so nothing here
  // may create a widget or rely on a running QApplication. The child codes are then hung on the
  // browse class registered first.
  windows::TfrBaseChild::RegisterFactory(ClassOf<windows::TfrBaseBrowse>());
  const windows::TBaseChildClass table = ClassOf<windows::TfrBaseBrowse>();
  // Both order book codes open the same class; what differs between boards is settled when the
  // window binds its security.
  table->RegisterChild(BooksText("Orderbook"), ClassOf<TfrBrowseOrderbookKV>());
  table->RegisterChild(BooksText("OrderbookEQ"), ClassOf<TfrBrowseOrderbookKV>());
  table->RegisterChild(BooksText("RepoQuotebook"), ClassOf<TfrBrowseRepoQuotes>());
  table->RegisterChild(BooksText("RepoNegdealbook"), ClassOf<TfrBrowseRepoNegdealbookKV>());
}

// ---- The order book's page ----------------------------------------------------------

TfrSetupOrderbookKV::TfrSetupOrderbookKV(QWidget* Parent) : windows::TfrSetupOrderbook(Parent) {
  setObjectName(BooksText("frSetupOrderbookKV"));
  BuySellButtons = new QCheckBox(tr("Quick order entry buttons (turbo mode)"), Additional);  // owned by the group
  BuySellButtons->setObjectName(BooksText(kBuySellButtons));
  if (auto* box = qobject_cast<QBoxLayout*>(Additional->layout())) box->addWidget(BuySellButtons);
  // Connected to clicked and not to toggled: setChecked from code does not emit clicked, so
  // filling the page does not mark it as modified.
  connect(BuySellButtons, &QCheckBox::clicked, this, [this] { BuySellButtonsClick(); });
}

void TfrSetupOrderbookKV::BuySellButtonsClick() {
  if (Sheets) Sheets->SheetModified();
}

// ---- The order book -----------------------------------------------------------------

TfrBrowseOrderbookKV::TfrBrowseOrderbookKV(QWidget* aOwner) : windows::TfrBrowseOrderbook(aOwner) {
  // The texts have to be in the catalogue before BindSecurity looks up the first of them.
  RegisterBooksTexts();
  // Owned by the window.
  frmTurboOrder = forms::CreateFrame<TfrTurboOrder>(TurboOrderProgramHost(), Grid()->Font(), this).release();
  // The strip starts hidden until LoadOptions or SavePropertySheets shows it. The methods below
  // use frmTurboOrder without testing it, so it must be created here, in the constructor.
  frmTurboOrder->hide();
  frmTurboOrder->SetGrid(Grid());
  // Placed ahead of the window's other items, and the tab order below follows the same sequence,
  // from the strip to the grid.
  if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->insertWidget(0, frmTurboOrder);
  QWidget::setTabOrder(frmTurboOrder, Grid());
}

// None when the frame is absent or of another class; the callers test for that.
TfrSetupOrderbookKV* TfrBrowseOrderbookKV::OrderbookKVFrame() const {
  return qobject_cast<TfrSetupOrderbookKV*>(QuotesFrame());
}

void TfrBrowseOrderbookKV::AppearanceChanged() {
  windows::TfrBrowseOrderbook::AppearanceChanged();
  // The strip hears of the change after the base has taken it over, and the button font comes last
  // because it is worked out from the font the grid then has.
  frmTurboOrder->SettingsChanged();
  GridFontChanged();
}

void TfrBrowseOrderbookKV::LoadOptions(const rtl::XmlNode& Node) {
  windows::TfrBrowseOrderbook::LoadOptions(Node);
  // A null node hides the strip. Where turbo entry is not allowed, the node is not consulted and
  // the strip stays as it is.
  if (AllowTurbo())
    frmTurboOrder->setVisible(!Node.IsNull() && ReadsAsTrue(Node.Attribute(BooksText(kBuySellButtons))));
  // Has to follow setVisible, since the header's colour depends on whether the strip is hidden.
  UpdateTurboColor();
  // The layout may carry a font of its own.
  GridFontChanged();
}

void TfrBrowseOrderbookKV::SaveOptions(const rtl::XmlNode& Node) {
  windows::TfrBrowseOrderbook::SaveOptions(Node);
  if (!AllowTurbo() || Node.IsNull()) return;
  // Asks isHidden and not isVisible: a strip switched on inside a window that is not on screen is
  // not visible either, and its setting would be lost. Off is stored by removing the attribute, so
  // a node that already holds "True" does not bring the strip back.
  if (!frmTurboOrder->isHidden())
    Node.SetAttribute(BooksText(kBuySellButtons), BooksText("True"));
  else
    Node.RemoveAttribute(BooksText(kBuySellButtons));
}

void TfrBrowseOrderbookKV::BuildQuotesTable() {
  windows::TfrBrowseOrderbook::BuildQuotesTable();
  // Before a security is bound the board's formats are not chosen yet; BindSecurity writes the
  // captions itself once they are. The direction text is attached after every build, to the
  // columns of the table just built.
  if (fSecurity) UpdateCaptions();
  AttachBuySellText(Quotes(), fIsRepo);
}

void TfrBrowseOrderbookKV::BindSecurity(bool Force) {
  // Taken before the base call, which may fill in fSecurity: on a first binding the test would
  // otherwise come out false and the steps below would be skipped.
  const bool binding = !fSecurity || Force;
  windows::TfrBrowseOrderbook::BindSecurity(Force);
  if (!binding || !fSecurity) return;
  frmTurboOrder->SetSecurity(fSecurity);
  marketdata::TSecurityArithmetic* arithmetic = BooksArithmetic();
  // Any one bit of the mask makes the board a REPO board. Deposit is asked for only then, so
  // fIsDeposit implies fIsRepo, and without the arithmetic both are false.
  fIsRepo = arithmetic && (arithmetic->GetBoardOrderMethods(fSecurity, 0) & kCcpRepoBoardMask) != 0;
  fIsDeposit = fIsRepo && IsDepositMarketCodeRow(fSecurity);
  // Formats come before captions, because UpdateCaptions reads them; captions and menu both read
  // the two flags set above.
  ChooseShortFormats(*this, fIsRepo, fIsDeposit);
  UpdateCaptions();
  UpdateMenu();
}

void TfrBrowseOrderbookKV::QuotesRebuilt(const windows::TQuoteIndexArray& Items) {
  windows::TfrBrowseOrderbook::QuotesRebuilt(Items);
  // The strip gets the same index array as the base, so its buttons follow each rebuild of the
  // book.
  frmTurboOrder->UpdateQuotes(Items);
}

QString TfrBrowseOrderbookKV::SideName(char16_t Side) { return BookSideName(Side, fIsRepo); }

windows::TSetupQuotesFrameClass TfrBrowseOrderbookKV::GetPropertySheetClass() {
  return [](QWidget* Owner) -> std::unique_ptr<windows::TfrSetupQuotes> {
    return forms::CreateFrame<TfrSetupOrderbookKV>(Owner);
  };
}

void TfrBrowseOrderbookKV::GridFontChanged() {
  if (fGridFontOnChange) fGridFontOnChange(Grid());
  // The strip lays its buttons out in points: a font sized in pixels is
  // given its size in points first.
  QFont font = Grid()->Font();
  // pointSizeF is not positive for a font sized in pixels. Then 16 pixels at 96 dots per inch make
  // 16 * 72 / 96 = 12 points, and the buttons get 14. The lower bound of 1 keeps a resolution of 0
  // from becoming the divisor.
  double points = font.pointSizeF();
  if (points <= 0 && font.pixelSize() > 0) points = font.pixelSize() * 72.0 / std::max(1, Grid()->logicalDpiY());
  // A font with neither size leaves the buttons with the font they have.
  if (points <= 0) return;
  font.setPointSizeF(points + 2);
  frmTurboOrder->SetButtonFont(font);
}

void TfrBrowseOrderbookKV::ContextBound() {
  windows::TfrBrowseOrderbook::ContextBound();
  frmTurboOrder->SetContext(rtl::Ref<table::IVyxDisplayContext>(Context().get()));
  // Binding applied the context's styles, the grid's font among them.
  GridFontChanged();
}

void TfrBrowseOrderbookKV::InitPropertySheets() {
  windows::TfrBrowseOrderbook::InitPropertySheets();
  TfrSetupOrderbookKV* frame = OrderbookKVFrame();
  if (!frame) return;
  // Showing the present state is not an edit by the user, so the box sends no signals while it is
  // filled.
  const QSignalBlocker blocker(frame->BuySellButtons);
  // The enabled state also steers SavePropertySheets: a box disabled here makes it leave the strip
  // and the header alone.
  frame->BuySellButtons->setEnabled(AllowTurbo());
  frame->BuySellButtons->setChecked(!frmTurboOrder->isHidden());
}

void TfrBrowseOrderbookKV::SavePropertySheets() {
  windows::TfrBrowseOrderbook::SavePropertySheets();
  TfrSetupOrderbookKV* frame = OrderbookKVFrame();
  if (!frame || !frame->BuySellButtons->isEnabled()) return;
  frmTurboOrder->setVisible(frame->BuySellButtons->isChecked());
  frmTurboOrder->Invalidate();
  UpdateTurboColor();
}

void TfrBrowseOrderbookKV::UpdatePopup(windows::TPopupParts Parts) {
  windows::TfrBrowseOrderbook::UpdatePopup(Parts);
  // The base may have set up the menu again with the entries' own words, so the board's words are
  // put in once more. Without a security the kind of board is not known and the menu stays as it
  // is.
  if (Parts.Contains(windows::ppActions) && fSecurity) UpdateMenu();
}

void TfrBrowseOrderbookKV::UpdateCaptions() {
  if (!Quotes()) return;
  // Only PRICE and VALUE are reworded, and only on a REPO board; the other columns keep the label
  // of their source.
  const auto sourceCaption = [this](table::TVyxColumn* Source) {
    if (fIsRepo && Source->Name() == BooksText("PRICE")) return Const("RepoPriceCaption");
    if (fIsRepo && Source->Name() == BooksText("VALUE"))
      return Const(fIsDeposit ? "DepzValueCaption" : "RepoValueCaption");
    return Source->DisplayLabel();
  };
  // QuotesB[i] belongs to SourceB[i], and the loop ends with the shorter list. With a format of
  // "(x) %s", the PRICE column of a REPO book becomes "(x) Rate, %". The columns of QuotesC take
  // the bare caption, without a side.
  for (size_t i = 0; i < QuotesB.size() && i < SourceB.size(); ++i)
    QuotesB[i]->SetDisplayLabel(rtl::Format(BuyShortFormat, sourceCaption(SourceB[i])));
  for (size_t i = 0; i < QuotesS.size() && i < SourceS.size(); ++i)
    QuotesS[i]->SetDisplayLabel(rtl::Format(SellShortFormat, sourceCaption(SourceS[i])));
  for (size_t i = 0; i < QuotesC.size() && i < SourceC.size(); ++i) QuotesC[i]->SetDisplayLabel(sourceCaption(SourceC[i]));
  // The grid's columns take the new captions (and the hints that default to them).
  controls::TVyxGridColumns* columns = Grid()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    controls::TVyxGridColumn* column = columns->Items(i);
    table::TVyxColumn* binding = column->Binding();
    // A grid column without a table column behind it keeps its caption. For the others a
    // description, where there is one, wins over the label as the hint.
    if (!binding) continue;
    column->SetDefaultCaption(binding->DisplayLabel());
    column->SetDefaultHint(binding->Description().isEmpty() ? binding->DisplayLabel() : binding->Description());
  }
}

void TfrBrowseOrderbookKV::UpdateMenu() {
  QAction* orderBuy = MainAction("OrderBuy");
  QAction* orderSell = MainAction("OrderSell");
  // Only items at the head of the menu are reworded; the same actions further down keep their
  // words.
  const auto [b, s] = LeadingPair(ContentMenu(), Menus(), orderBuy, orderSell);
  if (fIsRepo) {
    // A REPO "buy" is entered as the opposite operation: the words and
    // images of the two entries trade places.
    if (b) {
      b->setText(Const(fIsDeposit ? "DepzSellBuyOrder" : "RepoSellBuyOrder"));
      b->setIcon(orderSell->icon());
    }
    if (s) {
      s->setText(Const(fIsDeposit ? "DepzBuySellOrder" : "RepoBuySellOrder"));
      s->setIcon(orderBuy->icon());
    }
  } else {
    // The plain words and icons are put back and not just left, because a forced binding can move
    // the window from a REPO board to an ordinary one.
    if (b) {
      b->setText(orderBuy->text());
      b->setIcon(orderBuy->icon());
    }
    if (s) {
      s->setText(orderSell->text());
      s->setIcon(orderSell->icon());
    }
  }
  AdaptDepositItems(Menus(), "CcpDepositOrderFromMenu", fIsDeposit);
}

// The strip takes the scheme's colour even while hidden, so it is right when shown later. The
// header takes it only while the strip is shown; with the strip hidden, or no back colour in the
// scheme, it is the default light grey. fHeaderColor is set even when there is no frame to colour.
// Call this after every change of the strip's visibility.
void TfrBrowseOrderbookKV::UpdateTurboColor() {
  QColor colour = QColor::fromRgba(kTurboDefaultColor);
  const foundation::TZarelCustomColors* item = SchemeItem(Context().get(), "TurboMode");
  if (item && item->HasBackColor()) {
    frmTurboOrder->SetFrameColor(item->ActualBack());
    if (!frmTurboOrder->isHidden()) colour = QColor::fromRgba(item->ActualBack());
  }
  fHeaderColor = colour;
  if (controls::TMDIFrame* frame = Frame()) frame->Header().SetColor(colour.rgba());
}

// ---- The REPO quote book's page ---------------------------------------------------------

namespace {

// A group of a range, "from:" Low "to:" High, placed on Page.
QGroupBox* AddRangeGroup(QWidget* Page, const char* Name, const QString& Caption, const char* LowName,
                         const char* HighName, QLabel*& LowLabel, controls::TZarelNumberEdit*& Low, QLabel*& HighLabel,
                         controls::TZarelNumberEdit*& High) {
  auto* group = new QGroupBox(Caption, Page);  // owned by the page
  group->setObjectName(BooksText(Name));
  auto* grid = new QGridLayout(group);  // owned by the group
  // Each call fills two grid columns, the label's and the one after it: the low edit started at 0
  // takes 0 and 1, the high edit started at 2 takes 2 and 3.
  const auto add = [group, grid](int Column, const char* EditName, const QString& Text, QLabel*& Label) {
    Label = new QLabel(Text, group);  // owned by the group
    auto* edit = new controls::TZarelNumberEdit(group);  // owned by the group
    edit->setObjectName(BooksText(EditName));
    Label->setBuddy(edit);
    grid->addWidget(Label, 0, Column);
    grid->addWidget(edit, 0, Column + 1);
    return edit;
  };
  Low = add(0, LowName, QObject::tr("from:"), LowLabel);
  High = add(2, HighName, QObject::tr("to:"), HighLabel);
  return group;
}

}  // namespace

TfrSetupRepoQuotes::TfrSetupRepoQuotes(QWidget* Parent) : windows::TfrSetupQuotes(Parent) {
  setObjectName(BooksText("frSetupRepoQuotes"));
  fRepoQuotesBadInput = tr("Second value must be not less then first one");

  RepoRate = AddRangeGroup(this, "RepoRate", tr(" REPO rate "), "MinRepoRate", "MaxRepoRate", lbMinRepoRate, MinRepoRate,
                           lbMaxRepoRate, MaxRepoRate);
  for (controls::TZarelNumberEdit* edit : {MinRepoRate, MaxRepoRate}) {
    edit->SetFormat(controls::nefFixed);
    edit->SetPrecision(2);
    edit->SetIncrement(0.01);
    // The edit's own options are read, extended and written back, so that its other defaults
    // survive.
    controls::TNumberEditOptions options = edit->Options();
    options.Include(controls::neoNegativeAllowed);
    edit->SetOptions(options);
    // Sign and point count too: "-12345.67" is just nine characters long.
    edit->SetMaxLength(9);
  }
  RepoTerm = AddRangeGroup(this, "RepoTerm", tr(" REPO term "), "MinRepoTerm", "MaxRepoTerm", lbMinRepoTerm, MinRepoTerm,
                           lbMaxRepoTerm, MaxRepoTerm);
  for (controls::TZarelNumberEdit* edit : {MinRepoTerm, MaxRepoTerm}) {
    edit->SetFormat(controls::nefInteger);
    edit->SetMaxLength(4);
  }

  for (controls::TZarelNumberEdit* edit : {MinRepoRate, MaxRepoRate, MinRepoTerm, MaxRepoTerm}) {
    // textEdited reports typing only, so values put in by InitPropertySheets do not mark the page
    // as modified. The event filter is what notices an edit being left.
    connect(edit, &QLineEdit::textEdited, this, [this] { MinRepoRateChange(); });
    edit->installEventFilter(this);
  }

  // Under the page's own groups, above the closing stretch of their column.
  if (auto* page = qobject_cast<QBoxLayout*>(layout()))
    if (auto* left = page->count() ? qobject_cast<QBoxLayout*>(page->itemAt(0)->layout()) : nullptr) {
      // Both groups go in at the same index, so the one inserted last ends up on top. With two
      // groups and a stretch, before is 2, and the column becomes group, group, rate, term,
      // stretch.
      const int before = left->count() > 0 ? left->count() - 1 : 0;
      left->insertWidget(before, RepoTerm);
      left->insertWidget(before, RepoRate);
    }
}

// Serves all four edits, those of the term as well as those of the rate.
void TfrSetupRepoQuotes::MinRepoRateChange() {
  if (Sheets) Sheets->SheetModified();
}

bool TfrSetupRepoQuotes::eventFilter(QObject* Watched, QEvent* Event) {
  // Leaving an edit for another control of the form; a window or menu taking
  // the focus (the range error's own message among them) leaves nothing.
  const auto reason = Event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(Event)->reason() : Qt::OtherFocusReason;
  // An edit is checked only against the partner of its own range. The event is handed on to the
  // base in every case, so the check does not swallow it.
  if (Event->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
    if (Watched == MinRepoRate || Watched == MaxRepoRate)
      MinRepoRateExit(static_cast<controls::TZarelNumberEdit*>(Watched));
    else if (Watched == MinRepoTerm || Watched == MaxRepoTerm)
      MinRepoTermExit(static_cast<controls::TZarelNumberEdit*>(Watched));
  }
  return windows::TfrSetupQuotes::eventFilter(Watched, Event);
}

namespace {

// An empty or invalid edit leaves its side of the range open, so a lone "from" value is never
// compared with anything.
bool HoldsNumber(const controls::TZarelNumberEdit* Edit) {
  return !Edit->text().trimmed().isEmpty() && Edit->Valid();
}

}  // namespace

void TfrSetupRepoQuotes::MinRepoRateExit(controls::TZarelNumberEdit* Sender) {
  // From 7.50 to 7.25 is refused, while two equal rates are accepted. The edit passed on is the
  // one just left, whichever end of the range it is.
  if (HoldsNumber(MinRepoRate) && HoldsNumber(MaxRepoRate) && MinRepoRate->AsFloat() > MaxRepoRate->AsFloat())
    RangeError(Sender);
}

void TfrSetupRepoQuotes::MinRepoTermExit(controls::TZarelNumberEdit* Sender) {
  // Terms are compared as whole numbers; equal ends are accepted here too.
  if (HoldsNumber(MinRepoTerm) && HoldsNumber(MaxRepoTerm) && MinRepoTerm->AsInteger() > MaxRepoTerm->AsInteger())
    RangeError(Sender);
}

void TfrSetupRepoQuotes::RangeError(controls::TZarelNumberEdit* Sender) {
  if (!Sender) return;
  Sender->setFocus();
  // The message belongs to the top-level window around the page, or to the page's own window when
  // it has no parent.
  QWidget* owner = parentWidget() ? parentWidget()->window() : window();
  forms::TaskMessageDlgFor(owner, fRepoQuotesBadInput, forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr,
                           QString());
  // Cleared only after the message is closed, so the refused value can still be read beside it.
  // The empty edit then opens its side of the range, and leaving it again raises no further
  // message.
  Sender->clear();
}

// ---- The REPO quote book -----------------------------------------------------------------

TfrBrowseRepoQuotes::TfrBrowseRepoQuotes(QWidget* aOwner) : windows::TfrBrowseQuotes(aOwner) {
  // The font passed in is ignored, so the default row height stays the same whatever font the grid
  // uses.
  Grid()->OnDefaultRowHeight = [](controls::TCustomDrunGrid*, const QFont&, int& RowHeight) {
    RowHeight = kRepoQuotesRowHeight;
  };
}

TfrSetupRepoQuotes* TfrBrowseRepoQuotes::RepoQuotesFrame() const {
  return qobject_cast<TfrSetupRepoQuotes*>(QuotesFrame());
}

void TfrBrowseRepoQuotes::SetViewID(int64_t Value) {
  windows::TfrBrowseQuotes::SetViewID(Value);
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (Value == 0 || !params) return;
  // The ranges are inputs of the trading system's table, not filters of
  // the window: the window shows what the opened table was asked for.
  const TReloadLock lock(*this);
  // Declared after the reload lock and so ended before it: when the bracket closes over the four
  // changes, the window is still locked against reloading.
  const rtl::UpdateBracket bracket(params);
  for (const char* name : kRepoTermRateNames)
    SyncOpenedTableParam(BooksText(name), true, table::TVyxParamOptions{table::poStorable});
}

void TfrBrowseRepoQuotes::IsLocalParam(table::TVyxParam* Param, bool& Keep) {
  windows::TfrBrowseQuotes::IsLocalParam(Param, Keep);
  // Keep is only raised here and never lowered, so the base's answer stands for the other
  // parameters.
  if (Param && IsRepoTermRateName(Param->Name())) Keep = true;
}

bool TfrBrowseRepoQuotes::HasInputParams() {
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (!params) return false;
  // One of the four names being present is enough, whatever its value.
  for (const char* name : kRepoTermRateNames)
    if (params->Find(BooksText(name))) return true;
  return false;
}

windows::TSetupQuotesFrameClass TfrBrowseRepoQuotes::GetPropertySheetClass() {
  return [](QWidget* Owner) -> std::unique_ptr<windows::TfrSetupQuotes> {
    return forms::CreateFrame<TfrSetupRepoQuotes>(Owner);
  };
}

bool TfrBrowseRepoQuotes::Connected() {
  connection::TIvraManager* ivra = BooksFacade();
  return ivra && ivra->State() == marketdata::mcsConnected;
}

namespace {

struct TRangeEdit {
  const char* Name;
  controls::TZarelNumberEdit* Edit;
};

std::vector<TRangeEdit> RangeEdits(TfrSetupRepoQuotes* Frame) {
  return {{kRepoTermRateNames[0], Frame->MinRepoTerm},
          {kRepoTermRateNames[1], Frame->MaxRepoTerm},
          {kRepoTermRateNames[2], Frame->MinRepoRate},
          {kRepoTermRateNames[3], Frame->MaxRepoRate}};
}

}  // namespace

void TfrBrowseRepoQuotes::InitPropertySheets() {
  windows::TfrBrowseQuotes::InitPropertySheets();
  TfrSetupRepoQuotes* frame = RepoQuotesFrame();
  if (!frame) return;
  if (table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr)
    for (const TRangeEdit& range : RangeEdits(frame)) {
      // Filling an edit from its parameter must not look like input by the user.
      const QSignalBlocker blocker(range.Edit);
      controls::ParamToNumberEdit(params, BooksText(range.Name), range.Edit);
    }
  // The ranges are inputs of the trading system's table, so without a connection they can be read
  // on the page but not changed.
  if (!Connected())
    for (QGroupBox* group : {frame->RepoRate, frame->RepoTerm}) {
      // Disabling the group already greys its children. The flag set on each child as well keeps
      // them off even if the group alone were enabled again.
      group->setEnabled(false);
      for (QWidget* control : group->findChildren<QWidget*>()) control->setEnabled(false);
    }
}

void TfrBrowseRepoQuotes::SavePropertySheets() {
  TfrSetupRepoQuotes* frame = RepoQuotesFrame();
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (frame && params) {
    bool changed = false;
    // One differing range is enough to ask for new input; when all four match their parameters, no
    // request is made for them.
    for (const TRangeEdit& range : RangeEdits(frame))
      changed = changed || controls::NumberEditDiffersFromParam(params->Find(BooksText(range.Name)), range.Edit);
    if (changed) {
      // The edits are written into a copy of all the window's parameters, so the new input keeps
      // the board and everything else, and the live set is not touched by this loop.
      table::TVyxParams query;
      query.Assign(params);
      for (const TRangeEdit& range : RangeEdits(frame))
        controls::NumberEditToParam(&query, BooksText(range.Name), range.Edit);
      ChangeQuotesInput(nullptr, &query, QString());
    }
  }
  windows::TfrBrowseQuotes::SavePropertySheets();
}

// ---- The REPO negotiated-deal book ----------------------------------------------------------

TfrBrowseRepoNegdealbookKV::TfrBrowseRepoNegdealbookKV(QWidget* aOwner) : windows::TfrBrowseRepoNegdealbook(aOwner) {
  RegisterBooksTexts();
}

table::TVyxRecord* TfrBrowseRepoNegdealbookKV::Board() const {
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  connection::TIvraManager* ivra = BooksFacade();
  marketdata::TZarelIface* market = ivra ? ivra->Market() : nullptr;
  table::TVyxStore* store = market ? market->Store() : nullptr;
  table::TVyxTable* boards = store ? store->Tables()->FindTable(BooksText("BOARDS")) : nullptr;
  if (!params || !boards) return nullptr;
  // The board's row is looked up by the window's own SECBOARD parameter; with a null or empty one
  // there is no row to look for. The row is found in the store's table and not created here, so
  // callers must not delete it.
  const rtl::Variant board = params->Get(BooksText("SECBOARD"));
  if (board.IsNull() || board.IsEmpty()) return nullptr;
  return boards->Records()->Find({board});
}

void TfrBrowseRepoNegdealbookKV::BuildQuotesTable() {
  // Binding comes before the build because this book has no later pass over its captions: the
  // short formats must be in place when the base makes the columns.
  BindSecurity(false);
  windows::TfrBrowseRepoNegdealbook::BuildQuotesTable();
  AttachBuySellText(Quotes(), fIsRepo);
}

void TfrBrowseRepoNegdealbookKV::BindSecurity(bool Force) {
  windows::TfrBrowseRepoNegdealbook::BindSecurity(Force);
  // fOrderMethods doubles as the mark of a finished binding. While it is 0, each call tries again,
  // since the arithmetic or the parameters may not be there yet; after that only Force works the
  // board out anew.
  if (fOrderMethods != 0 && !Force) return;
  marketdata::TSecurityArithmetic* arithmetic = BooksArithmetic();
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  fOrderMethods = arithmetic && params ? arithmetic->GetBoardOrderMethods(params, 0) : 0;
  // With the board still unknown, flags, formats and menu stay as they were.
  if (fOrderMethods == 0) return;
  fIsRepo = (fOrderMethods & kCcpRepoBoardMask) != 0;
  fIsDeposit = fIsRepo && IsDepositMarketRow(Board());
  ChooseShortFormats(*this, fIsRepo, fIsDeposit);
  UpdateMenu();
}

QString TfrBrowseRepoNegdealbookKV::SideName(char16_t Side) { return BookSideName(Side, fIsRepo); }

void TfrBrowseRepoNegdealbookKV::UpdatePopup(windows::TPopupParts Parts) {
  windows::TfrBrowseRepoNegdealbook::UpdatePopup(Parts);
  // Order methods of 0 mean that the board is not known yet, so there are no words to choose.
  if (Parts.Contains(windows::ppActions) && fOrderMethods != 0) UpdateMenu();
}

void TfrBrowseRepoNegdealbookKV::UpdateMenu() {
  QMenu* menu = ContentMenu();
  windows::TBrowseMenus* menus = Menus();
  QAction* buyGroup = MainAction("RepoNegdealBuyGroup");
  QAction* sellGroup = MainAction("RepoNegdealSellGroup");
  const QList<QAction*> items = menu->actions();
  // The buy group is looked for among all items but the last.
  QAction* i = nullptr;
  int at = -1;
  // Stopping before the last item means that one always follows the buy group. For "x, buy, sell"
  // the group is found at 1 and sell is looked for at 2; without a buy group, sell counts only at
  // position 0.
  for (int k = 0; buyGroup && k + 1 < items.size() && !i; ++k)
    if (menus->ItemOf(buyGroup) == items[k]) {
      i = items[k];
      at = k;
    }
  const int next = i ? at + 1 : 0;
  QAction* j = sellGroup && next < items.size() && menus->ItemOf(sellGroup) == items[next] ? items[next] : nullptr;
  // Only deposits have words of their own here. On other boards the groups' texts are put back,
  // since a forced binding may have moved the window away from a deposit board.
  if (fIsDeposit) {
    if (i) i->setText(Const("DepzSellBuyOrder"));
    if (j) j->setText(Const("DepzBuySellOrder"));
  } else {
    if (i) i->setText(buyGroup->text());
    if (j) j->setText(sellGroup->text());
  }
  AdaptDepositItems(menus, "CcpDepositNegdealFromMenu", fIsDeposit);
}

}  // namespace edition
