/*
 * Shows one figure of the current security at a time, a price or a pair of order book totals, in a
 * small panel that steps through figures on a double click or from a context menu. The figures
 * come from a catalogue built from whichever columns the securities table has; live panels share
 * it, along with its menus, through a reference count. A panel keeps just its figure type and
 * index. UpdateInfo brings index, hint and menu into line with the catalogue, and painting reads
 * the row afresh each time, so a data change needs nothing more than a repaint.
 */
#include "windows/sec_info.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "foundation/application/main_window_services.h"
#include "foundation/style/render_images.h"
#include "foundation/text/message_catalogue.h"
#include "table/column.h"
#include "table/fixed/fixed_variant.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace windows {

namespace {

QString InfoText(const char* Text) { return QString::fromLatin1(Text); }

// The colours carry no alpha; QColor::fromRgb ignores that byte and makes them opaque.
constexpr QRgb kPriceBack = 0xFFFFFFu;
constexpr QRgb kDepthBack = 0xF5F5F5u;
constexpr QRgb kRise = 0x006600u;
constexpr QRgb kFall = 0xDF0029u;
const char* const kTooNarrow = "***************";

// The keys of the figures' texts and their built-in English; the two depth
// keys without a built-in text get ours.
void RegisterInfoTexts() {
  // The static initialiser runs once per process, however many catalogues are built later. A text
  // already present under a key is kept; the English is set just where the lookup comes back
  // empty.
  static const bool registered = [] {
    foundation::TConsts& consts = foundation::TConsts::Instance();
    const char* const texts[][2] = {{"SecInfoLast", "Last"},
                                    {"SecInfoChange", "To close"},
                                    {"SecInfoChangePercent", "To close,%"},
                                    {"SecInfoToPrevWA", "To prev.WA"},
                                    {"SecInfoToPrevWAPct", "To prev.WA,%"},
                                    {"SecInfoToPrevStl", "To settl."},
                                    {"SecInfoWaPrice", "WA price"},
                                    {"SecInfoLCurPrice", "Cur.price"},
                                    {"SecInfoDepthT", "Total buy/sell value"},
                                    {"SecInfoVolume", "Total"},
                                    {"SecInfoNumOrders", "Number of buy/sell orders"},
                                    {"SecInfoOrders", "Orders"},
                                    {"SecInfoDepthQty", "Total buy/sell quantity, pcs."},
                                    {"SecInfoQuantity", "Quantity"},
                                    {"SecInfoHide", "Hide"}};
    for (const auto& t : texts)
      if (consts.GetValue(InfoText(t[0])).isEmpty()) consts.SetValue(InfoText(t[0]), InfoText(t[1]));
    return true;
  }();
  (void)registered;
}

QString Text(const char* Key) { return foundation::ConstText(InfoText(Key)); }

// The panel a menu item acts on: the first TfrSecInfo from the control that
// opened the menu up through its parents.
TfrSecInfo* PanelOfMenu(QMenu* Menu) {
  // ShowPopup stores this property before it opens the menu. Without a menu, or before the
  // property is set, the source is null and no panel is found.
  QObject* source = Menu ? Menu->property("PopupComponent").value<QObject*>() : nullptr;
  for (QObject* o = source; o; o = o->parent())
    if (auto* panel = qobject_cast<TfrSecInfo*>(o)) return panel;
  return nullptr;
}

void MenuItemClick(QMenu* Menu, QAction* Item) {
  TfrSecInfo* panel = PanelOfMenu(Menu);
  if (!panel) return;
  // A tag is the figure's index in the catalogue, or -1 for the Hide item added by PopulateMenu.
  const int tag = Item->data().toInt();
  if (tag < 0)
    panel->hide();
  else
    panel->SetInfoIndex(tag);
}

// One list of figures per type, indexed directly by the TSecInfoType value, so those values must
// stay 0 and 1. The pairs and menus handed out belong to the catalogue: a panel may use them while
// it holds its reference.
class TInfoManager final : public rtl::RefCounted, public IInfoManager {
public:
  explicit TInfoManager(table::TVyxTable* Securities);
  ~TInfoManager() override;

