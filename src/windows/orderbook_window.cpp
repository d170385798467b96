/*
 * Shows a trading order book as a table window and holds the setup page for its display options.
 * Binding a context picks a default mode; StartMode then builds a separate quotes table, BindGrid
 * puts its view on the grid, and StopMode takes both away again. Source changes arrive in
 * ViewChanged and rebuild the quote lines, while the grid callbacks map a cell back to its source
 * line to choose colours, arrows and texts. The setup page is filled from the window's flags and
 * writes them back on saving. The grid must let the quotes view go before the quotes table is
 * dropped.
 */
#include "windows/orderbook_window.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "controls/actions/multi_action.h"
#include "controls/grid/paint_colors.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/task_dialog.h"
#include "foundation/application/feature_module.h"
#include "foundation/style/color_schemes.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/reference/accessors.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/xml_filters.h"
#include "table/xml_variant.h"
#include "table_actions/action_group.h"
#include "windows/browse_menus.h"
#include "windows/display_setup.h"

// The preview pictures of the "Quotes" page. The resource initialiser is
// called by name from the global namespace, where rcc defines it.
static void InitQuotesPreviews() { Q_INIT_RESOURCE(quotes_previews); }

namespace windows {

namespace {

// Latin-1 is enough here because the literals passed in are plain ASCII.
QString BookText(const char* Text) { return QString::fromLatin1(Text); }

// The texts of the order books in the shared message catalogue.
const char* const kBuyShortFormat = "BuyShortFormat";
const char* const kSellShortFormat = "SellShortFormat";
const char* const kQuotesInputError = "QuotesInputError";
// This text and the next are not registered in the catalogue; they go straight into the exception
// and the assertion.
const char* const kUnexpectedViewChange = "Unexpected call of TfrBrowseQuotes.ViewChange (reason = %d)";
const char* const kWrongSortAdds = "Wrong $SordAdds value!";

// The function-local static makes the registration run once per process, however many windows are
// built. The constructor calls it before asking ConstText for the short formats, and
// ChangeQuotesInput later relies on the third text.
void RegisterBookTexts() {
  static const bool registered = [] {
    foundation::TConsts& consts = foundation::TConsts::Instance();
    consts.SetValue(BookText(kBuyShortFormat), BookText("(B) %s"));
    consts.SetValue(BookText(kSellShortFormat), BookText("(S) %s"));
    consts.SetValue(BookText(kQuotesInputError), BookText("Error setting quotes input parameters"));
    return true;
  }();
  (void)registered;
}

// The mode names of the layout, by ModeIndex.
const char* const kModeNames[] = {"Z-Mode", "H-Mode"};

// Case does not count, so "h-mode" gives 1. An empty or unknown name falls back to kModeSimple.
int ModeIndexOf(const QString& Mode) {
  for (int i = 0; i < 2; ++i)
    if (Mode.compare(BookText(kModeNames[i]), Qt::CaseInsensitive) == 0) return i;
  return kModeSimple;
}

// Sheet index 0, 1, 2 against ModeIndex 0, 1, -1.
int SheetIndexOfMode(int Mode) { return Mode == kModeSimple ? 2 : Mode; }
// Both 2 and the -1 of a page without a checked button give the empty text, which ModeIndexOf
// turns back into kModeSimple.
QString ModeTextOfSheet(int Index) {
  return Index == 0 ? BookText(kModeNames[0]) : Index == 1 ? BookText(kModeNames[1]) : QString();
}

// Null without a desktop host, so callers test the result before use.
connection::TIvraManager* BookFacade() {
  IDesktopHost* host = DesktopHost();
  return host ? host->IvraManager() : nullptr;
}

// The main window's store; without a main window that offers one, the store
// of the principal session.
table::TVyxStore* BookMainStore() {
  IDesktopHost* host = DesktopHost();
  // The cast gives null when there is no main form or it lacks this interface, and the search then
  // goes on to the session's market.
  auto* module = host ? dynamic_cast<foundation::IActionsModuleHost*>(host->MainForm()) : nullptr;
  if (module && module->MainStore()) return module->MainStore();
  connection::TIvraManager* ivra = BookFacade();
  marketdata::TZarelIface* market = ivra ? ivra->Market() : nullptr;
  return market ? market->Store() : nullptr;
}

// The colour item of a style set, or nullptr.
foundation::TZarelCustomColors* ColorItem(table::IVyxBrowseContext* Context, const QString& Name) {
  // SideName gives an empty name for a cell without a side, and that has to end here as "no
  // colour".
  if (!Context || Name.isEmpty()) return nullptr;
  auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(Context->GetStyler());
  return styler ? styler->Styles()->Items()->Find(Name) : nullptr;
}

// Sets only the colours the item defines and leaves the other as an earlier item chose it.
// GridFormatCell depends on this to stack its items: one with just a foreground colour keeps the
// area background.
void ApplyCellColors(controls::TDrunCanvas& Canvas, const foundation::TZarelCustomColors* Item) {
  if (!Item) return;
  if (Item->HasBackColor()) Canvas.FillColor = Item->ActualBack();
  if (Item->HasForeColor()) Canvas.StrokeColor = Item->ActualFore();
}

// Null and empty values are ruled out first, so a missing quantity does not count as zero.
bool IsZeroNumber(const rtl::Variant& Value) {
  return !Value.IsNull() && !Value.IsEmpty() && Value.IsNumeric() && Value.ToDouble() == 0;
}

// Fixed-point values have their own type check and zero test; GridGetText asks both functions.
bool IsZeroFixed(const rtl::Variant& Value) { return table::VarIsFixed(Value) && table::VarToFixed(Value).IsZero(); }

// The arrow of a best price that moved: down when it fell, up when it rose.
void DrawBestArrow(QPainter& Painter, const QRect& Box, bool Rose) {
  // QRect's right() and bottom() name the last pixel inside, hence the + 1 to reach the outer
  // edge: a box of height 7 at top 0 has bottom() 6, and the polygon ends at 7.
  const QPointF top(Box.center().x() + 0.5, Box.top()), bottom(Box.center().x() + 0.5, Box.bottom() + 1);
  QPolygonF glyph;
  if (Rose)
    glyph << QPointF(Box.left(), Box.bottom() + 1) << QPointF(Box.right() + 1, Box.bottom() + 1) << top;
  else
    glyph << QPointF(Box.left(), Box.top()) << QPointF(Box.right() + 1, Box.top()) << bottom;
  // The painter is borrowed from the grid's canvas, so pen, brush and antialiasing are put back
  // after the drawing.
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, true);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(Rose ? QColor(0, 150, 0) : QColor(200, 0, 0));
  Painter.drawPolygon(glyph);
  Painter.restore();
}

// Size of the arrow in pixels; GridRenderCell also uses it to decide whether the arrow fits beside
// the text.
constexpr int kArrowWidth = 8;
constexpr int kArrowHeight = 7;

}  // namespace