  int Count(TSecInfoType InfoType) override { return fInfo[InfoType].Count(); }
  PColumnPair Items(TSecInfoType InfoType, int Index) override { return fInfo[InfoType].GetColumns(Index); }
  QMenu* PopupMenu(TSecInfoType InfoType) override { return fInfo[InfoType].Popup(); }

private:
  TInfo fInfo[2];
};

// The catalogue that lives; cleared by its destructor, so the next panel
// builds one from the interface description of that moment.
TInfoManager* gInfoManager = nullptr;

TInfoManager::TInfoManager(table::TVyxTable* Securities) {
  RegisterInfoTexts();
  // Gives nullptr for a column the table lacks, and for all columns when there is no table, which
  // leaves both lists empty.
  auto column = [Securities](const char* Name) {
    return Securities ? Securities->Columns()->Find(InfoText(Name)) : nullptr;
  };
  // The full name, used for menu and hint, is the display label of Named, while the key supplies
  // the short name drawn in the panel. Named is dereferenced, so callers check it first.
  auto addPrice = [&](const char* Key, table::TVyxColumn* Column1, table::TVyxColumn* Column2,
                      table::TVyxColumn* Named) {
    fInfo[sitPrice].Add(Named->DisplayLabel(), Text(Key), Column1, Column2, false);
  };
  table::TVyxColumn* last = column("LAST");
  table::TVyxColumn* change = column("CHANGE");
  table::TVyxColumn* toPrevStl = column("LASTTOPREVSTLPRC");
  // Column1 is the value shown and Column2 the change that picks the arrow. Without CHANGE the
  // difference to the settlement price takes its place; with neither, the price is drawn without
  // an arrow.
  if (last) addPrice("SecInfoLast", last, change ? change : toPrevStl, last);
  // A null first column marks a figure that is itself a change: DrawPrice then shows the second
  // column's value, in colour, instead of an arrow.
  if (change) addPrice("SecInfoChange", nullptr, change, change);
  if (table::TVyxColumn* c = column("LASTTOPREVPRICE")) addPrice("SecInfoChangePercent", nullptr, c, c);
  if (table::TVyxColumn* c = column("PRICEMINUSPREVWAPRICE")) addPrice("SecInfoToPrevWA", nullptr, c, c);
  if (table::TVyxColumn* c = column("LASTTOPREVWAPRICE")) addPrice("SecInfoToPrevWAPct", nullptr, c, c);
  if (toPrevStl) addPrice("SecInfoToPrevStl", nullptr, toPrevStl, toPrevStl);
  if (table::TVyxColumn* c = column("WAPRICE")) addPrice("SecInfoWaPrice", c, column("WAPRICECHANGE"), c);
  if (table::TVyxColumn* c = column("LCURRENTPRICE")) addPrice("SecInfoLCurPrice", c, column("LCURTOLCLOSE"), c);
  // The menu is made from the finished list, so this must follow the last price figure added.
  fInfo[sitPrice].PopulateMenu();

  table::TVyxColumn* bidDepth = column("BIDDEPTHT");
  table::TVyxColumn* offerDepth = column("OFFERDEPTHT");
  table::TVyxColumn* numBids = column("NUMBIDS");
  table::TVyxColumn* numOffers = column("NUMOFFERS");
  // Both columns are required, because DrawDepth formats the two sides without checking for null.
  if (bidDepth && offerDepth)
    fInfo[sitDepth].Add(Text("SecInfoDepthT"), Text("SecInfoVolume"), bidDepth, offerDepth, false);
  if (numBids && numOffers)
    fInfo[sitDepth].Add(Text("SecInfoNumOrders"), Text("SecInfoOrders"), numBids, numOffers, false);
  // The same two columns as the first depth figure, but multiplied by the lot size to turn lots
  // into pieces.
  if (bidDepth && offerDepth)
    fInfo[sitDepth].Add(Text("SecInfoDepthQty"), Text("SecInfoQuantity"), bidDepth, offerDepth, true);
  fInfo[sitDepth].PopulateMenu();
  // A plain pointer, not a reference: it lets later panels find the catalogue without keeping it
  // alive.
  gInfoManager = this;
}

TInfoManager::~TInfoManager() {
  if (gInfoManager == this) gInfoManager = nullptr;
}

// Delphi-style rectangle edges: Right and Bottom lie just outside.
int RightOf(const QRect& R) { return R.x() + R.width(); }
int BottomOf(const QRect& R) { return R.y() + R.height(); }

// The paint box that fills the panel.
class TInfoPaintBox final : public QWidget {
public:
  // The panel is also the Qt parent, so it deletes the box and fOwner stays valid for the box's
  // working life.
  explicit TInfoPaintBox(TfrSecInfo* Owner, std::function<void(const QPoint&)> Popup)
      : QWidget(Owner), fOwner(Owner), fPopup(std::move(Popup)) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    fOwner->PaintBoxPaint(painter, rect());
  }
  void mouseDoubleClickEvent(QMouseEvent*) override { fOwner->PaintBoxDblClick(); }
  void contextMenuEvent(QContextMenuEvent* Event) override { fPopup(Event->globalPos()); }

private:
  TfrSecInfo* fOwner;
  std::function<void(const QPoint&)> fPopup;
};

}  // namespace

// ---- The catalogue -----------------------------------------------------------------------

TInfo::TInfo() : fPopup(std::make_unique<QMenu>()) {
  QMenu* menu = fPopup.get();
  // The menu is the connection's context object, so the handler ends with the menu whose pointer
  // it captured.
  QObject::connect(menu, &QMenu::triggered, menu, [menu](QAction* Item) { MenuItemClick(menu, Item); });
  // The shown figure carries the check mark; positions count every item.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
    // Panels share the menu, so the marks are worked out again at each showing for the panel that
    // opened it. This also undoes the toggle Qt makes when a checkable item is clicked.
    TfrSecInfo* panel = PanelOfMenu(menu);
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i) items[i]->setChecked(panel && i == panel->InfoIndex());
  });
}

TInfo::~TInfo() = default;

// The columns are borrowed from the securities table. A figure's position here is its index in the
// panel, the menu tag and the saved layout, so reordering the calls changes what a saved index
// shows.
void TInfo::Add(const QString& aFullName, const QString& aShortName, table::TVyxColumn* aColumn1,
                table::TVyxColumn* aColumn2, bool MultiplyByLotSize) {
  auto pair = std::make_unique<TColumnPair>();
  pair->FullName = aFullName;
  pair->ShortName = aShortName;
  pair->Column1 = aColumn1;
  pair->Column2 = aColumn2;
  pair->MultiplyByLotSize = MultiplyByLotSize;
  fList.push_back(std::move(pair));
}

void TInfo::PopulateMenu() {
  fPopup->clear();
  auto add = [this](const QString& Text, int Tag) {
    QAction* item = fPopup->addAction(Text);
    item->setCheckable(true);
    item->setData(Tag);
  };
  for (int i = 0; i < Count(); ++i) add(fList[static_cast<size_t>(i)]->FullName, i);
  fPopup->addSeparator();
  add(Text("SecInfoHide"), -1);
}

// While a catalogue lives it is returned as it is and Securities is ignored; the argument matters
// just for the first panel.
rtl::Ref<IInfoManager> AcquireInfoManager(table::TVyxTable* Securities) {
  if (gInfoManager) return rtl::Ref<IInfoManager>(gInfoManager);
  return rtl::Ref<IInfoManager>(new TInfoManager(Securities));
}

// ---- The panel ---------------------------------------------------------------------------

TfrSecInfo::TfrSecInfo(QWidget* AOwner)
    : TfrBaseBrowseInfo(AOwner), fPaintBox(new TInfoPaintBox(this, [this](const QPoint& At) { ShowPopup(At); })) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fPaintBox);
  // Tries to get the catalogue early. If the securities table is not there yet, the result stays
  // null and later calls try again.
  Manager();
}

TfrSecInfo::~TfrSecInfo() {
  // The row goes first, so the base stops observing before the catalogue goes.
  SetSecurity(nullptr);
}