// ---- The "Quotes" page ----------------------------------------------------------------

TfrSetupQuotes::TfrSetupQuotes(QWidget* Parent) : forms::TfrBase(Parent) {
  setObjectName(BookText("frSetupQuotes"));
  auto* layout = new QHBoxLayout(this);  // owned by the page
  auto* left = new QVBoxLayout();        // owned by the layout
  layout->addLayout(left);

  Additional = new QGroupBox(tr(" Additional settings "), this);  // owned by the page
  Additional->setObjectName(BookText("Additional"));
  auto* additional = new QVBoxLayout(Additional);  // owned by the group
  ShowBest = new QCheckBox(tr("Keep best quotes always visible"), Additional);
  ShowSellFirst = new QCheckBox(tr("Show sell orders on top"), Additional);
  AreaHilight = new QCheckBox(tr("Highlight buy/sell areas"), Additional);
  KeepDepth = new QCheckBox(tr("Keep stable depth"), Additional);
  for (QCheckBox* box : {ShowBest, ShowSellFirst, AreaHilight, KeepDepth}) {
    additional->addWidget(box);
    // toggled also fires when code changes a box, which is why InitPropertySheets blocks the
    // signals while it fills the page.
    connect(box, &QCheckBox::toggled, this, [this, box] { ShowSellFirstClick(box); });
  }
  ShowBest->setObjectName(BookText("ShowBest"));
  ShowSellFirst->setObjectName(BookText("ShowSellFirst"));
  AreaHilight->setObjectName(BookText("AreaHilight"));
  KeepDepth->setObjectName(BookText("KeepDepth"));

  DisplayMode = new QGroupBox(tr(" Display mode "), this);  // owned by the page
  DisplayMode->setObjectName(BookText("DisplayMode"));
  auto* modes = new QVBoxLayout(DisplayMode);  // owned by the group
  ClassicMode = new QRadioButton(tr("Classic"), DisplayMode);
  AlternativeMode = new QRadioButton(tr("Alternative"), DisplayMode);
  SimpleMode = new QRadioButton(tr("Simple"), DisplayMode);
  ClassicMode->setObjectName(BookText("ClassicMode"));
  AlternativeMode->setObjectName(BookText("AlternativeMode"));
  SimpleMode->setObjectName(BookText("SimpleMode"));
  for (QRadioButton* button : {ClassicMode, AlternativeMode, SimpleMode}) {
    modes->addWidget(button);
    // clicked comes from the user and not from setChecked, so SetDisplayModeIndex does not mark
    // the page as modified.
    connect(button, &QRadioButton::clicked, this, [this] { DisplayModeClick(); });
  }
  left->addWidget(DisplayMode);
  left->addWidget(Additional);
  left->addStretch();

  ModePanel = new QWidget(this);  // owned by the page
  ModePanel->setObjectName(BookText("ModePanel"));
  auto* panel = new QVBoxLayout(ModePanel);  // owned by the panel
  PreviewPanel2 = new QWidget(ModePanel);    // owned by the panel
  PreviewPanel2->setObjectName(BookText("PreviewPanel2"));
  // Without the automatic fill the white Window colour set below would not be painted for this
  // plain widget.
  PreviewPanel2->setAutoFillBackground(true);
  QPalette white = PreviewPanel2->palette();
  white.setColor(QPalette::Window, Qt::white);
  PreviewPanel2->setPalette(white);
  auto* preview = new QVBoxLayout(PreviewPanel2);  // owned by the panel
  lbPreviewPanel2 = new QLabel(tr("PreviewPanel"), PreviewPanel2);
  lbPreviewPanel2->setObjectName(BookText("lbPreviewPanel2"));
  ModePreview = new QLabel(PreviewPanel2);
  ModePreview->setObjectName(BookText("ModePreview"));
  ModePreview->setAlignment(Qt::AlignCenter);
  ModePreview->setMinimumSize(180, 120);
  preview->addWidget(lbPreviewPanel2);
  preview->addWidget(ModePreview, 1);
  panel->addWidget(PreviewPanel2);
  layout->addWidget(ModePanel, 1);
}

// The index follows the button order Classic, Alternative, Simple. With no button checked it is
// -1, which UpdatePreview answers with an empty picture.
int TfrSetupQuotes::DisplayModeIndex() const {
  if (ClassicMode->isChecked()) return 0;
  if (AlternativeMode->isChecked()) return 1;
  if (SimpleMode->isChecked()) return 2;
  return -1;
}

void TfrSetupQuotes::SetDisplayModeIndex(int Value) {
  QRadioButton* const buttons[] = {ClassicMode, AlternativeMode, SimpleMode};
  // An auto-exclusive group refuses to uncheck its checked button. Lifting the rule for a moment
  // lets the loop set each button freely, even to none checked when Value is outside 0 to 2.
  for (QRadioButton* b : buttons) b->setAutoExclusive(false);
  for (int i = 0; i < 3; ++i) buttons[i]->setChecked(i == Value);
  for (QRadioButton* b : buttons) b->setAutoExclusive(true);
}

void TfrSetupQuotes::DisplayModeClick() {
  // Sheets is assigned only after the page has been built, in MakePropertySheets, so it is tested
  // before use.
  if (Sheets) Sheets->SheetModified();
  const bool alternative = DisplayModeIndex() == 1;
  // Sell orders on top and a stable depth mean nothing for books side by side.
  for (QCheckBox* box : {ShowSellFirst, KeepDepth}) {
    box->setEnabled(!alternative);
    // Clearing a ticked box fires its toggled signal, so ShowSellFirstClick runs too. Going back
    // to another mode enables the boxes again but does not bring their ticks back.
    if (!box->isEnabled()) box->setChecked(false);
  }
  UpdatePreview();
}

void TfrSetupQuotes::ShowSellFirstClick(QObject* Sender) {
  if (Sheets) Sheets->SheetModified();
  // ShowBest has no part in the picture's name, so changing it leaves the preview as it is.
  if (Sender != ShowBest) UpdatePreview();
}

void TfrSetupQuotes::UpdatePreview() {
  const int mode = DisplayModeIndex();
  // A hidden page, or one without a mode, gets an empty pixmap, and no picture is loaded for it.
  if (!isVisible() || mode < 0) {
    ModePreview->setPixmap(QPixmap());
    return;
  }
  // The name is made of three digits: mode, sell orders on top, highlighted areas. Simple mode
  // with sell orders on top and no highlighting gives "Quotes210", which is found as quotes210.
  ModePreview->setPixmap(QuotesPreviewPicture(rtl::Format("Quotes%d%d%d", mode, ShowSellFirst->isChecked() ? 1 : 0,
                                                          AreaHilight->isChecked() ? 1 : 0)));
}