// Asks for the catalogue until it gets one, then keeps the reference. The result may be null, so
// callers must check it.
IInfoManager* TfrSecInfo::Manager() {
  if (!fManager)
    if (marketdata::TZarelMessage* secs = SecTable())
      if (secs->VyxTable()) fManager = AcquireInfoManager(secs->VyxTable());
  return fManager.get();
}

// Index and menu belong to the old type: the index returns to the first figure, and the cleared
// flag makes UpdateInfo fetch the menu of the new type.
void TfrSecInfo::SetInfoType(TSecInfoType Value) {
  if (Value == fInfoType) return;
  fInfoType = Value;
  fInfoIndex = 0;
  fColumnsInitialized = false;
  UpdateInfo();
}

// The value is taken unchecked; UpdateInfo brings it into range. While the panel is hidden the
// changed flag stays set, so the check waits for the next update with the panel visible.
void TfrSecInfo::SetInfoIndex(int Value) {
  if (Value == fInfoIndex) return;
  fInfoIndex = Value;
  fInfoIndexChanged = true;
  UpdateInfo();
}

// These words identify the panel's element in saved layouts and are not translated; with another
// spelling ReadLayout would no longer find stored settings.
QString TfrSecInfo::InfoTypeStr() const { return fInfoType == sitPrice ? InfoText("Price") : InfoText("Depth"); }

bool TfrSecInfo::DefaultsModified() const { return PanelVisible() || fInfoIndex > 0; }

void TfrSecInfo::ResetDefaults() {
  SetInfoIndex(0);
  hide();
}

bool TfrSecInfo::Active() {
  IInfoManager* manager = Manager();
  return manager && manager->Count(fInfoType) > 0;
}

void TfrSecInfo::GetInfoItems(QStringList& S) {
  S.clear();
  IInfoManager* manager = Manager();
  const int count = manager ? manager->Count(fInfoType) : 0;
  for (int i = 0; i < count; ++i) S << manager->Items(fInfoType, i)->FullName;
}

void TfrSecInfo::UpdateInfo() {
  if (PanelVisible()) {
    IInfoManager* manager = Manager();
    // Runs once per figure type, as soon as the panel is visible and a catalogue exists. It also
    // forces the index check below, since an index set earlier could not be compared with the
    // list.
    if (!fColumnsInitialized && manager) {
      fColumnsInitialized = true;
      fInfoIndexChanged = true;
      fPopupMenu = manager->PopupMenu(fInfoType);
    }
    if (fInfoIndexChanged) {
      fInfoIndexChanged = false;
      const int count = manager ? manager->Count(fInfoType) : 0;
      // An index outside the list wraps to the first figure: with three figures, a double click on
      // index 2 gives 3, which becomes 0 here. With an empty list the index is 0 as well, and the
      // test on the next line then clears the hint without touching the manager.
      if (fInfoIndex < 0 || fInfoIndex >= count) fInfoIndex = 0;
      fPaintBox->setToolTip(fInfoIndex < count ? manager->Items(fInfoType, fInfoIndex)->FullName : QString());
    }
  }
  TfrBaseBrowseInfo::UpdateInfo();
  // Kept for DepthText, and read after the base class has updated; this happens for a hidden panel
  // too.
  fLotSize = SecurityLotSize(Security());
  fPaintBox->update();
}

void TfrSecInfo::SecurityNotify(marketdata::TZarelMessage*, table::TVyxRecord* Row, marketdata::TUpdateReason,
                                marketdata::TUpdateMoment Moment) {
  // Repaints once the change to the shown row is complete; other rows and earlier moments are
  // ignored.
  if (Moment == marketdata::umAfter && Row && Row == Security()) fPaintBox->update();
}

// Stepping past the last figure relies on UpdateInfo to wrap the index to 0.
void TfrSecInfo::PaintBoxDblClick() { SetInfoIndex(fInfoIndex + 1); }

void TfrSecInfo::ShowPopup(const QPoint& Global) {
  // The menu is null until UpdateInfo has run with the panel visible and a catalogue present.
  if (!fPopupMenu) return;
  // Must be set before exec: both the check marks and the click handler find their panel through
  // it, and the shared menu may still name another panel's box.
  fPopupMenu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(fPaintBox));
  fPopupMenu->exec(Global);
}