void TfrSetupQuotes::showEvent(QShowEvent* Event) {
  forms::TfrBase::showEvent(Event);
  SheetShown();
}

void TfrSetupQuotes::hideEvent(QHideEvent* Event) {
  forms::TfrBase::hideEvent(Event);
  SheetHidden();
}

QPixmap QuotesPreviewPicture(const QString& Name) {
  // There is no picture for the alternative mode with sell orders on top (110 and 111), since
  // DisplayModeClick clears that box for this mode. A name outside the list gives a null pixmap.
  static const char* const kNames[] = {"quotes000", "quotes001", "quotes010", "quotes011", "quotes100",
                                       "quotes101", "quotes200", "quotes201", "quotes210", "quotes211"};
  // The resources must be registered before the first ":/windows/quotes/" path is opened; the
  // static does this once, on the first call.
  static const bool initialised = (InitQuotesPreviews(), true);
  (void)initialised;
  // UpdatePreview passes a capital Q while the list and the resource paths are in lower case.
  const QString lower = Name.toLower();
  for (const char* name : kNames)
    if (lower == QLatin1String(name)) return QPixmap(BookText(":/windows/quotes/") + lower + BookText(".png"));
  return QPixmap();
}

// ---- The window ---------------------------------------------------------------------------

TfrBrowseQuotes::TfrBrowseQuotes(QWidget* aOwner) : TfrBaseBrowse(aOwner) {
  RegisterBookTexts();
  ModeIndex = kModeSimple;
  // The facade and the store are those found at this moment, and either may be null. The provider
  // is given this window, so it must be gone before the window is.
  fProvider = std::make_unique<TAuctionPriceProvider>(this, BookFacade(), BookMainStore());
  // A second, non-owning pointer to the same object. BindSecurity tests it before use, and the
  // destructor clears it before the owner lets go.
  fAuctPrcProvider = fProvider.get();
  BuyShortFormat = foundation::ConstText(BookText(kBuyShortFormat));
  SellShortFormat = foundation::ConstText(BookText(kSellShortFormat));
  // These four defaults are repeated in LoadOptions for a missing node and in SaveOptions for what
  // is left out. Change them in all three places together.
  BestInView = true;
  AreaHilight = true;
  Reverse = false;
  KeepDepth = false;
  SetCanFixColumns(false);
  // An order book is neither sorted nor filtered from its column headers, and
  // its context menu offers no filter by the focused column.
  TBrowseMenus* menus = Menus();
  for (QAction* item : {menus->SortAscending, menus->SortDescending, menus->SortNothing, menus->HeaderColumnFilter})
    item->setVisible(false);
  ContentMenu()->removeAction(menus->FilterColumn);

  fDisplayMode = ContentMenu()->addMenu(tr("Display &Mode"));
  fDisplayMode->setObjectName(BookText("DisplayMode"));
  fDisplayMode->menuAction()->setVisible(false);
  fModeGroup = new QActionGroup(this);  // owned by the window
  // Item points to the member that receives the new action. Tag travels in the action's data to
  // BrowseModeClick, which turns 0 and 1 into a mode name and -1 into the empty text.
  const struct {
    QAction** Item;
    const char* Name;
    const char* Text;
    int Tag;
  } items[] = {{&fClassicMode, "ClassicMode", "Classic", 0},
               {&fAlteredMode, "AlteredMode", "Alternative", 1},
               {&fSimpleMode, "SimpleMode", "Simple", -1}};
  for (const auto& item : items) {
    QAction* action = fDisplayMode->addAction(tr(item.Text));
    action->setObjectName(BookText(item.Name));
    action->setCheckable(true);
    action->setData(item.Tag);
    fModeGroup->addAction(action);
    *item.Item = action;
  }
  fClassicMode->setChecked(true);
  // triggered follows the user's choice and not setChecked, so StartMode can tick the current mode
  // without asking for another mode change.
  connect(fModeGroup, &QActionGroup::triggered, this, [this](QAction* Item) { BrowseModeClick(Item); });
  fOrderbookSetup = ContentMenu()->addAction(tr("Setup Quotes..."));
  fOrderbookSetup->setObjectName(BookText("OrderbookSetup"));
  connect(fOrderbookSetup, &QAction::triggered, this, [this] { OrderbookSetupClick(); });
  connect(ContentMenu(), &QMenu::aboutToShow, this, [this] { ContentMenuPopup(); });

  controls::TVyxGrid* grid = Grid();
  grid->OnFormatCell = [this](controls::TCustomDrunGrid*, controls::TDrunCanvas& Canvas, controls::TRect&,
                              controls::TPoint Cell, controls::TZarelDrawStates) { GridFormatCell(Canvas, Cell); };
  grid->OnRenderCell = [this](controls::TCustomDrunGrid*, controls::TDrunCanvas& Canvas, controls::TRect& Rect,
                              controls::TPoint Cell, controls::TZarelDrawStates) { GridRenderCell(Canvas, Rect, Cell); };
  grid->OnGetText = [this](controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column, table::TVyxRecord* Row,
                           QString& Text) { GridGetText(Column, Row, Text); };
  grid->OnColumnMoved = [this](controls::TCustomDrunGrid*, int) { GridColumnMoved(); };
  // Enter opens nothing in an order book: it never reaches the table window.
  auto keyPress = grid->OnKeyPress;
  // The handler installed earlier is captured by value and still gets the other keys, so the key
  // handling of the table window stays in place.
  grid->OnKeyPress = [keyPress](controls::TCustomDrunGrid* Sender, uint16_t& Key, QChar& Char,
                                controls::TShiftState Shift) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter || Char == QChar(u'\r')) {
      // Key and character are both cleared, so that whoever reads either of them afterwards finds
      // nothing to act on.
      Key = 0;
      Char = QChar(0);
      return;
    }
    if (keyPress) keyPress(Sender, Key, Char, Shift);
  };
  // Lets eventFilter see the grid being resized; the destructor takes the filter off again.
  grid->installEventFilter(this);
}

TfrBrowseQuotes::~TfrBrowseQuotes() {
  // The provider tells nobody any more; the grid lets the Quotes view go
  // before the table goes.
  fAuctPrcProvider = nullptr;
  // The plain pointer is already null here, so code reached while the provider is being destroyed
  // cannot use it through that pointer.
  fProvider.reset();
  // Taken off before the view goes, so a late resize cannot call KeepBestInView on a window that
  // is half torn down.
  Grid()->removeEventFilter(this);
  Grid()->SetView(nullptr);
  DropQuotesTable();
  // The filter list only borrows the view id filter, which goes with this part.
  FilterList().Remove(fViewIdFilter.get());
}