// ---- Painting ----------------------------------------------------------------------------

void TfrSecInfo::PaintBoxPaint(QPainter& Canvas, const QRect& Rect) {
  const QColor back = QColor::fromRgb(fInfoType == sitPrice ? kPriceBack : kDepthBack);
  IInfoManager* manager = Manager();
  const int count = manager ? manager->Count(fInfoType) : 0;
  // The background is filled before the checks, so a panel without a security or a valid figure is
  // left blank rather than showing old content.
  Canvas.fillRect(Rect, back);
  if (!Security() || fInfoIndex < 0 || fInfoIndex >= count) return;
  Canvas.setPen(Qt::black);
  PColumnPair pair = manager->Items(fInfoType, fInfoIndex);
  if (fInfoType == sitPrice)
    DrawPrice(Canvas, Rect, pair);
  else
    DrawDepth(Canvas, Rect, pair);
}

void TfrSecInfo::DrawPrice(QPainter& Canvas, const QRect& Rect, PColumnPair P) {
  const QFontMetrics metrics(Canvas.font());
  table::TVyxRecord* row = Security();
  // With both columns present the label ends in three blanks instead of one, which makes room for
  // the arrow between label and value.
  const QString label =
      P->ShortName + InfoText(":") + (P->Column1 && P->Column2 ? InfoText("   ") : InfoText(" "));
  const QString value = row->Format(P->Column1 ? P->Column1 : P->Column2);
  // A missing or null change counts as 0, which means neither colour nor arrow.
  const double change = P->Column2 && !row->GetIsNullC(P->Column2) ? row->GetDataC(P->Column2).ToDouble() : 0;
  const int labelWidth = metrics.horizontalAdvance(label);
  const int total = labelWidth + metrics.horizontalAdvance(value);
  const int flags = Qt::TextSingleLine | Qt::AlignVCenter;
  // Asterisks replace a text that does not fit, so a cut-off number cannot be mistaken for a
  // smaller one.
  if (Rect.width() <= total) {
    Canvas.drawText(Rect, flags | Qt::AlignLeft, InfoText(kTooNarrow));
    return;
  }
  // Left edge of the centred text: in a box 200 wide starting at 0, a total of 80 gives x = 60.
  const int x = (Rect.x() + RightOf(Rect) - total) / 2;
  if (!P->Column1 && change != 0) {
    // Label and value are drawn apart so that the value alone is coloured. They meet at x +
    // labelWidth: with x = 60 and a label 50 wide, the label ends at pixel 109 and the value
    // starts at 110.
    Canvas.drawText(QRect(QPoint(Rect.x(), Rect.y()), QPoint(x + labelWidth - 1, Rect.bottom())),
                    flags | Qt::AlignRight, label);
    Canvas.setPen(QColor::fromRgb(change > 0 ? kRise : kFall));
    Canvas.drawText(QRect(QPoint(x + labelWidth, Rect.y()), Rect.bottomRight()), flags | Qt::AlignLeft, value);
    Canvas.setPen(Qt::black);
  } else {
    Canvas.drawText(Rect, flags | Qt::AlignHCenter, label + value);
  }
  if (P->Column1 && change != 0) {
    const foundation::IMainWindowServices* services = foundation::MainWindowServices();
    const foundation::TRenderImageList* images = services ? services->RenderImages() : nullptr;
    // Without the image list, or with one too short to hold the up arrow, the price stays without
    // a marker.
    if (!images || images->Count() <= foundation::riArrowUp) return;
    const QSize size = images->Image(0).size();
    // The arrow ends where the value begins, lying over the label's trailing blanks, and is
    // centred vertically.
    const QRect marker(x + labelWidth - size.width(), (Rect.y() + BottomOf(Rect) - size.height()) / 2, size.width(),
                       size.height());
    images->Draw(&Canvas, marker, change > 0 ? foundation::riArrowUp : foundation::riArrowDown);
  }
}