// ---- Binding ----------------------------------------------------------------------------

void TfrBrowseQuotes::ContextBound() {
  const rtl::Ref<table::IVyxBrowseContext>& context = Context();
  table::TVyxTable* table = context->GetTable();
  // Without a table the context's code is searched instead. ORDERBOOK is tested before REPO, so a
  // name with both starts in Z-Mode. A name with neither starts in H-Mode, and one with REPO alone
  // in the simple mode.
  QString name = table ? table->Name() : context->GetCode();
  // Raises only ASCII a to z, which is enough for the two words searched: "orderbook" becomes
  // "ORDERBOOK".
  for (QChar& c : name)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  // The default; a stored layout's mode read afterwards replaces it.
  if (name.contains(BookText("ORDERBOOK")))
    SetBrowseMode(BookText(kModeNames[0]));
  else if (!name.contains(BookText("REPO")))
    SetBrowseMode(BookText(kModeNames[1]));
  else
    SetBrowseMode(QString());

  table::TVyxParams* params = context->GetParams();
  const table::TVyxParam* sortAdds = params ? params->Find(BookText("$SortAdds")) : nullptr;
  EncoderCount = sortAdds ? int(sortAdds->Value().ToInt64()) : 0;
  // The count limits the writes into SortEncoders in the next loop, so it is checked before the
  // first of them.
  VYX_ASSERT(EncoderCount >= 0 && EncoderCount <= kMaxSortEncoders, kWrongSortAdds);
  for (int k = 0; k < EncoderCount; ++k) GetSortEncoder(k, SortEncoders[k]);

  // Collected anew for each bound context. ContentMenuPopup changes the font of these actions
  // only, and items without an action are passed over.
  fBuySellActions.clear();
  if (table::TVyxActionItems* items = context->GetItems())
    for (int i = 0; i < items->Count(); ++i)
      if (items->GetItem(i)->Options().Contains(table::aoBuySell))
        if (QAction* action = items->GetItem(i)->Action()) fBuySellActions.push_back(action);

  TfrBaseBrowse::ContextBound();
}

// This accessor and the two after it answer null as long as no context is bound.
table::TVyxTable* TfrBrowseQuotes::QuoteSourceTable() { return Context() ? Context()->GetTable() : nullptr; }

table::TVyxParams* TfrBrowseQuotes::QuoteParams() { return Context() ? Context()->GetParams() : nullptr; }

const QStringList* TfrBrowseQuotes::QuoteHiddenFields() { return Context() ? Context()->GetHiddenFields() : nullptr; }

// Prefers the market's own securities table and falls back to the table named SECURITIES in the
// main store. The result is null when neither is there.
table::TVyxTable* TfrBrowseQuotes::QuoteSecurities() {
  if (connection::TIvraManager* ivra = BookFacade())
    if (marketdata::TZarelIface* market = ivra->Market())
      if (market->SecTable() && market->SecTable()->VyxTable()) return market->SecTable()->VyxTable();
  table::TVyxStore* store = BookMainStore();
  return store ? store->Tables()->FindTable(BookText("SECURITIES")) : nullptr;
}

// Looks up the security that the context's parameters name, and reads its lot size and instrument
// type. Without Force a security already found is kept. Each missing piece ends the attempt
// quietly, and a later call from Display, RequestUpdate or ViewIdChanged tries again.
void TfrBrowseQuotes::BindSecurity(bool Force) {
  if (fSecurity && !Force) return;
  if (!Context() || !Context()->GetTableToLoad()) return;
  connection::TIvraManager* ivra = BookFacade();
  if (!ivra) return;
  // Kept between calls to save the lookup; StopMode clears it, so the next mode searches again.
  if (!fHbQuotesTable) fHbQuotesTable = ivra->FindTable(Context()->GetTableToLoad()->Name());
  marketdata::TZarelIface* market = ivra->Market();
  table::TVyxTable* secs = market && market->SecTable() ? market->SecTable()->VyxTable() : nullptr;
  // An empty securities table has nothing to search, so the security held so far, if there is one,
  // stays as it is.
  if (!fHbQuotesTable || !secs || secs->Records()->Count() == 0) return;
  marketdata::TZarelField* board = fHbQuotesTable->Input()->SecBoard();
  marketdata::TZarelField* code = fHbQuotesTable->Input()->SecCode();
  table::TVyxParams* params = Context()->GetParams();
  if (!board || !code || !params) return;
  // The key values go in the order board, code. A miss leaves fSecurity null, even after a forced
  // call that replaced a valid row, so the next unforced call searches again.
  fSecurity = secs->Records()->Find({params->Get(board->Name()), params->Get(code->Name())});
  if (!fSecurity) return;
  if (marketdata::TSecuritiesTable* accessor = market->Securities()) {
    fLotSize = accessor->LotSize(fSecurity);
    fInstrType = accessor->InstrType(fSecurity);
  }
  if (fAuctPrcProvider) fAuctPrcProvider->SetSecRow(fSecurity, false);
}

// The row filter and the security both hang on the view id, so they are renewed once the base has
// taken the new one.
void TfrBrowseQuotes::SetViewID(int64_t Value) {
  TfrBaseBrowse::SetViewID(Value);
  ViewIdChanged(Value);
}

void TfrBrowseQuotes::ViewIdChanged(int64_t Value) {
  // 0 means that no view is opened, so there are no rows to narrow down and no new security.
  if (Value == 0) return;
  if (Context() && Context()->GetTable() && Context()->GetTable()->Columns()->Find(BookText("SYS_VIEWID")))
    SetViewIdFilter(Value);
  // Forced, because another view may come with other input parameters and so with another
  // security.
  BindSecurity(true);
}

void TfrBrowseQuotes::SetViewIdFilter(int64_t Id) {
  // Several windows on one trading-system table share its rows: each shows
  // the rows of its own opened view.
  table::TVyxParams params;
  params.Add(BookText("SYS_VIEWID"), rtl::Variant(Id));
  UpdateFilter(fViewIdFilter, Context()->GetTable(), &params, true);
  if (SourceView()) SourceView()->Refresh();
}

void TfrBrowseQuotes::Display() {
  BindSecurity(false);
  // The empty order is set before the base displays the table, so the book does not ask for a
  // sorted source.
  if (Context()) Context()->SetOrder(QString());
  TfrBaseBrowse::Display();
  // The table window keeps the reference of the table it opened without its writer.
  ViewIdChanged(ViewID());
}

void TfrBrowseQuotes::RequestUpdate() {
  TfrBaseBrowse::RequestUpdate();
  // The securities may arrive after the window has opened. Each update request tries again until
  // the row is found, after which the call returns at once.
  BindSecurity(false);
}

// ---- Modes ---------------------------------------------------------------------------------

void TfrBrowseQuotes::StartMode() {
  TfrBaseBrowse::StartMode();
  // BrowseMode is the stored text; everything below and the cell callbacks work with this index
  // instead.
  ModeIndex = ModeIndexOf(BrowseMode());
  if (QAction* item = ModeIndex == kModeClassic ? fClassicMode : ModeIndex == kModeAlternative ? fAlteredMode
                                                                                                : fSimpleMode)
    item->setChecked(true);
  // Lines built for an earlier mode no longer count. BindGrid asks EnsureQuoteLines for them
  // before the table is shown.
  QuotesReady = false;
  BuildQuotesTable();
  // The build may leave no quotes table, and then no quote columns are made and BindGrid falls
  // back to the base window.
  if (Quotes()) {
    BuildColumns(Quotes());
    SetupColumns(Context() ? Context()->GetFields() : nullptr, 0);
  }
}

void TfrBrowseQuotes::StopMode() {
  TfrBaseBrowse::StopMode();
  ResetColumns();
  // The grid must not keep a view whose table is about to go. A view on another table is left
  // alone.
  if (Quotes() && Grid()->View() && Grid()->View()->Table() == Quotes()) Grid()->SetView(nullptr);
  DropQuotesTable();
  // Makes the next BindSecurity look the table up again by name.
  fHbQuotesTable = nullptr;
  ModeIndex = kModeSimple;
}

void TfrBrowseQuotes::BindGrid() {
  if (!Quotes()) {
    TfrBaseBrowse::BindGrid();
    return;
  }
  // The lines are made ready first, so the grid does not start out on a table that is still to be
  // filled.
  EnsureQuoteLines(false);
  Grid()->SetView(Quotes()->DefaultView());
}

void TfrBrowseQuotes::BrowseModeClick(QAction* Item) {
  // Without an item the tag is -1, the same as for the simple mode.
  const int tag = Item ? Item->data().toInt() : -1;
  SetBrowseMode(tag == 0 ? BookText(kModeNames[0]) : tag == 1 ? BookText(kModeNames[1]) : QString());
}

// Puts buy columns first, columns without a side in the middle and sell columns last, keeping the
// given order inside each block. Sides S, none, B, S come out as B, none, S, S. A name not found
// in the quotes table counts as having no side.
QStringList TfrBrowseQuotes::GroupColumnsBySide(const QStringList& Names) const {
  QStringList buys, others, sells;
  for (const QString& name : Names) {
    table::TVyxColumn* column = Quotes() ? Quotes()->Columns()->Find(name) : nullptr;
    const char16_t side = column ? ColumnSide(column) : char16_t(0);
    (side == u'B' ? buys : side == u'S' ? sells : others) << name;
  }
  return buys + others + sells;
}

// In the classic and alternative modes the field list is regrouped by side before the base lays
// out the columns; in the simple mode it passes through untouched.
void TfrBrowseQuotes::SetupColumns(const QStringList* Fields, int FixedNo) {
  if (ModeIndex != kModeClassic && ModeIndex != kModeAlternative) {
    TfrBaseBrowse::SetupColumns(Fields, FixedNo);
    return;
  }
  // Without a field list every column is listed, so the sides stand apart too.
  QStringList names;
  if (Fields && !Fields->isEmpty()) {
    names = *Fields;
  } else {
    controls::TVyxGridColumns* columns = Grid()->Columns();
    for (int i = 0; i < columns->Count(); ++i) names << columns->Items(i)->Mapping();
  }
  const QStringList grouped = GroupColumnsBySide(names);
  TfrBaseBrowse::SetupColumns(&grouped, FixedNo);
}

void TfrBrowseQuotes::GridColumnMoved() {
  // Laying out the columns from here may raise the column-moved event again; the flag turns such a
  // nested call into a no-op.
  if (fRegrouping || (ModeIndex != kModeClassic && ModeIndex != kModeAlternative)) return;
  // A column dragged across to the other side's block goes back to its side.
  fRegrouping = true;
  // The guard lowers the flag on every way out, an exception included. Otherwise later moves would
  // be ignored.
  const rtl::ScopeGuard done([this] { fRegrouping = false; });
  QStringList names;
  int fixed = 0;
  controls::TVyxGridColumns* columns = Grid()->Columns();
  std::vector<std::pair<int, QString>> shown;
  for (int i = 0; i < columns->Count(); ++i) {
    controls::TVyxGridColumn* column = columns->Items(i);
    if (!column->Visible()) continue;
    // The position comes first in the pair, so sorting below puts the names in the order seen on
    // screen. Hidden columns take no part.
    shown.emplace_back(column->Index(), column->Mapping());
    // The number of fixed columns is handed back to SetupColumns, so the regrouping does not lose
    // it.
    if (column->Options().Contains(controls::dcoFixed)) ++fixed;
  }
  std::sort(shown.begin(), shown.end());
  for (const auto& [index, name] : shown) names << name;
  const QStringList grouped = GroupColumnsBySide(names);
  // When the move stayed inside its block the order is already right, and the user's layout is
  // kept without a new setup.
  if (grouped != names) TfrBaseBrowse::SetupColumns(&grouped, fixed);
}

// ---- Rebuilds -------------------------------------------------------------------------------

void TfrBrowseQuotes::QuotesChanged() {
  // With a quotes table the lines are rebuilt at once; otherwise they are only marked as not
  // ready.
  if (Quotes())
    RebuildQuoteLines();
  else
    QuotesReady = false;
}

void TfrBrowseQuotes::ViewChanged(table::TVyxView* Sender, table::PVyxEvent Event) {
  if (Event) {
    if (Event->Reason == table::evSourceChange || Event->Reason == table::evStatusChange) {
      // A view that is not actual or is being destroyed starts no rebuild, since its rows are out
      // of date or going away.
      if (Sender && Sender->Actual() && !Sender->Destroying()) QuotesChanged();
    } else if (Quotes()) {
      // With a quotes table only the two reasons above are accepted, and another one throws before
      // the base hears of it. Without a quotes table it simply passes on to the base.
      throw rtl::Exception(rtl::Format(kUnexpectedViewChange, int(Event->Reason)));
    }
  }
  TfrBaseBrowse::ViewChanged(Sender, Event);
}