QString TfrSecInfo::DepthText(table::TVyxColumn* Column, bool ByLotSize) {
  table::TVyxRecord* row = Security();
  if (!ByLotSize) return row->Format(Column);
  // An empty cell stays an empty text instead of becoming a product with the lot size.
  if (row->GetIsNullC(Column)) return QString();
  const table::TFixed value = table::VarToFixed(row->GetDataC(Column)) * fLotSize;
  // The product goes through the column's own formatting, so it looks like the column's other
  // values: 30 lots of 10 are formatted as 300.
  return Column->FormatValue(rtl::Variant(value), row);
}

void TfrSecInfo::DrawDepth(QPainter& Canvas, const QRect& Rect, PColumnPair P) {
  const QFontMetrics metrics(Canvas.font());
  const QString separator = InfoText("  ");
  const QString text1 = DepthText(P->Column1, P->MultiplyByLotSize);
  const QString text2 = DepthText(P->Column2, P->MultiplyByLotSize);
  const int separatorWidth = metrics.horizontalAdvance(separator);
  const int text1Width = metrics.horizontalAdvance(text1);
  const int nameWidth = metrics.horizontalAdvance(P->ShortName);
  int total = text1Width + metrics.horizontalAdvance(text2) + separatorWidth;
  const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft;
  if (Rect.width() <= total) {
    Canvas.drawText(Rect, flags, InfoText(kTooNarrow));
    return;
  }
  // The name goes between the two values when it fits with a second separator. With values 40 and
  // 50 wide, separator 6 and name 30, the total is 96, and the name appears from a width of 133
  // on.
  const bool withLabel = Rect.width() > total + nameWidth + separatorWidth;
  QString text = text1 + separator + text2;
  if (withLabel) {
    text = text1 + separator + P->ShortName + separator + text2;
    total += nameWidth + separatorWidth;
  }
  const int x = (Rect.x() + RightOf(Rect) - total) / 2;
  Canvas.drawText(QRect(QPoint(x, Rect.y()), Rect.bottomRight()), flags, text);
  const int top = Rect.y() + 1;
  const int bottom = BottomOf(Rect) - 1;
  // The dividing line runs through the middle of the first separator. With those widths, the name
  // shown and a box 200 wide, x is 34 and the line is at 77; the second line, one name and one
  // separator further, is at 113.
  const int line1 = x + text1Width + separatorWidth / 2;
  Canvas.drawLine(line1, top, line1, bottom - 1);
  if (withLabel) Canvas.drawLine(line1 + nameWidth + separatorWidth, top, line1 + nameWidth + separatorWidth, bottom - 1);
}

// ---- Layout --------------------------------------------------------------------------------

void TfrSecInfo::ReadLayout(const rtl::XmlNode& E) {
  if (E.IsNull()) {
    ResetDefaults();
    return;
  }
  // Price and depth settings can lie side by side under one parent; the Type attribute selects the
  // element for this panel.
  const rtl::XmlNode info = E.FindChild(InfoText("SecInfo"), InfoText("Type"), InfoTypeStr());
  if (info.IsNull()) {
    ResetDefaults();
    return;
  }
  // The index is set before visibility and may be out of range if the catalogue has changed since
  // it was saved; UpdateInfo corrects it when the panel is visible.
  SetInfoIndex(info.IntAttribute(InfoText("Index"), 0));
  // A panel saved as visible stays hidden when the catalogue has no figures of its type.
  setVisible(Active() && info.BoolAttribute(InfoText("Visible"), false));
}

void TfrSecInfo::WriteLayout(const rtl::XmlNode& E) {
  // Default settings write no element, and ReadLayout turns a missing element back into defaults.
  // Index 0 and a hidden state are left out in the same way, matching the fallback values used
  // when reading.
  if (!DefaultsModified()) return;
  const rtl::XmlNode info = E.AppendElement(InfoText("SecInfo"));
  info.SetAttribute(InfoText("Type"), InfoTypeStr());
  if (fInfoIndex != 0) info.SetIntAttribute(InfoText("Index"), fInfoIndex);
  if (PanelVisible()) info.SetAttribute(InfoText("Visible"), InfoText("1"));
}

}  // namespace windows