// BestIndex is a grid row; the X of -1 names no column.
void TfrBrowseQuotes::KeepBestInView() { Grid()->CenterIntoView(controls::TPoint{-1, BestIndex}); }

void TfrBrowseQuotes::showEvent(QShowEvent* Event) {
  TfrBaseBrowse::showEvent(Event);
  if (BestInView && Quotes()) KeepBestInView();
}

bool TfrBrowseQuotes::eventFilter(QObject* Watched, QEvent* Event) {
  // The event is only watched here and still goes on to the base, so the grid handles its resize
  // as usual.
  if (Watched == Grid() && Event->type() == QEvent::Resize && BestInView && Grid()->View()) KeepBestInView();
  return TfrBaseBrowse::eventFilter(Watched, Event);
}

// ---- Options and the setup page ----------------------------------------------------------------

void TfrBrowseQuotes::LoadOptions(const rtl::XmlNode& Node) {
  // SaveOptions leaves out values equal to the default, so a missing node has to be read as that
  // same default.
  Reverse = table::XmlReadBoolean(Node.FirstChild(BookText("Reverse")), false);
  BestInView = table::XmlReadBoolean(Node.FirstChild(BookText("InView")), true);
  AreaHilight = table::XmlReadBoolean(Node.FirstChild(BookText("Hilight")), true);
  KeepDepth = table::XmlReadBoolean(Node.FirstChild(BookText("KeepDepth")), false);
  if (Quotes()) RebuildQuoteLines();
}

void TfrBrowseQuotes::SaveOptions(const rtl::XmlNode& Node) {
  // Only what differs from the default is kept.
  const auto write = [&Node](const char* Name, bool Value, bool Default) {
    const QString name = BookText(Name);
    // Repeats until nothing is left to remove, so a node present twice goes as well and the new
    // value stands alone.
    while (Node.RemoveChild(name)) {
    }
    // A Reverse of false writes no node, while an InView of false does, because its default is
    // true.
    if (Value != Default) table::XmlWriteVariant(Node.AppendElement(name), rtl::Variant(Value));
  };
  write("Reverse", Reverse, false);
  write("InView", BestInView, true);
  write("Hilight", AreaHilight, true);
  write("KeepDepth", KeepDepth, false);
}

// The results are names of colour items, looked up by ColorItem; a side other than B or S gives
// none.
QString TfrBrowseQuotes::SideName(char16_t Side) {
  if (Side == u'B') return BookText("BuyOrders");
  if (Side == u'S') return BookText("SellOrders");
  return QString();
}

TSetupQuotesFrameClass TfrBrowseQuotes::GetPropertySheetClass() {
  return [](QWidget* Owner) { return forms::CreateFrame<TfrSetupQuotes>(Owner); };
}

void TfrBrowseQuotes::MakePropertySheets(forms::IZarelPropertySheets* Sheets) {
  TfrBaseBrowse::MakePropertySheets(Sheets);
  fFrame = GetPropertySheetClass()(this).release();  // the window's, freed in DropPropertySheets
  fFrame->Sheets = Sheets;
  Sheets->AddSheet(BookText("Quotes"), Context() ? Context()->GetCaption() : QString(), fFrame);
}

void TfrBrowseQuotes::InitPropertySheets() {
  // The base goes first; without a frame, before MakePropertySheets or after DropPropertySheets,
  // there is nothing more to fill.
  TfrBaseBrowse::InitPropertySheets();
  if (!fFrame) return;
  // Filling the boxes would otherwise fire toggled and mark the page as modified before the user
  // has touched it.
  const QSignalBlocker b1(fFrame->ShowSellFirst), b2(fFrame->ShowBest), b3(fFrame->AreaHilight),
      b4(fFrame->KeepDepth);
  fFrame->SetDisplayModeIndex(SheetIndexOfMode(ModeIndex));
  fFrame->ShowSellFirst->setEnabled(ModeIndex != kModeAlternative);
  fFrame->ShowSellFirst->setChecked(Reverse);
  fFrame->ShowBest->setChecked(BestInView);
  fFrame->AreaHilight->setChecked(AreaHilight);
  fFrame->KeepDepth->setEnabled(ShowsQuotes() && ModeIndex != kModeAlternative);
  fFrame->KeepDepth->setChecked(KeepDepth);
  // The blocked signals could not refresh the preview, so it is done once here, after the values
  // it depends on are set.
  fFrame->UpdatePreview();
}

void TfrBrowseQuotes::SavePropertySheets() {
  TfrBaseBrowse::SavePropertySheets();
  if (!fFrame) return;
  Reverse = fFrame->ShowSellFirst->isChecked();
  BestInView = fFrame->ShowBest->isChecked();
  AreaHilight = fFrame->AreaHilight->isChecked();
  KeepDepth = fFrame->KeepDepth->isChecked();
  // The flags are stored before the mode is set, so whatever the mode change rebuilds already sees
  // the new values.
  SetBrowseMode(ModeTextOfSheet(fFrame->DisplayModeIndex()));
  // Covers the case where the mode stayed the same and only the flags changed.
  if (Quotes()) RebuildQuoteLines();
}

bool TfrBrowseQuotes::CanSwitchFromSheet(QWidget* Sheet) {
  // Sheet may be the frame itself or a widget that contains it; another sheet is left to the base.
  if (fFrame && Sheet && (Sheet == fFrame || Sheet->isAncestorOf(fFrame)))
    // A changed mode is applied before another page shows.
    return fFrame->DisplayModeIndex() == SheetIndexOfMode(ModeIndex);
  return TfrBaseBrowse::CanSwitchFromSheet(Sheet);
}

void TfrBrowseQuotes::DropPropertySheets() {
  TfrBaseBrowse::DropPropertySheets();
  // Deleting null does nothing, so the call is harmless when no page was made. Clearing the
  // pointer makes the frame tests above work afterwards.
  delete fFrame.data();
  fFrame = nullptr;
}

void TfrBrowseQuotes::OrderbookSetupClick() { TdlgDisplaySetup::Execute(this, BookText("Quotes")); }

// ---- Cells ---------------------------------------------------------------------------------

int TfrBrowseQuotes::RecNoAt(const controls::TPoint& Cell) {
  // Source lines can be told only while the grid shows the quotes view. Headers and other negative
  // cells, or a different view, give -1.
  if (Cell.X < 0 || Cell.Y < 0 || !Quotes() || Grid()->View() != Quotes()->DefaultView()) return -1;
  controls::TVyxGridColumn* column = Grid()->ColumnByCell(Cell.X);
  table::TVyxRecord* row = Grid()->RecordAt(Cell.Y);
  if (!column || !row) return -1;
  return LineOfCell(row, column->Binding());
}

table::TVyxRecord* TfrBrowseQuotes::GetCurrent() {
  // Without a quotes table the grid shows source rows directly, so the base can answer.
  if (!Quotes()) return TfrBaseBrowse::GetCurrent();
  const int line = RecNoAt(Grid()->Current());
  // -2 marks a cell that stands for the quotes row itself and not for one source line, so that row
  // is returned. Other negative results mean no current record.
  if (line == -2) return Grid()->FocusedRow();
  return line >= 0 ? SourceLineRecord(line) : nullptr;
}

void TfrBrowseQuotes::GridFormatCell(controls::TDrunCanvas& Canvas, const controls::TPoint& Cell) {
  if (!Quotes() || Cell.Y < 0) return;
  controls::TVyxGridColumn* gridColumn = Grid()->ColumnByCell(Cell.X);
  table::TVyxColumn* column = gridColumn ? gridColumn->Binding() : nullptr;
  table::TVyxRecord* quotesRow = Grid()->RecordAt(Cell.Y);
  if (!column || !quotesRow) return;
  // A negative line has no source record and no side, so the tests for own or activated orders
  // below are skipped for it.
  const int line = LineOfCell(quotesRow, column);
  table::TVyxRecord* source = line >= 0 ? SourceLineRecord(line) : nullptr;
  const char16_t side = line >= 0 ? SideOfLine(line) : char16_t(0);
  const char16_t columnSide = ColumnSide(column);
  const bool shared = columnSide == 0;
  // In the split modes a cell is coloured only when its line belongs to the column's side: a buy
  // line in a sell column stays plain. Shared columns and cells without a side pass.
  if (!(ModeIndex == kModeSimple || shared || side == 0 || side == columnSide)) return;
  table::IVyxBrowseContext* context = Context().get();
  // Each later item overrides the earlier ones.
  if (AreaHilight) ApplyCellColors(Canvas, ColorItem(context, SideName(side)));
  // Marks a classic row that holds a buy and a sell line at once while the two ranges are crossed.
  if (ModeIndex == kModeClassic && RangesCrossed && RecNoB && RecNoS && !quotesRow->GetIsNullC(RecNoB) &&
      !quotesRow->GetIsNullC(RecNoS))
    ApplyCellColors(Canvas, ColorItem(context, BookText("Matching")));
  if (source && SourceActivate && !source->GetIsNullC(SourceActivate))
    ApplyCellColors(Canvas, ColorItem(context, BookText("Activation")));
  if (source && SourceMyOrders && !source->GetIsNullC(SourceMyOrders)) {
    // The buy/sell column, or a reference looked up through it, keeps its side colour on own
    // orders, so the side can still be read there.
    table::TVyxColumn* origin = SourceColumnOf(column);
    const bool sideColumn =
        shared && origin && (origin == SourceBuySell || (origin->IsReference() && origin->SourceField() == SourceBuySell));
    if (!sideColumn) ApplyCellColors(Canvas, ColorItem(context, BookText("MyOrders")));
  }
  // AuctPrice is used only while AuctCount is above zero. Prices are matched through
  // ComparePrices, not with ==.
  if (AuctCount > 0 && (column == QuotesPrice || (QuotesPrice2 && column == QuotesPrice2)) &&
      !quotesRow->GetIsNullC(column) && ComparePrices(quotesRow->GetDataC(column).ToDouble(), AuctPrice) == 0)
    ApplyCellColors(Canvas, ColorItem(context, BookText("FixingPrice")));
}

void TfrBrowseQuotes::GridRenderCell(controls::TDrunCanvas& Canvas, controls::TRect& Rect,
                                     const controls::TPoint& Cell) {
  if (!Quotes() || Cell.Y < 0) return;
  controls::TVyxGrid* grid = Grid();
  QPainter& painter = Canvas.Painter();
  const QColor separator = controls::ToQColor(controls::MixColors(0xFF000000, grid->Color(), 50, 100));
  controls::TVyxGridColumn* gridColumn = grid->ColumnByCell(Cell.X);
  table::TVyxColumn* column = gridColumn ? gridColumn->Binding() : nullptr;
  if (ModeIndex == kModeAlternative) {
    // The last column has no neighbour, so it draws no line. With sides B, B, S, S the line stands
    // after the second column.
    controls::TVyxGridColumn* next = grid->ColumnByCell(Cell.X + 1);
    const bool here = column && ColumnSide(column) == u'B';
    const bool there = next && next->Binding() && ColumnSide(next->Binding()) == u'B';
    if (next && here != there) {
      // With column lines on, the separator covers the grid's own line; without them it takes the
      // pixel before it.
      const int x = Rect.Right - (grid->Options().Contains(controls::dgoColLines) ? 0 : 1);
      painter.fillRect(QRect(x, Rect.Top, 1, Rect.Bottom - Rect.Top + 1), separator);
    }
  } else if (!RangesCrossed && BuySellSeparator > 0 && Cell.Y == BuySellSeparator - 1) {
    // BuySellSeparator counts the rows above the boundary: with 5, the line runs under row 4. At 0
    // there is no boundary, and crossed ranges have none either.
    const int y = Rect.Bottom - (grid->Options().Contains(controls::dgoRowLines) ? 0 : 1);
    painter.fillRect(QRect(Rect.Left, y, Rect.Right - Rect.Left + 1, 1), separator);
  }
  // The separators above are drawn even with egoSkipRendering set; only the arrow, which belongs
  // to the price columns, is left out.
  if (grid->OptionsEx().Contains(controls::egoSkipRendering) || !column ||
      (column != QuotesPrice && column != QuotesPrice2))
    return;
  table::TVyxRecord* row = grid->RecordAt(Cell.Y);
  const int line = row ? LineOfCell(row, column) : -1;
  int change = 0;
  if (line >= 0 || line == -2) {
    // -1 stands for a missing column or a null cell. It cannot match a best line, because the best
    // line numbers are tested for >= 0 before the comparison.
    const int buy = RecNoB && !row->GetIsNullC(RecNoB) ? table::AsInteger(row, RecNoB) : -1;
    const int sell = RecNoS && !row->GetIsNullC(RecNoS) ? table::AsInteger(row, RecNoS) : -1;
    const int any = RecNoC && !row->GetIsNullC(RecNoC) ? table::AsInteger(row, RecNoC) : -1;
    if (BestChangeB != 0 && BestRecNoB >= 0 && (buy == BestRecNoB || (any == BestRecNoB && SideOfLine(any) == u'B')))
      change = BestChangeB;
    else if (BestChangeS != 0 && BestRecNoS >= 0 &&
             (sell == BestRecNoS || (any == BestRecNoS && SideOfLine(any) == u'S')))
      change = BestChangeS;
  }
  if (change == 0) return;
  // The arrow stands 4 pixels left of the text, centred, when it fits.
  const QString text = grid->GetCellText(Cell);
  const int textWidth = QFontMetrics(grid->Font()).horizontalAdvance(text);
  // With Rect.Right 100 and a text 40 wide, right is 100 - 2 - 40 - 4 = 54 and left is 46.
  const int right = Rect.Right - 2 - textWidth - 4;
  const int left = right - kArrowWidth;
  const int top = (Rect.Top + Rect.Bottom - kArrowHeight) / 2;
  // In a cell too narrow or too low the arrow is dropped, and Rect stays unchanged so the text
  // keeps its room.
  if (left < Rect.Left || top < Rect.Top) return;
  DrawBestArrow(painter, QRect(left, top, kArrowWidth, kArrowHeight), change > 0);
  Canvas.ForgetPainterState();
  // Rect is passed by reference: what is drawn in it later starts to the right of the arrow and
  // cannot cover it.
  Rect.Left = right;
}

void TfrBrowseQuotes::GridGetText(controls::TVyxGridColumn* Column, table::TVyxRecord* Row, QString& Text) {
  if (!Quotes() || !Column || !Row || !Column->Binding()) return;
  table::TVyxColumn* origin = SourceColumnOf(Column->Binding());
  // The origin in the source table decides, so quantity columns are recognised under whatever name
  // they have in the quotes table.
  if (!origin || (origin != SourceQuantity && origin != SourcePreciseQty && origin != SourceRunningSum)) return;
  // Null has to leave before the zero test: an empty cell stays empty, and only a real zero
  // becomes a plus sign.
  if (Row->GetIsNullC(Column->Binding())) return;
  const rtl::Variant value = Row->GetDataC(Column->Binding());
  // A level without quantity left is shown as taken, not as nothing.
  if (IsZeroNumber(value) || IsZeroFixed(value)) Text = BookText("+");
}

// ---- Menu -----------------------------------------------------------------------------------

void TfrBrowseQuotes::ContentMenuPopup() {
  // The focused cell decides the side. Without a quotes table or a source line the side is 0, and
  // no item is made bold.
  const int line = Quotes() ? RecNoAt(Grid()->Current()) : -1;
  const char16_t side = line >= 0 ? SideOfLine(line) : char16_t(0);
  for (QAction* item : ContentMenu()->actions()) {
    QAction* action = item;
    if (std::find(fBuySellActions.begin(), fBuySellActions.end(), action) == fBuySellActions.end()) continue;
    controls::TVyxContextAction* context = qobject_cast<controls::TVyxContextAction*>(action);
    if (auto* multi = qobject_cast<controls::TVyxMultiAction*>(action)) {
      // A multi action stands for one of several, so it is updated before its active action is
      // asked for the side.
      multi->Update();
      context = qobject_cast<controls::TVyxContextAction*>(multi->ActiveAction());
    }
    if (!context) continue;
    const QString buySell = context->Params() ? context->Params()->Get(BookText("BUYSELL")).ToString() : QString();
    // Actions that name no side are passed over; this also makes the at(0) below valid.
    if (buySell.isEmpty()) continue;
    // Clicking a sell line makes the buy action the natural one.
    QFont font = item->font();
    // With a sell line focused, side S, an action with B turns bold and one with S does not. The
    // flag is set both ways, so bold left from an earlier popup is cleared.
    font.setBold(side != 0 && side != buySell.at(0));
    item->setFont(font);
  }
}

// ---- New input parameters ----------------------------------------------------------------------

void TfrBrowseQuotes::ChangeQuotesInput(TBaseChildClass aClass, table::TVyxParams* aParams,
                                        const QString& aFieldName) {
  connection::TIvraManager* ivra = BookFacade();
  // The id stays 0 without a connected session or a table to load, and that shares the failure
  // path below.
  int64_t id = 0;
  if (ivra && ivra->State() == marketdata::mcsConnected) {
    if (!aClass)
      id = ivra->ReloadTable(ViewID(), aParams);
    else if (Context() && Context()->GetTableToLoad())
      id = ivra->SetQuotesInputParams(Context()->GetTableToLoad()->Name(), aFieldName, aParams);
  }
  // Nothing has been changed in the windows at this point, so after a failure this book goes on
  // showing its old view.
  if (id == 0) {
    forms::TaskMessageDlg(foundation::ConstText(BookText(kQuotesInputError)), forms::mtWarning, {forms::mrClose}, 0,
                          forms::mrClose, nullptr, QString());
    return;
  }
  // Applies the new row filter here and looks the security up again.
  SetViewID(id);
  // Without a class only this window was meant, and the other books keep their views.
  if (!aClass) return;
  std::vector<TfrBaseDisplay*> windows;
  TfrBaseDisplay::EnumerateFrames(LayoutCode(), windows);
  for (TfrBaseDisplay* window : windows) {
    // This window has its id already, and frames of another class are not concerned.
    if (window == this || window->ChildClass() != aClass) continue;
    auto* book = dynamic_cast<TfrBrowseQuotes*>(window);
    table::TVyxParams* own = book && book->Context() ? book->Context()->GetParams() : nullptr;
    if (!own || !aParams) continue;
    bool match = true;
    // Each visible parameter of the other book must occur in aParams with the same value. A book
    // showing X = 1 matches aParams with X = 1 and Y = 2, but not with X = 2. Hidden parameters
    // are ignored, so a book without visible ones matches as well.
    for (int i = 0; i < own->Count() && match; ++i) {
      const table::TVyxParam* p = own->GetItem(i);
      if (!p->Visible()) continue;
      const table::TVyxParam* other = aParams->Find(p->Name());
      match = other && other->Value() == p->Value();
    }
    // Matching books share the one opened view, so they follow the new parameters together.
    if (match) book->SetViewID(id);
  }
}

void TfrBrowseQuotes::SyncOpenedTableParam(const QString& Name, bool Visible, table::TVyxParamOptions Options) {
  connection::TIvraManager* ivra = BookFacade();
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (!params) return;
  const rtl::Variant value = ivra ? ivra->GetOpenedTableParam(ViewID(), Name) : rtl::Variant();
  // A parameter the opened table has no value for is removed, so that no value from before lingers
  // in the context.
  if (value.IsEmpty() || value.IsNull()) {
    params->Delete(Name);
    return;
  }
  table::TVyxParam* param = params->Put(Name, value);
  // Visibility has an effect beyond display: ChangeQuotesInput compares only visible parameters
  // when it looks for matching books.
  param->SetVisible(Visible);
  param->SetOptions(Options);
}

}  // namespace windows
